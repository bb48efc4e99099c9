/*
 * Shows the synchroniser's state in three text labels and passes a close on to the application.
 * The constructor sizes the window for the primary screen, lays out the labels and fills them from
 * a default state through ShowState, which every later change goes through as well. The text
 * getters read the labels back, so they return what was last shown. Nothing here starts or stops a
 * cycle.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QFormLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>

#include "app/application.h"

namespace zv::app {

namespace {

// Designed at 96 dpi; a screen of another density scales font and client area alike.
constexpr int kDesignDpi = 96;
constexpr int kClientWidth = 814;
constexpr int kClientHeight = 364;
constexpr int kFontPixels = 11;  // Tahoma 8 pt at 96 dpi

}  // namespace

MainWindow::MainWindow(Application& application)
    : application_(application),
      state_(new QLabel(this)),
      lastCycle_(new QLabel(this)),
      nextCycle_(new QLabel(this)) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QStringLiteral(":/zovudevoziz/icon.png")));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the design size is kept. At 120 dpi the scale is 1.25: the client area
    // becomes 1018 x 455 and the font 14 pixels.
    const qreal scale = screen ? screen->logicalDotsPerInch() / kDesignDpi : 1.0;
    QFont font;
    // Tahoma is rarely installed here; Verdana and DejaVu Sans are its closest relatives.
    font.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(kFontPixels * scale));
    setFont(font);
    resize(qRound(kClientWidth * scale), qRound(kClientHeight * scale));

    auto* layout = new QFormLayout(this);
    for (QLabel* label : {state_, lastCycle_, nextCycle_}) {
        label->setWordWrap(true);
        // By default a label guesses whether its text is rich text; an error message holding
        // markup must appear as it is.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    layout->addRow(QStringLiteral("State:"), state_);
    layout->addRow(QStringLiteral("Last successful cycle:"), lastCycle_);
    layout->addRow(QStringLiteral("Next cycle:"), nextCycle_);
    ShowState(SyncState{});
}

void MainWindow::ShowState(const SyncState& state) {
    state_->setText(PhaseText(state));
    // Qualified because the member functions of the same names, which take no argument, hide the
    // free ones that format the state.
    lastCycle_->setText(zv::app::LastCycleText(state));
    nextCycle_->setText(zv::app::NextCycleText(state));
    // setText only schedules a paint, which would wait for the event loop; repaint draws now. A
    // hidden window, as during construction, has nothing to draw.
    if (isVisible())
        repaint();
}

QString MainWindow::StateText() const {
    return state_->text();
}

QString MainWindow::LastCycleText() const {
    return lastCycle_->text();
}

QString MainWindow::NextCycleText() const {
    return nextCycle_->text();
}

void MainWindow::Show(ShowCommand command) {
    switch (command) {
        case ShowCommand::Normal:
            showNormal();
            break;
        case ShowCommand::Minimized:
            showMinimized();
            break;
        case ShowCommand::Maximized:
            showMaximized();
            break;
    }
}

// No confirmation. A close that comes during a cycle is only seen after the cycle returned.
void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    application_.Terminate();
}

}  // namespace zv::app
