/*
 * Builds a window of labels and a chart once, in the constructor, and afterwards changes only
 * their texts and colours. Draw copies a complete WindowView into these widgets, and the text
 * getters read the same labels back. Every size is a design pixel count multiplied by one scale
 * taken from the screen. The window does not close itself: a close request goes to the callback
 * given at construction.
 */
#include "app/desktop/main_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <iterator>

#include "app/desktop/cycle_chart.h"

namespace zv::app {

namespace {

// Plain format shows a "<b>" in a server message as typed, and the mouse flag lets the user select
// and copy the text.
QLabel* PlainLabel(QWidget* parent, const QString& text = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QColor Colour(Rgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// The widget pointers are not owning: each widget gets this window as its parent, and Qt deletes
// it with the window.
MainWindow::MainWindow(std::function<void()> closeRequested)
    : closeRequested_(std::move(closeRequested)),
      state_(PlainLabel(this)),
      error_(PlainLabel(this)),
      lastCycle_(PlainLabel(this)),
      nextCycle_(PlainLabel(this)),
      server_(PlainLabel(this)),
      heldBack_(PlainLabel(this)),
      chart_(new CycleChart(this)) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QStringLiteral(":/zovudevoziz/icon.png")));
    // Child widgets without a role of their own inherit this one, and their text then takes the
    // matching ButtonText colour.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // Without a screen the design sizes are used unscaled. For a design at 96 dpi, a 144 dpi
    // screen gives 1.5: a margin of 8 becomes 12, and 3 becomes 5 because qRound takes 4.5 up.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal scale = screen ? screen->logicalDotsPerInch() / kDesignDpi : 1.0;
    QFont font;
    // Tahoma is rarely installed here; Verdana and DejaVu Sans are its closest relatives.
    font.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    // Set in pixels because the scale already holds the dpi; a size in points would be scaled by
    // it again.
    font.setPixelSize(qRound(kFontPixels * scale));
    setFont(font);
    resize(qRound(kClientWidth * scale), qRound(kClientHeight * scale));

    QFont banner = font;
    banner.setBold(true);
    banner.setPixelSize(qRound(kBannerPixels * scale));
    state_->setFont(banner);
    // A label normally lets its parent's background show through; without this the band colour set
    // by Draw would not be painted.
    state_->setAutoFillBackground(true);
    // Not the button face the window has: the band's own colours.
    state_->setBackgroundRole(QPalette::Window);
    state_->setForegroundRole(QPalette::WindowText);
    // Draw marks a standing error through the WindowText colour. By default this label would use
    // ButtonText, and the mark would not show.
    error_->setForegroundRole(QPalette::WindowText);
    state_->setContentsMargins(qRound(8 * scale), qRound(3 * scale), qRound(8 * scale),
                               qRound(3 * scale));
    // Long texts wrap onto further lines instead of forcing the window wider.
    for (QLabel* label : {error_, lastCycle_})
        label->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(qRound(8 * scale), qRound(6 * scale), qRound(8 * scale),
                               qRound(6 * scale));
    layout->setSpacing(qRound(6 * scale));
    layout->addWidget(state_);

    auto* top = new QHBoxLayout;
    top->setSpacing(qRound(16 * scale));
    auto* form = new QFormLayout;
    form->setVerticalSpacing(qRound(3 * scale));
    // The order must follow kLineLabels: the assertion compares only the counts, so a swap would
    // compile and put values beside the wrong labels.
    QLabel* const values[] = {error_, lastCycle_, nextCycle_, server_, heldBack_};
    static_assert(std::size(values) == kLineLabels.size());
    for (std::size_t i = 0; i < kLineLabels.size(); ++i)
        form->addRow(PlainLabel(this, QString::fromUtf8(kLineLabels[i])), values[i]);
    // The stretch of 1 gives spare width to the form, while the table of counts added later
    // without one keeps to its own needs.
    top->addLayout(form, 1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(qRound(10 * scale));
    grid->setVerticalSpacing(qRound(1 * scale));
    QFont bold = font;
    bold.setBold(true);
    for (int c = 0; c < static_cast<int>(kTableHeads.size()); ++c) {
        QLabel* head =
            PlainLabel(this, QString::fromUtf8(kTableHeads[static_cast<std::size_t>(c)]));
        head->setFont(bold);
        grid->addWidget(head, 0, c, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
    }
    // Row 0 holds the heads and column 0 the names, so count c of table t sits at row t + 1,
    // column c + 1.
    for (int t = 0; t < kTables; ++t) {
        tableNames_[t] = PlainLabel(this);
        grid->addWidget(tableNames_[t], t + 1, 0);
        for (int c = 0; c < kCounts; ++c) {
            counts_[t][c] = PlainLabel(this);
            counts_[t][c]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(counts_[t][c], t + 1, c + 1);
        }
    }
    top->addLayout(grid);
    layout->addLayout(top);
    layout->addWidget(chart_, 1);
    // Fills the labels from a default state, so the window has a consistent content before the
    // first real view arrives.
    Draw(ViewOf(SyncState{}, WallClock::now()));
}

// Overwrites every changing text and colour and keeps nothing from the previous view, so views may
// be skipped without leaving stale parts behind.
void MainWindow::Draw(const WindowView& view) {
    state_->setText(Text(view.state));
    QPalette band = state_->palette();
    band.setColor(QPalette::Window, Colour(view.band));
    band.setColor(QPalette::WindowText, Colour(view.bandText));
    state_->setPalette(band);
    error_->setText(Text(view.error));
    // Starts from the window's own palette each time, so the error colour goes away with the first
    // view in which no error stands.
    QPalette errorPalette = palette();
    if (view.errorStands)
        errorPalette.setColor(QPalette::WindowText, Colour(view.band));
    error_->setPalette(errorPalette);
    lastCycle_->setText(Text(view.lastCycle));
    nextCycle_->setText(Text(view.nextCycle));
    server_->setText(Text(view.server));
    heldBack_->setText(Text(view.heldBack));
    for (int t = 0; t < kTables; ++t) {
        const TableRowView& row = view.tables[static_cast<std::size_t>(t)];
        tableNames_[t]->setText(Text(row.name));
        for (int c = 0; c < kCounts; ++c)
            counts_[t][c]->setText(Text(row.figures[static_cast<std::size_t>(c)]));
    }
    chart_->Show(view.chart);
}

QString MainWindow::StateText() const {
    return state_->text();
}

QString MainWindow::ErrorText() const {
    return error_->text();
}

QString MainWindow::LastCycleText() const {
    return lastCycle_->text();
}

QString MainWindow::NextCycleText() const {
    return nextCycle_->text();
}

QString MainWindow::ServerText() const {
    return server_->text();
}

QString MainWindow::HeldBackText() const {
    return heldBack_->text();
}

// The row must lie between 0 and kTables - 1. The list holds kCounts + 1 texts.
QStringList MainWindow::TableRowTexts(int row) const {
    QStringList texts{tableNames_[row]->text()};
    for (const QLabel* count : counts_[row])
        texts << count->text();
    return texts;
}

// Nothing else in this class makes the window visible; QtFrontEnd draws the first view before
// calling this, so the window appears already filled.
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

// No confirmation. A close that comes during a cycle takes effect when the cycle returns; the
// window stays until the program ends.
void MainWindow::closeEvent(QCloseEvent* event) {
    // An accepted close would hide the window at once, while the program may still be finishing a
    // cycle.
    event->ignore();
    closeRequested_();
}

}  // namespace zv::app
