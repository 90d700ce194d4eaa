/*
 * Owns every fetched row in store_ and keeps a view, rows_, of pointers to the rows that pass the
 * filter. Row numbers and current_ index rows_. Rows arrive in packets from doFetchRow; calculate
 * fills their computed fields before the filter decides whether they are visible. Editing copies
 * the current row into editBuffer_ and oldValues_. post hands both to doPost and writes the result
 * back into the row. An insert places a provisional row in store_ and rows_ at the same time.
 * Model signals bracket every change to rows_, and hooks run at fixed points. FocusGuard redirects
 * field access to a row being calculated or filtered.
 */
#include "db/dataset.h"

#include <algorithm>

namespace os::db {

namespace {

// Field names are matched case-insensitively everywhere they are looked up.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Points the fields at one row (calculation, filter) and restores the state.
class FocusGuard {
public:
    // The CalcFields or Filter state set here is what setActiveValue checks. The destructor
    // restores both the focus and the state even when the hook throws.
    FocusGuard(Dataset& ds, std::vector<fb::Value>& values, DatasetState state)
        : ds_(ds), oldFocus_(ds.focus_), oldState_(ds.state_)
    {
        ds.focus_ = &values;
        ds.state_ = state;
    }
    ~FocusGuard()
    {
        ds_.focus_ = oldFocus_;
        ds_.state_ = oldState_;
    }
    FocusGuard(const FocusGuard&) = delete;
    FocusGuard& operator=(const FocusGuard&) = delete;

private:
    Dataset& ds_;
    std::vector<fb::Value>* oldFocus_;
    DatasetState oldState_;
};

// Empty and blank parts are dropped. For example, "A; ;B;" gives ["A", "B"].
QStringList splitFieldNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(u';')) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

Dataset::Dataset(QObject* parent) : QObject(parent) {}

Dataset::~Dataset() = default;

// ---- opening and closing ----------------------------------------------------

void Dataset::open()
{
    // Opening an active dataset does nothing; reopen is the way to re-read one.
    if (isActive())
        return;
    emit aboutToBeReset();
    // While resetting_ is set, the first fetchMore emits no per-row insert signals, because the
    // single reset that follows covers those rows.
    resetting_ = true;
    try {
        doOpen();
        reindexFields();
        state_ = DatasetState::Browse;
        fetchMore();
    } catch (...) {
        // After a failure the rows are cleared and doClose is attempted. reset is emitted to
        // balance aboutToBeReset, and then the original error is rethrown.
        state_ = DatasetState::Inactive;
        store_.clear();
        rows_.clear();
        try {
            doClose();
        } catch (...) {
            // Cleaning up after the open failed; that failure is rethrown.
        }
        resetting_ = false;
        current_ = -1;
        emit reset();
        throw;
    }
    resetting_ = false;
    // The first row becomes current with bof set; eof is set only when nothing was fetched.
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    emit reset();
    emit stateChanged(state_);
    if (!controlsDisabled())
        emit currentRowChanged(current_);
    if (hooks.afterOpen)
        hooks.afterOpen(*this);
    runAfterScroll();
}

void Dataset::close()
{
    if (!isActive())
        return;
    emit aboutToBeReset();
    // Pending edits are thrown away without being posted, and afterCancel does not run.
    editBuffer_.clear();
    oldValues_.clear();
    modified_ = false;
    store_.clear();
    rows_.clear();
    marks_.clear();
    current_ = -1;
    bof_ = eof_ = true;
    state_ = DatasetState::Inactive;
    try {
        doClose();
    } catch (...) {
        emit reset();
        emit stateChanged(state_);
        throw;
    }
    emit reset();
    emit stateChanged(state_);
}

void Dataset::reopen()
{
    if (!isActive()) {
        open();
        return;
    }
    // An edit in progress is cancelled, not posted.
    if (isEditing())
        cancel();
    // The current row's identity values are captured before the close so that locate can find the
    // same row again afterwards.
    const QList<Field*> ids = identityFields();
    std::vector<fb::Value> key;
    const int oldRow = current_;
    if (current_ >= 0)
        for (Field* f : ids)
            key.push_back(value(current_, f->index()));
    QStringList names;
    for (Field* f : ids)
        names << f->name();
    {
        // The hook runs once, on the row finally reached.
        HookList scroll = detachAfterScroll();
        try {
            close();
            open();
            if (oldRow >= 0) {
                if (!names.isEmpty()) {
                    locate(names.join(u';'), key);
                } else {
                    // Without identity fields the old row number is reused, fetching until that
                    // many rows exist. For example, old row 250 with only 200 rows after reopening
                    // moves to row 199.
                    while (rowCount() <= oldRow && canFetchMore())
                        fetchMore();
                    if (!rows_.empty())
                        moveTo(std::min(oldRow, rowCount() - 1));
                }
            }
        } catch (...) {
            hooks.afterScroll = std::move(scroll);
            throw;
        }
        attachAfterScroll(std::move(scroll), true);
    }
}

void Dataset::ensureClosed(const char* what) const
{
    if (isActive())
        throw DatasetError(DatasetError::Kind::State,
                           QStringLiteral("Skup podataka mora biti zatvoren: %1").arg(QLatin1String(what)));
}

void Dataset::checkActive() const
{
    if (!isActive())
        throw DatasetError(DatasetError::Kind::State,
                           QStringLiteral("Skup podataka '%1' nije otvoren").arg(objectName()));
}

// ---- fields -----------------------------------------------------------------

Field& Dataset::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw DatasetError(DatasetError::Kind::UnknownName, QStringLiteral("Polje broj %1 ne postoji").arg(index));
    // Index and position in fields_ coincide because reindexFields keeps them equal.
    return *fields_[static_cast<std::size_t>(index)];
}

Field* Dataset::findField(const QString& name) const
{
    // The requested name is trimmed before comparing, and the first field that matches wins.
    for (const auto& f : fields_)
        if (sameName(f->name(), name.trimmed()))
            return f.get();
    return nullptr;
}

Field& Dataset::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw DatasetError(DatasetError::Kind::UnknownName,
                       QStringLiteral("Polje '%1' ne postoji u '%2'").arg(name, objectName()));
}

QList<Field*> Dataset::fields() const
{
    QList<Field*> out;
    for (const auto& f : fields_)
        out << f.get();
    return out;
}

QList<Field*> Dataset::fieldList(const QString& names) const
{
    QList<Field*> out;
    // Any unknown name throws UnknownName, so the result either covers every listed name or
    // nothing is returned.
    for (const QString& n : splitFieldNames(names))
        out << &fieldByName(n);
    return out;
}

Field& Dataset::createDataField(const QString& name, FieldType type, int size, int scale)
{
    auto f = std::unique_ptr<Field>(new Field(this, name, FieldKind::Data, type, size, scale));
    Field& ref = *f;
    // Data fields come before calculated and lookup ones.
    auto pos = std::find_if(fields_.begin(), fields_.end(),
                            [](const auto& x) { return x->kind() != FieldKind::Data; });
    fields_.insert(pos, std::move(f));
    reindexFields();
    return ref;
}

void Dataset::removeField(Field* field)
{
    fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [&](const auto& f) { return f.get() == field; }),
                  fields_.end());
    reindexFields();
}

void Dataset::reindexFields()
{
    // stable_partition keeps the relative order within the data group and within the computed
    // group. Each index_ is then rewritten to equal its position, which is the slot that field
    // uses in every row's value vector.
    std::stable_partition(fields_.begin(), fields_.end(),
                          [](const auto& f) { return f->kind() == FieldKind::Data; });
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->index_ = static_cast<int>(i);
}

Field& Dataset::addCalculatedField(const QString& name, FieldType type, int size, int scale)
{
    // Fields can only be added while closed, because rows are sized to the current field count
    // when they are fetched.
    ensureClosed("dodavanje polja");
    if (findField(name))
        throw DatasetError(DatasetError::Kind::UnknownName, QStringLiteral("Polje '%1' vec postoji").arg(name));
    fields_.push_back(std::unique_ptr<Field>(new Field(this, name, FieldKind::Calculated, type, size, scale)));
    fields_.back()->persistent_ = true;
    reindexFields();
    return *fields_.back();
}

Field& Dataset::addLookupField(const QString& name, FieldType type, Dataset* lookup, const QString& keyFields,
                               const QString& lookupKeyFields, const QString& resultField, int size, int scale)
{
    ensureClosed("dodavanje polja");
    if (findField(name))
        throw DatasetError(DatasetError::Kind::UnknownName, QStringLiteral("Polje '%1' vec postoji").arg(name));
    auto f = std::unique_ptr<Field>(new Field(this, name, FieldKind::Lookup, type, size, scale));
    f->persistent_ = true;
    // Lookup fields are read-only, so setActiveValue refuses to write them. Their value comes only
    // from calculate.
    f->readOnly_ = true;
    f->lookupDataset_ = lookup;
    f->keyFields_ = keyFields;
    f->lookupKeyFields_ = lookupKeyFields;
    f->lookupResultField_ = resultField;
    fields_.push_back(std::move(f));
    reindexFields();
    return *fields_.back();
}

bool Dataset::hasComputedFields() const
{
    return std::any_of(fields_.begin(), fields_.end(), [](const auto& f) { return f->kind() != FieldKind::Data; });
}

void Dataset::calculate(std::vector<fb::Value>& values)
{
    if (!hasComputedFields())
        return;
    // The vector is grown to the full field count, and every computed slot is reset to null before
    // it is recomputed.
    values.resize(fields_.size());
    for (const auto& f : fields_) {
        if (f->kind() == FieldKind::Data)
            continue;
        fb::Value& slot = values[static_cast<std::size_t>(f->index())];
        slot = {};
        // Calculated fields stay null here for onCalcFields to fill. Lookup fields stay null while
        // the lookup dataset is not active.
        if (f->kind() != FieldKind::Lookup || !f->lookupDataset_ || !f->lookupDataset_->isActive())
            continue;
        std::vector<fb::Value> keys;
        bool anyNull = false;
        for (Field* k : fieldList(f->keyFields_)) {
            keys.push_back(values[static_cast<std::size_t>(k->index())]);
            anyNull = anyNull || fb::isNull(keys.back());
        }
        // A null in any key part leaves the result null. Otherwise the lookup dataset's findRow
        // may fetch more of its own rows to find a match.
        if (!anyNull)
            slot = f->convert(f->lookupDataset_->lookup(f->lookupKeyFields_, keys, f->lookupResultField_));
    }
    if (hooks.onCalcFields) {
        // The hook sees the row being computed through FocusGuard, and its writes to computed
        // fields land in this values vector.
        FocusGuard guard(*this, values, DatasetState::CalcFields);
        hooks.onCalcFields(*this);
    }
}

// ---- reading rows -----------------------------------------------------------

int Dataset::fetchMore(int count)
{
    if (!isActive() || !canFetchMore())
        return 0;
    // A count of zero or less falls back to packetSize_.
    if (count <= 0)
        count = packetSize_;
    std::vector<std::unique_ptr<Row>> batch;
    while (static_cast<int>(batch.size()) < count) {
        auto row = std::make_unique<Row>();
        row->values.assign(fields_.size(), fb::Value{});
        // doFetchRow returning false means the source is exhausted, so the packet may end up
        // shorter than count.
        if (!doFetchRow(row->values))
            break;
        calculate(row->values);
        row->id = newBookmark();
        batch.push_back(std::move(row));
    }
    std::vector<Row*> visible;
    for (auto& r : batch)
        if (passesFilter(r->values))
            visible.push_back(r.get());
    // Filtered-out rows are still stored, so rebuildVisible can show them later without fetching
    // again.
    for (auto& r : batch)
        store_.push_back(std::move(r));
    if (visible.empty())
        return 0;
    const int first = rowCount();
    const int last = first + static_cast<int>(visible.size()) - 1;
    // During open no per-row signals are emitted, because open ends with a single reset.
    if (!resetting_)
        emit rowsAboutToBeInserted(first, last);
    rows_.insert(rows_.end(), visible.begin(), visible.end());
    if (!resetting_)
        emit rowsInserted(first, last);
    // When eof was set while the cursor sat on the last row, the arrival of new rows clears it.
    // For example, current 9 with first 10 sets eof to false.
    if (eof_ && current_ == first - 1 && current_ >= 0)
        eof_ = false;
    return static_cast<int>(visible.size());
}

void Dataset::fetchAll()
{
    // Each packet is at least 1000 rows.
    while (isActive() && canFetchMore())
        fetchMore(std::max(packetSize_, 1000));
}

fb::Value Dataset::value(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return {};
    // The current row is read from the edit buffer while editing. When focus_ is set, the stored
    // values are read instead.
    if (row == current_ && isEditing() && !focus_)
        return editBuffer_[static_cast<std::size_t>(field)];
    return rows_[static_cast<std::size_t>(row)]->values[static_cast<std::size_t>(field)];
}

QString Dataset::text(int row, int field) const
{
    if (field < 0 || field >= fieldCount())
        return {};
    return fields_[static_cast<std::size_t>(field)]->plainText(value(row, field));
}

QString Dataset::displayText(int row, int field) const
{
    if (field < 0 || field >= fieldCount())
        return {};
    return fields_[static_cast<std::size_t>(field)]->formatted(value(row, field));
}

bool Dataset::isRowInserting(int row) const
{
    return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)]->inserting;
}

const std::vector<fb::Value>* Dataset::activeValues() const
{
    // The order of precedence is the focused vector, then the edit buffer, then the current row,
    // and finally nullptr when there is no row.
    if (focus_)
        return focus_;
    if (isEditing())
        return &editBuffer_;
    if (Row* r = currentRowPtr())
        return &r->values;
    return nullptr;
}

// ---- moving -----------------------------------------------------------------

bool Dataset::checkBrowseMode()
{
    checkActive();
    // Moving away from an edit posts it first. If beforePost vetoes, the move is abandoned.
    if (isEditing())
        return post();
    return true;
}

void Dataset::setCurrent(int row, bool force)
{
    // force re-emits for the same index after a removal, where that index now names a different
    // row.
    if (row == current_ && !force)
        return;
    current_ = row;
    if (!controlsDisabled())
        emit currentRowChanged(current_);
    runAfterScroll();
}

void Dataset::runAfterScroll()
{
    if (hooks.afterScroll && isActive())
        hooks.afterScroll(*this);
}

void Dataset::first()
{
    if (!checkBrowseMode())
        return;
    // On an empty dataset the current row becomes -1, and both bof and eof are set.
    setCurrent(rows_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = rows_.empty();
}

void Dataset::last()
{
    if (!checkBrowseMode())
        return;
    // last reads the whole source before moving.
    fetchAll();
    setCurrent(rowCount() - 1);
    eof_ = true;
    bof_ = rows_.empty();
}

void Dataset::next()
{
    if (!checkBrowseMode())
        return;
    // At the end, one more packet is tried. If nothing visible arrives, only eof is set and the
    // current row stays where it is.
    if (current_ + 1 >= rowCount())
        fetchMore();
    if (current_ + 1 < rowCount()) {
        setCurrent(current_ + 1);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
    }
}

void Dataset::prior()
{
    if (!checkBrowseMode())
        return;
    // On the first row prior only sets bof; it does not move.
    if (current_ > 0) {
        setCurrent(current_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
}

bool Dataset::moveTo(int row)
{
    if (!checkBrowseMode())
        return false;
    // Rows are fetched until the requested row exists or the source runs out. A row that still
    // does not exist returns false.
    while (row >= rowCount() && canFetchMore())
        fetchMore();
    if (row < 0 || row >= rowCount())
        return false;
    setCurrent(row);
    bof_ = eof_ = false;
    return true;
}

// ---- editing ----------------------------------------------------------------

void Dataset::setState(DatasetState state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state_);
}

void Dataset::notifyRowChanged(int row)
{
    if (row >= 0 && !controlsDisabled())
        emit rowsChanged(row, row);
}

void Dataset::edit()
{
    checkActive();
    if (isEditing())
        return;
    // Editing an empty dataset starts an insert instead.
    if (rows_.empty()) {
        insert();
        return;
    }
    if (!canUpdate())
        refuse("izmene");
    // oldValues_ keeps the row as it was before the edit for doPost, while editBuffer_ collects
    // the changes.
    oldValues_ = currentRowPtr()->values;
    editBuffer_ = oldValues_;
    modified_ = false;
    setState(DatasetState::Edit);
}

void Dataset::beginInsertRow(bool appendAtEnd)
{
    if (!checkBrowseMode())
        return;
    if (!canInsert())
        refuse("dodavanje");
    // The previous current row is remembered so cancel can return to it.
    beforeInsert_ = bookmark();
    auto row = std::make_unique<Row>();
    row->id = newBookmark();
    row->inserting = true;
    row->values.assign(fields_.size(), fb::Value{});
    Row* raw = row.get();
    int pos;
    std::size_t storePos;
    // The new row's place in store_ mirrors its place in rows_. For example, with store A
    // B(hidden) C and rows A C, insert on C gives store A B N C and rows A N C, while append gives
    // A B C N.
    if (appendAtEnd || rows_.empty()) {
        pos = rowCount();
        storePos = rows_.empty() ? store_.size() : [&] {
            // Right after the last visible row, so that the new row is seen there.
            Row* lastRow = rows_.back();
            auto it = std::find_if(store_.begin(), store_.end(), [&](const auto& r) { return r.get() == lastRow; });
            return static_cast<std::size_t>(it - store_.begin()) + 1;
        }();
    } else {
        pos = current_;
        Row* at = rows_[static_cast<std::size_t>(current_)];
        auto it = std::find_if(store_.begin(), store_.end(), [&](const auto& r) { return r.get() == at; });
        storePos = static_cast<std::size_t>(it - store_.begin());
    }
    emit rowsAboutToBeInserted(pos, pos);
    store_.insert(store_.begin() + static_cast<std::ptrdiff_t>(storePos), std::move(row));
    rows_.insert(rows_.begin() + pos, raw);
    emit rowsInserted(pos, pos);
    editBuffer_ = raw->values;
    oldValues_ = raw->values;
    modified_ = false;
    current_ = pos;
    bof_ = eof_ = false;
    state_ = DatasetState::Insert;
    emit stateChanged(state_);
    if (!controlsDisabled())
        emit currentRowChanged(current_);
    try {
        // If calculation or onNewRecord throws, the insert is cancelled so the provisional row
        // disappears from both lists.
        calculate(editBuffer_);
        if (hooks.onNewRecord)
            hooks.onNewRecord(*this);
    } catch (...) {
        cancel();
        throw;
    }
    notifyRowChanged(current_);
}

void Dataset::insert()
{
    checkActive();
    beginInsertRow(false);
}

void Dataset::append()
{
    checkActive();
    beginInsertRow(true);
}

void Dataset::setActiveValue(Field& field, const fb::Value& value)
{
    checkActive();
    // During calculation only computed fields may be written, and the writes go into the focused
    // vector rather than the edit buffer.
    if (state_ == DatasetState::CalcFields && focus_) {
        if (field.kind() == FieldKind::Data)
            throw DatasetError(DatasetError::Kind::ReadOnly,
                               QStringLiteral("Polje '%1' se ne racuna").arg(field.label()));
        (*focus_)[static_cast<std::size_t>(field.index())] = value;
        return;
    }
    if (!isEditing())
        throw DatasetError(DatasetError::Kind::State,
                           QStringLiteral("Skup podataka '%1' nije u izmeni").arg(objectName()));
    if (field.kind() != FieldKind::Data || field.isReadOnly())
        throw DatasetError(DatasetError::Kind::ReadOnly,
                           QStringLiteral("Polje '%1' se ne moze menjati").arg(field.label()));
    fb::Value& slot = editBuffer_[static_cast<std::size_t>(field.index())];
    // Setting an equal value neither marks the record modified nor emits any signal.
    if (slot == value)
        return;
    slot = value;
    modified_ = true;
    // With autoCalc_ on, every change recomputes the computed fields of the edit buffer.
    if (autoCalc_)
        calculate(editBuffer_);
    if (!controlsDisabled())
        emit fieldChanged(&field);
    notifyRowChanged(current_);
}

[[noreturn]] void Dataset::refuse(const char* change) const
{
    throw DatasetError(DatasetError::Kind::ReadOnly,
                       QStringLiteral("Skup podataka '%1' ne dozvoljava %2").arg(objectName(), QLatin1String(change)));
}

void Dataset::checkRequired()
{
    // Only data fields are checked, and they are checked against the edit buffer.
    for (const auto& f : fields_)
        if (f->kind() == FieldKind::Data && f->isRequired() && fb::isNull(editBuffer_[static_cast<std::size_t>(f->index())]))
            throw DatasetError(DatasetError::Kind::Required,
                               QStringLiteral("Polje '%1' mora imati vrednost!").arg(f->label()));
}

bool Dataset::post()
{
    checkActive();
    if (!isEditing())
        return true;
    if (hooks.beforePost && !hooks.beforePost(*this))
        return false;
    // A beforePost hook may cancel the edit itself and still return true. The post then stops
    // here.
    if (!isEditing())  // the hook cancelled
        return false;
    checkRequired();
    const bool inserting = state_ == DatasetState::Insert;
    // doPost may replace these values. If doPost throws, the edit buffer and state stay unchanged,
    // so the user can retry or cancel.
    std::vector<fb::Value> values = editBuffer_;
    doPost(inserting, oldValues_, values);
    // Written: the row takes the values (possibly re-read by the source).
    Row* r = currentRowPtr();
    r->values = std::move(values);
    // The row is resized to the field count before calculate, so every computed slot exists.
    r->values.resize(fields_.size());
    r->inserting = false;
    calculate(r->values);
    editBuffer_.clear();
    oldValues_.clear();
    modified_ = false;
    setState(DatasetState::Browse);
    notifyRowChanged(current_);
    if (hooks.afterPost)
        hooks.afterPost(*this);
    return true;
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    const bool inserting = state_ == DatasetState::Insert;
    editBuffer_.clear();
    oldValues_.clear();
    modified_ = false;
    state_ = DatasetState::Browse;
    // A cancelled insert removes the provisional row and returns to the row current before the
    // insert. If that row is gone, it goes to the nearest position.
    if (inserting) {
        const int pos = current_;
        removeVisibleRow(pos);
        int back = rowOf(beforeInsert_);
        if (back < 0)
            back = std::min(pos, rowCount() - 1);
        bof_ = back <= 0;
        eof_ = rows_.empty();
        emit stateChanged(state_);
        setCurrent(back, true);
    } else {
        emit stateChanged(state_);
        notifyRowChanged(current_);
    }
    if (hooks.afterCancel)
        hooks.afterCancel(*this);
}

void Dataset::removeVisibleRow(int row)
{
    Row* r = rows_[static_cast<std::size_t>(row)];
    const Bookmark id = r->id;
    emit rowsAboutToBeRemoved(row, row);
    rows_.erase(rows_.begin() + row);
    // Erasing from store_ frees the row, and any mark on it is dropped as well.
    store_.erase(std::remove_if(store_.begin(), store_.end(), [&](const auto& x) { return x.get() == r; }),
                 store_.end());
    // current_ is clamped when the last row was removed; an empty view gives -1.
    if (current_ >= rowCount())
        current_ = rowCount() - 1;
    emit rowsRemoved(row, row);
    auto m = std::find(marks_.begin(), marks_.end(), id);
    if (m != marks_.end()) {
        marks_.erase(m);
        emit marksChanged();
    }
}

bool Dataset::remove()
{
    checkActive();
    // Deleting during an insert just discards the new row. Deleting during an edit cancels the
    // edit and then deletes the stored row.
    if (state_ == DatasetState::Insert) {
        cancel();
        return true;
    }
    if (state_ == DatasetState::Edit)
        cancel();
    if (rows_.empty())
        throw DatasetError(DatasetError::Kind::State, QStringLiteral("Nema podataka za brisanje!"));
    if (!canDelete())
        refuse("brisanje");
    // A veto from beforeDelete returns false without throwing.
    if (hooks.beforeDelete && !hooks.beforeDelete(*this))
        return false;
    const int row = current_;
    // The source deletes first. If doDelete throws, the row stays in the view.
    doDelete(currentRowPtr()->values);
    removeVisibleRow(row);
    if (hooks.afterDelete)
        hooks.afterDelete(*this);
    eof_ = rows_.empty();
    // The next row moves into the freed index. Deleting the last row selects the previous one, and
    // an empty view gives -1.
    setCurrent(std::min(row, rowCount() - 1), true);
    return true;
}

bool Dataset::refreshRecord()
{
    checkActive();
    if (isEditing())
        throw DatasetError(DatasetError::Kind::State,
                           QStringLiteral("Slog u izmeni se ne moze osveziti; snimite ili odustanite"));
    Row* r = currentRowPtr();
    if (!r)
        return false;
    std::vector<fb::Value> values = r->values;
    // doRefresh returning false means the row no longer exists in the source, so it is removed
    // from the view.
    if (!doRefresh(values)) {
        const int row = current_;
        removeVisibleRow(row);
        setCurrent(std::min(row, rowCount() - 1), true);
        return false;
    }
    values.resize(fields_.size());
    calculate(values);
    r->values = std::move(values);
    notifyRowChanged(current_);
    return true;
}

// ---- locating ---------------------------------------------------------------

bool Dataset::matches(const std::vector<fb::Value>& values, const QList<Field*>& fields,
                      const std::vector<fb::Value>& wanted, LocateOptions options) const
{
    for (int i = 0; i < fields.size(); ++i) {
        const Field* f = fields[i];
        const fb::Value& have = values[static_cast<std::size_t>(f->index())];
        const fb::Value& want = wanted[static_cast<std::size_t>(i)];
        // A null value matches only a null value.
        if (fb::isNull(want) || fb::isNull(have)) {
            if (fb::isNull(want) != fb::isNull(have))
                return false;
            continue;
        }
        if (f->isText()) {
            const QString h = f->plainText(have);
            const QString w = f->plainText(want);
            const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // With partialKey a text only has to start with the wanted value. For example, "Beo"
            // finds "Beograd"; with caseInsensitive also set, "beo" finds it too.
            if (options.partialKey ? !h.startsWith(w, cs) : h.compare(w, cs) != 0)
                return false;
            continue;
        }
        fb::Value w;
        try {
            // A wanted value that cannot be converted to the field's type counts as no match
            // instead of raising an error.
            w = f->convert(want);
        } catch (const DatasetError&) {
            return false;
        }
        if (!(have == w))
            return false;
    }
    return true;
}

int Dataset::findRow(const QString& fieldNames, const std::vector<fb::Value>& values, LocateOptions options,
                     int fromRow)
{
    checkActive();
    const QList<Field*> fs = fieldList(fieldNames);
    // The field list must be non-empty and hold exactly one value per field.
    if (fs.isEmpty() || static_cast<int>(values.size()) != fs.size())
        throw DatasetError(DatasetError::Kind::UnknownName,
                           QStringLiteral("Broj polja i vrednosti se ne slaze: %1").arg(fieldNames));
    for (int row = std::max(fromRow, 0);; ++row) {
        // Rows are fetched lazily, so a search with no match reads the whole source.
        while (row >= rowCount() && canFetchMore())
            fetchMore();
        if (row >= rowCount())
            return -1;
        // The current row's edit buffer is compared while editing, so unposted values are found.
        const auto& vals = (row == current_ && isEditing()) ? editBuffer_ : rows_[static_cast<std::size_t>(row)]->values;
        if (matches(vals, fs, values, options))
            return row;
    }
}

bool Dataset::locate(const QString& fieldNames, const std::vector<fb::Value>& values, LocateOptions options)
{
    if (!checkBrowseMode())
        return false;
    const int row = findRow(fieldNames, values, options, 0);
    if (row < 0)
        return false;
    setCurrent(row);
    bof_ = eof_ = false;
    return true;
}

fb::Value Dataset::lookup(const QString& keyFields, const std::vector<fb::Value>& values, const QString& resultField)
{
    // The cursor is not moved, the default locate options apply, and a miss returns null.
    const int row = findRow(keyFields, values, {}, 0);
    if (row < 0)
        return {};
    return value(row, fieldByName(resultField).index());
}

// ---- bookmarks and marks ----------------------------------------------------

Bookmark Dataset::bookmarkAt(int row) const
{
    // 0 stands for "no row" both here and in rowOf.
    if (row < 0 || row >= rowCount())
        return 0;
    return rows_[static_cast<std::size_t>(row)]->id;
}

// A linear scan over the visible rows only, so a row hidden by the filter gives -1.
int Dataset::rowOf(Bookmark bookmark) const
{
    if (bookmark == 0)
        return -1;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->id == bookmark)
            return static_cast<int>(i);
    return -1;
}

bool Dataset::gotoBookmark(Bookmark bookmark)
{
    const int row = rowOf(bookmark);
    return row >= 0 && moveTo(row);
}

void Dataset::setMarked(int row, bool marked)
{
    const Bookmark id = bookmarkAt(row);
    if (id == 0)
        return;
    auto it = std::find(marks_.begin(), marks_.end(), id);
    // Nothing happens and no signal is emitted when the row is already in the requested state.
    if (marked == (it != marks_.end()))
        return;
    if (marked)
        marks_.push_back(id);
    else
        marks_.erase(it);
    emit marksChanged();
}

bool Dataset::isMarked(int row) const
{
    const Bookmark id = bookmarkAt(row);
    return id != 0 && std::find(marks_.begin(), marks_.end(), id) != marks_.end();
}

std::vector<int> Dataset::markedRows() const
{
    std::vector<int> out;
    // Results come in the order the rows were marked. Marked rows that are hidden by the filter
    // are skipped.
    for (Bookmark b : marks_) {
        const int row = rowOf(b);
        if (row >= 0)
            out.push_back(row);
    }
    return out;
}

void Dataset::clearMarks()
{
    if (marks_.empty())
        return;
    marks_.clear();
    emit marksChanged();
}

// ---- after scroll, filter, notifications ----------------------------------

Dataset::HookList Dataset::detachAfterScroll()
{
    HookList h = std::move(hooks.afterScroll);
    // The hook is explicitly emptied after the move, so the dataset is left with no afterScroll
    // hook.
    hooks.afterScroll = {};
    return h;
}

void Dataset::attachAfterScroll(HookList hook, bool runOnce)
{
    hooks.afterScroll = std::move(hook);
    if (runOnce)
        runAfterScroll();
}

bool Dataset::passesFilter(std::vector<fb::Value>& values)
{
    // Every row passes when filtering is off or no filter function is set.
    if (!filtered_ || !filter_)
        return true;
    FocusGuard guard(*this, values, DatasetState::Filter);
    return filter_(*this);
}

void Dataset::rebuildVisible()
{
    emit aboutToBeReset();
    const Bookmark keep = bookmark();
    rows_.clear();
    for (auto& r : store_)
        if (r->inserting || passesFilter(r->values))
            rows_.push_back(r.get());
    // The current row is kept if it is still visible; otherwise the first row becomes current.
    int row = rowOf(keep);
    if (row < 0 && !rows_.empty())
        row = 0;
    current_ = row;
    bof_ = row <= 0;
    eof_ = rows_.empty();
    emit reset();
    if (!controlsDisabled())
        emit currentRowChanged(current_);
    runAfterScroll();
}

void Dataset::setFilter(std::function<bool(Dataset&)> filter)
{
    filter_ = std::move(filter);
    if (filtered_ && isActive())
        rebuildVisible();
}

void Dataset::setFiltered(bool on)
{
    if (filtered_ == on)
        return;
    // If the pending edit cannot be posted, the filter setting stays as it was.
    if (isEditing() && !post())
        return;
    filtered_ = on;
    if (isActive())
        rebuildVisible();
}

void Dataset::enableControls()
{
    // Calls nest. Only the call that balances the last disable repaints every row, and extra calls
    // at zero are ignored.
    if (disabled_ == 0 || --disabled_ > 0)
        return;
    if (!rows_.empty())
        emit rowsChanged(0, rowCount() - 1);
    emit currentRowChanged(current_);
}

void Dataset::clearRows()
{
    // A pending edit is discarded, not posted.
    if (isEditing())
        cancel();
    emit aboutToBeReset();
    store_.clear();
    rows_.clear();
    marks_.clear();
    current_ = -1;
    bof_ = eof_ = true;
    emit reset();
    if (!controlsDisabled())
        emit currentRowChanged(current_);
}

void Dataset::reorderRows(const std::function<void(std::vector<std::unique_ptr<Row>>&)>& reorder)
{
    // Posting first means no row is still being inserted, so every row goes through the filter
    // below.
    if (isEditing() && !post())
        return;
    emit aboutToBeReset();
    const Bookmark keep = bookmark();
    // The callback reorders the owning list in place. The view is rebuilt from it, and the current
    // row is kept by its bookmark.
    reorder(store_);
    rows_.clear();
    for (auto& r : store_)
        if (passesFilter(r->values))
            rows_.push_back(r.get());
    current_ = rowOf(keep);
    if (current_ < 0 && !rows_.empty())
        current_ = 0;
    emit reset();
    if (!controlsDisabled())
        emit currentRowChanged(current_);
}

}  // namespace os::db
