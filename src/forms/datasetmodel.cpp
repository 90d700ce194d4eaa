/*
 * Presents a db::Dataset to Qt item views as a flat table whose columns are DbGridColumn objects
 * owned by the model. setDataset connects the dataset's reset, insert, remove, change and mark
 * signals to the matching model notifications, and bindColumns looks each column's field up by
 * name after every reset. Columns are either built from the visible fields (autoMade_) or given by
 * code; adding, moving or changing a column by code ends the automatic set. Reads go through
 * data(), edits through setData and writeCell into the dataset's current row.
 */
#include "forms/datasetmodel.h"

#include <QBrush>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <exception>

#include "db/serverrefusal.h"
#include "db/dataseterror.h"
#include "db/field.h"
#include "base/interaction.h"

namespace os::forms {

// Marked rows use these highlight colours, taken from the application palette until setHighlight
// replaces them.
DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent)
{
    const QPalette pal = QGuiApplication::palette();
    highlight_ = pal.color(QPalette::Highlight);
    highlightText_ = pal.color(QPalette::HighlightedText);
}

DatasetModel::~DatasetModel()
{
    disconnectDataset();
}

// ---- dataset -------------------------------------------------------------------

void DatasetModel::setDataset(db::Dataset* dataset)
{
    // Setting the same dataset again does nothing and sends no reset.
    if (dataset == dataset_)
        return;
    // The whole swap happens inside one reset, so a view never sees columns bound to the old
    // dataset with rows counted from the new one.
    beginResetModel();
    disconnectDataset();
    dataset_ = dataset;
    connectDataset();
    bindColumns();
    endResetModel();
    emit columnsChanged();
}

void DatasetModel::disconnectDataset()
{
    for (auto& c : connections_)
        QObject::disconnect(c);
    connections_.clear();
}

void DatasetModel::connectDataset()
{
    if (!dataset_)
        return;
    db::Dataset* ds = dataset_;
    // The dataset's reset brackets the model's: the reset begins here and ends in the next
    // handler, after the columns are bound again.
    connections_.push_back(connect(ds, &db::Dataset::aboutToBeReset, this, [this] { beginResetModel(); }));
    connections_.push_back(connect(ds, &db::Dataset::reset, this, [this] {
        // Taken before bindColumns, which may rebuild automatic columns; columnsChanged is sent
        // only when the columns were automatic or there were none.
        const bool columns = autoMade_ || columns_.empty();
        bindColumns();
        endResetModel();
        if (columns)
            emit columnsChanged();
    }));
    connections_.push_back(connect(ds, &db::Dataset::rowsAboutToBeInserted, this,
                                   [this](int first, int last) { beginInsertRows({}, first, last); }));
    connections_.push_back(connect(ds, &db::Dataset::rowsInserted, this, [this](int, int) { endInsertRows(); }));
    connections_.push_back(connect(ds, &db::Dataset::rowsAboutToBeRemoved, this,
                                   [this](int first, int last) { beginRemoveRows({}, first, last); }));
    connections_.push_back(connect(ds, &db::Dataset::rowsRemoved, this, [this](int, int) { endRemoveRows(); }));
    connections_.push_back(connect(ds, &db::Dataset::rowsChanged, this, [this](int first, int last) {
        // Nothing is sent without columns or for an empty range (first > last), where the indexes
        // would be invalid.
        if (columns_.empty() || first > last)
            return;
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    }));
    // Marks affect only colours, so every cell is announced for the background, foreground and
    // MarkedRole roles alone.
    connections_.push_back(connect(ds, &db::Dataset::marksChanged, this, [this] {
        if (columns_.empty() || rowCount() == 0)
            return;
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole, MarkedRole});
    }));
    // When the dataset object goes, every column loses its field inside a reset and the stored
    // connections are forgotten.
    connections_.push_back(connect(ds, &QObject::destroyed, this, [this] {
        beginResetModel();
        connections_.clear();
        for (auto& c : columns_)
            c->field_ = nullptr;
        endResetModel();
    }));
}

void DatasetModel::bindColumns()
{
    db::Dataset* ds = dataset_;
    // Automatic columns are rebuilt only for an active dataset with autoColumns_ on and no columns
    // or only automatic ones; otherwise the columns keep their order and just look their field up
    // again, getting null with no dataset or no such field.
    if (ds && ds->isActive() && autoColumns_ && (columns_.empty() || autoMade_)) {
        buildDefaultColumnsNoReset();
        return;
    }
    for (auto& c : columns_)
        c->field_ = ds ? ds->findField(c->fieldName_) : nullptr;
}

namespace {

// Width of an automatic column: room for the label or for a typical value
// of the field, whichever is wider, within sensible bounds.
int defaultWidth(const db::Field& f)
{
    const QFontMetrics fm(QGuiApplication::font());
    int chars = 10;
    switch (f.type()) {
    case db::FieldType::String:
        // A String with no declared size is sized as 20 characters.
        chars = f.size() > 0 ? f.size() : 20;
        break;
    case db::FieldType::Memo:
        chars = 30;
        break;
    case db::FieldType::Integer:
    case db::FieldType::Boolean:
        chars = 8;
        break;
    case db::FieldType::Decimal:
    case db::FieldType::Float:
        chars = 14;
        break;
    case db::FieldType::Date:
    case db::FieldType::Time:
        chars = 10;
        break;
    case db::FieldType::Timestamp:
        chars = 19;
        break;
    default:
        break;
    }
    // Widths are capped at 40 characters, e.g. a String of size 50 with a 7 px average character
    // gives 280 px; the label wins if wider, then 8 px is added and the result kept between 32 and
    // 400.
    const int byValue = fm.averageCharWidth() * std::min(chars, 40);
    const int byLabel = fm.horizontalAdvance(f.label());
    return std::clamp(std::max(byValue, byLabel) + 8, 32, 400);
}

}  // namespace

void DatasetModel::buildDefaultColumnsNoReset()
{
    // Sends no reset signals; the caller brackets it, as buildDefaultColumns and the dataset reset
    // handler do.
    columns_.clear();
    db::Dataset* ds = dataset_;
    if (!ds)
        return;
    for (db::Field* f : ds->fields()) {
        // Hidden fields get no column.
        if (!f->isVisible())
            continue;
        auto c = std::unique_ptr<DbGridColumn>(new DbGridColumn(this, f->name()));
        c->field_ = f;
        c->width_ = defaultWidth(*f);
        columns_.push_back(std::move(c));
    }
    // Set even when no field is visible, so the empty list still counts as automatic.
    autoMade_ = true;
}

void DatasetModel::buildDefaultColumns()
{
    beginResetModel();
    buildDefaultColumnsNoReset();
    endResetModel();
    emit columnsChanged();
}

// ---- columns ---------------------------------------------------------------------

DbGridColumn& DatasetModel::column(int position) const
{
    // The position must be in range; a bad one fails the assert in debug builds and makes at()
    // throw std::out_of_range otherwise.
    Q_ASSERT(position >= 0 && position < columnCountOf());
    return *columns_.at(static_cast<std::size_t>(position));
}

DbGridColumn& DatasetModel::addColumn(const QString& fieldName)
{
    return insertColumnAt(columnCountOf(), fieldName);
}

DbGridColumn& DatasetModel::insertColumnAt(int position, const QString& fieldName)
{
    if (autoMade_) {
        // Columns given by code replace the automatic ones.
        beginResetModel();
        columns_.clear();
        autoMade_ = false;
        endResetModel();
    }
    // Out-of-range positions are clamped, so -1 inserts first and a large value appends.
    position = std::clamp(position, 0, columnCountOf());
    beginInsertColumns({}, position, position);
    auto c = std::unique_ptr<DbGridColumn>(new DbGridColumn(this, fieldName));
    // The field is looked up at once; it is null without a dataset or when no field has that name.
    c->field_ = dataset_ ? dataset_->findField(fieldName) : nullptr;
    DbGridColumn* raw = c.get();
    columns_.insert(columns_.begin() + position, std::move(c));
    endInsertColumns();
    emit columnsChanged();
    return *raw;
}

void DatasetModel::removeColumnAt(int position)
{
    // An out-of-range position is ignored.
    if (position < 0 || position >= columnCountOf())
        return;
    beginRemoveColumns({}, position, position);
    columns_.erase(columns_.begin() + position);
    endRemoveColumns();
    emit columnsChanged();
}

void DatasetModel::clearColumns()
{
    beginResetModel();
    columns_.clear();
    // The next dataset reset still builds automatic columns when autoColumns_ is on, because an
    // empty list qualifies.
    autoMade_ = false;
    endResetModel();
    emit columnsChanged();
}

void DatasetModel::moveColumnTo(int from, int to)
{
    const int n = columnCountOf();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // Qt's destination is the position before which the column goes.
    beginMoveColumns({}, from, from, {}, to > from ? to + 1 : to);
    // After the erase, inserting at to leaves the column at index to, e.g. 1 to 3 erases index 1
    // and inserts at 3, matching Qt destination 4.
    auto c = std::move(columns_[static_cast<std::size_t>(from)]);
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, std::move(c));
    endMoveColumns();
    // A moved column set counts as given by code, so resets no longer rebuild it.
    autoMade_ = false;
    emit columnsChanged();
}

int DatasetModel::findColumn(const QString& fieldName) const
{
    // The first column whose field name matches without regard to case wins.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i]->fieldName_.compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int DatasetModel::positionOf(const DbGridColumn* column) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].get() == column)
            return static_cast<int>(i);
    return -1;
}

void DatasetModel::columnChanged(DbGridColumn* column, bool layout)
{
    const int pos = positionOf(column);
    // Columns not held by this model are ignored.
    if (pos < 0)
        return;
    // A column changed by code is no longer an automatic one.
    autoMade_ = false;
    // A layout change is reported by columnLayoutChanged alone; any other change refreshes the
    // header and every cell of that column.
    if (layout) {
        emit columnLayoutChanged(pos);
        return;
    }
    emit headerDataChanged(Qt::Horizontal, pos, pos);
    if (rowCount() > 0)
        emit dataChanged(index(0, pos), index(rowCount() - 1, pos));
}

// ---- looks ---------------------------------------------------------------------------

void DatasetModel::setColouredRows(bool on)
{
    if (on == coloured_)
        return;
    coloured_ = on;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void DatasetModel::setHighlight(const QColor& background, const QColor& text)
{
    highlight_ = background;
    highlightText_ = text;
}

void DatasetModel::setCellColorHook(CellColorHook hook)
{
    colorHook_ = std::move(hook);
}

QColor DatasetModel::fromBgr(int bgr)
{
    // Cast to unsigned so the shifts act on the bit pattern: the low byte is red, the next green,
    // the third blue, and the top byte is ignored, e.g. 0x00FF8000 gives red 0, green 128, blue
    // 255.
    const auto v = static_cast<unsigned>(bgr);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

int DatasetModel::toBgr(const QColor& color)
{
    // The reverse of fromBgr, with the top byte always zero.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// ---- model ---------------------------------------------------------------------------

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    // No rows for child indexes or for a missing or inactive dataset.
    if (parent.isValid() || !dataset_ || !dataset_->isActive())
        return 0;
    return dataset_->rowCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCountOf();
}

int DatasetModel::columnFieldIndex(int column) const
{
    if (column < 0 || column >= columnCountOf())
        return -1;
    const db::Field* f = columns_[static_cast<std::size_t>(column)]->field_;
    // A column whose field is missing maps to -1, and its cells read empty.
    return f ? f->index() : -1;
}

QString DatasetModel::cellText(int row, int column) const
{
    const int f = columnFieldIndex(column);
    if (f < 0 || !dataset_ || row < 0 || row >= dataset_->rowCount())
        return {};
    const DbGridColumn& c = *columns_[static_cast<std::size_t>(column)];
    // Columns with pick values show the pick text of the raw stored text instead of the dataset's
    // display format.
    if (!c.pickValues_.isEmpty())
        return c.pickTextOf(dataset_->text(row, f));
    return dataset_->displayText(row, f);
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !dataset_ || index.row() >= dataset_->rowCount())
        return {};
    const int row = index.row();
    const int col = index.column();
    const DbGridColumn& c = *columns_[static_cast<std::size_t>(col)];
    const int f = columnFieldIndex(col);
    switch (role) {
    case Qt::DisplayRole:
        // Check columns show no text, only the check state.
        if (c.buttonStyle_ == ButtonStyle::Check)
            return {};
        return cellText(row, col);
    case Qt::EditRole:
        if (f < 0)
            return {};
        // Combo and pick columns are edited as pick text; every other column as the raw stored
        // text.
        if (c.buttonStyle_ == ButtonStyle::Combo || !c.pickValues_.isEmpty())
            return c.pickTextOf(dataset_->text(row, f));
        if (c.buttonStyle_ == ButtonStyle::Lookup || c.buttonStyle_ == ButtonStyle::Check)
            return dataset_->text(row, f);
        return dataset_->text(row, f);
    case RawTextRole:
        return f < 0 ? QString() : dataset_->text(row, f);
    case Qt::CheckStateRole:
        if (c.buttonStyle_ != ButtonStyle::Check || f < 0)
            return {};
        return c.checkStateOf(dataset_->text(row, f));
    case Qt::TextAlignmentRole:
        if (c.buttonStyle_ == ButtonStyle::Check)
            return int(Qt::AlignCenter);
        if (c.field_ && c.field_->isNumeric() && c.pickValues_.isEmpty())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        QColor back = c.color_;
        QColor text = c.textColor_;
        // Marked rows take the highlight colours and skip both striping and the hook.
        if (dataset_->isMarked(row)) {
            back = highlight_;
            text = highlightText_;
        } else {
            // Odd rows (1, 3, ...) are striped when coloured_ is on: a column with no colour or
            // the palette's base colour gets kStripeWindow, any other kStripeColoured, and the
            // text takes the palette's text colour.
            if (coloured_ && row % 2 == 1) {
                const QColor window = QGuiApplication::palette().color(QPalette::Base);
                back = (!back.isValid() || back == window) ? fromBgr(kStripeWindow) : fromBgr(kStripeColoured);
                text = QGuiApplication::palette().color(QPalette::Text);
            }
            // The hook runs after striping and receives the colours chosen so far.
            if (colorHook_)
                colorHook_(row, col, back, text);
        }
        const QColor& wanted = role == Qt::BackgroundRole ? back : text;
        // An invalid colour returns no brush, leaving the view's own colour.
        if (!wanted.isValid())
            return {};
        return QBrush(wanted);
    }
    case FieldIndexRole:
        return f;
    case MarkedRole:
        return dataset_->isMarked(row);
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCountOf()) {
        const DbGridColumn& c = *columns_[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole)
            return c.title();
        if (role == FieldIndexRole)
            return columnFieldIndex(section);
        return {};
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return {};
}

bool DatasetModel::isEditable(int column) const
{
    // Nothing is editable when the model is read-only, the dataset is missing or inactive, or the
    // column is out of range.
    if (readOnly_ || !dataset_ || !dataset_->isActive() || column < 0 || column >= columnCountOf())
        return false;
    const DbGridColumn& c = *columns_[static_cast<std::size_t>(column)];
    const db::Field* f = c.field_;
    // Calculated fields, read-only columns and datasets that can't update are never editable.
    if (c.readOnly_ || !f || !dataset_->canUpdate() || f->kind() == db::FieldKind::Calculated)
        return false;
    if (f->kind() != db::FieldKind::Lookup)
        return !f->isReadOnly();
    {
        // A lookup is edited by writing its key fields.
        for (const QString& k : db::splitFieldNames(f->keyFields())) {
            // Each key field must exist and be writable; one missing or read-only key makes the
            // lookup column read-only.
            const db::Field* key = dataset_->findField(k);
            if (!key || key->isReadOnly())
                return false;
        }
    }
    return true;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (isEditable(index.column())) {
        fl |= Qt::ItemIsEditable;
        // Check columns become user-checkable only when editable.
        if (columns_[static_cast<std::size_t>(index.column())]->buttonStyle_ == ButtonStyle::Check)
            fl |= Qt::ItemIsUserCheckable;
    }
    return fl;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !isEditable(index.column()))
        return false;
    const DbGridColumn& c = *columns_[static_cast<std::size_t>(index.column())];
    QString text;
    if (role == Qt::CheckStateRole) {
        if (c.buttonStyle_ != ButtonStyle::Check)
            return false;
        // Any state other than Checked, partly checked included, writes the column's unchecked
        // value.
        text = value.toInt() == Qt::Checked ? c.valueChecked_ : c.valueUnchecked_;
    } else if (role == Qt::EditRole) {
        text = value.toString();
        // Pick text is turned back into the stored value before writing.
        if (c.buttonStyle_ == ButtonStyle::Combo || !c.pickValues_.isEmpty())
            text = c.pickValueOf(text);
    } else {
        return false;
    }
    return writeCell(index.row(), index.column(), text);
}

void DatasetModel::setCellText(int row, int column, const QString& text)
{
    writeCell(row, column, text);
}

bool DatasetModel::writeCell(int row, int column, const QString& text)
{
    db::Dataset* ds = dataset_;
    const int fi = columnFieldIndex(column);
    if (!ds || fi < 0 || row < 0 || row >= ds->rowCount())
        return false;
    try {
        // Editing works on the current row, so the dataset is moved to the target row first; a
        // failed move returns false.
        if (ds->currentRow() != row && !ds->moveTo(row))
            return false;
        db::Field& f = ds->field(fi);
        if (f.kind() == db::FieldKind::Lookup) {
            db::Dataset* lk = f.lookupDataset();
            if (!lk)
                return false;
            const QStringList keys = db::splitFieldNames(f.keyFields());
            const QStringList lkKeys = db::splitFieldNames(f.lookupKeyFields());
            db::Field& result = lk->fieldByName(f.lookupResultField());
            // The keys start default-constructed, and empty text writes those values to every key
            // field.
            std::vector<fb::Value> newKeys(static_cast<std::size_t>(keys.size()));
            if (!text.isEmpty()) {
                // The text is parsed by the lookup's result field and searched there; text
                // matching no row leaves the record untouched and returns false.
                const int r = lk->findRow(result.name(), {result.parse(text)});
                if (r < 0)
                    return false;
                // Key i of the record takes lookup key i of the found row; if the record has more
                // keys, the extra ones keep their default values.
                for (int i = 0; i < keys.size() && i < lkKeys.size(); ++i)
                    newKeys[static_cast<std::size_t>(i)] = lk->value(r, lk->fieldByName(lkKeys.at(i)).index());
            }
            ds->edit();
            for (int i = 0; i < keys.size(); ++i)
                ds->fieldByName(keys.at(i)).setValue(newKeys[static_cast<std::size_t>(i)]);
            return true;
        }
        // Writing the text already there while not editing returns true without starting an edit.
        if (ds->text(row, fi) == text && !ds->isEditing())
            return true;
        ds->edit();
        f.setString(text);
        return true;
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromStdString(db::errorText(e)));
        return false;
    }
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level fetches more, and only from an active dataset that says more rows exist.
    return !parent.isValid() && dataset_ && dataset_->isActive() && dataset_->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        // A failed fetch is shown to the user and not rethrown, so the view carries on with the
        // rows it has.
        dataset_->fetchMore();
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromStdString(db::errorText(e)));
    }
}

}  // namespace os::forms
