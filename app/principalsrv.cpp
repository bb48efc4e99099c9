#include "app/principalsrv.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/application.h"
#include "app/error_box.h"
#include "app/error_text.h"
#include "app/main_window.h"
#include "config/config_file.h"
#include "config/credentials.h"
#include "config/file_access.h"
#include "db/erp/erp_queries.h"
#include "db/production/lost_link.h"
#include "db/production/production_tables.h"
#include "db/production/production_transaction.h"
#include "db/text.h"
#include "platform/code_page.h"
#include "platform/executable.h"
#include "platform/service_notifier.h"
#include "sync/merge_statements.h"
#include "sync/row_sync.h"

namespace zv::app {

namespace {

TableCounts Counted(const SyncCounts& sync) {
    return {sync.kept, sync.deleted, sync.inserted, sync.rewritten};
}

}  // namespace

namespace {

MysqlTlsMode LinkTls(MysqlTls mode) {
    switch (mode) {
        case MysqlTls::Disabled:
            return MysqlTlsMode::Disabled;
        case MysqlTls::Preferred:
            return MysqlTlsMode::Preferred;
        case MysqlTls::Required:
            return MysqlTlsMode::Required;
        case MysqlTls::VerifyCa:
            return MysqlTlsMode::VerifyCa;
        case MysqlTls::VerifyIdentity:
            return MysqlTlsMode::VerifyIdentity;
    }
    return MysqlTlsMode::VerifyIdentity;
}

}  // namespace

TForm1::TForm1(Application& application, const CodePage& ansi, FormSettings settings,
               CycleListener* listener)
    : application_(application),
      ansi_(ansi),
      settings_(std::move(settings)),
      listener_(listener),
      backoff_(settings_.interval),
      temporizador(application_, settings_.interval, true, [this] { RunCycle(); }),
      dmnegocio(settings_.erpDriver),
      DBmanufab(settings_.mysqlLibrary.empty() ? DefaultLibraryLocation() : settings_.mysqlLibrary,
                settings_.mysqlPort),
      sqlcabpedidos(kSqlCabPedidos, dmnegocio, ansi_),
      sqlpedpendientes(kSqlPedPendientes, dmnegocio, ansi_),
      pedpendientes(kPedPendientes, DBmanufab),
      pedidostmp(kPedidosTmp, DBmanufab),
      linpedtmp(kLinPedTmp, DBmanufab),
      qaux(kQaux, DBmanufab),
      instanceLock_(DBmanufab, "zovudevoziz." + std::string(ProductionConnection::kDatabase)) {
    QObject::connect(&temporizador, &Timer::TickHandled, &temporizador, [this] {
        if (listener_)
            listener_->CycleEnded(lastCycle_, temporizador.Interval());
    });
    DBmanufab.Tls({LinkTls(settings_.mysqlTls), settings_.mysqlCa});
    if (settings_.window)
        window_ = std::make_unique<MainWindow>(application_);
    application_.Handle([this] { FormCreate(*this); });
    state_.next = QDateTime::currentDateTime().addMSecs(std::max(0, temporizador.Remaining()));
    // The service manager hears from the first cycle on, after the ready message.
    if (window_)
        window_->ShowState(state_);
}

TForm1::~TForm1() = default;

void TForm1::Show(ShowCommand command) {
    if (window_)
        window_->Show(command);
}

// A note on standard error that stops nothing, in the error record's one-line form.
void TForm1::Warn(const std::string& text) const {
    const QByteArray record =
        ErrorRecord(application_.Title(), QString::fromStdString("warning: " + text)).toUtf8();
    std::fwrite(record.constData(), 1, static_cast<std::size_t>(record.size()), stderr);
    std::fflush(stderr);
}

void TForm1::RunCycle() {
    lastCycle_.reset();
    state_.phase = SyncState::Phase::Running;
    state_.next = QDateTime();
    Publish();
    const auto start = std::chrono::steady_clock::now();
    CycleSummary summary;
    // Reported as ever by the caller; the next attempt comes after a growing pause, and starts
    // afresh (a cycle rebuilds what an earlier one left half done).
    try {
        summary = temporizadorTimer(temporizador);
    } catch (const std::exception& e) {
        // A dead link is opened anew by the next cycle, with the same settings.
        if (LinkLost(e))
            DBmanufab.Connected(false);
        Failed(QString::fromUtf8(e.what()));
        throw;
    } catch (...) {
        Failed(QStringLiteral("Unknown exception"));
        throw;
    }
    summary.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    lastCycle_ = summary;
    Retry(backoff_.Succeeded());

    // A cycle that found nothing to write did not ask for the lock: a standby stays one.
    const bool standby = summary.standby || (summary.lines <= 0 && standby_);
    standby_ = standby;
    if (summary.standby)
        state_.lockHolder = summary.lockHolder;
    if (!standby) {
        state_.last =
            SyncState::LastCycle{QDateTime::currentDateTime(), summary.lines, summary.headers,
                                 summary.articles + summary.orders + summary.orderLines};
    }
    state_.phase = standby ? SyncState::Phase::Standby : SyncState::Phase::Waiting;
    state_.error.clear();
    Publish();
}

void TForm1::Failed(const QString& message) {
    Retry(backoff_.Failed());
    state_.phase = SyncState::Phase::Retrying;
    state_.error = ErrorBoxText(message);
    Publish();
}

void TForm1::Retry(int delay) {
    // Changing the interval restarts the count; the same one keeps the rhythm of the ticks.
    temporizador.Interval(delay);
    temporizador.Enabled(true);
    const int remaining = temporizador.Remaining();
    state_.next = QDateTime::currentDateTime().addMSecs(remaining >= 0 ? remaining : delay);
}

void TForm1::Publish() {
    if (window_)
        window_->ShowState(state_);
    if (listener_)
        listener_->StateChanged(state_);
}

void TForm1::FormCreate(TForm1& /*Sender*/) {
    const std::string path = settings_.configFile.empty()
                                 ? ConfigFileBeside(ExecutablePath()).string()
                                 : settings_.configFile;
    // Read completely and closed before any connection is touched.
    const ConfigLines configuracion = ReadConfigFile(path);
    if (!configuracion[2].empty()) {
        if (const auto mode = ReadableByOthers(path)) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", *mode);
            Warn(path + " holds a password and every user may read it (mode " + octal +
                 "); make it 0600 or 0640");
        }
    }
    auto text = [this](const std::string& line) { return Utf8FromUtf16(ansi_.ToUtf16(line)); };
    // Credentials from the service manager are UTF-8, as the files systemd-creds makes.
    const Credentials credentials = Credentials::FromEnvironment();
    const std::optional<std::string> password = credentials.Read(Credentials::kPassword);
    const std::optional<std::string> erpConnection = credentials.Read(Credentials::kErpConnection);
    const std::string thost = text(configuracion[0]);
    const std::string tuser = text(configuracion[1]);
    const std::string tpass = password ? *password : text(configuracion[2]);
    [[maybe_unused]] const std::string tlimitado = text(configuracion[3]);  // used by nothing
    const std::string tconection = erpConnection ? *erpConnection : text(configuracion[4]);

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

    // One synchroniser at a time writes to a production database; any other stands by.
    const InstanceLock::State lock = instanceLock_.Take();
    if (!lock.held) {
        summary.standby = true;
        summary.lockHolder = lock.holder;
        return summary;
    }

    // From here the cycle writes; the timer stays off until it ends.
    temporizador.Enabled(false);
    // Other sessions see the previous cycle's tables until the commit; a failure on the way
    // rolls every write of this cycle back. The snapshot and the staging table change only
    // where the ERP changed.
    ProductionTransaction transaction(DBmanufab);
    summary.snapshot =
        Counted(SyncRows(sqlpedpendientes, pedpendientes, qaux, kSnapshotSync, stillAlive));

    if (merge::Ask(qaux, merge::kNewArticleQuery))
        summary.articles = merge::Run(qaux, merge::kArticleInsert);
    merge::Run(qaux, merge::kArticleDescriptionUpdate);

    sqlcabpedidos.Close();
    sqlcabpedidos.Open();
    summary.headers = sqlcabpedidos.RecordCount();
    if (summary.headers > 0) {
        summary.staging =
            Counted(SyncRows(sqlcabpedidos, pedidostmp, qaux, kStagingSync, stillAlive));
    }

    if (merge::Ask(qaux, merge::kNewOrderQuery))
        summary.orders = merge::Run(qaux, merge::kOrderInsert);
    if (merge::Ask(qaux, merge::kSnapshotQuery))
        summary.orderLines = merge::Run(qaux, merge::kLineInsert);
    transaction.Commit();

    temporizador.Enabled(true);
    return summary;
}

}  // namespace zv::app
