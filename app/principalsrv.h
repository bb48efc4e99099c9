#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/backoff.h"
#include "app/cycle_listener.h"
#include "app/form_settings.h"
#include "app/options.h"
#include "app/sync_state.h"
#include "app/timer.h"
#include "db/erp/erp_connection.h"
#include "db/erp/erp_query.h"
#include "db/production/instance_lock.h"
#include "db/production/production_connection.h"
#include "db/production/production_dataset.h"

namespace zv {
class CodePage;
}

namespace zv::app {

class Application;
class MainWindow;

// The main window: it owns every component of the program, built in the order below, and its
// two handlers hold all the logic. It exists without a display too; only the visible window
// is left out then.
class TForm1 {
    // Declared first: the components are built from them.
    Application& application_;
    const CodePage& ansi_;
    FormSettings settings_;
    CycleListener* listener_;
    std::optional<CycleSummary> lastCycle_;
    Backoff backoff_;

  public:
    // Builds the components, both connections still closed, then runs FormCreate; an error
    // that escapes it is shown in the error box and construction goes on.
    TForm1(Application& application, const CodePage& ansi, FormSettings settings,
           CycleListener* listener = nullptr);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    Timer temporizador;
    ErpConnection dmnegocio;
    ProductionConnection DBmanufab;
    ErpQuery sqlcabpedidos;
    ErpQuery sqlpedpendientes;
    ProductionDataset pedpendientes;
    ProductionDataset pedidostmp;
    ProductionDataset linpedtmp;
    ProductionDataset qaux;

    // Reads config.ini and opens both connections.
    void FormCreate(TForm1& Sender);
    // One synchronisation cycle.
    CycleSummary temporizadorTimer(Timer& Sender);

    // nullptr without a display.
    MainWindow* Window() const { return window_.get(); }
    void Show(ShowCommand command);

  private:
    // The timer runs the cycle through here: the pause after it depends on how it ended.
    void RunCycle();
    void Warn(const std::string& text) const;
    void Failed(const QString& message);
    void Retry(int delay);
    // Tells the window and the listener.
    void Publish();

    SyncState state_;
    bool standby_ = false;

    InstanceLock instanceLock_;

    std::unique_ptr<MainWindow> window_;
};

}  // namespace zv::app
