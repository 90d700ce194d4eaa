#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "db/dataseterror.h"
#include "db/field.h"
#include "fb/value.h"

namespace os::db {

enum class DatasetState {
    Inactive,
    Browse,
    Edit,
    Insert,
    CalcFields,  // only inside the calculation hook
    Filter,      // only inside the record filter
};

struct LocateOptions {
    bool caseInsensitive = false;
    // Text fields match when they start with the searched text.
    bool partialKey = false;
};

// Identifies a row for as long as it stays in the dataset; 0 is no row.
using Bookmark = std::uint64_t;

class Dataset;

// The handlers of one dataset event, run in the order they were added. A
// window adds its handler with +=; a second handler never silently takes the
// place of the first (there is no assignment from a handler).
template <typename R>
class HookChain {
public:
    using Handler = std::function<R(Dataset&)>;

    HookChain& operator+=(Handler handler)
    {
        if (handler)
            handlers_.push_back(std::move(handler));
        return *this;
    }
    explicit operator bool() const { return !handlers_.empty(); }
    int size() const { return static_cast<int>(handlers_.size()); }

    // Runs every handler; a veto chain stops at the first that refuses and
    // answers false. A deque keeps a running handler in place when one adds another.
    R operator()(Dataset& ds) const
    {
        if constexpr (std::is_void_v<R>) {
            for (std::size_t i = 0; i < handlers_.size(); ++i)
                handlers_[i](ds);
        } else {
            for (std::size_t i = 0; i < handlers_.size(); ++i)
                if (!handlers_[i](ds))
                    return false;
            return true;
        }
    }

private:
    std::deque<Handler> handlers_;
};

// Rows with fields, a current row, an edit buffer and the hooks the windows
// attach to. SqlDataset reads and writes a database, MemDataset keeps rows
// in memory; both share this interface.
//
// Rows are numbered 0..rowCount()-1 among the rows known so far; a dataset
// that reads on demand grows while canFetchMore() is true. The signals follow
// QAbstractItemModel's order (about-to, then done) so that a model can pass
// them on.
class Dataset : public QObject {
    Q_OBJECT

public:
    using Hook = std::function<void(Dataset&)>;
    // Returns false to stop the action (the dataset stays as it was).
    using VetoHook = std::function<bool(Dataset&)>;

    using HookList = HookChain<void>;
    using VetoHookList = HookChain<bool>;

    struct Hooks {
        HookList afterOpen;
        HookList onNewRecord;      // defaults of a new row (state Insert)
        VetoHookList beforePost;
        HookList afterPost;
        HookList afterCancel;
        VetoHookList beforeDelete;
        HookList afterDelete;
        HookList afterScroll;      // the current row changed
        HookList onCalcFields;     // state CalcFields: set the calculated fields
    };
    Hooks hooks;

    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    // Opening and closing. close() drops a pending edit.
    void open();
    void close();
    // Close and open again; the current row is kept when it is still there
    // (by the key fields of SQL datasets, by position otherwise).
    void reopen();
    bool isActive() const { return state_ != DatasetState::Inactive; }
    DatasetState state() const { return state_; }
    bool isEditing() const { return state_ == DatasetState::Edit || state_ == DatasetState::Insert; }
    // A read-only dataset refuses edit, insert and delete.
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }
    virtual bool canModify() const { return !readOnly_; }
    // Which changes the dataset can make (windows enable their commands by them).
    virtual bool canInsert() const { return canModify(); }
    virtual bool canUpdate() const { return canModify(); }
    virtual bool canDelete() const { return canModify(); }

    // Fields. Calculated and lookup fields follow the data fields.
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int index) const;
    Field* findField(const QString& name) const;
    Field& fieldByName(const QString& name) const;  // throws DatasetError
    QList<Field*> fields() const;
    // "A;B" -> the fields; throws for an unknown name.
    QList<Field*> fieldList(const QString& names) const;
    Field& addCalculatedField(const QString& name, FieldType type, int size = 0, int scale = 0);
    Field& addLookupField(const QString& name, FieldType type, Dataset* lookup, const QString& keyFields,
                          const QString& lookupKeyFields, const QString& resultField, int size = 0, int scale = 0);
    // Calculated fields follow every change of the edit buffer (default on).
    void setAutoCalcFields(bool on) { autoCalc_ = on; }
    bool autoCalcFields() const { return autoCalc_; }

    // Rows known so far, reading on demand.
    int rowCount() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    virtual bool canFetchMore() const { return false; }
    // Reads up to count more rows (packetSize() when 0); returns how many
    // became visible.
    int fetchMore(int count = 0);
    void fetchAll();
    int packetSize() const { return packetSize_; }
    void setPacketSize(int rows) { packetSize_ = rows > 0 ? rows : 1; }

    // The current row (-1 when there is none) and moving it. Moving while
    // editing posts first; a vetoed post leaves the cursor where it was.
    int currentRow() const { return current_; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    void last();   // reads all rows
    void next();   // reads more rows at the end of those known
    void prior();
    bool moveTo(int row);

    // Any row's values, for models and exports. The row being edited shows
    // its edit buffer.
    fb::Value value(int row, int field) const;
    QString text(int row, int field) const;
    QString displayText(int row, int field) const;
    bool isRowInserting(int row) const;

    // Editing the current row.
    void edit();      // on an empty dataset: insert()
    void insert();    // a new row before the current one
    void append();    // a new row after the last known row
    // Writes the edit buffer. Returns false when beforePost vetoed; throws
    // when the write failed, and then the row stays in edit with its values.
    bool post();
    void cancel();
    // Deletes the current row. Returns false when beforeDelete vetoed.
    bool remove();
    // Reads the current row again from its source. Returns false when the
    // row is gone; it is then dropped from the dataset.
    bool refreshRecord();
    bool isModified() const { return modified_; }

    // Locating by several fields ("A;B") and values. locate moves to the
    // first matching row; findRow answers its number (-1) without moving;
    // both read more rows on demand.
    bool locate(const QString& fields, const std::vector<fb::Value>& values, LocateOptions options = {});
    int findRow(const QString& fields, const std::vector<fb::Value>& values, LocateOptions options = {},
                int fromRow = 0);
    // The result field of the first row matching the key values; NULL when none.
    fb::Value lookup(const QString& keyFields, const std::vector<fb::Value>& values, const QString& resultField);

    // Bookmarks.
    Bookmark bookmark() const { return bookmarkAt(current_); }
    Bookmark bookmarkAt(int row) const;
    int rowOf(Bookmark bookmark) const;
    bool gotoBookmark(Bookmark bookmark);

    // Marked rows, kept in the order they were marked.
    void setMarked(int row, bool marked);
    void toggleMark(int row) { setMarked(row, !isMarked(row)); }
    bool isMarked(int row) const;
    int markCount() const { return static_cast<int>(marks_.size()); }
    std::vector<Bookmark> markedBookmarks() const { return marks_; }
    // Row numbers of the marked rows in marking order.
    std::vector<int> markedRows() const;
    void clearMarks();

    // The after-scroll hook can be taken off while a search moves the cursor
    // and put back afterwards.
    HookList detachAfterScroll();
    void attachAfterScroll(HookList hooks, bool runOnce);

    // Record filter: rows for which it returns false are hidden while
    // filtering is on. Inside the filter the fields read the tested row.
    void setFilter(std::function<bool(Dataset&)> filter);
    void setFiltered(bool on);
    bool isFiltered() const { return filtered_; }

    // Freezes the row and field notifications (not the structural ones) of
    // dependent views; the last enableControls() tells them everything changed.
    void disableControls() { ++disabled_; }
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

signals:
    void stateChanged(os::db::DatasetState state);
    void currentRowChanged(int row);
    void aboutToBeReset();
    void reset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsChanged(int first, int last);
    void fieldChanged(os::db::Field* field);
    void marksChanged();

protected:
    struct Row {
        Bookmark id = 0;
        std::vector<fb::Value> values;
        bool inserting = false;
    };

    // What the kinds of datasets supply.
    virtual void doOpen() = 0;   // bind the data fields
    virtual void doClose() = 0;
    // Fills the data fields of one more row; false at the end.
    virtual bool doFetchRow(std::vector<fb::Value>& values) { (void)values; return false; }
    virtual void doPost(bool inserting, const std::vector<fb::Value>& oldValues, std::vector<fb::Value>& newValues)
    {
        (void)inserting; (void)oldValues; (void)newValues;
    }
    virtual void doDelete(const std::vector<fb::Value>& values) { (void)values; }
    // Reads the row again into values; false when it is gone.
    virtual bool doRefresh(std::vector<fb::Value>& values) { (void)values; return true; }
    // Fields whose values identify a row across a reopen; empty = by position.
    virtual QList<Field*> identityFields() const { return {}; }

    // For the kinds of datasets.
    Field& createDataField(const QString& name, FieldType type, int size, int scale);
    void removeField(Field* field);
    void reindexFields();
    std::vector<std::unique_ptr<Field>>& fieldStore() { return fields_; }
    void ensureClosed(const char* what) const;
    // Throws the refusal of a change ("dodavanje", "izmene", "brisanje").
    [[noreturn]] void refuse(const char* change) const;
    void checkActive() const;
    // Runs the lookups and the calculation hook on a row's values.
    void calculate(std::vector<fb::Value>& values);
    bool hasComputedFields() const;
    // Drops every row, staying open.
    void clearRows();
    // Replaces all rows (sorting); the current row keeps its bookmark.
    void reorderRows(const std::function<void(std::vector<std::unique_ptr<Row>>&)>& reorder);

private:
    friend class Field;
    friend class FocusGuard;

    const std::vector<fb::Value>* activeValues() const;
    void setActiveValue(Field& field, const fb::Value& value);
    bool matches(const std::vector<fb::Value>& values, const QList<Field*>& fields,
                 const std::vector<fb::Value>& wanted, LocateOptions options) const;
    bool passesFilter(std::vector<fb::Value>& values);
    void rebuildVisible();
    void setState(DatasetState state);
    void setCurrent(int row, bool force = false);
    void runAfterScroll();
    bool checkBrowseMode();
    void beginInsertRow(bool appendAtEnd);
    void removeVisibleRow(int row);
    void notifyRowChanged(int row);
    void checkRequired();
    Row* currentRowPtr() const { return current_ >= 0 ? rows_[static_cast<std::size_t>(current_)] : nullptr; }
    Bookmark newBookmark() { return ++lastBookmark_; }

    std::vector<std::unique_ptr<Field>> fields_;
    // All rows in order; rows_ are the visible ones (the filter hides some).
    std::vector<std::unique_ptr<Row>> store_;
    std::vector<Row*> rows_;
    DatasetState state_ = DatasetState::Inactive;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    int packetSize_ = 100;
    Bookmark lastBookmark_ = 0;
    std::vector<fb::Value> editBuffer_;
    std::vector<fb::Value> oldValues_;
    Bookmark beforeInsert_ = 0;
    bool modified_ = false;
    bool autoCalc_ = true;
    // Row read by fields inside the calculation hook and the filter.
    std::vector<fb::Value>* focus_ = nullptr;
    std::vector<Bookmark> marks_;
    std::function<bool(Dataset&)> filter_;
    bool filtered_ = false;
    int disabled_ = 0;
    bool resetting_ = false;
    bool readOnly_ = false;
};

// "A;B" -> {"A", "B"}, trimmed, empty parts dropped.
QStringList splitFieldNames(const QString& names);

}  // namespace os::db
