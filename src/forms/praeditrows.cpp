/*
 * Turns a window's visible contents into rows of text in a memory table with one text field per
 * column. FormToRows first sizes the table with columnsOf, which walks the widget tree and
 * estimates the columns that nesting and grids need. RowWriter then walks the same tree again,
 * ordering siblings by their tag property and vertical position. Each group box or tab page moves
 * its contents one column to the right, and labels put their caption in the current column with
 * their editor's value beside it. Grids spread their columns across the row.
 */
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>
#include <map>

#include "db/memdataset.h"
#include "base/textutil.h"
#include "forms/dbgrid.h"
#include "forms/praedit.h"

// FormToRows: a window's visible contents as rows of text for the
// spreadsheet export.

namespace os::forms {

namespace {

// Only plain containers count: the exact class name must be QWidget or QFrame, so subclasses such
// as QLabel fall through, while any scroll area passes through the cast.
bool isPanel(const QWidget* w)
{
    const char* cls = w->metaObject()->className();
    return qstrcmp(cls, "QWidget") == 0 || qstrcmp(cls, "QFrame") == 0 || qobject_cast<const QScrollArea*>(w);
}

// A scroll area yields just its content widget, not its viewport or scroll bars; other containers
// yield their direct widget children, leaving out separate windows.
QList<QWidget*> childWidgets(QWidget* container)
{
    if (auto* scroll = qobject_cast<QScrollArea*>(container))
        return scroll->widget() ? QList<QWidget*>{scroll->widget()} : QList<QWidget*>{};
    QList<QWidget*> list;
    for (QObject* o : container->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
            list << w;
    return list;
}

QList<QWidget*> pagesOf(QTabWidget* tabs)
{
    QList<QWidget*> pages;
    for (int i = 0; i < tabs->count(); ++i)
        pages << tabs->widget(i);
    return pages;
}

// Estimates the columns the rows below container will use at the given depth. For example, a
// window holding one group box with a four-column QTableWidget gives 0 + (1 + 3) = 4, so
// FormToRows makes five columns, enough for the cells 1 to 4 written at indent 1.
int columnsOf(QWidget* container, int depth)
{
    int value = depth;
    for (QWidget* child : childWidgets(container)) {
        if (qobject_cast<QGroupBox*>(child)) {
            value += columnsOf(child, depth + 1);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(child)) {
            // Each tab page replaces the running value of its page control.
            int inner = depth;
            for (QWidget* page : pagesOf(tabs))
                inner = columnsOf(page, depth + 1);
            value += inner;
        } else if (auto* grid = qobject_cast<QTableWidget*>(child)) {
            // This branch comes before the QTableView one because a QTableWidget is also a
            // QTableView; here it counts one column fewer than it has.
            value += grid->columnCount() - 1;
        } else if (auto* dbGrid = qobject_cast<DbGrid*>(child)) {
            value += dbGrid->columnCount();
        } else if (auto* view = qobject_cast<QTableView*>(child)) {
            value += view->model() ? view->model()->columnCount() : 0;
        } else if (isPanel(child)) {
            // Plain panels add no nesting level: their children stay at the same depth.
            value += columnsOf(child, depth);
        }
    }
    return value;
}

QString noAmpersand(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QString checkText(bool ticked, const QString& text)
{
    return (ticked ? QStringLiteral("[x]") : QStringLiteral("[  ]")) + QLatin1Char(' ') + text;
}

class RowWriter {
public:
    RowWriter(QWidget* window, db::MemDataset& table, int columns) : window_(window), table_(table), columns_(columns) {}

    void row(const std::map<int, QString>& cells)
    {
        // Every row has all columns. Unset cells stay empty values, cells outside the table are
        // dropped, and texts are cut to the 150 characters of the fields.
        std::vector<fb::Value> values(static_cast<std::size_t>(columns_));
        for (const auto& [column, text] : cells)
            if (column >= 0 && column < columns_)
                values[static_cast<std::size_t>(column)] = text.left(150).toStdString();
        table_.appendRecord(values);
    }

    void rows(QWidget* container, int n)
    {
        struct Entry {
            QString key;
            QWidget* widget;
        };
        std::vector<Entry> entries;
        const auto children = childWidgets(container);
        for (int i = 0; i < children.size(); ++i) {
            QWidget* w = children.at(i);
            // Children without a tag property sort as tag 0. Children tagged -1, and children not
            // visible within the window, are left out.
            const int tag = w->property("tag").isValid() ? w->property("tag").toInt() : 0;
            if (!w->isVisibleTo(window_) || tag == -1)
                continue;
            // Keys compare as text: first the tag padded with zeros, then the y position padded
            // the same way, then the child's index as a tie-breaker. Tagged groups therefore come
            // out in tag order, each from top to bottom.
            const QString key = base::padLeft(QString::number(tag), QStringLiteral("0"), 4) + QLatin1Char('/') +
                                base::padLeft(QString::number(w->y()), QStringLiteral("0"), 4) + QLatin1Char('%') +
                                QString::number(i);
            entries.push_back({key, w});
        }
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        for (const auto& e : entries)
            child(e.widget, n);
    }

private:
    void child(QWidget* w, int n)
    {
        // A group box writes its title at column n and its contents one column further right.
        if (auto* box = qobject_cast<QGroupBox*>(w)) {
            row({{n, noAmpersand(box->title())}});
            rows(box, n + 1);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            // Every page of a tab control is written, each tab caption followed by its page's
            // contents indented one column.
            for (int i = 0; i < tabs->count(); ++i) {
                row({{n, noAmpersand(tabs->tabText(i))}});
                rows(tabs->widget(i), n + 1);
            }
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            // Editors such as line edits and combo boxes have no branch of their own; they appear
            // only as the value of a label whose buddy they are.
            labelRows(label, n);
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            row({{n, checkText(check->isChecked(), noAmpersand(check->text()))}});
        } else if (auto* grid = qobject_cast<QTableWidget*>(w)) {
            for (int r = 0; r < grid->rowCount(); ++r) {
                std::map<int, QString> cells;
                for (int c = 0; c < grid->columnCount(); ++c)
                    if (auto* item = grid->item(r, c))
                        cells[n + c] = item->text();
                row(cells);
            }
        } else if (auto* dbGrid = qobject_cast<DbGrid*>(w)) {
            listGridRows(*dbGrid, n);
        } else if (auto* view = qobject_cast<QTableView*>(w)) {
            plainGridRows(*view, n);
        } else if (isPanel(w)) {
            rows(w, n);
        }
    }

    // A label without a buddy is a caption row on its own; with a buddy, the caption goes to
    // column n and the buddy's value to column n+1.
    void labelRows(QLabel* label, int n)
    {
        const QString caption = noAmpersand(label->text());
        QWidget* buddy = label->buddy();
        if (!buddy) {
            row({{n, caption}});
            return;
        }
        // A list counts as checkable when its first item is. Its first item then shares the
        // caption's row, and each later item gets its own row beneath it.
        if (auto* list = qobject_cast<QListWidget*>(buddy); list && list->count() > 0 &&
                                                             (list->item(0)->flags() & Qt::ItemIsUserCheckable)) {
            for (int i = 0; i < list->count(); ++i) {
                const QListWidgetItem* item = list->item(i);
                const QString text = checkText(item->checkState() == Qt::Checked, item->text());
                if (i == 0)
                    row({{n, caption}, {n + 1, text}});
                else
                    row({{n + 1, text}});
            }
            return;
        }
        // The value is read according to the buddy's type; any other widget type gives its object
        // name.
        QString value;
        if (auto* edit = qobject_cast<QLineEdit*>(buddy))
            value = edit->text();
        else if (auto* combo = qobject_cast<QComboBox*>(buddy))
            value = combo->currentText();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(buddy))
            value = spin->text();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(buddy))
            value = plain->toPlainText();
        else if (auto* rich = qobject_cast<QTextEdit*>(buddy))
            value = rich->toPlainText();
        else
            value = buddy->objectName();
        row({{n, caption}, {n + 1, value}});
    }

    void listGridRows(DbGrid& grid, int n)
    {
        db::Dataset* ds = grid.dataset();
        // A grid without an open dataset writes nothing, not even its header.
        if (!ds || !ds->isActive())
            return;
        std::map<int, QString> header;
        // Hidden columns keep their index, so they leave empty cells rather than shifting later
        // columns to the left.
        for (int k = 0; k < grid.columnCount(); ++k)
            if (grid.column(k).isVisible())
                header[n + k] = grid.column(k).title();
        row(header);
        // All rows are fetched so the export covers the whole dataset, not just what the grid has
        // loaded.
        ds->fetchAll();
        for (int r = 0; r < ds->rowCount(); ++r) {
            std::map<int, QString> cells;
            for (int k = 0; k < grid.columnCount(); ++k)
                if (grid.column(k).isVisible())
                    cells[n + k] = grid.datasetModel()->cellText(r, k);
            row(cells);
        }
        // Leaves the dataset on its first row, whatever row was current before the export.
        ds->first();
    }

    void plainGridRows(QTableView& view, int n)
    {
        QAbstractItemModel* model = view.model();
        if (!model)
            return;
        std::map<int, QString> header;
        // Every model column is written; hidden columns are not checked here.
        for (int c = 0; c < model->columnCount(); ++c)
            header[n + c] = noAmpersand(model->headerData(c, Qt::Horizontal).toString());
        row(header);
        // Fetches until the model has no more rows to give.
        while (model->canFetchMore({}))
            model->fetchMore({});
        for (int r = 0; r < model->rowCount(); ++r) {
            std::map<int, QString> cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells[n + c] = model->index(r, c).data().toString();
            row(cells);
        }
    }

    QWidget* window_;
    db::MemDataset& table_;
    int columns_;
};

}  // namespace

void TpraEdit::FormToRows(QWidget* window, db::MemDataset& table, const QString& title)
{
    // At least two: a label's value and the title go into column 1.
    const int columns = std::max(columnsOf(window, 0) + 1, 2);
    // The table is rebuilt on each call: old fields and rows are discarded before the new string
    // columns of 150 characters are added.
    table.close();
    table.clearFields();
    for (int i = 0; i < columns; ++i)
        table.addField(QStringLiteral("Kolona") + QString::number(i), db::FieldType::String, 150);
    table.open();
    table.emptyTable();
    RowWriter writer(window, table, columns);
    // A title goes into column 1, followed by an empty row; the window's contents then start at
    // column 0.
    if (!title.isEmpty()) {
        writer.row({{1, title}});
        writer.row({});
    }
    writer.rows(window, 0);
}

}  // namespace os::forms
