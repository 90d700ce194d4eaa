/*
 * Presents the result of a Firebird SELECT as a Dataset's rows and writes edits back to the
 * database. Opening prepares the cursor, binds its columns to fields and fetches rows on demand.
 * Posting and deleting use hand-written statements when any is set; otherwise they use INSERT,
 * UPDATE and DELETE statements built from the table the columns come from and its key. The table,
 * its writable columns, its key and a one-row refresh SELECT are cached in generated_ until the
 * query, keys or table change, or the dataset opens or closes. Rows posted while fetching is
 * unfinished are remembered by key so the cursor does not deliver them a second time.
 */
#include "db/datasetsql.h"

#include <QRegularExpression>

#include <QtGlobal>

#include <ibase.h>

#include <algorithm>

#include "db/datasetsqltext.h"
#include "fb/error.h"

namespace os::db {

namespace {

// Maps a column's SQL type code to the dataset's field type; any code not listed becomes Unknown.
FieldType typeOf(const fb::Column& c)
{
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Integer storage with a positive scale is treated as Decimal; a scale of zero or less
        // stays Integer.
        return c.scale > 0 ? FieldType::Decimal : FieldType::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Float;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    case SQL_TEXT:
    case SQL_VARYING:
        return FieldType::String;
    case SQL_BLOB:
        // Blob sub-type 1 (text) becomes Memo; every other sub-type is a binary Blob.
        return c.subType == 1 ? FieldType::Memo : FieldType::Blob;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
        return FieldType::Time;
    case SQL_TIMESTAMP:
        return FieldType::Timestamp;
    default:
        return FieldType::Unknown;
    }
}

QString columnOf(const Field* f)
{
    // Uses the table column behind the field when known; a field with no column name, such as a
    // computed expression, falls back to its own name.
    return f->columnName().isEmpty() ? f->name() : f->columnName();
}

// Prefix of the generated refresh statement's key parameters, numbered from zero (:DS$KEY0,
// :DS$KEY1, ...); bind() reads the number back from the suffix.
const QString kKeyParam = QStringLiteral("DS$KEY");

// Columns whose value as read compares exactly in a WHERE: not blobs, nor
// floating or sub-second values that may not survive the round trip.
bool comparable(const Field* f)
{
    switch (f->type()) {
    case FieldType::Integer:
    case FieldType::Decimal:
    case FieldType::String:
    case FieldType::Boolean:
    case FieldType::Date:
        return true;
    default:
        return false;
    }
}

// Field names of a statement's columns: a second column of the same name gets
// a suffix ("NAZIV_1"), the same way for the SELECT and its refresh.
QStringList columnNames(const std::vector<fb::Column>& columns)
{
    QStringList out;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const fb::Column& c = columns[k];
        QString name = QString::fromStdString(c.name.empty() ? c.field : c.name);
        // An unnamed column is named by its 1-based position, e.g. the third becomes COLUMN3.
        if (name.isEmpty())
            name = QStringLiteral("COLUMN%1").arg(k + 1);
        const QString base = name;
        // Example: three columns all named NAZIV give NAZIV, NAZIV_1, NAZIV_2; the comparison
        // ignores case, so "naziv" also clashes.
        for (int n = 1; out.contains(name, Qt::CaseInsensitive); ++n)
            name = base + u'_' + QString::number(n);
        out << name;
    }
    return out;
}

}  // namespace

SqlDataset::SqlDataset(fb::Attachment& attachment, QObject* parent) : Dataset(parent), attachment_(&attachment) {}

SqlDataset::~SqlDataset()
{
    // Views learn of the end through destroyed(), not through half-dead signals.
    blockSignals(true);
    try {
        close();
    } catch (...) {
        // A destructor cannot report; closing writes nothing.
    }
}

void SqlDataset::setReadTransaction(fb::Transaction* transaction)
{
    // The read transaction may change only while the dataset is closed, because the open cursor
    // belongs to the current one.
    ensureClosed("izbor transakcije");
    sharedRead_ = transaction;
}

void SqlDataset::setWriteTransaction(fb::Transaction* transaction)
{
    // No closed-state check here: runWrite() looks at the write transaction only when a change is
    // posted, and uses it only if it is active then.
    sharedWrite_ = transaction;
}

fb::Transaction& SqlDataset::readTransaction()
{
    // A shared transaction takes precedence; otherwise the dataset's own read transaction is
    // started, or restarted after it has ended.
    if (sharedRead_)
        return *sharedRead_;
    if (!ownRead_ || !ownRead_->active())
        ownRead_.emplace(*attachment_, fb::TxMode::Read);
    return *ownRead_;
}

void SqlDataset::setSelectSql(const QString& sql)
{
    // Setting the same text again keeps the dataset open; any other text closes it and drops the
    // cached statements.
    if (sql == selectSql_)
        return;
    close();
    selectSql_ = sql;
    generated_ = {};
}

void SqlDataset::setKeyFields(const QString& names)
{
    // The key decides the generated statements, so the cache is rebuilt on next use.
    keyFields_ = splitFieldNames(names);
    generated_ = {};
}

void SqlDataset::setUpdateTable(const QString& table)
{
    // Stored trimmed and upper-cased so it compares equal to the relation names the server
    // reports.
    updateTable_ = table.trimmed().toUpper();
    generated_ = {};
}

Field& SqlDataset::defineField(const QString& name)
{
    // An existing field of this name is returned as it is, whatever its kind, and the closed-state
    // check applies only to new fields.
    if (Field* f = findField(name))
        return *f;
    ensureClosed("definisanje polja");
    Field& f = createDataField(name.trimmed().toUpper(), FieldType::Unknown, 0, 0);
    // A persistent field must appear in the query: bindFields() throws rather than dropping it.
    f.persistent_ = true;
    return f;
}

// ---- parameters ---------------------------------------------------------------

QString SqlDataset::paramKey(const QString& name)
{
    QString n = name.trimmed();
    // ":id", "?Id" and "ID" all map to the key "ID", so one value serves every spelling.
    if (n.startsWith(u':') || n.startsWith(u'?'))
        n.remove(0, 1);
    return n.toUpper();
}

void SqlDataset::setParam(const QString& name, const fb::Value& value)
{
    params_[paramKey(name)] = value;
}

fb::Value SqlDataset::param(const QString& name) const
{
    auto it = params_.find(paramKey(name));
    // An unset parameter yields an empty Value, not an error.
    return it == params_.end() ? fb::Value{} : it->second;
}

bool SqlDataset::hasParam(const QString& name) const
{
    return params_.count(paramKey(name)) > 0;
}

QStringList SqlDataset::paramNames() const
{
    std::vector<std::string> names;
    // Names come out in order of first appearance with duplicates and unnamed markers removed,
    // which is the numbering setParamAt() uses.
    fb::rewriteNamedParameters(selectSql_.toStdString(), names);
    QStringList out;
    for (const auto& n : names) {
        const QString q = QString::fromStdString(n);
        if (!q.isEmpty() && !out.contains(q))
            out << q;
    }
    return out;
}

void SqlDataset::setParamAt(int index, const fb::Value& value)
{
    const QStringList names = paramNames();
    // Example: for "... WHERE A = :X OR B = :Y OR C = :X" index 1 is Y, and index 2 is out of
    // range.
    if (index < 0 || index >= names.size())
        throw DatasetError(DatasetError::Kind::UnknownName,
                           QStringLiteral("Parametar broj %1 ne postoji u '%2'").arg(index).arg(objectName()));
    setParam(names[index], value);
}

// ---- opening ------------------------------------------------------------------

void SqlDataset::doOpen()
{
    // Both checks run before any state is touched, so a refused open leaves the dataset as it was.
    if (selectSql_.trimmed().isEmpty())
        throw DatasetError(DatasetError::Kind::Statement,
                           QStringLiteral("Upit za '%1' nije zadat").arg(objectName()));
    if (sharedRead_ && !sharedRead_->active())
        throw DatasetError(DatasetError::Kind::State, QStringLiteral("Transakcija za citanje nije aktivna"));
    // A new cursor invalidates the cached statements and the list of already-posted keys.
    generated_ = {};
    postedKeys_.clear();
    aliases_ = sqltext::tableAliases(selectSql_);
    fb::Transaction& tr = readTransaction();
    cursor_ = std::make_unique<fb::Statement>(tr, selectSql_.toStdString());
    const auto& names = cursor_->parameterNames();
    // Unnamed markers receive null; named ones take the value set by setParam(), or null if none
    // was set.
    for (std::size_t k = 0; k < names.size(); ++k)
        cursor_->setAt(k, names[k].empty() ? fb::Value{} : param(QString::fromStdString(names[k])));
    // Fields are bound before the cursor opens so every field's column index is known before the
    // first fetch.
    bindFields(cursor_->columns());
    cursor_->open();
    more_ = true;
}

void SqlDataset::bindFields(const std::vector<fb::Column>& columns)
{
    // Marks every data field as unbound; the ones still at -1 afterwards are not in this
    // statement.
    for (auto& f : fieldStore())
        if (f->kind() == FieldKind::Data)
            f->column_ = -1;
    const QStringList names = columnNames(columns);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const fb::Column& c = columns[k];
        const QString& name = names[static_cast<int>(k)];

        Field* f = findField(name);
        // A calculated or lookup field may not share a name with a result column.
        if (f && f->kind() != FieldKind::Data)
            throw DatasetError(DatasetError::Kind::UnknownName,
                               QStringLiteral("Polje '%1' postoji i kao izracunato").arg(name));
        const FieldType type = typeOf(c);
        // Texts: characters; numbers: the bytes that hold them (their range).
        const int size = type == FieldType::String                                    ? static_cast<int>(c.length) / 4
                         : type == FieldType::Integer || type == FieldType::Decimal ? static_cast<int>(c.length)
                                                                                      : 0;
        if (!f)
            f = &createDataField(name, type, size, c.scale);
        // A field defined beforehand takes its type, size, scale and origin from the statement,
        // overriding whatever it had.
        f->type_ = type;
        // Example: a string column of 80 bytes gets size 20; an 8-byte integer gets size 8; other
        // types get 0.
        f->size_ = size;
        // Scale matters only for Decimal; any other type keeps 0.
        f->scale_ = type == FieldType::Decimal ? c.scale : 0;
        f->column_ = static_cast<int>(k);
        f->relation_ = QString::fromStdString(c.relation);
        f->columnName_ = QString::fromStdString(c.field);
        f->nullable_ = c.nullable;
        // A field whose origin was set explicitly keeps it; otherwise it becomes alias.column as
        // written in the query, or empty for an expression.
        if (!f->originGiven_) {
            QString origin;
            if (!f->relation_.isEmpty() && !f->columnName_.isEmpty()) {
                // Uses the alias the SELECT gives the table, e.g. "A" for "FROM ARTIKL A", so the
                // origin can be pasted into the query's WHERE.
                QString alias = aliases_.value(f->relation_.toUpper());
                if (alias.isEmpty())
                    alias = f->relation_;
                origin = sqltext::identifier(alias) + u'.' + sqltext::identifier(f->columnName_);
            }
            f->origin_ = origin;
        }
    }
    // Fields are collected first and removed afterwards, so the store is not changed while it is
    // being iterated.
    std::vector<Field*> gone;
    for (auto& f : fieldStore())
        if (f->kind() == FieldKind::Data && f->column_ < 0)
            gone.push_back(f.get());
    for (Field* f : gone) {
        if (f->persistent_)
            throw DatasetError(DatasetError::Kind::UnknownName,
                               QStringLiteral("Upit za '%1' ne daje polje '%2'").arg(objectName(), f->name()));
        removeField(f);
    }
    auto& store = fieldStore();
    // Data fields move to the front in result-column order; other kinds keep their relative order
    // behind them, because the sort is stable and compares them as equal.
    std::stable_sort(store.begin(), store.end(), [](const auto& a, const auto& b) {
        const bool da = a->kind() == FieldKind::Data, db = b->kind() == FieldKind::Data;
        if (da != db)
            return da;
        return da && a->column_ < b->column_;
    });
    // Field indexes follow store order and also index the value vectors, so they are renumbered
    // after the reorder.
    reindexFields();
}

void SqlDataset::doClose()
{
    // Clears every per-open state, mirroring doOpen(), so a later reopen starts clean.
    more_ = false;
    cursor_.reset();
    postedKeys_.clear();
    generated_ = {};
    if (ownRead_) {
        // The transaction is moved out first so ownRead_ is already empty if the commit throws.
        std::optional<fb::Transaction> tr = std::move(ownRead_);
        ownRead_.reset();
        if (tr->active())
            tr->commit();
    }
}

bool SqlDataset::canFetchMore() const
{
    // more_ turns false once the cursor is exhausted or closed.
    return isActive() && more_;
}

bool SqlDataset::anyChangeGiven() const
{
    // Setting any one hand-written change statement switches the dataset to hand-written mode for
    // all changes.
    return !insertSql_.trimmed().isEmpty() || !updateSql_.trimmed().isEmpty() || !deleteSql_.trimmed().isEmpty();
}

bool SqlDataset::canModify() const
{
    // Editing needs either a hand-written statement or a table that statements can be generated
    // for.
    return Dataset::canModify() && (anyChangeGiven() || !effectiveTable().isEmpty());
}

bool SqlDataset::canInsert() const
{
    // Example: with only an update statement set, canUpdate() is true while canInsert() and
    // canDelete() are false; with none set, all three depend on the table.
    return canModify() && (!anyChangeGiven() || !insertSql_.trimmed().isEmpty());
}

bool SqlDataset::canUpdate() const
{
    return canModify() && (!anyChangeGiven() || !updateSql_.trimmed().isEmpty());
}

bool SqlDataset::canDelete() const
{
    return canModify() && (!anyChangeGiven() || !deleteSql_.trimmed().isEmpty());
}

bool SqlDataset::doFetchRow(std::vector<fb::Value>& values)
{
    // Loops only to skip rows that this dataset has already inserted locally; every other row
    // returns at once.
    for (;;) {
        if (!cursor_ || !more_)
            return false;
        // The cursor is closed as soon as it runs out, and the dataset stays open with the rows
        // already fetched.
        if (!cursor_->fetch()) {
            more_ = false;
            cursor_->close();
            return false;
        }
        // Values are stored by field index, not column index, because the two orders can differ.
        for (const auto& f : fieldStore())
            if (f->kind() == FieldKind::Data && f->column_ >= 0)
                values[static_cast<std::size_t>(f->index())] = cursor_->value(static_cast<std::size_t>(f->column_));
        // Each posted key is removed when its row is met, so it suppresses only one row.
        if (!postedKeys_.isEmpty() && postedKeys_.remove(keyText(values)))
            continue;
        return true;
    }
}

// ---- generated statements -------------------------------------------------------

QString SqlDataset::effectiveTable() const
{
    // An explicit update table wins; otherwise the first data field with a relation decides, so
    // the query's first table column picks the table.
    if (!updateTable_.isEmpty())
        return updateTable_;
    for (const Field* f : fields())
        if (f->kind() == FieldKind::Data && !f->relation().isEmpty())
            return f->relation();
    return {};
}

const SqlDataset::Generated& SqlDataset::generated()
{
    // Cached, including a negative result, until something resets generated_.
    if (generated_.ready)
        return generated_;
    Generated g;
    g.ready = true;
    g.table = effectiveTable();
    // With no table or a closed dataset, the cache holds only the empty table name; keys, writable
    // fields and the refresh statement stay empty.
    if (g.table.isEmpty() || !isActive()) {
        generated_ = g;
        return generated_;
    }
    fb::Transaction& tr = readTransaction();
    QSet<QString> writable;
    {
        // Reads the table's columns and whether each is computed; only stored columns can be
        // written.
        fb::Statement st(tr,
                         "SELECT TRIM(RF.RDB$FIELD_NAME), IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1) "
                         "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                         "WHERE RF.RDB$RELATION_NAME = :T");
        st.set("T", g.table.toStdString());
        st.open();
        // A missing computed flag counts as computed, so that column is not written.
        while (st.fetch())
            if (fb::toInt(st.value(std::size_t{1})).value_or(1) == 0)
                writable.insert(QString::fromStdString(*fb::toText(st.value(std::size_t{0}))));
    }
    // A field is writable only if it comes from this table, keeps the column's own name (an alias
    // such as "ID AS SIFRA" is excluded) and the column is stored.
    for (const auto& f : fieldStore())
        if (f->kind() == FieldKind::Data && f->relation() == g.table && f->columnName() == f->name() &&
            writable.contains(f->columnName()))
            g.writable << f.get();
    // Explicitly given key fields are looked up by name and need not be writable.
    if (!keyFields_.isEmpty()) {
        for (const QString& k : keyFields_)
            g.keys << &fieldByName(k);
    } else {
        // Otherwise the primary key's columns are read in their position order.
        fb::Statement st(tr,
                         "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC "
                         "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                         "WHERE RC.RDB$RELATION_NAME = :T AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                         "ORDER BY S.RDB$FIELD_POSITION");
        st.set("T", g.table.toStdString());
        st.open();
        QList<Field*> keys;
        bool complete = true;
        while (st.fetch()) {
            const QString col = QString::fromStdString(*fb::toText(st.value(std::size_t{0})));
            auto it = std::find_if(g.writable.begin(), g.writable.end(),
                                   [&](Field* f) { return f->columnName() == col; });
            // If any primary-key column is not a writable field of the result, the key is left
            // empty rather than partial.
            if (it == g.writable.end())
                complete = false;
            else
                keys << *it;
        }
        if (complete)
            g.keys = keys;
    }
    // A refresh statement exists only when a key is known.
    if (!g.keys.isEmpty()) {
        // The SELECT narrowed to the key: by the columns' origins when the
        // statement allows, otherwise around it as a derived table.
        QStringList byOrigin, byName;
        bool originsKnown = true;
        for (int i = 0; i < g.keys.size(); ++i) {
            const Field* k = g.keys[i];
            // Key parameters take :DS$KEY0, :DS$KEY1, ... in key order; bind() fills them from
            // keyValues.
            const QString p = u':' + kKeyParam + QString::number(i);
            originsKnown = originsKnown && !k->origin().isEmpty();
            byOrigin << k->origin() + QStringLiteral(" = ") + p;
            byName << QStringLiteral("DS$R.") + sqltext::identifier(k->name()) + QStringLiteral(" = ") + p;
        }
        // Adding the condition to the original SELECT needs every key field to have a known
        // origin.
        if (originsKnown)
            g.refreshSql = sqltext::withCondition(selectSql_, u'(' + byOrigin.join(QStringLiteral(" AND ")) + u')');
        // When no origin-based statement was made, the original query, without ORDER BY, is
        // wrapped as derived table DS$R and filtered by field names.
        if (g.refreshSql.isEmpty())
            g.refreshSql = QStringLiteral("SELECT * FROM (\n") + sqltext::stripOrderBy(selectSql_) +
                           QStringLiteral("\n) DS$R\nWHERE ") + byName.join(QStringLiteral(" AND "));
    }
    generated_ = g;
    return generated_;
}

QList<Field*> SqlDataset::keys()
{
    // May query the database on first use and can therefore throw.
    return generated().keys;
}

QList<Field*> SqlDataset::identityFields() const
{
    // Const wrapper for callers that only need the identity; a failure to determine the keys is
    // reported as no identity.
    auto* self = const_cast<SqlDataset*>(this);
    try {
        return self->keys();
    } catch (const std::exception&) {
        return {};
    }
}

void SqlDataset::requireKeys(const char* what)
{
    // generated() is cached, so the second call does no new work.
    if (generated().table.isEmpty())
        throw DatasetError(DatasetError::Kind::Statement,
                           QStringLiteral("Za '%1' nije poznata tabela za %2").arg(objectName(), QLatin1String(what)));
    if (generated().keys.isEmpty())
        throw DatasetError(DatasetError::Kind::Statement,
                           QStringLiteral("Za '%1' nisu poznata kljucna polja za %2")
                               .arg(objectName(), QLatin1String(what)));
}

QString SqlDataset::keyText(const std::vector<fb::Value>& values)
{
    QStringList parts;
    for (Field* k : keys())
        parts << k->plainText(values[static_cast<std::size_t>(k->index())]);
    // The key values' plain texts are joined with the control character 0x1F, so ("A","BC") and
    // ("AB","C") give different texts.
    return parts.join(QChar(0x1f));
}

// ---- binding --------------------------------------------------------------------

fb::Value SqlDataset::resolve(const QString& name, const std::vector<fb::Value>& oldValues,
                              const std::vector<fb::Value>& newValues, bool paramsFirst) const
{
    // Order of lookup: parameters (only when paramsFirst), then a field of that name, then
    // OLD_/NEW_ prefixed field names, then parameters; anything else is an error.
    if (paramsFirst && hasParam(name))
        return param(name);
    if (Field* f = findField(name))
        return newValues[static_cast<std::size_t>(f->index())];
    // Example: :OLD_CENA gives the value CENA had when read, unless a field is itself named
    // OLD_CENA, which is matched first.
    if (name.startsWith(QLatin1String("OLD_")))
        if (Field* f = findField(name.mid(4)))
            return oldValues[static_cast<std::size_t>(f->index())];
    if (name.startsWith(QLatin1String("NEW_")))
        if (Field* f = findField(name.mid(4)))
            return newValues[static_cast<std::size_t>(f->index())];
    if (hasParam(name))
        return param(name);
    throw DatasetError(DatasetError::Kind::UnknownName,
                       QStringLiteral("Nepoznat parametar :%1 u '%2'").arg(name, objectName()));
}

void SqlDataset::bind(fb::Statement& st, const std::vector<fb::Value>& oldValues,
                      const std::vector<fb::Value>& newValues, bool paramsFirst,
                      const std::vector<fb::Value>& keyValues) const
{
    // Each marker is filled by position; a name repeated in the statement is resolved for every
    // occurrence.
    const auto& names = st.parameterNames();
    for (std::size_t k = 0; k < names.size(); ++k) {
        const QString name = QString::fromStdString(names[k]);
        if (name.isEmpty()) {
            st.setAt(k, fb::Value{});
        } else if (name.startsWith(kKeyParam)) {
            // The number after the prefix picks the key value; a number beyond the supplied keys
            // binds null.
            const auto i = static_cast<std::size_t>(name.mid(kKeyParam.size()).toInt());
            st.setAt(k, i < keyValues.size() ? keyValues[i] : fb::Value{});
        } else {
            st.setAt(k, resolve(name, oldValues, newValues, paramsFirst));
        }
    }
}

// ---- writing --------------------------------------------------------------------

void SqlDataset::runWrite(const std::function<void(fb::Transaction&)>& change)
{
    // A configured runner takes over transaction handling entirely.
    if (writeRunner_) {
        writeRunner_(change);
        return;
    }
    // A shared write transaction is used only while active, and it is neither committed nor rolled
    // back here.
    if (sharedWrite_ && sharedWrite_->active()) {
        change(*sharedWrite_);
        return;
    }
    // Rolled back by its destructor when the change throws.
    fb::Transaction own(*attachment_, fb::TxMode::Write);
    change(own);
    own.commit();
}

void SqlDataset::doPost(bool inserting, const std::vector<fb::Value>& oldValues, std::vector<fb::Value>& newValues)
{
    const QString& given = inserting ? insertSql_ : updateSql_;
    // Hand-written mode without a statement for this operation refuses it rather than mixing in a
    // generated one.
    if (given.trimmed().isEmpty() && anyChangeGiven())
        refuse(inserting ? "dodavanje" : "izmene");
    const Generated* g = nullptr;
    // A null g marks the hand-written path; the generated one needs writable columns and, for
    // updates, a key.
    if (given.trimmed().isEmpty()) {
        g = &generated();
        if (g->writable.isEmpty())
            throw DatasetError(DatasetError::Kind::Statement,
                               QStringLiteral("Za '%1' nije poznata tabela za upis").arg(objectName()));
        if (!inserting)
            requireKeys("izmenu");
    }
    // A hand-written update checks first, in its own transaction, that the
    // columns it changes still hold what was read (the generated one says so
    // in its WHERE): another user's change in the meantime is not lost.
    QList<Field*> guarded;
    const Generated* table = nullptr;
    // The guard applies only to hand-written UPDATE statements, and only when the table and its
    // key can be determined; errors in finding them simply drop the guard.
    if (!g && !inserting && given.trimmed().startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive)) {
        try {
            table = &generated();
            if (table->table.isEmpty() || table->keys.isEmpty())
                table = nullptr;
        } catch (const std::exception&) {
            table = nullptr;
        }
        // The statement writes every column it names, changed or not.
        if (table)
            for (Field* f : table->writable) {
                // Matches :NAME or :NEW_NAME as a whole word, so :CENA does not match :CENA2, and
                // :OLD_CENA does not count as writing.
                const QRegularExpression named(QStringLiteral(":(NEW_)?%1\\b").arg(QRegularExpression::escape(f->name())),
                                               QRegularExpression::CaseInsensitiveOption);
                if (comparable(f) && !table->keys.contains(f) && named.match(given).hasMatch())
                    guarded << f;
            }
    }
    // Holds the row as stored, possibly re-read, and is copied back to newValues only after the
    // write succeeds.
    std::vector<fb::Value> written = newValues;
    runWrite([&](fb::Transaction& tr) {
        // Restarts from the posted values on every call of the change, so nothing from an earlier
        // call carries over.
        written = newValues;
        if (!g) {
            if (table && !guarded.isEmpty()) {
                QStringList where;
                std::vector<fb::Value> vals;
                for (Field* k : table->keys) {
                    where << sqltext::identifier(columnOf(k)) + QStringLiteral(" = ?");
                    vals.push_back(oldValues[static_cast<std::size_t>(k->index())]);
                }
                for (Field* f : guarded) {
                    where << sqltext::identifier(columnOf(f)) + QStringLiteral(" IS NOT DISTINCT FROM ?");
                    vals.push_back(oldValues[static_cast<std::size_t>(f->index())]);
                }
                // Finds the row by its old key and the guarded columns' old values, comparing
                // null-safely, and locks it when found.
                fb::Statement check(tr, QStringLiteral("SELECT 1 FROM %1 WHERE %2 WITH LOCK")
                                            .arg(sqltext::identifier(table->table), where.join(QStringLiteral(" AND ")))
                                            .toStdString());
                for (std::size_t k = 0; k < vals.size(); ++k)
                    check.setAt(k, vals[k]);
                check.open();
                // No row means the key or a guarded column changed since it was read.
                const bool same = check.fetch();
                check.close();
                if (!same)
                    throw DatasetError(DatasetError::Kind::RowChanged,
                                       QStringLiteral("Slog je u medjuvremenu izmenjen ili obrisan!"));
            }
            fb::Statement st(tr, given.toStdString());
            bind(st, oldValues, newValues, false);
            const auto affected = st.execute();
            const bool isUpdate = given.trimmed().startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive);
            // Only UPDATE statements are checked for zero rows; a hand-written insert or other
            // statement is taken as done.
            if (!inserting && isUpdate && affected == 0)
                throw DatasetError(DatasetError::Kind::RowChanged,
                                   QStringLiteral("Slog je u medjuvremenu izmenjen ili obrisan!"));
        } else if (inserting) {
            QStringList cols, marks;
            std::vector<fb::Value> vals;
            for (Field* f : g->writable) {
                const fb::Value& v = newValues[static_cast<std::size_t>(f->index())];
                if (fb::isNull(v))
                    continue;  // the column's default applies
                cols << sqltext::identifier(columnOf(f));
                marks << QStringLiteral("?");
                vals.push_back(v);
            }
            // Example: if every writable value is null, the statement is "INSERT INTO T DEFAULT
            // VALUES".
            const QString sql = cols.isEmpty()
                                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(sqltext::identifier(g->table))
                                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(sqltext::identifier(g->table), cols.join(u','), marks.join(u','));
            fb::Statement st(tr, sql.toStdString());
            for (std::size_t k = 0; k < vals.size(); ++k)
                st.setAt(k, vals[k]);
            st.execute();
        } else {
            QStringList cols, where;
            std::vector<fb::Value> vals;
            for (Field* f : g->writable) {
                const auto i = static_cast<std::size_t>(f->index());
                // Only changed columns are written, so unrelated columns changed by others are
                // left alone.
                if (newValues[i] == oldValues[i])
                    continue;
                cols << sqltext::identifier(columnOf(f)) + QStringLiteral(" = ?");
                vals.push_back(newValues[i]);
            }
            // With no column changed, no statement runs and the post succeeds without touching the
            // database.
            if (!cols.isEmpty()) {
                for (Field* k : g->keys) {
                    where << sqltext::identifier(columnOf(k)) + QStringLiteral(" = ?");
                    vals.push_back(oldValues[static_cast<std::size_t>(k->index())]);
                }
                // Only while the changed columns still hold what was read.
                for (Field* f : g->writable) {
                    const auto i = static_cast<std::size_t>(f->index());
                    // Key columns are already matched by old value, and non-comparable ones such
                    // as blobs or floats are left out of the check.
                    if (newValues[i] == oldValues[i] || g->keys.contains(f) || !comparable(f))
                        continue;
                    where << sqltext::identifier(columnOf(f)) + QStringLiteral(" IS NOT DISTINCT FROM ?");
                    vals.push_back(oldValues[i]);
                }
                const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                        .arg(sqltext::identifier(g->table), cols.join(QStringLiteral(", ")),
                                             where.join(QStringLiteral(" AND ")));
                fb::Statement st(tr, sql.toStdString());
                for (std::size_t k = 0; k < vals.size(); ++k)
                    st.setAt(k, vals[k]);
                // Zero rows means the key no longer exists or a changed column no longer holds its
                // old value.
                if (st.execute() == 0)
                    throw DatasetError(DatasetError::Kind::RowChanged,
                                       QStringLiteral("Slog je u medjuvremenu izmenjen ili obrisan!"));
            }
        }
        if (refreshAfterPost_) {
            // Read inside the same transaction, which sees its own change. The
            // change itself stands: a failure to re-read must not undo it.
            try {
                // Works on a copy, so a failed or empty re-read leaves written as posted.
                std::vector<fb::Value> fresh = written;
                if (refreshIn(tr, fresh))
                    written = std::move(fresh);
            } catch (const std::exception& e) {
                qWarning("re-reading a posted row of '%s' failed: %s", qPrintable(objectName()), e.what());
            }
        }
    });
    newValues = std::move(written);
    // Only while rows remain to fetch: remembering the key lets doFetchRow() skip the same row
    // when the cursor reaches it.
    if (inserting && more_) {
        try {
            if (!keys().isEmpty())
                postedKeys_.insert(keyText(newValues));
        } catch (const std::exception& e) {
            qWarning("keys of '%s' unknown: %s", qPrintable(objectName()), e.what());
        }
    }
}

void SqlDataset::doDelete(const std::vector<fb::Value>& values)
{
    // Same mode rule as posting: hand-written mode without a delete statement refuses, otherwise a
    // table and key are required before any transaction starts.
    if (deleteSql_.trimmed().isEmpty()) {
        if (anyChangeGiven())
            refuse("brisanje");
        requireKeys("brisanje");
    }
    runWrite([&](fb::Transaction& tr) {
        if (!deleteSql_.trimmed().isEmpty()) {
            fb::Statement st(tr, deleteSql_.toStdString());
            // The row's values serve as both old and new, so :ID, :OLD_ID and :NEW_ID all give the
            // same value.
            bind(st, values, values, false);
            st.execute();
            return;
        }
        const Generated& g = generated();
        QStringList where;
        for (Field* k : g.keys)
            where << sqltext::identifier(columnOf(k)) + QStringLiteral(" = ?");
        fb::Statement st(tr, QStringLiteral("DELETE FROM %1 WHERE %2")
                                 .arg(sqltext::identifier(g.table), where.join(QStringLiteral(" AND ")))
                                 .toStdString());
        // Parameters follow the key order used to build the WHERE.
        for (int i = 0; i < g.keys.size(); ++i)
            st.setAt(static_cast<std::size_t>(i), values[static_cast<std::size_t>(g.keys[i]->index())]);
        st.execute();
    });
}

bool SqlDataset::doRefresh(std::vector<fb::Value>& values)
{
    // A plain refresh reads in the read transaction; after a post, refreshIn() is given the write
    // transaction so the change is visible.
    return refreshIn(readTransaction(), values);
}

bool SqlDataset::refreshIn(fb::Transaction& tr, std::vector<fb::Value>& values)
{
    std::unique_ptr<fb::Statement> st;
    // A hand-written refresh statement wins, with fields resolved before parameters.
    if (!refreshSql_.trimmed().isEmpty()) {
        st = std::make_unique<fb::Statement>(tr, refreshSql_.toStdString());
        bind(*st, values, values, false);
    } else {
        const Generated& g = generated();
        if (g.refreshSql.isEmpty())
            return true;  // nothing to re-read with: the row stays as it is
        st = std::make_unique<fb::Statement>(tr, g.refreshSql.toStdString());
        std::vector<fb::Value> keyValues;
        for (Field* k : g.keys)
            keyValues.push_back(values[static_cast<std::size_t>(k->index())]);
        // With paramsFirst set, a parameter shadows a field of the same name in the generated
        // statement's other markers.
        bind(*st, values, values, true, keyValues);
    }
    st->open();
    // No row found returns false and leaves values untouched.
    if (!st->fetch())
        return false;
    // Result columns are named the same way as for the SELECT, so duplicate names map to the same
    // suffixed fields; unknown and non-data names are ignored.
    const QStringList names = columnNames(st->columns());
    for (int k = 0; k < names.size(); ++k) {
        Field* f = findField(names[k]);
        if (f && f->kind() == FieldKind::Data)
            values[static_cast<std::size_t>(f->index())] = st->value(static_cast<std::size_t>(k));
    }
    return true;
}

}  // namespace os::db
