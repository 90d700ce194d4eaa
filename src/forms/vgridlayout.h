#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

class QWidget;

namespace os::forms {

class DbGrid;

// The keeper of one grid's column layout, per user. It sits on the window
// beside its grid and watches the window: at the first showing it records the
// designed columns into the default store and (when Active) applies the
// layout the user left; when the window closes (or is destroyed without
// closing) it stores the current layout, once.
//
// Stores: with UseRegistry the user branch of the settings store, key
// ColIniFile (or DefIniFile) + "\" + IniSection; otherwise INI files named by
// those properties, section IniSection. Value names "ColWidth[n]" etc.
class TVGridLayout : public QObject {
    Q_OBJECT

public:
    // Attributes kept, in set order (bit 0 first).
    enum TOption {
        glColWidth,
        glColReadOnly,
        glColCellColor,
        glColTextColor,
        glColVisible,
        glColFieldName,
        glColTitle,
        glColButtonStyle,
        glColCanClick,
        glColPickList,
        glColPickValues,
        glColValueChecked,
        glColValueUnchecked,
        kOptionCount
    };
    using Options = unsigned;
    static constexpr Options kAllOptions = (1u << kOptionCount) - 1;
    static constexpr Options option(TOption o) { return 1u << o; }
    // "ColWidth", "ColReadOnly", ...
    static QString valueBaseName(TOption o);
    // "ColWidth[3]".
    static QString valueName(TOption o, int position);
    static QString indexValueName(const QString& fieldName);

    static inline const QString kSystemDefaultKey = QStringLiteral("SOFTWARE\\TARVO Computers\\VUZ\\TVGridLayout\\default");
    static inline const QString kSystemColumnsKey = QStringLiteral("SOFTWARE\\TARVO Computers\\VUZ\\TVGridLayout\\columns");

    // Watches window (the grid's window when none is given).
    explicit TVGridLayout(DbGrid* grid, QWidget* window = nullptr);
    ~TVGridLayout() override;

    // ---- Properties ----
    bool Active = true;
    QString DefIniFile = QStringLiteral("SOFTWARE\\TARVO Computers\\TVGridLayout\\default");
    QString ColIniFile = QStringLiteral("SOFTWARE\\TARVO Computers\\TVGridLayout\\columns");
    QString IniSection;
    bool UseRegistry = true;
    Options options = kAllOptions;
    DbGrid* grid() const { return grid_; }
    // Sets DefIniFile and ColIniFile to the keys every keeper of the system uses.
    void useSystemKeys();

    // ---- Operations (run by the window events; public for the windows
    // that drive them themselves and for the column settings dialog) ----
    void RecordDefaults();
    void RestoreLayout();
    void StoreLayout();
    bool isStored() const { return stored_; }
    bool defaultsRecorded() const { return recorded_; }

    // The designed columns: field names in designed order and, per column,
    // the extra attributes (button style, click flag, pick list, pick values,
    // ticked and unticked value).
    struct DesignedExtras {
        QString buttonStyle;
        bool canClick = true;
        QString pickList;
        QString pickValues;
        QString valueChecked;
        QString valueUnchecked;
    };
    const QStringList& designedFields() const { return designedFields_; }
    const std::vector<DesignedExtras>& designedExtras() const { return designedExtras_; }

    // Reading a value of the default store at a position (the column
    // settings dialog's "Default"); fallback when absent.
    QVariant defaultValue(const QString& name, const QVariant& fallback) const;

    // Removes this layout from both stores (the list form's reset); true
    // when the column store's section was removed.
    bool deleteStored();

    // The layout the column settings dialog's "Default" reads when it is
    // given no keeper: key and section, made current by the list forms.
    struct CurrentDefault {
        QString key = QStringLiteral("SOFTWARE\\TARVO Computers\\Dokumenti\\default");
        QString section;
        bool useRegistry = true;
    };
    static CurrentDefault currentDefault();
    // Reads a value of the current default layout.
    static std::optional<QString> currentDefaultText(const QString& name);
    static void setCurrentDefault(const CurrentDefault& current);
    // Makes this keeper's default store current.
    void makeCurrent() const;

    // Failures inside the three operations go here (the application's error
    // handler shows them); without a handler they are written to the log.
    using ErrorHandler = void (*)(const QString& message);
    static void setErrorHandler(ErrorHandler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Store;
    // The column's values the options name, at its position n.
    void writeColumn(Store& store, const DbGrid& g, int n) const;
    void guarded(const char* what, void (TVGridLayout::*operation)());
    void storeOnce();

    QPointer<DbGrid> grid_;
    QPointer<QWidget> window_;
    bool stored_ = false;
    bool recorded_ = false;
    bool shownOnce_ = false;
    bool closing_ = false;
    QStringList designedFields_;
    std::vector<DesignedExtras> designedExtras_;
};

}  // namespace os::forms
