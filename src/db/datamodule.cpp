/*
 * Runs the program's single data module, which owns the two connections, the lookup datasets
 * (created lazily and indexed by Lookup), the login, rights and numbering state, and the event
 * listeners. startUp() probes the configuration database before login and then disconnects again.
 * The connection methods stop the events and close the datasets of a database before touching its
 * connection, because both hold its attachment. Lookups are built on the first lookup() call,
 * prepared from their definitions, and adapted to the customer or the allowed warehouses each time
 * they are opened. Database events arrive on listener threads and are posted to this object's
 * thread, where they lead to a countdown, an immediate quit, a rights reload or, for a lost
 * connection, closing everything and quitting.
 */
#include "db/datamodule.h"

#include <QDebug>
#include <QTimer>

#include <exception>

#include "db/dbfunctions.h"
#include "base/progress.h"
#include "base/progresscountdown.h"
#include "platform/settingsworkstation.h"
#include "base/interaction.h"
#include "fb/events.h"
#include "fb/statement.h"

namespace os::db {

namespace {

// Set by the first module constructed and cleared only by that module's destructor; later modules
// never replace it.
DataModule* g_instance = nullptr;

const QString kAccessTitle = QStringLiteral("Pristup serveru baza podataka");
const QString kAccessText = QStringLiteral("Pristup serveru baza podataka je u toku...");
const QString kAskServerCaption = QStringLiteral("Baza se nalazi na serveru...");
const QString kAskServerPrompt = QStringLiteral("Ime servera : ");
const QString kServerNameRequired = QStringLiteral("Ime servera mora biti uneto!");
const QString kOpenFailed = QStringLiteral("Greska pri otvaranju table: ");
const QString kRightsChanged = QStringLiteral("Vasa prava i ogranicenja su izmenjena!");
const QString kLeaveNow = QStringLiteral("Morate napustiti program!");
const QString kShutdownIn = QStringLiteral("Program ce biti ugasen u roku od");
// Seconds handed to showCountdown; the countdown advances once per countdownTimer_ interval.
constexpr int kCountdownSeconds = 60;

QString unreachableQuestion(const QString& server)
{
    return QStringLiteral("Pristup bazi podataka nije moguc!\r\n\r\nPre nego sto pozovete Korvel OBAVEZNO:\r\n"
                          "1) Proverite da li ste dobro uneli ime servera gde se nalazi baza: ") +
           server +
           QStringLiteral("\r\n"
                          "2) Proverite ispravnost rada Vase mreze!"
                          "\r\n"
                          "3) Proverite ispravnost rada racunara na kom se nalazi baza podataka (server)"
                          "\r\n"
                          "   i njegovu vidljivost na Vasoj mrezi!"
                          "\r\n"
                          "4) Proverite ispravnost rada Vaseg racunara i njegovu vidljivost na Vasoj mrezi!"
                          "\r\n"
                          "\r\n"
                          "Zelite li da izaberete drugi server?");
}

// The server part of a connection string: what stands before ":"; an
// embedded installation's alias has none, then the server name is shown.
QString serverPart(const std::string& connection, const QString& serverName)
{
    const QString c = QString::fromStdString(connection);
    const int colon = c.indexOf(u':');
    // A colon at position 0, or no colon at all, falls back to the server name; for example
    // "srv/3050:cfg" gives "srv/3050".
    return colon > 0 ? c.left(colon) : serverName;
}

std::optional<QString> askServerName(const QString& current)
{
    base::Interaction& ui = base::Interaction::current();
    QString shown = current;
    // Repeats until a non-blank name or a cancel; after a blank entry the typed text is offered
    // again, and the result is returned trimmed.
    for (;;) {
        const auto typed = ui.askText(kAskServerCaption, kAskServerPrompt, shown);
        if (!typed)
            return std::nullopt;
        if (!typed->trimmed().isEmpty())
            return typed->trimmed();
        ui.message(base::MessageKind::Error, kServerNameRequired);
        shown = *typed;
    }
}

void showError(const QString& text)
{
    base::Interaction::current().message(base::MessageKind::Error, text);
}

// "IN (:P0, :P1, ...)" placeholders for a list of integers bound one by one.
QString placeholders(const QString& prefix, std::size_t count)
{
    // For example, prefix "MAG" and count 3 give ":MAG0, :MAG1, :MAG2"; a count of 0 gives an
    // empty string, which the callers avoid.
    QStringList names;
    for (std::size_t i = 0; i < count; ++i)
        names << u':' + prefix + QString::number(i);
    return names.join(QStringLiteral(", "));
}

std::vector<int> parseIds(const std::string& list)
{
    std::vector<int> ids;
    // Empty pieces are skipped and non-integers dropped, so "3, x,,7" gives {3, 7}.
    for (const QString& part : QString::fromStdString(list).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

}  // namespace

// Messages of the shared functions go where the module's own go.
class DataModule::Sink : public MessageSink {
public:
    // Routes the shared functions' messages and progress to the same Interaction and Progress that
    // the module uses.
    void error(const std::string& text) override { show(base::MessageKind::Error, text); }
    void warning(const std::string& text) override { show(base::MessageKind::Warning, text); }
    void information(const std::string& text) override { show(base::MessageKind::Information, text); }
    void showProgress(const std::string& title, const std::string& text) override
    {
        os::base::showProgress(QString::fromStdString(title), QString::fromStdString(text), false, false);
    }
    void hideProgress() override { os::base::hideProgress(); }

private:
    static void show(base::MessageKind kind, const std::string& text)
    {
        base::Interaction::current().message(kind, QString::fromStdString(text));
    }
};

DataModule::DataModule(QObject* parent)
    : QObject(parent),
      sink_(std::make_unique<Sink>()),
      cx_{connections_, login_, rights_, ranges_, *sink_}
{
    // Parented to this object, so Qt deletes the timer with the module; it ticks the countdown
    // once a second unless setCountdownInterval changes that.
    countdownTimer_ = new QTimer(this);
    countdownTimer_->setInterval(1000);
    connect(countdownTimer_, &QTimer::timeout, this, &DataModule::countdownTick);
    if (!g_instance)
        g_instance = this;
}

DataModule::~DataModule()
{
    if (g_instance == this)
        g_instance = nullptr;
    // Listeners first: their threads use the attachments and this object.
    stopEvents();
    countdownTimer_->stop();
    // Dropped after the timer stops, so no tick reaches a destroyed countdown.
    countdown_.reset();
    // Datasets before the connections their statements live on.
    for (auto& ds : lookups_)
        ds.reset();
    connections_.disconnectAll();
}

DataModule* DataModule::instance()
{
    return g_instance;
}

// ---- Start ---------------------------------------------------------------------

int DataModule::startUp()
{
    // Starts out as reached; kNoServerName survives an empty password, while any other failure
    // becomes kConfigUnreachable.
    configTag_ = kConfigReached;
    QString server = platform::readServerName();
    if (server.isEmpty())
        configTag_ = kNoServerName;
    QString password = platform::getSysPassword();  // asks for a server name when none is stored
    if (password.isEmpty()) {
        // Without the password the configuration database cannot be reached.
        if (configTag_ != kNoServerName)
            configTag_ = kConfigUnreachable;
        return configTag_;
    }
    // Read again, because getSysPassword may have just stored a server name.
    server = platform::readServerName();
    if (const auto folder = platform::installationFolder(server))
        platform::useInstallationFirebird(*folder);

    // Stops events and closes datasets as well, so nothing still uses the configuration attachment
    // that is about to be reset.
    disconnectAll();
    Connection& config = connections_.config();
    config.setCredentials(Credentials{"SYSDBA", password.toStdString(), {}});
    config.setDatabase(platform::configAlias(server).toStdString());

    bool reached = false;
    // Each attempt runs under the progress display and its error is only logged; the loop ends on
    // success, when the user declines to pick another server, or when the server prompt is
    // cancelled.
    for (;;) {
        base::showProgress(kAccessTitle, kAccessText, false, false);
        try {
            config.connect();
            reached = true;
        } catch (const std::exception& e) {
            qWarning().noquote() << QString::fromStdString(config.database()) << e.what();
        }
        base::hideProgress();
        if (reached)
            break;
        if (!base::Interaction::current().confirm(unreachableQuestion(serverPart(config.database(), server))))
            break;
        const auto chosen = askServerName(server);
        if (!chosen)
            break;
        platform::setServerName(*chosen);
        server = *chosen;
        // Another server may belong to another installation.
        const QString other = platform::getSysPassword();
        // The new server's password replaces the old one only when one is found; otherwise the
        // previous password is tried there.
        if (!other.isEmpty())
            password = other;
        config.setCredentials(Credentials{"SYSDBA", password.toStdString(), {}});
        config.setDatabase(platform::configAlias(server).toStdString());
    }
    configTag_ = reached ? kConfigReached : kConfigUnreachable;
    // The login connects anew.
    config.disconnect();
    return configTag_;
}

// ---- Connections ----------------------------------------------------------------

void DataModule::connectConfig(const std::string& database, const Credentials& admin)
{
    // Events and datasets of the configuration database go first, because they hold its
    // attachment.
    stopEventsOf(Db::Config);
    closeDatasets(Db::Config);
    connections_.connectConfig(database, admin);
}

void DataModule::selectAlias(const std::string& aliasName, const std::string& path)
{
    stopEventsOf(Db::Work);
    closeDatasets(Db::Work);
    connections_.selectAlias(aliasName, path);
}

void DataModule::connectWork()
{
    // Nothing is stopped here: selectAlias already closed everything of the working database, and
    // connecting an attached connection does nothing.
    connections_.connectWork();
}

void DataModule::reconnectWork(const Credentials& credentials)
{
    stopEventsOf(Db::Work);
    closeDatasets(Db::Work);
    connections_.reconnectWork(credentials);
}

void DataModule::disconnectAll()
{
    stopEvents();
    closeAllDatasets();
    connections_.disconnectAll();
}

// ---- Lookups -------------------------------------------------------------------

SqlDataset& DataModule::lookup(Lookup which)
{
    // Slot index is the Lookup's enum value. attachment() throws when the database is not
    // connected, leaving the slot empty, so a later call tries again.
    auto& slot = lookups_[static_cast<std::size_t>(which)];
    if (!slot) {
        const LookupDefinition& def = lookupDefinition(which);
        auto ds = std::make_unique<LookupDataset>(connections_.get(def.db).attachment(), def.access);
        ds->setObjectName(QString::fromLatin1(def.name));
        prepareLookup(which, *ds);
        slot = std::move(ds);
    }
    return *slot;
}

SqlDataset* DataModule::findLookup(Lookup which) const
{
    return lookups_[static_cast<std::size_t>(which)].get();
}

void DataModule::prepareLookup(Lookup which, SqlDataset& ds)
{
    const LookupDefinition& def = lookupDefinition(which);
    // Parametri statements depend on login_.moduleNumber, so openLookupsAfterLogin rebuilds them
    // once the number is known.
    if (which == Lookup::Parametri) {
        const ParametriStatements p = parametriStatements(login_.moduleNumber);
        ds.setSelectSql(p.select);
        ds.setUpdateSql(p.update);
        ds.setRefreshSql(p.refresh);
    } else {
        ds.setSelectSql(QString::fromLatin1(def.select));
    }
    if (def.access != LookupAccess::ReadOnly) {
        ds.setKeyFields(QString::fromLatin1(def.keys));
        ds.setUpdateTable(QString::fromLatin1(def.updateTable));
        Connection& conn = connections_.get(def.db);
        // Each posted change runs in a WriteScope: it is committed only when the scope started the
        // write transaction, and an exception from change skips commit() so the scope rolls back.
        // conn is captured by reference, which holds because it lives in connections_ as long as
        // the module.
        ds.setWriteRunner([&conn](const std::function<void(fb::Transaction&)>& change) {
            WriteScope scope(conn);
            change(scope.transaction());
            scope.commit();
        });
    }
    if (which == Lookup::PPKat || which == Lookup::Zap)
        ds.setFilter([this](Dataset& row) { return recordFilter(row); });
    if (which == Lookup::ZapModul)
        ds.defineField(QStringLiteral("LOZINKA")).setVisible(false);  // a password hash has no place in a grid
    installGuards(which, ds);
}

bool DataModule::openLookup(Lookup which)
{
    SqlDataset* ds = nullptr;
    try {
        // Errors building the dataset are caught here and reported under the definition's name,
        // because the dataset has no object name yet.
        ds = &lookup(which);
    } catch (const std::exception& e) {
        qWarning().noquote() << lookupDefinition(which).name << e.what();
        showError(kOpenFailed + QLatin1String(lookupDefinition(which).name));
        return false;
    }
    return openLookup(*ds);
}

bool DataModule::openLookup(SqlDataset& ds)
{
    if (ds.isActive())
        return true;
    try {
        // The database's read transaction is set only on the module's own lookup of that name;
        // another dataset that merely shares the name keeps its own.
        if (const auto which = lookupByName(ds.objectName()); which && findLookup(*which) == &ds) {
            Connection& conn = connections_.get(lookupDefinition(*which).db);
            // read() restarts the read transaction if something ended it.
            ds.setReadTransaction(&conn.read());
        }
        // Runs before open() so that the narrowed select and its parameters are in place.
        adaptBeforeOpen(ds);
        ds.open();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << ds.objectName() << e.what();
        showError(kOpenFailed + ds.objectName());
        return false;
    }
}

void DataModule::adaptBeforeOpen(SqlDataset& ds)
{
    const QString name = ds.objectName();
    const int customer = login_.installationCustomer;
    // With a customer above 0, only that customer's group-0 employees are shown; otherwise the
    // definition's select is restored, undoing any earlier narrowing.
    if (name == QLatin1String("Zap") && findLookup(Lookup::Zap) == &ds) {
        if (customer > 0) {
            ds.setSelectSql(QStringLiteral("SELECT * FROM ZAPOSLENI\nWHERE GRUPA = 0\nAND CUST_ID = :CUST_ID\n"
                                           "ORDER BY NAZIV"));
            ds.setParam(QStringLiteral("CUST_ID"), std::int64_t{customer});
        } else {
            ds.setSelectSql(QString::fromLatin1(lookupDefinition(Lookup::Zap).select));
        }
    } else if (name == QLatin1String("qryReport") && findLookup(Lookup::qryReport) == &ds) {
        if (customer > 0) {
            std::vector<int> ids = parseIds(relatedCustomers(cx_, customer, RelatedKind::Report));
            // An empty list gets -1 so the IN list always has a placeholder. For example, ids {4,
            // 9} give "CUST_ID IN (:CUST0, :CUST1)" with CUST0 = 4 and CUST1 = 9, and rows with
            // REPORTID below 10000 are always included.
            if (ids.empty())
                ids.push_back(-1);
            ds.setSelectSql(QStringLiteral("select * from REPORT\nWHERE ((REPORTID < 10000)\nOR (CUST_ID IN (") +
                            placeholders(QStringLiteral("CUST"), ids.size()) +
                            QStringLiteral(")))\norder by REPORTID"));
            for (std::size_t i = 0; i < ids.size(); ++i)
                ds.setParam(QStringLiteral("CUST") + QString::number(i), std::int64_t{ids[i]});
        } else {
            ds.setSelectSql(QString::fromLatin1(lookupDefinition(Lookup::qryReport).select));
        }
    } else if (name == QLatin1String("Magacin") && !allowedWarehouses_.empty()) {
        ds.setSelectSql(QStringLiteral("SELECT magacin.*, cast(magacinid as varchar(50)) as smagacinid FROM MAGACIN\n"
                                       "WHERE MAGACINID IN (") +
                        placeholders(QStringLiteral("MAG"), allowedWarehouses_.size()) +
                        QStringLiteral(")\nORDER BY NAZIV"));
        for (std::size_t i = 0; i < allowedWarehouses_.size(); ++i)
            ds.setParam(QStringLiteral("MAG") + QString::number(i), std::int64_t{allowedWarehouses_[i]});
    }
}

bool DataModule::openStep(Lookup which)
{
    const bool ok = openLookup(which);
    // The progress display is stepped whether or not the open succeeded.
    base::stepProgress({}, true);
    return ok;
}

void DataModule::openLookupsAfterLogin()
{
    const QString title = QString::fromStdString(login_.applicationTitle);
    {
        base::ProgressGuard guard;
        // The first group's bar counts 2 steps, for Poslednji and Parametri; Smena opens without a
        // step, and the numbering ranges are filled before that group's progress guard ends.
        base::showProgress(title, {}, false, true, 0, 2, 1);
        openStep(Lookup::Poslednji);
        // Rebuilt: the module number is known only now.
        if (connections_.work().connected()) {
            SqlDataset& parametri = lookup(Lookup::Parametri);
            parametri.close();
            prepareLookup(Lookup::Parametri, parametri);
        }
        openStep(Lookup::Parametri);
        openLookup(Lookup::Smena);
        ranges_.fill(connections_.work());
    }
    base::ProgressGuard guard;
    static constexpr Lookup kProgramLookups[] = {Lookup::PP,     Lookup::Drzave,   Lookup::Firma,
                                                 Lookup::AMG,    Lookup::qryPAM,   Lookup::VrstaDok,
                                                 Lookup::PPKat,  Lookup::OJ,       Lookup::Zap};
    // The second bar has one step per entry, nine in all.
    base::showProgress(title, {}, false, true, 0, static_cast<int>(std::size(kProgramLookups)), 1);
    for (Lookup which : kProgramLookups)
        openStep(which);
}

void DataModule::closeDatasets(Db which)
{
    for (std::size_t i = 0; i < lookups_.size(); ++i) {
        auto& ds = lookups_[i];
        // The slot index doubles as the Lookup value; a close error is logged and skipped so the
        // remaining datasets still close.
        if (ds && ds->isActive() && lookupDefinition(static_cast<Lookup>(i)).db == which) {
            try {
                ds->close();
            } catch (const std::exception& e) {
                qWarning().noquote() << ds->objectName() << e.what();
            }
        }
    }
}

void DataModule::closeAllDatasets()
{
    closeDatasets(Db::Work);
    closeDatasets(Db::Config);
}

bool DataModule::reloadRights()
{
    if (SqlDataset* q = findLookup(Lookup::qryPravaZap))
        q->close();
    const bool ok = loadRights(cx_);
    if (ok && connections_.work().connected()) {
        SqlDataset& q = lookup(Lookup::qryPravaZap);
        // MID is the module number and ZID the rights subject.
        q.setParam(QStringLiteral("MID"), std::int64_t{login_.moduleNumber});
        q.setParam(QStringLiteral("ZID"), std::int64_t{rights_.subject()});
        openLookup(q);
    }
    return ok;
}

// ---- Events --------------------------------------------------------------------

void DataModule::registerEvents()
{
    // Stopping first is what lets registering again replace the earlier listeners.
    stopEvents();
    auto forward = [this](const fb::EventListener::Counts& counts) {
        // The listener's thread: hand the names to the module's thread.
        for (const auto& fired : counts) {
            const QString name = QString::fromStdString(fired.first);
            QMetaObject::invokeMethod(this, [this, name] { handleDatabaseEvent(name); }, Qt::QueuedConnection);
        }
    };
    auto lost = [this](Db which) {
        // Builds a lost-connection callback per database that posts handleConnectionLost to the
        // module's thread.
        return [this, which] {
            QMetaObject::invokeMethod(this, [this, which] { handleConnectionLost(which); }, Qt::QueuedConnection);
        };
    };

    if (connections_.work().connected()) {
        // The user id suffixes the per-user names; for example, user 12 gets "SHUTDOWN_12" and
        // "PRAVAZAP_UPDATE_12".
        const std::string z = std::to_string(login_.userId);
        workEvents_ = std::make_unique<fb::EventListener>(
            connections_.work().attachment(),
            // Events that arrive together are handled in this order: an
            // order to end at once comes before anything else.
            std::vector<std::string>{"SHUTDOWN_NOMESSAGE_ALL", "SHUTDOWN_NOMESSAGE_" + z, "SHUTDOWN_ALL",
                                     "SHUTDOWN_" + z, "PRAVAZAP_UPDATE_" + z},
            forward);
        workEvents_->watchConnection(checkInterval_, lost(Db::Work));
    }
    if (connections_.config().connected()) {
        // Messages for the maker's other programs: this one only listens.
        std::vector<std::string> names{"WO_NEW_MSG", "WO_NEW_MSG_MS", "WO_NEW_MSG:-1"};
        if (SqlDataset* zap = findLookup(Lookup::Zap); zap && zap->isActive()) {
            if (Field* id = zap->findField(QStringLiteral("ZAPID"))) {
                // All rows are fetched so that every employee's ZAPID adds a "WO_NEW_MSG:" name;
                // values that are not integers are skipped.
                zap->fetchAll();
                for (int r = 0; r < zap->rowCount(); ++r)
                    if (const auto v = fb::toInt(zap->value(r, id->index())))
                        names.push_back("WO_NEW_MSG:" + std::to_string(*v));
            }
        }
        // The callback ignores what fires; this listener serves the name registration and the
        // connection watch.
        configEvents_ = std::make_unique<fb::EventListener>(connections_.config().attachment(), std::move(names),
                                                            [](const fb::EventListener::Counts&) {});
        configEvents_->watchConnection(checkInterval_, lost(Db::Config));
    }
}

void DataModule::stopEventsOf(Db which)
{
    auto& listener = which == Db::Work ? workEvents_ : configEvents_;
    if (listener) {
        // Cancelled before reset, so the listener is told to stop before it is destroyed.
        listener->cancel();
        listener.reset();
    }
}

void DataModule::stopEvents()
{
    stopEventsOf(Db::Work);
    stopEventsOf(Db::Config);
}

bool DataModule::eventsRegistered() const
{
    return workEvents_ || configEvents_;
}

void DataModule::setCountdownInterval(std::chrono::milliseconds interval)
{
    // The timer takes whole milliseconds as an int.
    countdownTimer_->setInterval(static_cast<int>(interval.count()));
}

bool DataModule::countdownRunning() const
{
    return countdownTimer_->isActive();
}

void DataModule::handleDatabaseEvent(const QString& name)
{
    // Once ending has begun, events that were still queued are ignored.
    if (ending_)
        return;
    const QString z = QString::number(login_.userId);
    const QString own = QStringLiteral("SHUTDOWN_") + z;
    if (name == QLatin1String("SHUTDOWN_ALL") || name == own || name == QLatin1String("SHUTDOWN_NOMESSAGE_ALL") ||
        name == QStringLiteral("SHUTDOWN_NOMESSAGE_") + z) {
        // The NOMESSAGE variants end at once, without a countdown.
        if (name.contains(QLatin1String("NOMESSAGE"))) {
            endNow();
            return;
        }
        // A countdown already running keeps its deadline.
        if (countdownRunning())
            return;
        countdown_ = base::createCountdown();
        // Only the user's own shutdown adds the first line; the global one shows just the second.
        if (name == own)
            countdown_->setFirstLine(kLeaveNow);
        countdown_->setSecondLine(kShutdownIn);
        countdownTimer_->start();
        countdown_->showCountdown(kCountdownSeconds, false);
        return;
    }
    if (name == QStringLiteral("PRAVAZAP_UPDATE_") + z) {
        // A failed load has shown its own error and denies everything.
        if (reloadRights()) {
            base::Interaction::current().message(base::MessageKind::Information, kRightsChanged);
            emit rightsReloaded();
        }
    }
}

void DataModule::countdownTick()
{
    // Without a countdown the timer is stopped rather than left ticking.
    if (!countdown_) {
        countdownTimer_->stop();
        return;
    }
    // The program ends when tick() gives zero or less.
    if (countdown_->tick() <= 0)
        endNow();
}

void DataModule::endNow()
{
    // Set first so that later queued events and a lost connection do nothing; the connections stay
    // open for whoever handles quitRequested.
    ending_ = true;
    countdownTimer_->stop();
    closeAllDatasets();
    emit quitRequested();
}

void DataModule::handleConnectionLost(Db which)
{
    // Only the first loss is handled, even if both watchers fire.
    if (ending_)
        return;
    ending_ = true;
    countdownTimer_->stop();
    stopEvents();
    Connection& lost = connections_.get(which);
    std::string why;
    try {
        // Probes with a fresh read transaction to capture the server's error text; if the probe
        // succeeds, why stays empty. A throwing attachment() also ends up in why.
        fb::Transaction tr(lost.attachment(), fb::TxMode::Read);
        fb::selectValue(tr, "SELECT 1 FROM RDB$DATABASE");
    } catch (const std::exception& e) {
        why = e.what();
    }
    closeAllDatasets();
    showError(QStringLiteral("Izgubljena konekcija sa bazom: \r\n") + QString::fromStdString(lost.database()) +
              QStringLiteral("\r\n\r\n") + QString::fromStdString(why) + QStringLiteral("\r\n") +
              QStringLiteral("Program ce biti zatvoren!"));
    // The other connection closes first, then the lost one.
    connections_.get(which == Db::Work ? Db::Config : Db::Work).disconnect();
    lost.disconnect();
    emit connectionLost(which);
    emit quitRequested();
}

// ---- Search --------------------------------------------------------------------

bool DataModule::recordFilter(Dataset& row)
{
    const std::optional<SearchSettings> s = searchSource_ ? searchSource_() : std::nullopt;
    // No source means no list window, so nothing matches.
    if (!s)
        return false;  // no list window: an empty search finds nothing
    if (s->comments) {
        const auto key = commentKey(row, s->commentOwner);
        // In comment mode, a row without a comment key searches with kind 0 and an empty value.
        return recordMatchesSearch(row, s->text, {}, key ? key->first : 0, key ? key->second : fb::Value{});
    }
    return recordMatchesSearch(row, s->text, s->fieldName, 0, {});
}

bool DataModule::recordMatchesSearch(Dataset& row, const QString& search, const QString& fieldName, int keyKind,
                                     const fb::Value& keyValue)
{
    return os::db::recordMatchesSearch(row, search, fieldName, keyKind, keyValue,
                                       [this](int kind, const fb::Value& key) { return readComments(kind, key); });
}

std::vector<QStringList> DataModule::readComments(int kind, const fb::Value& key)
{
    std::vector<QStringList> rows;
    try {
        // current() reads through the write transaction while a change is under way, so comments
        // not yet committed are seen as well.
        fb::Statement st(connections_.work().current(),
                         "select * from komentari where vrdok = :VRDOK and brdok = :BRDOK");
        st.set("VRDOK", std::int64_t{kind}).set("BRDOK", key);
        st.open();
        while (st.fetch()) {
            QStringList texts;
            // Only string columns are collected; values of other types are left out of the row.
            for (const fb::Value& v : st.row())
                if (const auto* text = std::get_if<std::string>(&v))
                    texts << QString::fromStdString(*text);
            rows.push_back(std::move(texts));
        }
    } catch (const std::exception& e) {
        qWarning() << "Komentari nisu procitani:" << e.what();
        // On any error the rows read so far are dropped and the error is logged.
        return {};
    }
    return rows;
}

}  // namespace os::db
