#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/connections.h"
#include "db/datamodulelookups.h"
#include "db/datamodulesearch.h"
#include "db/dbcontext.h"
#include "db/loginstate.h"
#include "db/numbering.h"
#include "db/rights.h"

class QTimer;

namespace os::fb {
class EventListener;
}

namespace os::base {
class Countdown;
}

namespace os::db {

// The program's one data module: the configuration and working connections
// with their transactions, the lookup datasets every window may bind to, the
// numbering ranges, the rights of the logged-in user, the database events
// and the forced shutdown they can order.
//
// It has no widgets: it talks to the user through Interaction (messages,
// questions), the installed Progress and the countdown factory, and asks the
// application to end through quitRequested(). It belongs to the thread that
// created it (the user-interface thread); database events arrive on the
// listeners' threads and are handled on that thread.
//
// Datasets hold on to their connection: change connections through the
// module (connectConfig, selectAlias, connectWork, reconnectWork,
// disconnectAll), which closes the datasets and stops the events first.
class DataModule : public QObject {
    Q_OBJECT

public:
    // The outcome of the start-up check, read by the main window before the
    // login (the configuration connection's tag).
    static constexpr int kNoServerName = -1;
    static constexpr int kConfigReached = 0;
    static constexpr int kConfigUnreachable = 1;

    explicit DataModule(QObject* parent = nullptr);
    ~DataModule() override;
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;

    // The module of the running program: the first one created that still
    // lives; nullptr before.
    static DataModule* instance();

    // What the shared database functions work on; messages go to the
    // installed Interaction, progress to the installed Progress.
    DbContext& context() { return cx_; }
    Connections& connections() { return connections_; }
    LoginState& login() { return login_; }
    Rights& rights() { return rights_; }
    NumberRanges& ranges() { return ranges_; }

    // ---- Start ----

    // The start-up check: reads the server name (-1 when none is stored)
    // and the administrator password, then tries the configuration database
    // until it answers or the user gives up, offering to choose another
    // server; disconnects again. Returns the tag.
    int startUp();
    int configTag() const { return configTag_; }

    // ---- Connections (the login) ----

    void connectConfig(const std::string& database, const Credentials& admin);
    void selectAlias(const std::string& aliasName, const std::string& path);
    void connectWork();
    void reconnectWork(const Credentials& credentials);
    void disconnectAll();

    // ---- Lookups ----

    // The lookup dataset, made on first use; throws fb::Error when its
    // database is not connected. It reads through its database's read
    // transaction and posts through the write transaction, committed after
    // each change. The rules of `Mesta`, `Opstina` and `Kasa` (delete
    // guards, fixed ids, opening balance) are its hooks: a window that sets
    // a hook of its own calls the one it replaces.
    SqlDataset& lookup(Lookup which);
    // The lookup when it has been made, else nullptr.
    SqlDataset* findLookup(Lookup which) const;

    // OpenLookup: true at once when open. Adapts `Zap`, `qryReport` (the
    // installation's customer) and a dataset named "Magacin" (the allowed
    // warehouses) first. A failure shows "Greska pri otvaranju table: " and
    // the name and returns false.
    bool openLookup(Lookup which);
    bool openLookup(SqlDataset& dataset);

    // OpenLookupsAfterLogin: `Poslednji`, `Parametri` (rebuilt for the
    // module number), `Smena` and the numbering ranges; then `PP`, `Drzave`,
    // `Firma`, `AMG`, `qryPAM`, `VrstaDok`, `PPKat`, `OJ` and `Zap`; each
    // group under the progress display with the application title.
    void openLookupsAfterLogin();

    // Closes the open lookups of one database, or of both.
    void closeDatasets(Db which);
    void closeAllDatasets();

    // The warehouses the main window allows; a dataset named "Magacin" is
    // narrowed to them when it is opened. Empty: not narrowed.
    void setAllowedWarehouses(std::vector<int> warehouses) { allowedWarehouses_ = std::move(warehouses); }
    const std::vector<int>& allowedWarehouses() const { return allowedWarehouses_; }

    // LoadRights for the logged-in user (a group's rights when the person
    // takes them), and `qryPravaZap` reopened on the rows loaded.
    bool reloadRights();

    // ---- Events ----

    // Listens on the working database for "PRAVAZAP_UPDATE_", "SHUTDOWN_"
    // and "SHUTDOWN_NOMESSAGE_" + the user id, "SHUTDOWN_ALL" and
    // "SHUTDOWN_NOMESSAGE_ALL"; on the configuration database for the
    // message events; and watches both connections. Registering again
    // replaces what was registered.
    void registerEvents();
    void stopEvents();
    bool eventsRegistered() const;
    // How often the connections are checked while events are registered;
    // takes effect at the next registerEvents().
    void setConnectionCheckInterval(std::chrono::milliseconds interval) { checkInterval_ = interval; }
    // The countdown's step, one second in the program.
    void setCountdownInterval(std::chrono::milliseconds interval);

    // What a database event does (called on the module's thread).
    void handleDatabaseEvent(const QString& name);
    bool countdownRunning() const;

    // ---- Search ----

    // Where the record filter finds the active list window's search; the
    // forms layer installs it. nullopt: the active window is no list window
    // (then nothing matches). A visible quick-search box gives its text
    // alone; otherwise the advanced-search text with either the comment
    // option or the "Samo u polju..." field.
    using SearchSource = std::function<std::optional<SearchSettings>()>;
    void setSearchSource(SearchSource source) { searchSource_ = std::move(source); }

    // The record filter of `PPKat`, `Zap` and the list windows' datasets
    // (ds.setFilter([&dm](Dataset& r) { return dm.recordFilter(r); })).
    bool recordFilter(Dataset& row);

    // RecordMatchesSearch with the comments of the working database.
    bool recordMatchesSearch(Dataset& row, const QString& search, const QString& fieldName, int keyKind,
                             const fb::Value& keyValue);
    // The comment rows of a key on the working database; errors give none.
    std::vector<QStringList> readComments(int kind, const fb::Value& key);

    // ---- Attached users ----

    // ListAttachedUsers: the users attached to a database, read under the
    // given account (an administrator sees everybody). Empty path, user or
    // password: an empty list. Throws fb::Error with the failed step first.
    static QStringList listAttachedUsers(const std::string& database, const std::string& user,
                                         const std::string& password);

    // CountUserConnections: the attachments of a user to a database, read
    // on the user's own connection (which sees all of its own attachments),
    // or -1 when they cannot be read.
    int countUserConnections(const std::string& database, const std::string& userName);

signals:
    // End the application now: a shutdown without message, the countdown
    // at zero or a lost connection. The module has closed its datasets.
    void quitRequested();
    // A connection stopped answering; the message has been shown.
    void connectionLost(os::db::Db which);
    // The rights were loaded again after an event.
    void rightsReloaded();

private:
    class Sink;

    void prepareLookup(Lookup which, SqlDataset& ds);
    void installGuards(Lookup which, SqlDataset& ds);
    void adaptBeforeOpen(SqlDataset& ds);
    bool openStep(Lookup which);
    void handleConnectionLost(Db which);
    void countdownTick();
    void endNow();
    void stopEventsOf(Db which);

    std::unique_ptr<Sink> sink_;
    Connections connections_;
    LoginState login_;
    Rights rights_;
    NumberRanges ranges_;
    DbContext cx_;

    int configTag_ = kConfigReached;
    std::vector<int> allowedWarehouses_;
    SearchSource searchSource_;

    std::array<std::unique_ptr<LookupDataset>, kLookupCount> lookups_;

    std::unique_ptr<fb::EventListener> workEvents_;
    std::unique_ptr<fb::EventListener> configEvents_;
    // The listener also wakes at this pace, which bounds how late an event
    // can be handled.
    std::chrono::milliseconds checkInterval_{1000};
    bool ending_ = false;

    QTimer* countdownTimer_ = nullptr;
    std::unique_ptr<base::Countdown> countdown_;
};

}  // namespace os::db
