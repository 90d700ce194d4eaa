/*
 * Keeps a grid's column layout per user in a settings store. The private Store class opens one key
 * of the user's settings file, or one section of an INI file, and reads and writes named values
 * while ignoring letter case. The keeper filters its window's events. The first non-spontaneous
 * show records the designed columns into the default store and, when Active, restores the stored
 * layout. A close followed by a hide stores the current layout once. Destroying the grid stores it
 * when no close did. Values are named by attribute and column position; registry mode also keeps
 * each field's position.
 */
#include "forms/vgridlayout.h"

#include <QCloseEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <QtDebug>

#include <exception>

#include "platform/settings.h"
#include "forms/datasetmodel.h"
#include "forms/dbgrid.h"

namespace os::forms {

namespace {

// Value base names indexed by TOption: valueBaseName reads kBaseNames[o], so the entries must
// follow the enum's order, one for each option before kOptionCount.
constexpr const char* kBaseNames[] = {
    "ColWidth",      "ColReadOnly", "ColCellColor",  "ColTextColor",  "ColVisible",        "ColFieldName",
    "ColTitle",      "ColButtonStyle", "ColCanClick", "ColPickList",  "ColPickValues",     "ColValueChecked",
    "ColValueUnchecked",
};

// The colours a column has when it has none of its own: the window's and the
// window text's system colours, as integers.
constexpr int kClWindow = static_cast<int>(0x80000005u);
constexpr int kClWindowText = static_cast<int>(0x80000008u);

// Turns a column's colour into the stored integer. A valid colour goes through
// DatasetModel::toBgr. An invalid one (the column has no colour of its own) stores fallback, which
// is one of the two negative constants above.
int colourValue(const QColor& c, int fallback)
{
    return c.isValid() ? DatasetModel::toBgr(c) : fallback;
}

// Inverse of colourValue. Negative integers give an invalid QColor. Zero and up go through
// fromBgr, so a stored 0 is a real colour and not the absence of one.
QColor colourOf(int value)
{
    if (value < 0)  // a system colour: the grid's own
        return {};
    return DatasetModel::fromBgr(value);
}

// The stored form of a flag, which textBool reads back.
QString boolText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Accepts 1/0 and true/false in any letter case, with surrounding spaces. Anything else, including
// an empty or absent value, gives fallback.
bool textBool(const QString& text, bool fallback)
{
    const QString t = text.trimmed();
    if (t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return fallback;
}

// The process-wide handler set by setErrorHandler, kept in a function-local static. While it is
// null, guarded() writes failures to the log instead.
TVGridLayout::ErrorHandler& errorHandler()
{
    static TVGridLayout::ErrorHandler handler = nullptr;
    return handler;
}

// The layout read when no keeper is given. It holds CurrentDefault's member defaults until
// setCurrentDefault replaces it.
TVGridLayout::CurrentDefault& currentDefaultStore()
{
    static TVGridLayout::CurrentDefault current;
    return current;
}

}  // namespace

// Values of one layout: a key of the user's registry branch or a section of
// an INI file. The registry branch is the settings store's user file; a
// layout is read and written through one open file (one value at a time
// through Settings would rewrite the file for every value), with the
// store's rules: keys and value names match without regard to letter case,
// and "%", "/" and "\\" in a value name are escaped.
class TVGridLayout::Store {
public:
    Store(bool registry, const QString& location, const QString& section)
        : key_(location + u'\\' + section)
    {
        if (registry) {
            ini_ = std::make_unique<QSettings>(platform::Settings::current().location().userFile, QSettings::IniFormat);
            static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
            for (const QString& seg : key_.split(separators, Qt::SkipEmptyParts)) {
                const QString existing = findIgnoringCase(ini_->childGroups(), seg);
                ini_->beginGroup(existing.isEmpty() ? seg : existing);
                ++depth_;
            }
        } else {
            ini_ = std::make_unique<QSettings>(location, QSettings::IniFormat);
            ini_->beginGroup(section);
            depth_ = 1;
        }
        names_ = ini_->childKeys();
    }
    // Closes every group that was entered, then syncs, so writes reach the file when the Store
    // leaves scope. Each operation therefore holds its Store as a local.
    ~Store()
    {
        while (depth_-- > 0)
            ini_->endGroup();
        ini_->sync();
    }

    // Escapes the name and finds the stored spelling that matches it ignoring case, so ColWidth[0]
    // also finds colwidth[0]. Returns nullopt when absent, which lets callers tell a missing value
    // from an empty one.
    std::optional<QString> text(const QString& name) const
    {
        const QString n = findIgnoringCase(names_, escaped(name));
        if (n.isEmpty())
            return std::nullopt;
        return ini_->value(n).toString();
    }
    QString text(const QString& name, const QString& fallback) const { return text(name).value_or(fallback); }
    // The text is trimmed first; an absent or unparsable value gives fallback.
    int integer(const QString& name, int fallback) const
    {
        bool ok = false;
        const int v = text(name, QString()).trimmed().toInt(&ok);
        return ok ? v : fallback;
    }

    // Throws when the file is not writable, so the failure reaches guarded(). An existing name in
    // another letter case is reused and overwritten rather than added as a second key. A new name
    // is appended to names_ so later lookups through the same Store see it.
    void write(const QString& name, const QString& value)
    {
        if (!ini_->isWritable())
            throw std::runtime_error(QStringLiteral("Upis u registar nije uspeo: %1").arg(key_).toStdString());
        const QString e = escaped(name);
        QString n = findIgnoringCase(names_, e);
        if (n.isEmpty()) {
            n = e;
            names_ << n;
        }
        ini_->setValue(n, value);
    }
    void write(const QString& name, int value) { write(name, QString::number(value)); }
    void write(const QString& name, bool value) { write(name, boolText(value)); }

    // Removing the empty key clears everything inside the current group, which holds only this
    // layout's values.
    void removeSection()
    {
        ini_->remove(QString());
        names_.clear();
    }

private:
    // Replaces % first, so the %2F and %5C written next are not escaped again. Example: a/b%c
    // becomes a%2Fb%25c.
    static QString escaped(QString name)
    {
        return name.replace(u'%', QLatin1String("%25")).replace(u'/', QLatin1String("%2F")).replace(u'\\', QLatin1String("%5C"));
    }
    // A linear, case-insensitive search that returns the stored spelling. An empty result means
    // nothing matched, and callers treat it as absent.
    static QString findIgnoringCase(const QStringList& names, const QString& wanted)
    {
        for (const QString& n : names)
            if (n.compare(wanted, Qt::CaseInsensitive) == 0)
                return n;
        return {};
    }

    QString key_;
    std::unique_ptr<QSettings> ini_;
    int depth_ = 0;
    QStringList names_;
};

// ---- names ---------------------------------------------------------------------------------

QString TVGridLayout::valueBaseName(TOption o)
{
    return QString::fromLatin1(kBaseNames[o]);
}

QString TVGridLayout::valueName(TOption o, int position)
{
    // Example: glColWidth at position 3 gives ColWidth[3]. The position is the column's index in
    // the grid at that moment, not its field.
    return valueBaseName(o) + u'[' + QString::number(position) + u']';
}

QString TVGridLayout::indexValueName(const QString& fieldName)
{
    // Keyed by field name rather than position: StoreLayout records where each field sits, and
    // RestoreLayout moves it back there.
    return QStringLiteral("ColIndex[") + fieldName + u']';
}

// ---- life -----------------------------------------------------------------------------------

TVGridLayout::TVGridLayout(DbGrid* grid, QWidget* window)
    : QObject(window ? static_cast<QObject*>(window) : static_cast<QObject*>(grid)), grid_(grid), window_(window)
{
    // The parent is the window when one is given, otherwise the grid, so the keeper is deleted
    // with one of them. Without a window argument, the grid's window() is the one watched.
    if (!window_ && grid)
        window_ = grid->window();
    if (window_)
        window_->installEventFilter(this);
    if (grid) {
        // If the grid is destroyed before any close stored the layout, it is stored here instead.
        // This happens only when defaults were recorded, so a grid that never had columns writes
        // nothing.
        connect(grid, &DbGrid::aboutToBeDestroyed, this, [this] {
            if (Active && !stored_ && recorded_)
                storeOnce();
        });
        // Handles columns that appear after the first show. Once RecordDefaults succeeds,
        // recorded_ blocks further runs. A failed record leaves recorded_ false, so the next
        // columnsChanged tries again.
        connect(grid->datasetModel(), &DatasetModel::columnsChanged, this, [this] {
            // Columns made only when the data opened: what the first showing
            // could not do is done now.
            if (shownOnce_ && !recorded_ && grid_ && grid_->columnCount() > 0) {
                guarded("RecordDefaults", &TVGridLayout::RecordDefaults);
                if (Active)
                    guarded("RestoreLayout", &TVGridLayout::RestoreLayout);
            }
        });
    }
}

// The filter is removed only if the window still exists; the QPointer is null once the window was
// destroyed.
TVGridLayout::~TVGridLayout()
{
    if (window_)
        window_->removeEventFilter(this);
}

void TVGridLayout::useSystemKeys()
{
    DefIniFile = kSystemDefaultKey;
    ColIniFile = kSystemColumnsKey;
}

void TVGridLayout::setErrorHandler(ErrorHandler handler)
{
    errorHandler() = handler;
}

// Runs one operation and turns any std::exception into a message for the handler or the log. This
// keeps settings failures from escaping the event filter or the signal handlers. Exceptions of
// other types are not caught here.
void TVGridLayout::guarded(const char* what, void (TVGridLayout::*operation)())
{
    try {
        (this->*operation)();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        if (errorHandler())
            errorHandler()(text);
        else
            qWarning("%s: %s", what, qPrintable(text));
    }
}

// Sets stored_ even when StoreLayout failed, so the destruction path does not store again after a
// close already tried.
void TVGridLayout::storeOnce()
{
    guarded("StoreLayout", &TVGridLayout::StoreLayout);
    stored_ = true;
}

// Always returns false, so the window still receives every event. Spontaneous show and hide events
// come from the window system and are ignored; only the program's own show and hide count.
bool TVGridLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_.data())
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (event->spontaneous())
            break;
        // Recording happens once, but restore runs on every non-spontaneous show while Active.
        shownOnce_ = true;
        if (!recorded_ && grid_ && grid_->columnCount() > 0)
            guarded("RecordDefaults", &TVGridLayout::RecordDefaults);
        if (Active && recorded_)
            guarded("RestoreLayout", &TVGridLayout::RestoreLayout);
        break;
    case QEvent::Close:
        // The window's own handler decides after the filters; an accepted
        // close hides the window at once, so the store waits for that.
        closing_ = true;
        // The flag lasts only until the event loop runs again. If the close is refused, no Hide
        // follows, and the zero-delay timer clears closing_ so a later plain hide does not store.
        QTimer::singleShot(0, this, [this] { closing_ = false; });
        break;
    case QEvent::Hide:
        // Only a hide that follows a close within the same event-loop turn stores the layout.
        if (closing_ && !event->spontaneous()) {
            closing_ = false;
            if (Active && !stored_)
                storeOnce();
        }
        break;
    default:
        break;
    }
    return false;
}

// ---- the three operations --------------------------------------------------------------------

void TVGridLayout::writeColumn(Store& store, const DbGrid& g, int n) const
{
    // Each attribute is written only when its bit is set in options.
    const auto has = [this](TOption o) { return (options & option(o)) != 0; };
    const DbGridColumn& c = g.column(n);
    if (has(glColWidth))
        store.write(valueName(glColWidth, n), c.width());
    // Read-only is kept only in INI mode, and only when the grid itself is not read-only.
    if (!UseRegistry && has(glColReadOnly) && !g.isReadOnly())
        store.write(valueName(glColReadOnly, n), c.isReadOnly());
    // A column without its own colour stores the negative constant, so restore can tell it apart
    // from a real colour.
    if (has(glColCellColor))
        store.write(valueName(glColCellColor, n), colourValue(c.color(), kClWindow));
    if (has(glColTextColor))
        store.write(valueName(glColTextColor, n), colourValue(c.textColor(), kClWindowText));
    if (has(glColVisible))
        store.write(valueName(glColVisible, n), c.isVisible());
    if (has(glColFieldName))
        store.write(valueName(glColFieldName, n), c.fieldName());
    if (has(glColTitle))
        store.write(valueName(glColTitle, n), c.title());
    if (has(glColButtonStyle))
        store.write(valueName(glColButtonStyle, n), buttonStyleText(c.buttonStyle()));
    if (has(glColCanClick))
        store.write(valueName(glColCanClick, n), c.canClick());
    // Lists are stored joined with ';' and are split on ';' again by applyDesignedExtras.
    if (has(glColPickList))
        store.write(valueName(glColPickList, n), c.pickList().join(u';'));
    if (has(glColPickValues))
        store.write(valueName(glColPickValues, n), c.pickValues().join(u';'));
    if (has(glColValueChecked))
        store.write(valueName(glColValueChecked, n), c.valueChecked());
    if (has(glColValueUnchecked))
        store.write(valueName(glColValueUnchecked, n), c.valueUnchecked());
}

// Writes the designed columns to the default store, clearing it first in registry mode and
// ignoring errors from the clearing. It keeps the field names and extra attributes in memory in
// column order; restore takes the extras from memory, never from the store. recorded_ is set only
// after every write succeeded.
void TVGridLayout::RecordDefaults()
{
    if (!grid_)
        return;
    DbGrid& g = *grid_;
    Store store(UseRegistry, DefIniFile, IniSection);
    if (UseRegistry) {
        try {
            store.removeSection();
        } catch (...) {
            // The defaults are written over it just below.
        }
    }
    // Both lists are cleared and refilled together so they stay index-aligned: applyDesignedExtras
    // uses a field's index in one list to pick its entry in the other.
    designedFields_.clear();
    designedExtras_.clear();
    for (int n = 0; n < g.columnCount(); ++n) {
        const DbGridColumn& c = g.column(n);
        writeColumn(store, g, n);
        designedFields_ << c.fieldName();
        designedExtras_.push_back({buttonStyleText(c.buttonStyle()), c.canClick(), c.pickList().join(u';'),
                                   c.pickValues().join(u';'), c.valueChecked(), c.valueUnchecked()});
    }
    recorded_ = true;
}

// Writes to the column store without clearing it first. In registry mode it also writes each
// field's current position, which RestoreLayout reorders by.
void TVGridLayout::StoreLayout()
{
    if (!grid_)
        return;
    DbGrid& g = *grid_;
    Store store(UseRegistry, ColIniFile, IniSection);
    for (int n = 0; n < g.columnCount(); ++n) {
        const DbGridColumn& c = g.column(n);
        if (UseRegistry)
            store.write(indexValueName(c.fieldName()), n);
        writeColumn(store, g, n);
    }
}

namespace {

// Applies the stored values for position n to column c, each gated by options. An absent or
// unparsable value keeps the column's current setting, so a store missing some values changes only
// the ones present. The registry path passes readOnlyToo false, matching writeColumn, which keeps
// read-only only in INI mode.
void readStoredAttributes(const TVGridLayout& keeper, DbGridColumn& c, int n, bool readOnlyToo,
                          const std::function<std::optional<QString>(const QString&)>& read)
{
    using L = TVGridLayout;
    const auto has = [&keeper](L::TOption o) { return (keeper.options & L::option(o)) != 0; };
    const auto integer = [&](L::TOption o, int fallback) {
        bool ok = false;
        const int v = read(L::valueName(o, n)).value_or(QString()).trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    const auto boolean = [&](L::TOption o, bool fallback) {
        return textBool(read(L::valueName(o, n)).value_or(QString()), fallback);
    };
    if (has(L::glColWidth))
        c.setWidth(integer(L::glColWidth, c.width()));
    if (readOnlyToo && has(L::glColReadOnly))
        c.setReadOnly(boolean(L::glColReadOnly, c.isReadOnly()));
    // The current colour goes in as the fallback in stored form, so a missing value round-trips
    // through colourOf and an uncoloured column stays uncoloured.
    if (has(L::glColCellColor))
        c.setColor(colourOf(integer(L::glColCellColor, colourValue(c.color(), kClWindow))));
    if (has(L::glColTextColor))
        c.setTextColor(colourOf(integer(L::glColTextColor, colourValue(c.textColor(), kClWindowText))));
    if (has(L::glColVisible))
        c.setVisible(boolean(L::glColVisible, c.isVisible()));
    // An empty stored field name is ignored, so the column keeps its field.
    if (has(L::glColFieldName)) {
        const QString name = read(L::valueName(L::glColFieldName, n)).value_or(c.fieldName());
        if (!name.isEmpty())
            c.setFieldName(name);
    }
    // A present title is set only when it differs; an empty stored title is still applied, unlike
    // an empty field name.
    if (has(L::glColTitle)) {
        if (auto t = read(L::valueName(L::glColTitle, n)); t && *t != c.title())
            c.setTitle(*t);
    }
}

// Takes the extras from what RecordDefaults kept, matched by field name. A column whose field was
// not among the designed ones is left alone. Example: with designed fields [A, B], the column
// showing B gets entry 1.
void applyDesignedExtras(const TVGridLayout& keeper, DbGridColumn& c)
{
    using L = TVGridLayout;
    const int d = keeper.designedFields().indexOf(c.fieldName());
    if (d < 0)
        return;
    const L::DesignedExtras& x = keeper.designedExtras()[static_cast<std::size_t>(d)];
    const auto has = [&keeper](L::TOption o) { return (keeper.options & L::option(o)) != 0; };
    // An empty joined string gives an empty list; QString::split would give one empty item
    // instead.
    const auto list = [](const QString& joined) { return joined.isEmpty() ? QStringList() : joined.split(u';'); };
    if (has(L::glColButtonStyle))
        c.setButtonStyle(buttonStyleFromText(x.buttonStyle));
    if (has(L::glColCanClick))
        c.setCanClick(x.canClick);
    if (has(L::glColPickList) && c.pickList() != list(x.pickList))
        c.setPickList(list(x.pickList));
    if (has(L::glColPickValues) && c.pickValues() != list(x.pickValues))
        c.setPickValues(list(x.pickValues));
    if (has(L::glColValueChecked))
        c.setValueChecked(x.valueChecked);
    if (has(L::glColValueUnchecked))
        c.setValueUnchecked(x.valueUnchecked);
}

}  // namespace

// INI mode applies values by position, so column n takes the values stored for n. Registry mode
// goes field by field: ColIndex[field] gives the stored position p, the column is moved there, and
// its values are read at p. Fields with no stored position, or with one outside the grid, are
// skipped. Example: ColIndex[B]=0 with columns A,B moves B to 0, and B takes ColWidth[0].
void TVGridLayout::RestoreLayout()
{
    if (!grid_)
        return;
    DbGrid& g = *grid_;
    Store store(UseRegistry, ColIniFile, IniSection);
    const auto read = [&store](const QString& name) { return store.text(name); };
    if (!UseRegistry) {
        for (int n = 0; n < g.columnCount(); ++n) {
            readStoredAttributes(*this, g.column(n), n, true, read);
            applyDesignedExtras(*this, g.column(n));
        }
        return;
    }
    // The field names are copied before any move, so moves made in the loop do not change which
    // fields are visited.
    const QStringList names = g.fieldNames();
    for (const QString& name : names) {
        const int p = store.integer(indexValueName(name), -1);
        if (p < 0 || p >= g.columnCount())
            continue;
        // The column is looked up each time because earlier moves shift the positions.
        const int from = g.findColumn(name);
        if (from < 0)
            continue;
        g.moveColumn(from, p);
        DbGridColumn& c = g.column(p);
        readStoredAttributes(*this, c, p, false, read);
        applyDesignedExtras(*this, c);
    }
}

// Opens the default store on each call and returns the value as text, leaving the conversion to
// the caller.
QVariant TVGridLayout::defaultValue(const QString& name, const QVariant& fallback) const
{
    Store store(UseRegistry, DefIniFile, IniSection);
    if (auto t = store.text(name))
        return *t;
    return fallback;
}

// In registry mode, the column key is removed only if it exists as a subkey (matched ignoring
// case). The default key is removed only after that succeeded and only if it exists. The result is
// the outcome of the last removal tried, and false when the column key was missing. INI mode
// clears both sections and returns true.
bool TVGridLayout::deleteStored()
{
    auto& s = platform::Settings::current();
    const QString colKey = ColIniFile + u'\\' + IniSection;
    const QString defKey = DefIniFile + u'\\' + IniSection;
    bool done = false;
    if (UseRegistry) {
        const QString parent = ColIniFile;
        if (s.subKeys(platform::SettingsScope::User, parent).contains(IniSection, Qt::CaseInsensitive)) {
            done = s.remove(platform::SettingsScope::User, colKey);
            if (done && s.subKeys(platform::SettingsScope::User, DefIniFile).contains(IniSection, Qt::CaseInsensitive))
                done = s.remove(platform::SettingsScope::User, defKey);
        }
        return done;
    }
    {
        Store col(false, ColIniFile, IniSection);
        col.removeSection();
    }
    {
        Store def(false, DefIniFile, IniSection);
        def.removeSection();
    }
    return true;
}

TVGridLayout::CurrentDefault TVGridLayout::currentDefault()
{
    return currentDefaultStore();
}

void TVGridLayout::setCurrentDefault(const CurrentDefault& current)
{
    currentDefaultStore() = current;
}

// Opens a Store on the current key and section for this one read.
std::optional<QString> TVGridLayout::currentDefaultText(const QString& name)
{
    const CurrentDefault cur = currentDefaultStore();
    Store store(cur.useRegistry, cur.key, cur.section);
    return store.text(name);
}

// After this call, the column settings dialog's default reads, when no keeper is given, come from
// this keeper's default store.
void TVGridLayout::makeCurrent() const
{
    setCurrentDefault({DefIniFile, IniSection, UseRegistry});
}

}  // namespace os::forms
