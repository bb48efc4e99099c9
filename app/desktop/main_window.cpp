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

#include "app/desktop/cycle_chart.h"

namespace zv::app {

namespace {

// Designed at 96 dpi; a screen of another density scales font and client area alike.
constexpr int kDesignDpi = 96;
constexpr int kClientWidth = 814;
constexpr int kClientHeight = 364;
constexpr int kFontPixels = 11;  // Tahoma 8 pt at 96 dpi

QLabel* PlainLabel(QWidget* parent, const QString& text = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The band's colour tells the state before its words are read.
QColor PhaseColor(SyncState::Phase phase) {
    switch (phase) {
        case SyncState::Phase::Waiting:
            return QColor(0x2e, 0x7d, 0x32);
        case SyncState::Phase::Running:
            return QColor(0x15, 0x65, 0xc0);
        case SyncState::Phase::Standby:
            return QColor(0x5f, 0x63, 0x68);
        case SyncState::Phase::Retrying:
            return QColor(0xc6, 0x28, 0x28);
    }
    return {};
}

QString FigureText(long long figure) {
    return figure < 0 ? QStringLiteral("–") : QString::number(figure);
}

}  // namespace

MainWindow::MainWindow(std::function<void()> closeRequested)
    : closeRequested_(std::move(closeRequested)),
      state_(PlainLabel(this)),
      error_(PlainLabel(this)),
      lastCycle_(PlainLabel(this)),
      nextCycle_(PlainLabel(this)),
      server_(PlainLabel(this)),
      chart_(new CycleChart(this)) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QStringLiteral(":/zovudevoziz/icon.png")));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal scale = screen ? screen->logicalDotsPerInch() / kDesignDpi : 1.0;
    QFont font;
    // Tahoma is rarely installed here; Verdana and DejaVu Sans are its closest relatives.
    font.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(kFontPixels * scale));
    setFont(font);
    resize(qRound(kClientWidth * scale), qRound(kClientHeight * scale));

    QFont banner = font;
    banner.setBold(true);
    banner.setPixelSize(qRound(18 * scale));
    state_->setFont(banner);
    state_->setAutoFillBackground(true);
    // Not the button face the window has: the band's own colours.
    state_->setBackgroundRole(QPalette::Window);
    state_->setForegroundRole(QPalette::WindowText);
    error_->setForegroundRole(QPalette::WindowText);
    state_->setContentsMargins(qRound(8 * scale), qRound(3 * scale), qRound(8 * scale),
                               qRound(3 * scale));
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
    form->addRow(PlainLabel(this, QStringLiteral("Last error:")), error_);
    form->addRow(PlainLabel(this, QStringLiteral("Last successful cycle:")), lastCycle_);
    form->addRow(PlainLabel(this, QStringLiteral("Next cycle:")), nextCycle_);
    form->addRow(PlainLabel(this, QStringLiteral("Production server:")), server_);
    top->addLayout(form, 1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(qRound(10 * scale));
    grid->setVerticalSpacing(qRound(1 * scale));
    QFont bold = font;
    bold.setBold(true);
    const QString heads[] = {QStringLiteral("Rows, last cycle"), QStringLiteral("kept"),
                             QStringLiteral("deleted"), QStringLiteral("inserted"),
                             QStringLiteral("changed")};
    for (int c = 0; c < 5; ++c) {
        QLabel* head = PlainLabel(this, heads[c]);
        head->setFont(bold);
        grid->addWidget(head, 0, c, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
    }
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
    ShowState(SyncState{});
}

void MainWindow::ShowState(const SyncState& state) {
    state_->setText(QString::fromStdString(PhaseTitle(state)));
    QPalette band = state_->palette();
    band.setColor(QPalette::Window, PhaseColor(state.phase));
    band.setColor(QPalette::WindowText, Qt::white);
    state_->setPalette(band);
    error_->setText(QString::fromStdString(zv::app::ErrorText(state)));
    QPalette errorPalette = palette();
    if (state.phase == SyncState::Phase::Retrying)
        errorPalette.setColor(QPalette::WindowText, PhaseColor(state.phase));
    error_->setPalette(errorPalette);
    lastCycle_->setText(QString::fromStdString(zv::app::LastCycleText(state)));
    nextCycle_->setText(QString::fromStdString(zv::app::NextCycleText(state)));
    server_->setText(state.last && !state.last->report.node.empty()
                         ? QString::fromStdString(state.last->report.node)
                         : QStringLiteral("not written to yet"));
    for (int t = 0; t < kTables; ++t) {
        const ProductionTable& table = kProductionTables[static_cast<std::size_t>(t)];
        const TableCounts* synced = state.last ? SyncedCounts(state.last->report, table) : nullptr;
        tableNames_[t]->setText(
            QString::fromUtf8(table.name.data(), static_cast<qsizetype>(table.name.size())) +
            (synced && synced->rewritten ? QStringLiteral(" (rewritten)") : QString()));
        for (int c = 0; c < kCounts; ++c) {
            counts_[t][c]->setText(state.last
                                       ? FigureText(FigureOf(state.last->report, table,
                                                             kFigures[static_cast<std::size_t>(c)]))
                                       : QString());
        }
    }
    chart_->Show(state.history, WallClock::now());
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

QStringList MainWindow::TableRowTexts(int row) const {
    QStringList texts{tableNames_[row]->text()};
    for (const QLabel* count : counts_[row])
        texts << count->text();
    return texts;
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

// No confirmation. A close that comes during a cycle takes effect when the cycle returns; the
// window stays until the program ends.
void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeRequested_();
}

}  // namespace zv::app
