#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "app/error_box.h"

namespace zv::app::test {

// An error box a test keeps open: it runs its own event loop, as a real modal box does, until
// `closeWhen` holds. It records what it showed and how deeply boxes nested.
class ScriptedBox : public ErrorBox {
  public:
    // Polled while the box is open; the box also closes by itself after many rounds, so a
    // broken program fails the test instead of hanging it.
    std::function<bool()> closeWhen = [] { return true; };
    std::function<void()> onShow;  // runs as the box opens
    std::vector<QString> texts;
    QString title;
    int open = 0;
    int deepest = 0;
    int polls = 0;  // event-loop rounds of the box now open

    void Show(const QString& caption, const QString& text) override {
        title = caption;
        texts.push_back(text);
        deepest = std::max(deepest, ++open);
        if (onShow)
            onShow();
        polls = 0;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (++polls > 2000 || closeWhen())
                loop.quit();
        });
        poll.start(1);
        if (!closeWhen())
            loop.exec();
        --open;
    }
};

// Runs the event loop until `done` holds; false when it never did (a guard against hanging,
// far beyond what any passing test needs).
[[nodiscard]] inline bool ProcessUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 10000; ++round) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return done();
}

}  // namespace zv::app::test
