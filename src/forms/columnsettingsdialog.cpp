/*
 * Drives the column settings dialog. The constructor builds an in-memory table with one row per
 * grid column and shows it in its own grid, and fillRows copies each column's field, title, flags,
 * colour, width and original position into it. restoreDefaults rewrites the rows from designed
 * values, taken from the keeper by field name or from the current default layout by position.
 * applyRows writes each row back to the column recorded in its KOLONA, moving that column to the
 * row's position. editColumns wraps these steps around a modal exec.
 */
#include "forms/columnsettingsdialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

#include "db/field.h"
#include "forms/datasetmodel.h"
#include "forms/dbgrid.h"
#include "forms/vgridlayout.h"

namespace os::forms {

namespace {

// Stored in BOJA for a column with no colour; as an int it is negative, which colourOf reads as no
// colour again, so an unset colour survives the round trip through the table.
constexpr int kClWindow = static_cast<int>(0x80000005u);

int colourValue(const QColor& c)
{
    return c.isValid() ? DatasetModel::toBgr(c) : kClWindow;
}

QColor colourOf(int value)
{
    // Any negative value gives an invalid QColor; a non-negative one is read as BGR, e.g. 0x0000FF
    // becomes pure red.
    return value < 0 ? QColor() : DatasetModel::fromBgr(value);
}

// Falls back when the text is absent or is not an integer after trimming, e.g. " 120 " gives 120
// while "wide" keeps the fallback.
int intOf(const std::optional<QString>& text, int fallback)
{
    if (!text)
        return fallback;
    bool ok = false;
    const int v = text->trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Only 1/0 and true/false in any letter case are understood; "2" or "yes" keep the fallback.
int flagOf(const std::optional<QString>& text, int fallback)
{
    if (!text)
        return fallback;
    const QString t = text->trimmed();
    if (t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0)
        return 1;
    if (t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0)
        return 0;
    return fallback;
}

}  // namespace

TdlgPodesTabele::TdlgPodesTabele(DbGrid* grid, TVGridLayout* keeper, QWidget* parent)
    : QDialog(parent), grid_(grid), keeper_(keeper)
{
    setWindowTitle(QStringLiteral("Podesavanje kolona u tabeli"));
    setObjectName(QStringLiteral("dlgPodesTabele"));

    using db::FieldType;
    // The order of these fields matters: fillRows appends each record by position, INDEX first and
    // KOLONA last.
    rows_.addField(QStringLiteral("INDEX"), FieldType::Integer);
    rows_.addField(QStringLiteral("IME"), FieldType::String, 0);
    // Titles are kept whole, however long.
    rows_.addField(QStringLiteral("NASLOV"), FieldType::String, 0);
    rows_.addField(QStringLiteral("VIDLJIVA"), FieldType::Integer);
    rows_.addField(QStringLiteral("READONLY"), FieldType::Integer);
    rows_.addField(QStringLiteral("BOJA"), FieldType::Integer);
    rows_.addField(QStringLiteral("SIRINA"), FieldType::Integer);
    rows_.addField(QStringLiteral("SORTIRANJE"), FieldType::Integer);
    // KOLONA holds the column's place in columns_ and never changes; INDEX is the shown position,
    // which Default may renumber.
    rows_.addField(QStringLiteral("KOLONA"), FieldType::Integer);
    rows_.open();

    dbgKolone_ = new DbGrid(this);
    dbgKolone_->setObjectName(QStringLiteral("dbgKolone"));
    const QColor shaded = palette().color(QPalette::Button);
    // Position and field name can't be edited, and READONLY and SORTIRANJE are shown as read-only
    // checkboxes, so in this grid only title, visibility and width are edited.
    auto& pos = dbgKolone_->addColumn(QStringLiteral("INDEX"), QStringLiteral("Pozicija"), 60);
    pos.setReadOnly(true);
    pos.setColor(shaded);
    auto& ime = dbgKolone_->addColumn(QStringLiteral("IME"), QStringLiteral("Polje"), 140);
    ime.setReadOnly(true);
    ime.setColor(shaded);
    dbgKolone_->addColumn(QStringLiteral("NASLOV"), QStringLiteral("Naslov"), 200);
    auto& vid = dbgKolone_->addColumn(QStringLiteral("VIDLJIVA"), QStringLiteral("Vidljiva"), 60);
    vid.setButtonStyle(ButtonStyle::Check);
    auto& ro = dbgKolone_->addColumn(QStringLiteral("READONLY"), QStringLiteral("Read only"), 60);
    ro.setButtonStyle(ButtonStyle::Check);
    ro.setReadOnly(true);
    dbgKolone_->addColumn(QStringLiteral("SIRINA"), QStringLiteral("Sirina"), 60);
    auto& fix = dbgKolone_->addColumn(QStringLiteral("SORTIRANJE"), QStringLiteral("Fixirana"), 60);
    fix.setButtonStyle(ButtonStyle::Check);
    fix.setReadOnly(true);
    dbgKolone_->setDataset(&rows_);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnDefault = new QPushButton(QStringLiteral("Default"), this);
    // A cell still being edited is posted first, so the last change is in the table when applyRows
    // reads it.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (rows_.isEditing())
            rows_.post();
        accept();
    });
    connect(btnDefault, &QPushButton::clicked, this, &TdlgPodesTabele::restoreDefaults);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnDefault);
    buttons->addWidget(btnOK);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(dbgKolone_, 1);
    lay->addLayout(buttons);
    resize(640, 420);

    fillRows();
}

TdlgPodesTabele::~TdlgPodesTabele()
{
    // The grid goes before the rows it shows.
    delete dbgKolone_;
    dbgKolone_ = nullptr;
}

void TdlgPodesTabele::fillRows()
{
    // Table and columns_ are rebuilt together, keeping each KOLONA an index into the current
    // columns_; with no grid both stay empty.
    rows_.emptyTable();
    columns_.clear();
    if (!grid_)
        return;
    for (int i = 0; i < grid_->columnCount(); ++i) {
        DbGridColumn& c = grid_->column(i);
        columns_.push_back(&c);
        // Flags are stored as 0/1 integers, and i goes into both INDEX and KOLONA, so until
        // Default the two are equal.
        rows_.appendRecord({std::int64_t{i}, c.fieldName().toStdString(), c.title().toStdString(),
                            std::int64_t{c.isVisible() ? 1 : 0}, std::int64_t{c.isReadOnly() ? 1 : 0},
                            std::int64_t{colourValue(c.color())}, std::int64_t{c.width()},
                            std::int64_t{c.canClick() ? 1 : 0}, std::int64_t{i}});
    }
    rows_.first();
}

void TdlgPodesTabele::restoreDefaults()
{
    if (rows_.isEditing())
        rows_.post();
    using L = TVGridLayout;
    auto f = [this](const char* name) -> db::Field& { return rows_.fieldByName(QLatin1String(name)); };
    if (!keeper_) {
        // The current default layout, by position.
        for (int r = 0; r < rows_.rowCount(); ++r) {
            rows_.moveTo(r);
            // n is the row's shown position, from which the option name of each setting is built.
            const int n = static_cast<int>(f("INDEX").asInteger());
            const auto read = [n](L::TOption o) { return L::currentDefaultText(L::valueName(o, n)); };
            rows_.edit();
            // Each setting keeps its current value when no default exists or the default can't be
            // read; name and title change only when a default is present.
            f("BOJA").setInteger(intOf(read(L::glColCellColor), static_cast<int>(f("BOJA").asInteger())));
            if (auto name = read(L::glColFieldName))
                f("IME").setString(*name);
            f("READONLY").setInteger(flagOf(read(L::glColReadOnly), static_cast<int>(f("READONLY").asInteger())));
            if (auto title = read(L::glColTitle))
                f("NASLOV").setString(*title);
            f("SIRINA").setInteger(intOf(read(L::glColWidth), static_cast<int>(f("SIRINA").asInteger())));
            f("VIDLJIVA").setInteger(flagOf(read(L::glColVisible), static_cast<int>(f("VIDLJIVA").asInteger())));
            f("SORTIRANJE").setInteger(flagOf(read(L::glColCanClick), static_cast<int>(f("SORTIRANJE").asInteger())));
            rows_.post();
        }
        rows_.first();
        return;
    }
    // By field name: each row takes the designed values of its field's
    // designed column and the designed column's position.
    const QStringList designed = keeper_->designedFields();
    std::set<int> used;
    // Columns without a designed match are numbered from the designed count up in their current
    // order, e.g. with 5 designed fields two extra columns get 5 and 6.
    int extra = designed.size();
    for (int r = 0; r < rows_.rowCount(); ++r) {
        rows_.moveTo(r);
        const QString name = f("IME").asString();
        int d = -1;
        for (int i = 0; i < designed.size(); ++i) {
            // Names match without regard to case, and a designed entry already taken is skipped,
            // so a second column with the same field only matches a second designed entry of that
            // name and otherwise becomes an extra.
            if (designed.at(i).compare(name, Qt::CaseInsensitive) == 0 && !used.count(i)) {
                d = i;
                break;
            }
        }
        rows_.edit();
        if (d < 0) {
            // Not a designed column: it goes after the designed ones, as it is.
            f("INDEX").setInteger(extra++);
            rows_.post();
            continue;
        }
        used.insert(d);
        const auto read = [this, d](L::TOption o) {
            const QVariant v = keeper_->defaultValue(L::valueName(o, d), QVariant());
            // A null default counts as absent, which intOf and flagOf answer by keeping the
            // current value.
            return v.isNull() ? std::optional<QString>() : std::optional<QString>(v.toString());
        };
        f("INDEX").setInteger(d);
        f("BOJA").setInteger(intOf(read(L::glColCellColor), static_cast<int>(f("BOJA").asInteger())));
        f("READONLY").setInteger(flagOf(read(L::glColReadOnly), static_cast<int>(f("READONLY").asInteger())));
        if (auto title = read(L::glColTitle))
            f("NASLOV").setString(*title);
        f("SIRINA").setInteger(intOf(read(L::glColWidth), static_cast<int>(f("SIRINA").asInteger())));
        f("VIDLJIVA").setInteger(flagOf(read(L::glColVisible), static_cast<int>(f("VIDLJIVA").asInteger())));
        f("SORTIRANJE").setInteger(flagOf(read(L::glColCanClick), static_cast<int>(f("SORTIRANJE").asInteger())));
        rows_.post();
    }
    // Sorting by INDEX puts designed columns in designed order with the extras behind; gaps such
    // as 0, 2, 5 (a designed field with no column) are closed by the next loop to 0, 1, 2.
    rows_.sort(QStringLiteral("INDEX"));
    // Positions count from 0 again in the new order.
    for (int r = 0; r < rows_.rowCount(); ++r) {
        rows_.moveTo(r);
        if (f("INDEX").asInteger() != r) {
            rows_.edit();
            f("INDEX").setInteger(r);
            rows_.post();
        }
    }
    rows_.first();
}

void TdlgPodesTabele::applyRows()
{
    if (!grid_)
        return;
    if (rows_.isEditing())
        rows_.post();
    auto f = [this](const char* name) -> db::Field& { return rows_.fieldByName(QLatin1String(name)); };
    // Rows in their order: the row at i goes to position i (the order
    // changes only after "Default").
    for (int r = 0; r < rows_.rowCount(); ++r) {
        rows_.moveTo(r);
        // KOLONA finds the column in the list taken at fill time, so the lookup holds even after
        // earlier rows have moved columns.
        const auto k = static_cast<std::size_t>(f("KOLONA").asInteger());
        if (k >= columns_.size())
            continue;
        DbGridColumn* c = columns_[k];
        const int at = c->index();
        if (at < 0)
            continue;  // the column went away meanwhile
        // Rows are handled in order and each column goes to position r, clamped to the last
        // column; positions before r already hold their columns, so the final order builds up left
        // to right.
        const int target = std::min(r, grid_->columnCount() - 1);
        if (at != target)
            grid_->moveColumn(at, target);
        c->setFieldName(f("IME").asString());
        c->setTitle(f("NASLOV").asString());
        // Only the value 1 sets a flag; any other integer in the flag fields clears it.
        c->setVisible(f("VIDLJIVA").asInteger() == 1);
        c->setReadOnly(f("READONLY").asInteger() == 1);
        c->setWidth(static_cast<int>(f("SIRINA").asInteger()));
        c->setColor(colourOf(static_cast<int>(f("BOJA").asInteger())));
        c->setCanClick(f("SORTIRANJE").asInteger() == 1);
    }
}

void TdlgPodesTabele::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    rows_.first();
}

bool TdlgPodesTabele::editColumns(DbGrid* grid, TVGridLayout* keeper, QWidget* parent)
{
    if (!grid)
        return false;
    // The dialog lives on the stack, so applyRows runs after exec returns while the dialog and its
    // table still exist; the table is emptied and closed whatever button ended it.
    TdlgPodesTabele dlg(grid, keeper, parent);
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok)
        dlg.applyRows();
    dlg.rows_.emptyTable();
    dlg.rows_.close();
    return ok;
}

}  // namespace os::forms
