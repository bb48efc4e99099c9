// The desktop error boxes, shown and dismissed on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "app/desktop/error_box.h"

namespace zv::app {
namespace {

struct Seen {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// Runs `show`, reads the box it opens, and closes it.
Seen WhatTheBoxShows(const std::function<void()>& show) {
    Seen seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        seen.title = box->windowTitle();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label != nullptr) {
            seen.text = label->text();
            seen.format = label->textFormat();
        }
        box->accept();
    });
    poll.start(5);
    show();
    return seen;
}

// A server message with markup before its first line break would otherwise lose its tags.
TEST(ErrorBoxes, ShowTheirTextAsPlainText) {
    const QString text = QStringLiteral("Unknown column '<b>x</b>' in 'field list'<br>\nnext");
    const Seen error = WhatTheBoxShows([&] { ExecErrorMessageBox("Zovu", text, nullptr); });
    EXPECT_EQ(error.title, "Zovu");
    EXPECT_EQ(error.text, text);
    EXPECT_EQ(error.format, Qt::PlainText);

    const Seen last =
        WhatTheBoxShows([] { ShowApplicationError(std::runtime_error("<b>bold</b> text")); });
    EXPECT_EQ(last.title, "Application Error");
    EXPECT_TRUE(last.text.contains("\n<b>bold</b> text.")) << last.text.toStdString();
    EXPECT_EQ(last.format, Qt::PlainText);
}

}  // namespace
}  // namespace zv::app
