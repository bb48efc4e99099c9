#include "app/principalsrv.h"

#include <chrono>

#include "app/application.h"
#include "app/main_window.h"
#include "config/config_file.h"
#include "db/erp/erp_queries.h"
#include "db/production/production_tables.h"
#include "db/production/production_transaction.h"
#include "db/text.h"
#include "platform/code_page.h"
#include "platform/executable.h"
#include "platform/service_notifier.h"
#include "sync/merge_statements.h"
#include "sync/row_sync.h"
#include "sync/statement_steps.h"

namespace zv::app {

TForm1::TForm1(Application& application, const CodePage& ansi, FormSettings settings,
               CycleListener* listener)
    : application_(application),
      ansi_(ansi),
      settings_(std::move(settings)),
      listener_(listener),
      temporizador(application_, settings_.interval, true, [this] { RunCycle(); }),
      dmnegocio(settings_.erpDriver),
      DBmanufab(settings_.mysqlLibrary, settings_.mysqlPort),
      sqlcabpedidos(kSqlCabPedidos, dmnegocio, ansi_),
      sqlpedpendientes(kSqlPedPendientes, dmnegocio, ansi_),
      pedpendientes(kPedPendientes, DBmanufab),
      pedidostmp(kPedidosTmp, DBmanufab),
      linpedtmp(kLinPedTmp, DBmanufab),
      qaux(kQaux, DBmanufab) {
    QObject::connect(&temporizador, &Timer::TickHandled, &temporizador, [this] {
        if (listener_)
            listener_->CycleEnded(lastCycle_, temporizador.Enabled());
    });
    if (settings_.window)
        window_ = std::make_unique<MainWindow>(application_);
    application_.Handle([this] { FormCreate(*this); });
}

TForm1::~TForm1() = default;

void TForm1::Show(ShowCommand command) {
    if (window_)
        window_->Show(command);
}

void TForm1::RunCycle() {
    lastCycle_.reset();
    const auto start = std::chrono::steady_clock::now();
    CycleSummary summary = temporizadorTimer(temporizador);
    summary.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    lastCycle_ = summary;
}

void TForm1::FormCreate(TForm1& /*Sender*/) {
    const std::string path = settings_.configFile.empty()
                                 ? ConfigFileBeside(ExecutablePath()).string()
                                 : settings_.configFile;
    // Read completely and closed before any connection is touched.
    const ConfigLines configuracion = ReadConfigFile(path);
    auto text = [this](const std::string& line) { return Utf8FromUtf16(ansi_.ToUtf16(line)); };
    const std::string thost = text(configuracion[0]);
    const std::string tuser = text(configuracion[1]);
    const std::string tpass = text(configuracion[2]);
    [[maybe_unused]] const std::string tlimitado = text(configuracion[3]);  // used by nothing
    const std::string tconection = text(configuracion[4]);

    // Every setting is in place before anything opens: a connection that fails here is opened
    // by the first dataset that needs it, with these settings, once its server answers.
    DBmanufab.Connected(false);
    DBmanufab.HostName(thost);
    DBmanufab.User(tuser);
    DBmanufab.Password(tpass);
    dmnegocio.Connected(false);
    dmnegocio.ConnectionString(tconection);

    DBmanufab.Connected(true);
    dmnegocio.Connected(true);
}

CycleSummary TForm1::temporizadorTimer(Timer& /*Sender*/) {
    CycleSummary summary;
    // Long copies keep telling a service manager that the program is alive.
    const auto stillAlive = [this] { application_.Notifier().Watchdog(); };

    pedpendientes.Close();
    sqlpedpendientes.Close();
    sqlpedpendientes.Open();
    summary.lines = sqlpedpendientes.RecordCount();
    if (summary.lines <= 0)
        return summary;

    // From here the cycle writes; a failure leaves the timer off until a restart.
    temporizador.Enabled(false);
    // Other sessions see the previous cycle's tables until the commit; a failure on the way
    // rolls every write of this cycle back. The snapshot and the staging table change only
    // where the ERP changed.
    ProductionTransaction transaction(DBmanufab);
    summary.snapshot = SyncRows(sqlpedpendientes, pedpendientes, qaux, kSnapshotSync, stillAlive);

    if (Ask(qaux, merge::kNewArticleQuery))
        summary.articles = Run(qaux, merge::kArticleInsert);
    Run(qaux, merge::kArticleDescriptionUpdate);

    sqlcabpedidos.Close();
    sqlcabpedidos.Open();
    summary.headers = sqlcabpedidos.RecordCount();
    if (summary.headers > 0)
        summary.staging = SyncRows(sqlcabpedidos, pedidostmp, qaux, kStagingSync, stillAlive);

    if (Ask(qaux, merge::kNewOrderQuery))
        summary.orders = Run(qaux, merge::kOrderInsert);
    if (Ask(qaux, merge::kSnapshotQuery))
        summary.orderLines = Run(qaux, merge::kLineInsert);
    transaction.Commit();

    temporizador.Enabled(true);
    summary.reachedEnd = true;
    return summary;
}

}  // namespace zv::app
