#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "db/dataset.h"
#include "fb/statement.h"

namespace os::db {

// A dataset over a SELECT on one attachment, with INSERT, UPDATE, DELETE and
// REFRESH statements.
//
// Reading: through the read transaction given (a shared read-only
// read-committed one) or, when none is given, its own read-only
// read-committed transaction held while the dataset is open. Rows are read
// as they are asked for: opening reads one packet.
//
// Writing: each post and delete runs in a new write transaction committed at
// once (rolled back when the statement fails; the row then stays in edit with
// its values). When a write transaction is given and active, changes run in
// it instead and its owner commits.
//
// Statements given as text name their values by the fields: ":X" (or
// ":NEW_X") is the field X of the edit buffer, ":OLD_X" the value X had when
// the row was read; a name that is no field is a parameter of the dataset.
// When none of INSERT, UPDATE and DELETE is given they are generated for the
// update table (given, or the table of the first column) and the key fields
// (given, or its primary key): INSERT of the non-NULL columns (so that column
// defaults apply), UPDATE of the changed columns by the old key, DELETE by the
// old key. When some are given, the missing changes are refused (a dataset
// given only an UPDATE cannot insert). REFRESH, when not given, is the SELECT
// narrowed to the key.
class SqlDataset : public Dataset {
    Q_OBJECT

public:
    explicit SqlDataset(fb::Attachment& attachment, QObject* parent = nullptr);
    ~SqlDataset() override;

    fb::Attachment& attachment() const { return *attachment_; }
    // Shared transactions; nullptr = the dataset's own (see above). Change
    // the read one only while the dataset is closed.
    void setReadTransaction(fb::Transaction* transaction);
    void setWriteTransaction(fb::Transaction* transaction);
    // Runs one change (a post or a delete, with the re-read of the posted
    // row): calls change with the transaction to write in, commits when it
    // started that transaction and lets errors through. The data module puts
    // its own write transaction in this way; without a runner the dataset
    // behaves as described above.
    using WriteRunner = std::function<void(const std::function<void(fb::Transaction&)>& change)>;
    void setWriteRunner(WriteRunner runner) { writeRunner_ = std::move(runner); }
    // The transaction reading goes through (count queries use it too); the
    // dataset's own one is started when needed.
    fb::Transaction& readTransaction();

    // Statements. Setting the SELECT closes an open dataset.
    const QString& selectSql() const { return selectSql_; }
    void setSelectSql(const QString& sql);
    const QString& insertSql() const { return insertSql_; }
    void setInsertSql(const QString& sql) { insertSql_ = sql; }
    const QString& updateSql() const { return updateSql_; }
    void setUpdateSql(const QString& sql) { updateSql_ = sql; }
    const QString& deleteSql() const { return deleteSql_; }
    void setDeleteSql(const QString& sql) { deleteSql_ = sql; }
    const QString& refreshSql() const { return refreshSql_; }
    void setRefreshSql(const QString& sql) { refreshSql_ = sql; }

    // "VRDOK;BRDOK"; empty = the primary key of the update table.
    void setKeyFields(const QString& names);
    QStringList keyFields() const { return keyFields_; }
    void setUpdateTable(const QString& table);
    const QString& updateTable() const { return updateTable_; }
    // Re-read a row after posting it (default on), so that what the server
    // made of it (triggers, defaults) shows.
    void setRefreshAfterPost(bool on) { refreshAfterPost_ = on; }
    bool refreshAfterPost() const { return refreshAfterPost_; }

    // A data field set up before the first open (label, format, flags); the
    // SELECT must deliver a column of that name.
    Field& defineField(const QString& name);

    // Parameters of the SELECT, kept by name across changes of its text.
    void setParam(const QString& name, const fb::Value& value);
    fb::Value param(const QString& name) const;
    bool hasParam(const QString& name) const;
    // Names in the current SELECT, each once, in order of appearance.
    QStringList paramNames() const;
    void setParamAt(int index, const fb::Value& value);
    void clearParams() { params_.clear(); }
    std::map<QString, fb::Value> params() const { return params_; }

    bool canFetchMore() const override;
    bool canModify() const override;
    bool canInsert() const override;
    bool canUpdate() const override;
    bool canDelete() const override;

protected:
    void doOpen() override;
    void doClose() override;
    bool doFetchRow(std::vector<fb::Value>& values) override;
    void doPost(bool inserting, const std::vector<fb::Value>& oldValues, std::vector<fb::Value>& newValues) override;
    void doDelete(const std::vector<fb::Value>& values) override;
    bool doRefresh(std::vector<fb::Value>& values) override;
    QList<Field*> identityFields() const override;

private:
    // What the generated statements need, read once per open.
    struct Generated {
        bool ready = false;
        QString table;
        QList<Field*> keys;
        QList<Field*> writable;
        QString refreshSql;  // key values as :DS$KEYn
    };

    void bindFields(const std::vector<fb::Column>& columns);
    QString effectiveTable() const;
    bool anyChangeGiven() const;
    const Generated& generated();
    QList<Field*> keys();
    void requireKeys(const char* what);
    fb::Value resolve(const QString& name, const std::vector<fb::Value>& oldValues,
                      const std::vector<fb::Value>& newValues, bool paramsFirst) const;
    void bind(fb::Statement& st, const std::vector<fb::Value>& oldValues, const std::vector<fb::Value>& newValues,
              bool paramsFirst, const std::vector<fb::Value>& keyValues = {}) const;
    bool refreshIn(fb::Transaction& tr, std::vector<fb::Value>& values);
    void runWrite(const std::function<void(fb::Transaction&)>& change);
    QString keyText(const std::vector<fb::Value>& values);
    static QString paramKey(const QString& name);

    fb::Attachment* attachment_;
    fb::Transaction* sharedRead_ = nullptr;
    fb::Transaction* sharedWrite_ = nullptr;
    WriteRunner writeRunner_;
    std::optional<fb::Transaction> ownRead_;
    std::unique_ptr<fb::Statement> cursor_;
    bool more_ = false;
    QString selectSql_;
    QString insertSql_;
    QString updateSql_;
    QString deleteSql_;
    QString refreshSql_;
    QStringList keyFields_;
    QString updateTable_;
    bool refreshAfterPost_ = true;
    std::map<QString, fb::Value> params_;
    Generated generated_;
    QHash<QString, QString> aliases_;
    // Keys of rows inserted while the cursor is still open: the cursor may
    // deliver them again.
    QSet<QString> postedKeys_;
};

}  // namespace os::db
