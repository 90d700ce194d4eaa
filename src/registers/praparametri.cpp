/*
 * A settings dialog with three tabs: a grid of named parameters that are edited in place and saved
 * as one batch, the company record with its bank accounts, and currencies with their rate history.
 * The parameter grid keeps its rows in rows_ and tracks unsaved edits with ParamsModified, apart
 * from the dataset-backed tabs. Those tabs share one ActiveSource/ActiveGrid pair that the toolbar
 * actions work on. tabChanged points that pair at the current tab or sub-tab, and activate sets
 * the grid's rights, the sort list and the button states. The filling_ and loadingCompany_ flags
 * stop fills made by the program from counting as user edits.
 */
#include "registers/praparametri.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "db/datamodule.h"
#include "db/dataset.h"
#include "db/datasetsql.h"
#include "db/dbfunctions.h"
#include "db/rights.h"
#include "base/interaction.h"
#include "base/textutil.h"
#include "fb/statement.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"
#include "registers/core/bankaccounts.h"
#include "registers/core/exchangerates.h"
#include "shell/changepassword.h"

namespace os::registers {

namespace {

// Shown in place of a password value. The real value is kept under kStoredRole, so the item's text
// can be replaced without losing it.
const QString kMasked(30, QLatin1Char('*'));
constexpr int kStoredRole = Qt::UserRole + 1;  // the real value of a masked cell
constexpr int kCheckRole = Qt::UserRole + 2;   // the tick as the program last set it

// Callers check for null and skip their database work when it is null, so the tabs still build but
// load nothing.
db::DbContext* context()
{
    return forms::formContext();
}

void message(base::MessageKind kind, const QString& text)
{
    base::Interaction::current().message(kind, text);
}

// Returns true only when the user confirms. Callers stop the step on false.
bool ask(const QString& text)
{
    return base::Interaction::current().confirm(text);
}

// The editors of the value cells, chosen by the parameter's name.
class ValueDelegate : public QStyledItemDelegate {
public:
    // The dialog is the delegate's Qt parent, so the delegate lives as long as the dialog. form_
    // lets the ellipsis buttons write back into the grid.
    explicit ValueDelegate(TpraParametri* form) : QStyledItemDelegate(form), form_(form) {}

    // Only the value column of a row with a name gets a chosen editor. The footer row and the
    // other columns get the default editor. Returning nullptr leaves the cell without an editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The parameter's name comes from the hidden ColNaziv column of the same row, and it
        // decides the editor kind.
        const QString name = index.sibling(index.row(), TpraParametri::ColNaziv).data().toString();
        if (index.column() != TpraParametri::ColVrednost || name.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        const int row = index.row();
        switch (editorKind(name)) {
        case EditorKind::Date: {
            auto* e = new QDateEdit(parent);
            // This display format matches the one setModelData writes back, so a date round-trips
            // unchanged.
            e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            e->setCalendarPopup(true);
            return e;
        }
        case EditorKind::Options: {
            auto* cx = context();
            // With a database context the options come from the database; without one, from the
            // fixed list for that name.
            const QStringList options = cx ? optionList(*cx, name) : fixedOptions(name);
            // An empty option list falls through to the plain text editor instead of showing an
            // empty combo box.
            if (options.isEmpty())
                break;
            auto* e = new QComboBox(parent);
            e->addItems(options);
            return e;
        }
        case EditorKind::Folder:
        case EditorKind::File:
        case EditorKind::FieldChoice:
        case EditorKind::Password:
            // These four kinds share the line-edit-plus-button editor. What the button does
            // depends on the kind.
            return ellipsisEditor(parent, name, row);
        case EditorKind::WholeNumber: {
            auto* e = new QLineEdit(parent);
            // Accepts digits only. The empty string also matches, so the cell can be cleared.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
            return e;
        }
        case EditorKind::Decimal: {
            auto* e = new QLineEdit(parent);
            e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*(\\.[0-9]*)?")), e));
            return e;
        }
        case EditorKind::Year: {
            auto* cx = context();
            // A logged-in user with a nonzero id gets no editor, so the year is editable only when
            // userId is 0. addGridRow clears the editable flag under the same condition.
            if (cx && cx->login.userId != 0)
                return nullptr;
            break;
        }
        case EditorKind::Text:
            break;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Each branch matches an editor from createEditor, found by its widget type or by its
        // edtEllipsis child.
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* d = qobject_cast<QDateEdit*>(editor)) {
            // The parse accepts one- or two-digit day and month. Text that does not parse, such as
            // an empty cell, opens the editor on today's date.
            const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
            d->setDate(date.isValid() ? date : QDate::currentDate());
        } else if (auto* c = qobject_cast<QComboBox*>(editor)) {
            // findText gives -1 for a value that is not in the list. The max clamps it to 0, so
            // the first option is shown instead of no selection.
            c->setCurrentIndex(std::max(0, c->findText(text)));
        } else if (auto* l = editor->findChild<QLineEdit*>(QStringLiteral("edtEllipsis"))) {
            l->setText(text);
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
    }

    // For a read-only ellipsis edit (password or field choice) nothing is written here, because
    // its button already wrote the cell through the form. The last branch keeps the default
    // delegate away from ellipsis boxes.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* d = qobject_cast<QDateEdit*>(editor))
            model->setData(index, d->date().toString(QStringLiteral("dd.MM.yyyy")));
        else if (auto* c = qobject_cast<QComboBox*>(editor))
            model->setData(index, c->currentText());
        else if (auto* l = editor->findChild<QLineEdit*>(QStringLiteral("edtEllipsis")); l && !l->isReadOnly())
            model->setData(index, l->text());
        else if (!editor->findChild<QLineEdit*>(QStringLiteral("edtEllipsis")))
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A copy of the option, because initStyleOption changes it before the masked text is
        // drawn.
        QStyleOptionViewItem o(option);
        const QString name = index.sibling(index.row(), TpraParametri::ColNaziv).data().toString();
        if (index.column() == TpraParametri::ColVrednost && editorKind(name) == EditorKind::Password) {
            // The value cell of a password is always drawn masked.
            initStyleOption(&o, index);
            // Only the drawn text changes. The item's text and its kStoredRole value stay as they
            // are.
            o.text = kMasked;
            const QWidget* w = o.widget;
            (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
            return;
        }
        QStyledItemDelegate::paint(painter, o, index);
    }

private:
    // A cell with an ellipsis button; what the button chooses goes into the
    // cell and into the open editor.
    QWidget* ellipsisEditor(QWidget* parent, const QString& name, int row) const
    {
        // The box fills its background, so the cell's own text does not show through behind the
        // editor.
        auto* box = new QWidget(parent);
        box->setAutoFillBackground(true);
        auto* lay = new QHBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        auto* edit = new QLineEdit(box);
        // setEditorData and setModelData find this edit by its object name, so the name must not
        // change.
        edit->setObjectName(QStringLiteral("edtEllipsis"));
        auto* button = new QToolButton(box);
        button->setObjectName(QStringLiteral("btnEllipsis"));
        button->setText(QStringLiteral("..."));
        lay->addWidget(edit);
        lay->addWidget(button);
        // The box passes focus to the edit, so typing goes into the line edit when the editor
        // opens.
        box->setFocusProxy(edit);
        const EditorKind kind = editorKind(name);
        // For these two kinds the value changes only through the button, which writes the cell
        // itself.
        if (kind == EditorKind::Password || kind == EditorKind::FieldChoice)
            edit->setReadOnly(true);
        if (kind == EditorKind::Password)
            edit->setEchoMode(QLineEdit::Password);
        TpraParametri* form = form_;
        // The row is captured by value when the editor is created. Every write from the button
        // goes to that row.
        QObject::connect(button, &QToolButton::clicked, box, [form, kind, row, edit, button] {
            switch (kind) {
            case EditorKind::Folder: {
                // The dialog starts in the current directory. A cancelled dialog returns an empty
                // string, which changes nothing.
                const QString dir = QFileDialog::getExistingDirectory(form, QStringLiteral("Izaberite putanju..."),
                                                                      QStringLiteral("."));
                if (!dir.isEmpty()) {
                    edit->setText(dir);
                    // Writes the grid item directly as well as the open edit, so the value is in
                    // the cell even before the editor commits.
                    form->setShownValue(row, dir);
                }
                break;
            }
            case EditorKind::File: {
                const QString file = QFileDialog::getOpenFileName(form);
                if (!file.isEmpty()) {
                    edit->setText(file);
                    form->setShownValue(row, file);
                }
                break;
            }
            case EditorKind::FieldChoice: {
                // A stack menu: exec blocks until the user picks an entry or dismisses the menu.
                QMenu ppmPoljaDeklaracije(form);
                ppmPoljaDeklaracije.setObjectName(QStringLiteral("ppmPoljaDeklaracije"));
                // Reads the real stored value, not the shown text, so the ticks show which fields
                // the value already contains.
                const QString current = form->storedValue(row);
                for (const QString& f : declarationFields()) {
                    QAction* a = ppmPoljaDeklaracije.addAction(f);
                    a->setCheckable(true);
                    a->setChecked(hasField(current, f));
                }
                // Opens under the button's lower-left corner. exec returns null when the menu is
                // dismissed.
                if (QAction* chosen = ppmPoljaDeklaracije.exec(button->mapToGlobal(QPoint(0, button->height())))) {
                    // ChooseField toggles the chosen field in the cell. The read-only edit is then
                    // refreshed from the stored value, because setModelData will not copy it back.
                    form->ChooseField(row, chosen->text());
                    edit->setText(form->storedValue(row));
                }
                break;
            }
            case EditorKind::Password:
                // ChangePassword stores any new value under kStoredRole. The edit shows the mask
                // either way.
                form->ChangePassword(row);
                edit->setText(kMasked);
                break;
            default:
                break;
            }
        });
        return box;
    }

    // Not owned: the delegate is a child of this form.
    TpraParametri* form_;
};

// Returns empty for a null or inactive dataset, a dataset with no current row, or a missing field.
// Otherwise the value is trimmed.
QString fieldText(db::Dataset* ds, const QString& name)
{
    if (!ds || !ds->isActive() || ds->currentRow() < 0)
        return {};
    db::Field* f = ds->findField(name);
    return f ? f->asString().trimmed() : QString();
}

// toInt gives 0 for empty or non-numeric text. For example "" gives 0, "12" gives 12 and "1a"
// gives 0.
int fieldInt(db::Dataset* ds, const QString& name)
{
    return fieldText(ds, name).toInt();
}

// Reads the value at two decimal places. A missing dataset or field, or a value that does not
// convert, gives a default Money.
base::Money fieldMoney(db::Dataset* ds, const QString& name)
{
    if (!ds)
        return {};
    db::Field* f = ds->findField(name);
    if (!f)
        return {};
    const auto d = fb::toDecimal(f->value(), 2);
    return d ? base::Money::fromDecimal(*d) : base::Money{};
}

// Returns nullopt for a missing dataset or field. Otherwise it returns whatever toDate makes of
// the value.
std::optional<fb::Date> fieldDate(db::Dataset* ds, const QString& name)
{
    db::Field* f = ds ? ds->findField(name) : nullptr;
    return f ? fb::toDate(f->value()) : std::nullopt;
}

// Keeps NULL (nullopt) apart from 0. A non-null value that toInt cannot convert becomes 0.
std::optional<int> fieldOptionalInt(db::Dataset* ds, const QString& name)
{
    db::Field* f = ds ? ds->findField(name) : nullptr;
    if (!f || fb::isNull(f->value()))
        return std::nullopt;
    return static_cast<int>(fb::toInt(f->value()).value_or(0));
}

// The company's text fields on "Opšti podaci", in their order.
struct CompanyField {
    // A FIRMA column. It also becomes the edit's object name suffix and its parameter name in the
    // UPDATE statement.
    const char* column;
    const char* caption;
};
// The order here is the order of the rows on the form and of the assignments in the company UPDATE
// statement.
constexpr CompanyField kCompanyFields[] = {
    {"ADRESA", "Adresa"},           {"TELEFON", "Telefon"},          {"FAX", "Fax"},
    {"ZIRORACUN", "Tekući račun"},  {"ZIRO2", "Drugi tekući račun"}, {"EMAIL", "Email"},
    {"EMAIL_REPLY", "Email za odgovor"}, {"WWW_ADDRESS", "WWW"},    {"SMTP", "SMTP server"},
    {"SMTPPORT", "SMTP port"},      {"POP3", "POP3 server"},         {"POP3PORT", "POP3 port"},
    {"MBROJ", "Matični broj"},      {"RBROJ", "VUZ broj"},           {"SDEL", "Šifra delatnosti"},
    {"PIB", "PIB"},                 {"POSTA", "PTT broj"},
};

// A fixed list of choices whose stored value is an index into its items.
struct CompanyChoice {
    const char* column;
    const char* caption;
    QStringList items;  // the value is the index plus the offset
    // For example, VRSTA has offset 1, so its first item is stored as 1 and a stored 3 selects the
    // third item (index 2). VUZ_OBVEZNIK and DRZAVAID store the index itself.
    int offset;
};

// Built once as a function-local static, because QStringList members cannot be constexpr.
const std::vector<CompanyChoice>& companyChoices()
{
    static const std::vector<CompanyChoice> choices{
        {"VUZ_OBVEZNIK", "VUZ obveznik",
         {"Mesecni VUZ obveznik", "Tromesecni VUZ obveznik", "Nije VUZ obveznik"}, 0},
        {"VRSTA", "Vrsta",
         {"Pravno lice koje se finansira iz budzeta", "Pravno lice koje se ne finansira iz budzeta",
          "Strano predstavnistvo", "Preduzetnik", "Fizicko lice"},
         1},
        {"DRZAVAID", "Država", {"Srbija", "Crna Gora", "Bosna i Hercegovina", "Hrvatska", "Makedonija"}, 0},
    };
    return choices;
}

// A company choice over a register: its rows' keys and names, by name, after
// the empty choice with its text and stored value (an empty value is NULL).
struct CompanyLookup {
    const char* column;
    const char* caption;
    // A two-column statement that selects the key first and the name second, the order readPairs
    // expects.
    const char* sql;
    const char* emptyText;
    // EKSPID stores "0" for no choice. OPSTINAID and MESTOID store an empty value, which
    // companyFieldEdited writes as NULL.
    const char* emptyValue;
};

constexpr CompanyLookup kCompanyLookups[] = {
    {"EKSPID", "Ekspozitura", "SELECT EKSPID, NAZIV FROM EKSPOZITURA ORDER BY NAZIV", "<nema ekspozitura>", "0"},
    {"OPSTINAID", "Opština", "SELECT OPSTINAID, NAZIV FROM PL_OPSTINA ORDER BY NAZIV", "<izaberite opstinu>", ""},
    {"MESTOID", "Mesto", "SELECT MESTOID, NAZIV FROM MESTA ORDER BY NAZIV", "<izaberite mesto>", ""},
};
// Kept apart from kCompanyLookups because it sits on the accounts sub-tab and choosing it also
// activates the company record.
constexpr CompanyLookup kPartnerLookup{"PPID", "ID poslovnog partnera:",
                                       "SELECT PPID, NAZIV FROM PARTNER ORDER BY NAZIV",
                                       "<izaberite poslovnog partnera>", "0"};

// The accounts grid shows names where the account keeps keys.
struct AccountLookup {
    const char* field;
    const char* sql;
};

// Each statement selects the key and then the name. openAccounts turns the rows into pick lists
// for the grid column with the same field name.
constexpr AccountLookup kAccountLookups[] = {
    {"BANKAID", "SELECT BANKAID, NAZIV FROM BANKA ORDER BY NAZIV"},
    {"VALUTA", "SELECT VALUTA, NAZIV FROM KURSNALISTA ORDER BY NAZIV"},
    {"KASAID", "SELECT KASAID, NAZIV FROM KASA ORDER BY NAZIV"},
    {"MAGACINID", "SELECT MAGACINID, NAZIV FROM MAGACIN ORDER BY NAZIV"},
};

// Key and name of each row of a register's two-column statement.
std::vector<std::pair<QString, QString>> readPairs(const char* sql)
{
    // Returns an empty list when there is no context. A failing statement throws to the caller,
    // which shows the error.
    std::vector<std::pair<QString, QString>> pairs;
    auto* cx = context();
    if (!cx)
        return pairs;
    fb::Statement st(cx->db.work().current(), sql);
    st.open();
    // A NULL column becomes an empty string, and both key and name are trimmed.
    auto text = [&st](std::size_t i) { return QString::fromStdString(fb::toText(st.value(i)).value_or("")).trimmed(); };
    while (st.fetch())
        pairs.emplace_back(text(0), text(1));
    return pairs;
}

}  // namespace

// What an account had before its edit and what its post decided.
struct TpraParametri::AccountEdit {
    // The account's key before the edit. afterScroll sets it and onNewRecord clears it, so it is
    // empty for an insert.
    std::optional<AccountKey> old;
    // Set in beforePost when the user agrees to move the linked statements to the changed account.
    bool moveStatements = false;
    // Filled by beforePost and cleared by afterPost. The write runner skips the follow-up writes
    // while its racun is empty.
    BankAccount account;
};

// accountEdit_ is created before the tabs are built, because the account hooks and the write
// runner keep its raw pointer.
TpraParametri::TpraParametri(QWidget* parent) : QDialog(parent), accountEdit_(std::make_unique<AccountEdit>())
{
    setObjectName(QStringLiteral("praParametri"));
    setWindowTitle(QStringLiteral("Podešavanje parametara..."));
    resize(980, 620);
    if (auto* cx = context()) {
        module_ = cx->login.moduleNumber > 0 ? cx->login.moduleNumber : 2;
        try {
            // companyName_ becomes an extra entry in the group list, and customer_ selects that
            // entry's parameters. Both stay empty or 0 when the read fails.
            const auto v = db::selectValues(*cx, "NAZIV, CUST_ID", "FIRMA");
            companyName_ = QString::fromStdString(fb::toText(v.at(0)).value_or("")).trimmed();
            customer_ = static_cast<int>(fb::toInt(v.at(1)).value_or(0));
        } catch (...) {
            // A read: the company line stays empty.
        }
    }

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    // Built first because setModified and RefreshButtons look up its actions by name.
    buildToolbar();
    lay->addWidget(TBXToolbar2);
    pagParametri = new QTabWidget(this);
    pagParametri->setObjectName(QStringLiteral("pagParametri"));
    lay->addWidget(pagParametri, 1);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("stbStatus"));
    // Panel 0 holds the record count, panel 1 the modified flag or dataset state, and panel 2 the
    // bank of the current account.
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(status);
        panels_[i]->setObjectName(QStringLiteral("lblPanel%1").arg(i));
        panels_[i]->setMinimumWidth(120);
        status->addWidget(panels_[i]);
    }
    lay->addWidget(status);

    // The tabs are added in this order. buildParameterTab also needs companyName_, which was read
    // above.
    buildParameterTab();
    buildCompanyTab();
    buildRatesTab();
    // Tab changes made during a fill are ignored.
    connect(pagParametri, &QTabWidget::currentChanged, this, [this] {
        if (!filling_)
            tabChanged();
    });
    // Shows the unmodified state and disables Save and Cancel. No data is loaded until showEvent
    // calls tabChanged.
    setModified(false);
}

// Defined here, where AccountEdit is complete, as unique_ptr's deleter requires.
TpraParametri::~TpraParametri() = default;

// ---- Toolbar ----------------------------------------------------------------------

void TpraParametri::buildToolbar()
{
    // The same QAction objects go on the toolbar, in the ppmTabela context menu and on the dialog,
    // so enabling or hiding an action affects all three.
    TBXToolbar2 = new QToolBar(QStringLiteral("Osnovne akcije"), this);
    TBXToolbar2->setObjectName(QStringLiteral("TBXToolbar2"));
    TBXToolbar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ppmTabela = new QMenu(this);
    ppmTabela->setObjectName(QStringLiteral("ppmTabela"));
    struct Item {
        const char* name;
        const char* caption;
        QKeySequence key;
        std::function<void()> run;
    };
    // Builds a navigation action. It first offers to save a pending edit and moves only if the
    // user did not cancel and the source is open.
    auto move = [this](void (db::Dataset::*step)()) {
        return [this, step] {
            if (SaveChanges(false) && ActiveSource && ActiveSource->isActive())
                (ActiveSource->*step)();
        };
    };
    const std::vector<Item> items{
        {"btnFirst", "Prvi slog", QKeySequence(Qt::Key_F5), move(&db::Dataset::first)},
        {"btnPrior", "Prethodni slog", QKeySequence(Qt::Key_F6), move(&db::Dataset::prior)},
        {"btnNext", "Sledeći slog", QKeySequence(Qt::Key_F7), move(&db::Dataset::next)},
        {"btnLast", "Poslednji slog", QKeySequence(Qt::Key_F8), move(&db::Dataset::last)},
        {"btnRefresh", "Osveži aktivni slog", QKeySequence(Qt::Key_F2), [this] { btnRefreshClick(); }},
        {"btnRefreshAll", "Osveži sve podatke", QKeySequence(Qt::SHIFT | Qt::Key_F2),
         [this] {
             // Reopening reads every row again. AfterRequery then runs on the fresh data.
             if (ActiveSource && ActiveSource != nullptr) {
                 ActiveSource->close();
                 ActiveSource->open();
                 AfterRequery();
             }
         }},
        {"btnNew", "Novi", QKeySequence(Qt::Key_Insert), [this] { btnNewClick(); }},
        {"btnDelete", "Brisanje", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { btnDeleteClick(); }},
        {"btnSave", "Snimi", QKeySequence(Qt::Key_F10), [this] { btnSaveClick(); }},
        {"btnCancel", "Odustani", QKeySequence(), [this] { btnCancelClick(); }},
        {"btnClose", "Zatvori", QKeySequence(), [this] { close(); }},
    };
    for (const auto& it : items) {
        auto* a = new QAction(QString::fromUtf8(it.caption), this);
        a->setObjectName(QString::fromLatin1(it.name));
        if (!it.key.isEmpty())
            a->setShortcut(it.key);
        // Window context, so the keys work from any child widget of the dialog.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, it.run);
        TBXToolbar2->addAction(a);
        ppmTabela->addAction(a);
        addAction(a);
    }
    cboSort = new QComboBox(TBXToolbar2);
    cboSort->setObjectName(QStringLiteral("cboSort"));
    cboSort->setMinimumWidth(140);
    // activated fires only on a user choice, so the resets in fillSortList do not run the query
    // again.
    connect(cboSort, QOverload<int>::of(&QComboBox::activated), this, [this] { applySort(); });
    // The widget's action gets a name so hideToolbarItemsExcept can keep it or hide it by that
    // name.
    TBXToolbar2->addWidget(cboSort)->setObjectName(QStringLiteral("cboSort"));
    edtTrazi = new QLineEdit(TBXToolbar2);
    edtTrazi->setObjectName(QStringLiteral("edtTrazi"));
    edtTrazi->setPlaceholderText(QStringLiteral("Traži"));
    connect(edtTrazi, &QLineEdit::returnPressed, this, [this] { quickSearch(); });
    TBXToolbar2->addWidget(edtTrazi)->setObjectName(QStringLiteral("edtTrazi"));

    auto* mnuFind = new QAction(QStringLiteral("Trazi"), this);
    mnuFind->setObjectName(QStringLiteral("mnuFind"));
    mnuFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(mnuFind, &QAction::triggered, this, [this] {
        // The search box can be hidden by the toolbar filtering, and then it is not focused.
        if (edtTrazi->isVisible())
            edtTrazi->setFocus();
    });
    auto* mnuSort = new QAction(QStringLiteral("Sortiranje"), this);
    mnuSort->setObjectName(QStringLiteral("mnuSort"));
    mnuSort->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(mnuSort, &QAction::triggered, this, [this] {
        cboSort->setFocus();
        cboSort->showPopup();
    });
    // These two are not on the toolbar, so the toolbar's show and hide loops leave them alone.
    for (QAction* a : {mnuFind, mnuSort}) {
        ppmTabela->addAction(a);
        addAction(a);
    }
}

void TpraParametri::hideToolbarItemsExcept(const QStringList& names)
{
    // Only hides actions. Callers first show all of them with showToolbarItemsExcept and then hide
    // down to the list.
    for (QAction* a : TBXToolbar2->actions())
        if (!names.contains(a->objectName()))
            a->setVisible(false);
}

void TpraParametri::showToolbarItemsExcept(const QString& name)
{
    // With an empty name every toolbar action is shown.
    for (QAction* a : TBXToolbar2->actions())
        if (a->objectName() != name)
            a->setVisible(true);
}

static QAction* findAction(QToolBar* bar, const char* name)
{
    // Returns the first action with that object name, or null when none matches.
    for (QAction* a : bar->actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

// ---- Parameter tab ----------------------------------------------------------------

void TpraParametri::buildParameterTab()
{
    tabParametri = new QWidget(this);
    tabParametri->setObjectName(QStringLiteral("tabParametri"));
    auto* lay = new QHBoxLayout(tabParametri);
    auto* left = new QVBoxLayout;
    // Five columns, addressed through the Col constants: the description, value, order, hidden
    // name and group.
    asgParametri = new QTableWidget(0, 5, tabParametri);
    asgParametri->setObjectName(QStringLiteral("asgParametri"));
    asgParametri->setHorizontalHeaderLabels(
        {QStringLiteral("Opis parametra"), QStringLiteral("Vrednost"), QStringLiteral("#"), QString(), QString()});
    asgParametri->setItemDelegate(new ValueDelegate(this));
    asgParametri->setColumnWidth(ColOpis, 240);
    asgParametri->setColumnWidth(ColRedosled, 30);
    asgParametri->setColumnWidth(ColGrupa, 5);
    asgParametri->horizontalHeader()->setSectionResizeMode(ColVrednost, QHeaderView::Stretch);
    // Hidden, but it still holds the parameter name that the delegate, rowOf and SaveParameters
    // read.
    asgParametri->setColumnHidden(ColNaziv, true);
    asgParametri->verticalHeader()->setVisible(false);
    // AnyKeyPressed starts editing as soon as the user types in a cell.
    asgParametri->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    asgParametri->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(asgParametri, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ppmTabela->exec(asgParametri->viewport()->mapToGlobal(p)); });
    // itemChanged also fires for changes made by the program. cellChanged drops those while
    // filling_ is set.
    connect(asgParametri, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { cellChanged(item); });
    edtFiltriraj = new QLineEdit(tabParametri);
    edtFiltriraj->setObjectName(QStringLiteral("edtFiltriraj"));
    edtFiltriraj->setPlaceholderText(QStringLiteral("Filtriraj"));
    // Enter runs the query again with the filter text for the selected group.
    connect(edtFiltriraj, &QLineEdit::returnPressed, this, [this] { LoadParameters(true); });
    left->addWidget(edtFiltriraj);
    left->addWidget(asgParametri, 1);
    lay->addLayout(left, 1);

    lbGrupeParametara = new QListWidget(tabParametri);
    lbGrupeParametara->setObjectName(QStringLiteral("lbGrupeParametara"));
    // The group captions come first and the company name last. LoadParameters treats any row past
    // the captions as the customer group.
    lbGrupeParametara->addItems(parameterGroupCaptions());
    if (!companyName_.isEmpty())
        lbGrupeParametara->addItem(companyName_);
    lbGrupeParametara->setCurrentRow(0);
    lbGrupeParametara->setMaximumWidth(190);
    connect(lbGrupeParametara, &QListWidget::itemClicked, this, [this] {
        // Unsaved changes of another group would be lost with the grid.
        if (ParamsModified &&
            forms::askYesNoCancel(this, QStringLiteral("Snimiti unete izmene?")) == forms::SaveAnswer::Yes &&
            !SaveParameters())
            return;
        // Only a Yes answer whose save fails keeps the grid as it was. Every other path reloads
        // the clicked group.
        LoadParameters(true);
    });
    lay->addWidget(lbGrupeParametara);
    pagParametri->addTab(tabParametri, QStringLiteral("Parametri"));
}

void TpraParametri::setModified(bool on)
{
    ParamsModified = on;
    panels_[1]->setText(on ? QStringLiteral("Izmenjeno") : QString());
    // Save and Cancel follow the flag only on the parameter tab. On the other tabs RefreshButtons
    // sets them.
    if (pagParametri->currentWidget() == tabParametri)
        for (const char* name : {"btnSave", "btnCancel"})
            if (QAction* a = findAction(TBXToolbar2, name))
                a->setEnabled(on);
}

// With newQuery false, no query runs and the grid is rebuilt from the rows_ already held.
void TpraParametri::LoadParameters(bool newQuery)
{
    auto* cx = context();
    if (newQuery) {
        if (!cx)
            return;
        ParameterSelection s;
        s.module = module_;
        // No selection (-1) counts as the first group.
        const int group = std::max(0, lbGrupeParametara->currentRow());
        // For example, with five captions, row 5 is the company entry, so the customer's
        // parameters are loaded instead of a group.
        if (group >= parameterGroupCaptions().size()) {
            s.customerGroup = true;
            s.customer = customer_;
        } else {
            s.group = group;
        }
        s.filter = edtFiltriraj->text();
        try {
            rows_ = loadParameters(*cx, s);
        } catch (const std::exception& e) {
            showError(QStringLiteral("Greska kod citanja parametara:\r\n") + QString::fromStdString(e.what()));
            // After a failed read only the footer row is shown.
            rows_.clear();
        }
    }
    fillGrid();
    // A fresh load is unmodified, and this also turns off Save and Cancel.
    setModified(false);
}

void TpraParametri::fillGrid()
{
    // While set, itemChanged does not mark the grid modified and tab changes are ignored.
    filling_ = true;
    asgParametri->clearContents();
    asgParametri->setRowCount(0);
    for (const auto& r : rows_)
        addGridRow(r);
    // The footer row closes the grid.
    const int footer = asgParametri->rowCount();
    // A one-pixel row whose items have no flags, so it cannot be selected or edited. Row loops
    // skip it because its name is empty.
    asgParametri->insertRow(footer);
    asgParametri->setRowHeight(footer, 1);
    for (int c = 0; c < 5; ++c) {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::NoItemFlags);
        asgParametri->setItem(footer, c, item);
    }
    // Hidden again after the rows are rebuilt.
    asgParametri->setColumnHidden(ColNaziv, true);
    filling_ = false;
}

void TpraParametri::addGridRow(const ParameterRow& r)
{
    const int row = asgParametri->rowCount();
    asgParametri->insertRow(row);
    auto* cx = context();
    try {
        // The options are used only to turn the stored value into the shown text. Options kinds
        // read them from the database, and every other kind uses the fixed list.
        const QStringList options = editorKind(r.name) == EditorKind::Options && cx ? optionList(*cx, r.name)
                                                                                     : fixedOptions(r.name);
        auto* value = new QTableWidgetItem(displayForm(options, r.value));
        if (editorKind(r.name) == EditorKind::Password) {
            // storedValue prefers this role, so the real value survives while the text shows the
            // mask.
            value->setData(kStoredRole, r.value);
            value->setText(kMasked);
        }
        // The tick follows the value the cell shows (for group 9 the
        // workstation's).
        if (isCheckBoxParameter(r.name)) {
            // Only a trimmed "1" ticks the box.
            value->setCheckState(r.value.trimmed() == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
            // Records the tick as the program set it, so cellChanged can tell a user's click from
            // typed text.
            value->setData(kCheckRole, static_cast<int>(value->checkState()));
        }
        // Matches createEditor: a logged-in user with a nonzero id cannot edit the year.
        if (editorKind(r.name) == EditorKind::Year && cx && cx->login.userId != 0)
            value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        asgParametri->setItem(row, ColOpis, new QTableWidgetItem(r.description));
        asgParametri->setItem(row, ColVrednost, value);
        asgParametri->setItem(row, ColRedosled, new QTableWidgetItem(r.order));
        asgParametri->setItem(row, ColNaziv, new QTableWidgetItem(r.name));
        asgParametri->setItem(row, ColGrupa, new QTableWidgetItem(QString::number(r.group)));
    } catch (...) {
        // A row that throws while being built is removed, and the rest of the grid still loads.
        asgParametri->removeRow(row);
        showError(QStringLiteral("Greska kod dodavanja parametra: ") + r.name);
    }
}

int TpraParametri::rowOf(const QString& name) const
{
    // A linear search on the trimmed name. Returns -1 when no row has that name.
    for (int row = 0; row < asgParametri->rowCount(); ++row)
        if (auto* item = asgParametri->item(row, ColNaziv); item && item->text().trimmed() == name)
            return row;
    return -1;
}

// Returns the real value: the kStoredRole value when one is set, otherwise storedForm applied to
// the shown text.
QString TpraParametri::storedValue(int row) const
{
    auto* item = asgParametri->item(row, ColVrednost);
    if (!item)
        return {};
    const QVariant real = item->data(kStoredRole);
    if (real.isValid())
        return real.toString();
    return storedForm(item->text());
}

void TpraParametri::setShownValue(int row, const QString& shown)
{
    // Changing the text fires itemChanged, so cellChanged marks the grid modified.
    if (auto* item = asgParametri->item(row, ColVrednost))
        item->setText(shown);
}

void TpraParametri::cellChanged(QTableWidgetItem* item)
{
    if (filling_ || !item)
        return;
    if (item->column() == ColVrednost) {
        const QString name = asgParametri->item(item->row(), ColNaziv) ? asgParametri->item(item->row(), ColNaziv)->text()
                                                                       : QString();
        if (isCheckBoxParameter(name)) {
            // A click on the box writes "1" or "0"; a typed value moves the tick.
            filling_ = true;
            const auto before = static_cast<Qt::CheckState>(item->data(kCheckRole).toInt());
            // A tick that differs from kCheckRole means the box was clicked. For example, a box
            // last set unchecked and now checked writes the display form of "1".
            if (item->checkState() != before) {
                const QString stored = item->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
                item->setText(displayForm(fixedOptions(name), stored));
            } else {
                // Otherwise the text was typed, and the tick follows the stored form of the new
                // text.
                item->setCheckState(storedForm(item->text()).trimmed() == QLatin1String("1") ? Qt::Checked
                                                                                             : Qt::Unchecked);
            }
            // Recorded so the next change is compared with this state.
            item->setData(kCheckRole, static_cast<int>(item->checkState()));
            filling_ = false;
        }
    }
    // Any change to any cell, including the order column, marks the grid modified.
    setModified(true);
}

void TpraParametri::ChooseField(int row, const QString& field)
{
    // toggleField adds the field to the stored list or removes it. On an error the cell is left
    // untouched.
    const FieldToggle t = toggleField(storedValue(row), field);
    if (!t.error.isEmpty()) {
        showError(t.error);
        return;
    }
    setShownValue(row, t.text);
}

void TpraParametri::ChangePassword(int row)
{
    auto* item = asgParametri->item(row, ColVrednost);
    if (!item)
        return;
    const QString name = asgParametri->item(row, ColNaziv)->text();
    // The old value as the database holds it now.
    QString old = item->data(kStoredRole).toString();
    // When a context exists, the value read from the database replaces the one held in the cell as
    // the old password.
    if (auto* cx = context())
        old = QString::fromStdString(db::parameterText(db::readParameter(*cx, name.toStdString())));
    // Returns nothing when the password change does not go through, and then the cell stays as it
    // was.
    const auto changed = shell::TfrmChangePassword::changeStoredPassword(old, this);
    if (!changed)
        return;
    // Held in the role and marked modified, so the next save writes the new value.
    item->setData(kStoredRole, *changed);
    item->setText(kMasked);
    setModified(true);
}

bool TpraParametri::SaveParameters()
{
    auto* cx = context();
    if (!cx)
        return false;
    // Without the right, nothing is saved and the grid stays modified.
    if (!forms::formCheckRight(100000, 'M', {}))
        return false;
    // Moving off the cell ends an open editor, which writes its cell first.
    asgParametri->setCurrentIndex(QModelIndex());
    // Every named row goes into the batch, not only the ones that changed.
    std::vector<ParameterChange> changes;
    QStringList newLogin;
    for (int row = 0; row < asgParametri->rowCount(); ++row) {
        auto* nameItem = asgParametri->item(row, ColNaziv);
        // Skips the footer row and any row without a name.
        if (!nameItem || nameItem->text().trimmed().isEmpty())
            continue;
        ParameterChange c;
        c.name = nameItem->text().trimmed();
        c.value = storedValue(row).trimmed();
        c.order = asgParametri->item(row, ColRedosled) ? asgParametri->item(row, ColRedosled)->text().trimmed() : QString();
        c.group = asgParametri->item(row, ColGrupa) ? asgParametri->item(row, ColGrupa)->text().toInt() : 0;
        // A name is added when its new value differs from the value it had when loaded and
        // needsNewLogin says the change applies at the next login.
        for (const auto& r : rows_)
            if (r.name == c.name && r.value.trimmed() != c.value && needsNewLogin(c.name))
                newLogin << c.name;
        changes.push_back(std::move(c));
    }
    const SaveOutcome outcome = saveParameters(*cx, module_, changes);
    if (!outcome.ok) {
        showError(outcome.error);
        // After a failed save the edits stay in the grid and the grid stays marked modified.
        setModified(true);
        return false;
    }
    // What is now stored is what Cancel goes back to.
    for (auto& r : rows_)
        for (const auto& c : changes)
            if (r.name == c.name) {
                // For rows in kWorkstationGroup, databaseValue keeps its old text and only value
                // moves to the saved one.
                r.value = c.value;
                if (c.group != kWorkstationGroup)
                    r.databaseValue = c.value;
                r.order = c.order;
            }
    setModified(false);
    // Tells the user which saved parameters take effect from the next login.
    if (!newLogin.isEmpty())
        message(base::MessageKind::Information,
                QStringLiteral("Izmena parametra %1 vazi od sledece prijave na program.").arg(newLogin.join(", ")));
    return true;
}

// ---- Company tab ------------------------------------------------------------------

void TpraParametri::buildCompanyTab()
{
    TabFirma = new QWidget(this);
    TabFirma->setObjectName(QStringLiteral("TabFirma"));
    auto* lay = new QVBoxLayout(TabFirma);
    auto* cx = context();
    if (cx) {
        // makeWorkDataset may return null, and then the company tab shows its widgets without
        // data.
        qryFirma = forms::makeWorkDataset(this);
        if (qryFirma) {
            qryFirma->setObjectName(QStringLiteral("qryFirma"));
            qryFirma->setSelectSql(QStringLiteral("SELECT * FROM FIRMA"));
            QStringList sets;
            // Built from the same tables as the edits, so every column the form edits is written
            // back.
            sets << QStringLiteral("NAZIV = :NAZIV") << QStringLiteral("NAZIV2 = :NAZIV2") << QStringLiteral("PPID = :PPID");
            for (const auto& f : kCompanyFields)
                sets << QStringLiteral("%1 = :%1").arg(QLatin1String(f.column));
            for (const auto& c : companyChoices())
                sets << QStringLiteral("%1 = :%1").arg(QLatin1String(c.column));
            for (const auto& l : kCompanyLookups)
                sets << QStringLiteral("%1 = :%1").arg(QLatin1String(l.column));
            // Finds the row by its name before the edit, so renaming NAZIV still updates the same
            // row.
            qryFirma->setUpdateSql(QStringLiteral("UPDATE FIRMA SET ") + sets.join(QStringLiteral(", ")) +
                                   QStringLiteral(" WHERE NAZIV = :OLD_NAZIV"));
        }
    }
    // Only an agency renames the company.
    const bool agency = cx && db::parameterInt(db::readParameter(*cx, "agencija"), 0) == 1;
    auto* names = new QFormLayout;
    // Each edit carries its FIRMA column in the "column" property. loadCompanyFields and
    // companyFieldEdited go through companyEdits_ by that property.
    auto addEdit = [this](QFormLayout* form, const char* column, const QString& caption, bool enabled) {
        auto* e = new QLineEdit(TabFirma);
        e->setObjectName(QStringLiteral("edt") + QLatin1String(column));
        e->setProperty("column", QLatin1String(column));
        e->setEnabled(enabled);
        // textEdited fires only on user typing and not on setText, so loading the fields does not
        // put the record into edit mode.
        connect(e, &QLineEdit::textEdited, this, [this] { companyFieldEdited(); });
        form->addRow(caption, e);
        companyEdits_ << e;
    };
    // Both name fields are enabled only when the agencija parameter is 1 (the default is 0).
    addEdit(names, "NAZIV", QStringLiteral("Naziv"), agency);
    addEdit(names, "NAZIV2", QStringLiteral("Drugi naziv"), agency);
    lay->addLayout(names);

    pagFirma = new QTabWidget(TabFirma);
    pagFirma->setObjectName(QStringLiteral("pagFirma"));
    tabOpsti = new QWidget(pagFirma);
    tabOpsti->setObjectName(QStringLiteral("tabOpsti"));
    auto* general = new QFormLayout(tabOpsti);
    for (const auto& f : kCompanyFields)
        addEdit(general, f.column, QString::fromUtf8(f.caption), true);
    for (const auto& c : companyChoices()) {
        auto* box = new QComboBox(tabOpsti);
        box->setObjectName(QStringLiteral("cbo") + QLatin1String(c.column));
        box->setProperty("column", QLatin1String(c.column));
        // The combo box stores its offset so loading subtracts it and editing adds it back.
        box->setProperty("offset", c.offset);
        box->addItems(c.items);
        // activated fires only on a user choice, so setting the index while loading does not count
        // as an edit.
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this] { companyFieldEdited(); });
        general->addRow(QString::fromUtf8(c.caption), box);
        companyEdits_ << box;
    }
    for (const auto& l : kCompanyLookups) {
        QComboBox* box = makeCompanyLookup(tabOpsti, l.column, l.sql, l.emptyText, l.emptyValue);
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this] { companyFieldEdited(); });
        general->addRow(QString::fromUtf8(l.caption), box);
    }
    pagFirma->addTab(tabOpsti, QStringLiteral("Opšti podaci"));

    tabRacuni = new QWidget(pagFirma);
    tabRacuni->setObjectName(QStringLiteral("tabRacuni"));
    auto* accounts = new QVBoxLayout(tabRacuni);
    auto* partnerRow = new QHBoxLayout;
    QComboBox* cboPartner = makeCompanyLookup(tabRacuni, kPartnerLookup.column, kPartnerLookup.sql,
                                              kPartnerLookup.emptyText, kPartnerLookup.emptyValue);
    // Choosing a partner makes the company record the active source, keeps only the parameter
    // toolbar items and writes the choice into the record. Saving it then reloads the accounts,
    // because SaveChanges reopens them for qryFirma.
    connect(cboPartner, QOverload<int>::of(&QComboBox::activated), this, [this] {
        activate(qryFirma, nullptr, 9999);
        hideToolbarItemsExcept(ParamToolbarItems);
        companyFieldEdited();
    });
    partnerRow->addWidget(new QLabel(QString::fromUtf8(kPartnerLookup.caption), tabRacuni));
    partnerRow->addWidget(cboPartner, 1);
    auto* sbSrediStanje = new QToolButton(tabRacuni);
    sbSrediStanje->setObjectName(QStringLiteral("sbSrediStanje"));
    sbSrediStanje->setText(QStringLiteral("Proveri stanja računa"));
    connect(sbSrediStanje, &QToolButton::clicked, this, [this] {
        auto* c = context();
        if (!c)
            return;
        try {
            // The procedure runs in its own write scope and is committed only when it does not
            // throw. The accounts are reopened even after an error.
            db::WriteScope scope(c->db.work());
            fb::Statement(scope.transaction(), "EXECUTE PROCEDURE SREDI_STANJA_RACUNA").execute();
            scope.commit();
        } catch (const std::exception& e) {
            showError(QString::fromStdString(e.what()));
        }
        openAccounts();
    });
    partnerRow->addWidget(sbSrediStanje);
    accounts->addLayout(partnerRow);

    dbgRacuni = new forms::DbGrid(tabRacuni);
    dbgRacuni->setObjectName(QStringLiteral("dbgRacuni"));
    accounts->addWidget(dbgRacuni, 1);
    if (cx) {
        qryRacuni = forms::makeWorkDataset(this);
        if (qryRacuni) {
            qryRacuni->setObjectName(QStringLiteral("qryRacuni"));
            // The left join keeps accounts that have no balance row, with their balance columns
            // null. FIRMA_PPID is set by openAccounts.
            qryRacuni->setSelectSql(QStringLiteral(
                "SELECT T.BANKAID, T.RACUN, T.VALUTA, S.POC_DUGUJE, S.POC_POTRAZUJE, S.DUGUJE, S.POTRAZUJE, T.STANJE, "
                "S.DOZVOLJENI_MINUS, S.DM_VAZI_DO, S.KASAID, T.MAGACINID, T.PPID FROM TEKUCIRACUN T "
                "LEFT JOIN STANJE_RACUNA S ON S.PPID = T.PPID AND S.RACUN = T.RACUN WHERE T.PPID = :FIRMA_PPID "
                "ORDER BY T.RACUN"));
            qryRacuni->setKeyFields(QStringLiteral("PPID;RACUN"));
            qryRacuni->setUpdateTable(QStringLiteral("TEKUCIRACUN"));
            // The insert and update write only TEKUCIRACUN columns. The joined STANJE_RACUNA
            // values are written by writeAccountFollowUps.
            qryRacuni->setInsertSql(QStringLiteral(
                "INSERT INTO TEKUCIRACUN (RACUN, PPID, BANKAID, STANJE, VALUTA, MAGACINID) "
                "VALUES (:RACUN, :PPID, :BANKAID, :STANJE, :VALUTA, :MAGACINID)"));
            qryRacuni->setUpdateSql(QStringLiteral(
                "UPDATE TEKUCIRACUN SET RACUN = :RACUN, PPID = :PPID, BANKAID = :BANKAID, STANJE = :STANJE, "
                "VALUTA = :VALUTA, MAGACINID = :MAGACINID WHERE PPID = :OLD_PPID AND RACUN = :OLD_RACUN"));
            qryRacuni->setDeleteSql(
                QStringLiteral("DELETE FROM TEKUCIRACUN WHERE PPID = :OLD_PPID AND RACUN = :OLD_RACUN"));
            // No refresh after a post: afterPost reopens the whole dataset instead.
            qryRacuni->setRefreshAfterPost(false);
            // The balance row and the statements go in the account's transaction.
            db::Connection* conn = &cx->db.work();
            AccountEdit* edit = accountEdit_.get();
            // The dataset's own change and the follow-up writes share one write scope. If either
            // throws, commit is not reached.
            qryRacuni->setWriteRunner([conn, edit](const std::function<void(fb::Transaction&)>& change) {
                db::WriteScope scope(*conn);
                change(scope.transaction());
                // Only beforePost fills the account, and afterPost clears it, so writes outside a
                // post, such as deletes, skip the follow-ups.
                if (!edit->account.racun.isEmpty())
                    writeAccountFollowUps(scope.transaction(), edit->account, edit->old, edit->moveStatements);
                scope.commit();
            });
            // A new account belongs to the company's partner, starts with zero balances and uses
            // the robaval parameter as its currency. Clearing old makes beforePost treat it as an
            // insert.
            qryRacuni->hooks.onNewRecord += [this](db::Dataset& ds) {
                auto* c = context();
                ds.fieldByName(QStringLiteral("PPID")).setInteger(fieldInt(qryFirma, QStringLiteral("PPID")));
                ds.fieldByName(QStringLiteral("STANJE")).setInteger(0);
                if (c)
                    ds.fieldByName(QStringLiteral("VALUTA"))
                        .setValue(db::parameterText(db::readParameter(*c, "robaval")));
                ds.fieldByName(QStringLiteral("POC_DUGUJE")).setInteger(0);
                ds.fieldByName(QStringLiteral("POC_POTRAZUJE")).setInteger(0);
                accountEdit_->old.reset();
            };
            qryRacuni->hooks.beforePost += [this](db::Dataset& ds) {
                auto* c = context();
                AccountEdit& e = *accountEdit_;
                // Cleared first, so a refused post leaves no account for the write runner.
                e.account = {};
                e.moveStatements = false;
                // Only DIN accounts have their number normalized before they are stored.
                if (fieldText(&ds, QStringLiteral("VALUTA")) == QLatin1String("DIN"))
                    ds.fieldByName(QStringLiteral("RACUN"))
                        .setValue(base::normalizeAccountNumber(fieldText(&ds, QStringLiteral("RACUN"))).toStdString());
                // Statements are checked only when an existing account changes its number or bank.
                // An insert or an edit of other columns skips the check.
                if (ds.state() == db::DatasetState::Edit && c && e.old &&
                    (e.old->racun != fieldText(&ds, QStringLiteral("RACUN")) ||
                     e.old->bankaId != fieldInt(&ds, QStringLiteral("BANKAID")))) {
                    const StatementCheck check = checkStatements(*c, *e.old);
                    // Statements from other branches block the change outright. Returning false
                    // stops the post.
                    if (check == StatementCheck::OtherBranches) {
                        message(base::MessageKind::Information,
                                QStringLiteral("Postoje dokumenti izvoda vezani za ovaj tekuci racun\r\nkoji ne "
                                               "pripadaju ovoj ekspozituri.\r\nIzmena nije dozvoljena."));
                        return false;
                    }
                    // When statements can follow the account, the user must agree, and then the
                    // write runner moves them too.
                    if (check == StatementCheck::Follow) {
                        if (!ask(QStringLiteral("Postoje dokumenti izvoda vezani za ovaj tekuci racun.\r\nTekuci "
                                                "racun ce biti zamenjen i u tim izvodima.\r\nNastavak?")))
                            return false;
                        e.moveStatements = true;
                    }
                }
                // Every value the follow-up writes need is read here, while the record still holds
                // the edited values.
                BankAccount a;
                a.ppid = fieldInt(&ds, QStringLiteral("PPID"));
                a.racun = fieldText(&ds, QStringLiteral("RACUN"));
                a.bankaId = fieldInt(&ds, QStringLiteral("BANKAID"));
                a.valuta = fieldText(&ds, QStringLiteral("VALUTA"));
                a.magacinId = fieldOptionalInt(&ds, QStringLiteral("MAGACINID"));
                a.openingDebit = fieldMoney(&ds, QStringLiteral("POC_DUGUJE"));
                a.openingCredit = fieldMoney(&ds, QStringLiteral("POC_POTRAZUJE"));
                a.overdraft = fieldMoney(&ds, QStringLiteral("DOZVOLJENI_MINUS"));
                a.overdraftUntil = fieldDate(&ds, QStringLiteral("DM_VAZI_DO"));
                a.kasaId = fieldOptionalInt(&ds, QStringLiteral("KASAID"));
                e.account = a;
                return true;
            };
            // The reopen is queued, so it runs after the dataset has finished its post rather than
            // inside it.
            qryRacuni->hooks.afterPost += [this](db::Dataset&) {
                accountEdit_->account = {};
                QMetaObject::invokeMethod(this, [this] { openAccounts(); }, Qt::QueuedConnection);
            };
            // An account with linked statements cannot be deleted. Returning false stops the
            // delete.
            qryRacuni->hooks.beforeDelete += [this](db::Dataset& ds) {
                auto* c = context();
                if (c && hasStatements(*c, {fieldText(&ds, QStringLiteral("RACUN")), fieldInt(&ds, QStringLiteral("BANKAID"))})) {
                    message(base::MessageKind::Information,
                            QStringLiteral("Postoje dokumenti izvoda vezani za ovaj tekuci racun.\r\nNije dozvoljeno brisanje."));
                    return false;
                }
                return true;
            };
            // In browse mode the current key is kept as old, so a later edit is compared against
            // it. Panel 2 shows the bank of the current row.
            qryRacuni->hooks.afterScroll += [this](db::Dataset& ds) {
                if (ds.state() == db::DatasetState::Browse && ds.currentRow() >= 0)
                    accountEdit_->old = AccountKey{fieldText(&ds, QStringLiteral("RACUN")),
                                                   fieldInt(&ds, QStringLiteral("BANKAID"))};
                panels_[2]->setText(fieldText(&ds, QStringLiteral("BANKAID")));
            };
            // RASPOLOZIVO is worked out from the balance, the allowed overdraft, its end date and
            // the workstation's date.
            qryRacuni->hooks.onCalcFields += [](db::Dataset& ds) {
                const auto avail = availableBalance(fieldMoney(&ds, QStringLiteral("STANJE")),
                                                    fieldMoney(&ds, QStringLiteral("DOZVOLJENI_MINUS")),
                                                    fieldDate(&ds, QStringLiteral("DM_VAZI_DO")), db::workstationToday());
                ds.fieldByName(QStringLiteral("RASPOLOZIVO")).setDecimal(avail.toDecimal());
            };
            // A calculated field with two decimals. onCalcFields above fills it.
            qryRacuni->addCalculatedField(QStringLiteral("RASPOLOZIVO"), db::FieldType::Decimal, 0, 2);
            dbgRacuni->setDataset(qryRacuni);
            struct Col {
                const char* field;
                const char* title;
                bool readOnly;
            };
            // DUGUJE, POTRAZUJE, STANJE and RASPOLOZIVO are read-only because they come from the
            // balance row or are calculated.
            const Col cols[] = {{"BANKAID", "Banka", false},
                                {"RACUN", "Racun", false},
                                {"VALUTA", "Valuta", false},
                                {"POC_DUGUJE", "Poc.stanje duguje", false},
                                {"POC_POTRAZUJE", "Poc.stanje potrazuje", false},
                                {"DUGUJE", "Duguje", true},
                                {"POTRAZUJE", "Potrazuje", true},
                                {"STANJE", "Stanje", true},
                                {"DOZVOLJENI_MINUS", "Dozvoljeni minus", false},
                                {"RASPOLOZIVO", "Raspolozivo stanje", true},
                                {"DM_VAZI_DO", "Dozv.minus vazi do", false},
                                {"KASAID", "Kasa", false},
                                {"MAGACINID", "Magacin", false}};
            for (const auto& c : cols)
                dbgRacuni->addColumn(QLatin1String(c.field), QLatin1String(c.title)).setReadOnly(c.readOnly);
            // These columns get combo buttons. openAccounts fills their pick lists.
            for (const auto& l : kAccountLookups)
                dbgRacuni->column(dbgRacuni->findColumn(QLatin1String(l.field))).setButtonStyle(forms::ButtonStyle::Combo);
            // A click in the grid makes the accounts the active source and shows every toolbar
            // item.
            connect(dbgRacuni, &forms::DbGrid::clicked, this, [this] {
                activate(qryRacuni, dbgRacuni, 9999);
                showToolbarItemsExcept({});
            });
        }
    }
    pagFirma->addTab(tabRacuni, QStringLiteral("Tekući računi"));
    connect(pagFirma, &QTabWidget::currentChanged, this, [this] {
        if (!filling_)
            tabChanged();
    });
    lay->addWidget(pagFirma, 1);
    pagParametri->addTab(TabFirma, QStringLiteral("Firma"));
}

QComboBox* TpraParametri::makeCompanyLookup(QWidget* parent, const char* column, const char* sql,
                                            const char* emptyText, const char* emptyValue)
{
    // The first item is the empty choice carrying emptyValue as its data. Each register row
    // follows, with its name as text and its key as data.
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbo") + QLatin1String(column));
    box->setProperty("column", QLatin1String(column));
    box->setProperty("lookup", true);
    box->addItem(QString::fromUtf8(emptyText), QString::fromLatin1(emptyValue));
    // When the read fails, only the empty choice is left and the error is shown.
    try {
        for (const auto& [key, name] : readPairs(sql))
            box->addItem(name, key);
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
    }
    companyEdits_ << box;
    return box;
}

// The entry of a stored key: the empty choice for none, and a key the
// register no longer has shown as it is, so an unrelated edit keeps it.
int TpraParametri::lookupIndex(QComboBox* box, const QString& key)
{
    // For example, an empty key gives 0. A stored EKSPID of "0" finds the empty choice, whose data
    // is "0". A key of 7 that is not in the box is appended with the text "7", and its new index
    // is returned.
    const int empty = key.isEmpty() ? 0 : box->findData(key);
    if (empty >= 0)
        return empty;
    box->addItem(key, key);
    return box->count() - 1;
}

void TpraParametri::loadCompanyFields()
{
    if (!qryFirma)
        return;
    // Marks a fill in progress, so companyFieldEdited does nothing while the widgets are set.
    loadingCompany_ = true;
    if (!qryFirma->isActive()) {
        try {
            // If opening fails, the error is shown and the widgets load as empty, because
            // fieldText returns empty for an inactive dataset.
            qryFirma->open();
        } catch (const std::exception& e) {
            showError(QString::fromStdString(e.what()));
        }
    }
    for (QWidget* w : companyEdits_) {
        const QString column = w->property("column").toString();
        const QString value = fieldText(qryFirma, column);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(value);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Lookups are matched by key. Fixed choices subtract their offset, and an empty value
            // clears the selection (-1).
            if (c->property("lookup").toBool())
                c->setCurrentIndex(lookupIndex(c, value));
            else
                c->setCurrentIndex(value.isEmpty() ? -1 : value.toInt() - w->property("offset").toInt());
        }
    }
    loadingCompany_ = false;
}

void TpraParametri::companyFieldEdited()
{
    // Every widget is written into the current record, not only the one that was edited.
    if (loadingCompany_ || !qryFirma || !qryFirma->isActive())
        return;
    try {
        // Enters edit mode once. Later edits reuse the open edit.
        if (!qryFirma->isEditing())
            qryFirma->edit();
        for (QWidget* w : companyEdits_) {
            const QString column = w->property("column").toString();
            db::Field* f = qryFirma->findField(column);
            if (!f)
                continue;
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                const QString t = e->text().trimmed();
                // Numeric columns take toLongLong of the text, so non-numeric text stores 0. Empty
                // text stores NULL in both cases.
                if (f->isNumeric())
                    f->setValue(t.isEmpty() ? fb::Value{} : fb::Value{std::int64_t{t.toLongLong()}});
                else
                    f->setValue(t.isEmpty() ? fb::Value{} : fb::Value{t.toStdString()});
            } else if (auto* c = qobject_cast<QComboBox*>(w)) {
                if (c->property("lookup").toBool()) {
                    // An empty key stores NULL. EKSPID's empty choice "0" is stored as the number
                    // 0.
                    const QString key = c->currentData().toString();
                    if (key.isEmpty())
                        f->setValue(fb::Value{});
                    else if (f->isNumeric())
                        f->setInteger(key.toLongLong());
                    else
                        f->setValue(key.toStdString());
                } else if (c->currentIndex() >= 0)
                    f->setInteger(c->currentIndex() + w->property("offset").toInt());
            }
        }
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
    }
    // The record is now being edited, so Save and Cancel become enabled.
    RefreshButtons();
}

void TpraParametri::openAccounts()
{
    if (!qryRacuni)
        return;
    // The company's partner. It is 0 when the company record is missing, inactive or has no PPID.
    const int ppid = fieldInt(qryFirma, QStringLiteral("PPID"));
    try {
        // Registers may have grown since the last opening.
        for (const auto& l : kAccountLookups) {
            // The empty entry clears the choice.
            QStringList names{QString()}, keys{QString()};
            // Keys and names stay at the same index, after the empty entry at index 0.
            for (const auto& [key, name] : readPairs(l.sql)) {
                keys << key;
                names << name;
            }
            forms::DbGridColumn& c = dbgRacuni->column(dbgRacuni->findColumn(QLatin1String(l.field)));
            c.setPickList(names);
            c.setPickValues(keys);
        }
        qryRacuni->close();
        // The dataset is closed before the parameter changes and reopened to read that partner's
        // accounts.
        qryRacuni->setParam(QStringLiteral("FIRMA_PPID"), std::int64_t{ppid});
        qryRacuni->open();
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
    }
    // Without a partner the company has no accounts of its own.
    dbgRacuni->setReadOnly(ppid == 0);
    dbgRacuni->setAllowInsert(ppid != 0);
    dbgRacuni->setAllowDelete(ppid != 0);
}

// ---- Currencies tab ---------------------------------------------------------------

void TpraParametri::buildRatesTab()
{
    tabKursnaLista = new QWidget(this);
    tabKursnaLista->setObjectName(QStringLiteral("tabKursnaLista"));
    auto* lay = new QVBoxLayout(tabKursnaLista);
    auto* buttons = new QHBoxLayout;
    struct Button {
        const char* name;
        const char* caption;
        int type;
    };
    // Each button downloads one list type, which DownloadRates receives.
    for (const Button& b : {Button{"sbNBSDevizniKurs", "NBS k.l. za devize", kRateListForeign},
                            Button{"sbNBSKursZaEfektivu", "NBS k.l. za efektivu", kRateListCash},
                            Button{"sbNBSSrednjiKurs", "NBS k.l. po srednjem kursu", kRateListMiddle}}) {
        auto* sb = new QToolButton(tabKursnaLista);
        sb->setObjectName(QLatin1String(b.name));
        sb->setText(QLatin1String(b.caption));
        const int type = b.type;
        // The list type is captured by value for each button.
        connect(sb, &QToolButton::clicked, this, [this, type] { DownloadRates(type); });
        buttons->addWidget(sb);
    }
    buttons->addStretch(1);
    lay->addLayout(buttons);
    auto* split = new QSplitter(Qt::Horizontal, tabKursnaLista);
    dbgValute = new forms::DbGrid(split);
    dbgValute->setObjectName(QStringLiteral("dbgValute"));
    dbgKursevi = new forms::DbGrid(split);
    dbgKursevi->setObjectName(QStringLiteral("dbgKursevi"));
    lay->addWidget(split, 1);
    auto* cx = context();
    if (cx) {
        // Both datasets must exist. Otherwise the grids stay empty and unconfigured.
        qryValute = forms::makeWorkDataset(this);
        qryKursevi = forms::makeWorkDataset(this);
    }
    if (qryValute && qryKursevi) {
        qryValute->setObjectName(QStringLiteral("qryValute"));
        qryValute->setSelectSql(QStringLiteral("SELECT VALUTA, NAZIV, EKSPID FROM KURSNALISTA ORDER BY VALUTA"));
        qryKursevi->setObjectName(QStringLiteral("qryKursevi"));
        qryKursevi->setSelectSql(QStringLiteral("SELECT VALUTA, DATUM, JEDODNOSA, KURS, KURSZAUVOZ, KURS3, EKSPID "
                                                "FROM KURSNALISTAIST WHERE VALUTA = :VALUTA ORDER BY DATUM"));
        // The current branch, or 0 without a context.
        auto branch = [] {
            auto* c = context();
            return c ? c->login.currentBranch() : 0;
        };
        qryValute->hooks.onNewRecord += [branch](db::Dataset& ds) {
            ds.fieldByName(QStringLiteral("EKSPID")).setInteger(branch());
        };
        // A new rate gets the selected currency, the server's date (or the workstation's date
        // without a context), a ratio of 1 and the current branch.
        qryKursevi->hooks.onNewRecord += [this, branch](db::Dataset& ds) {
            ds.fieldByName(QStringLiteral("VALUTA")).setValue(currentCurrency_.toStdString());
            ds.fieldByName(QStringLiteral("DATUM")).setDate(context() ? db::serverToday(*context()) : db::workstationToday());
            ds.fieldByName(QStringLiteral("JEDODNOSA")).setInteger(1);
            ds.fieldByName(QStringLiteral("EKSPID")).setInteger(branch());
        };
        // An insert always passes. Any other change needs the row's EKSPID to belong to the
        // current branch, and otherwise shows the refusal text and returns false.
        auto ownBranch = [branch](db::Dataset& ds, const QString& refusal) {
            if (ds.state() == db::DatasetState::Insert)
                return true;
            if (!belongsToBranch(fieldInt(&ds, QStringLiteral("EKSPID")), branch())) {
                showError(QStringLiteral("Prikazani podataka ne pripada Vasoj ekspozituri!\n\r") + refusal);
                return false;
            }
            return true;
        };
        // Both datasets get the same branch check before posts and deletes.
        for (db::SqlDataset* ds : {qryValute, qryKursevi}) {
            ds->hooks.beforePost += [ownBranch, ds](db::Dataset& d) {
                if (!ownBranch(d, QStringLiteral("Izmena podataka nije dozvoljena!")))
                    return false;
                // The two datasets are told apart by object name. Only the rate dataset completes
                // missing rates.
                if (ds->objectName() == QLatin1String("qryKursevi")) {
                    // Rates are read at four decimals. completeRate may fill in KURSZAUVOZ and
                    // KURS3, and whatever it leaves set is written back.
                    RateRow r{fb::toDecimal(d.fieldByName(QStringLiteral("KURS")).value(), 4),
                              fb::toDecimal(d.fieldByName(QStringLiteral("KURSZAUVOZ")).value(), 4),
                              fb::toDecimal(d.fieldByName(QStringLiteral("KURS3")).value(), 4)};
                    completeRate(r);
                    if (r.kursZaUvoz)
                        d.fieldByName(QStringLiteral("KURSZAUVOZ")).setDecimal(*r.kursZaUvoz);
                    if (r.kurs3)
                        d.fieldByName(QStringLiteral("KURS3")).setDecimal(*r.kurs3);
                }
                return true;
            };
            ds->hooks.beforeDelete += [ownBranch](db::Dataset& d) {
                return ownBranch(d, QStringLiteral("Brisanje nije dozvoljeno!"));
            };
        }
        // The rates are reopened only when the currency code changes, not on every scroll event.
        qryValute->hooks.afterScroll += [this](db::Dataset& ds) {
            const QString code = fieldText(&ds, QStringLiteral("VALUTA"));
            if (code != currentCurrency_) {
                currentCurrency_ = code;
                openRates();
            }
        };
        dbgValute->setDataset(qryValute);
        dbgValute->addColumn(QStringLiteral("VALUTA"), QStringLiteral("Valuta"));
        dbgValute->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"));
        dbgKursevi->setDataset(qryKursevi);
        dbgKursevi->addColumn(QStringLiteral("DATUM"), QStringLiteral("Datum"));
        dbgKursevi->addColumn(QStringLiteral("JEDODNOSA"), QStringLiteral("Jed.odnosa"));
        dbgKursevi->addColumn(QStringLiteral("KURS"), QStringLiteral("Kurs"));
        dbgKursevi->addColumn(QStringLiteral("KURSZAUVOZ"), QStringLiteral("Kurs 2"));
        dbgKursevi->addColumn(QStringLiteral("KURS3"), QStringLiteral("Kurs 3"));
        // A click activates each grid separately, each with its own sync id.
        enterOnClick(dbgValute, qryValute, -380);
        enterOnClick(dbgKursevi, qryKursevi, -385);
    }
    pagParametri->addTab(tabKursnaLista, QStringLiteral("Kursna lista"));
}

void TpraParametri::enterOnClick(forms::DbGrid* grid, db::Dataset* source, int syncObject)
{
    // A click on another dataset's grid first saves a pending edit without asking, then makes that
    // dataset active. The save result is not checked.
    connect(grid, &forms::DbGrid::clicked, this, [this, grid, source, syncObject] {
        if (ActiveSource != source) {
            SaveChanges(true);
            activate(source, grid, syncObject);
        }
    });
}

void TpraParametri::openRates()
{
    if (!qryKursevi)
        return;
    try {
        qryKursevi->close();
        qryKursevi->setParam(QStringLiteral("VALUTA"), currentCurrency_.toStdString());
        qryKursevi->open();
        // The rows are ordered by DATUM, so the cursor lands on the latest rate.
        qryKursevi->last();
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
    }
}

void TpraParametri::DownloadRates(int listType)
{
    auto* cx = context();
    if (!cx)
        return;
    // A pending edit is offered for saving first, and Cancel stops the download.
    if (!SaveChanges(false))
        return;
    const QString root = QString::fromStdString(db::parameterText(db::readParameter(*cx, "korvel_api_root")));
    RateAnswer answer;
    {
        // The busy state covers only the download.
        base::BusyScope busy;
        answer = fetchRates(root, listType);
    }
    if (!answer.ok()) {
        showError(QStringLiteral("Greska: ") + answer.error);
        return;
    }
    const QString report = rateReport(listType, answer.rates);
    // The cash list is only shown, not stored.
    if (listType == kRateListCash) {
        message(base::MessageKind::Information, report);
        return;
    }
    if (!ask(report + rateQuestion(listType)))
        return;
    // Stored with the server's date and the current branch, after the user agrees.
    const RateStoreOutcome out = storeRates(*cx, listType, answer.rates, db::serverToday(*cx), cx->login.currentBranch());
    if (!out.error.isEmpty()) {
        showError(QStringLiteral("Greska: \n\r") + out.error);
        return;
    }
    // The currency list moves to its first row and its rates are reopened, so the new rows are
    // visible.
    if (qryValute) {
        if (!qryValute->isActive())
            qryValute->open();
        qryValute->first();
        openRates();
    }
    message(base::MessageKind::Information, ratesStoredMessage(out.count));
}

// ---- Frame ------------------------------------------------------------------------

void TpraParametri::showError(const QString& text)
{
    message(base::MessageKind::Error, text);
}

void TpraParametri::activate(db::Dataset* source, forms::DbGrid* grid, int syncObject)
{
    ActiveSource = source;
    ActiveGrid = grid;
    SyncObjectId = syncObject;
    if (grid && source) {
        // The branch check decides insert and delete. Editing also needs the right, and a grid
        // that cannot be edited gets a tinted background.
        const bool branchAllows = forms::formBranchAllows(syncObject, false);
        const bool canModify = branchAllows && forms::formHasRight(100000, 'M');
        grid->setReadOnly(!canModify);
        grid->setAllowInsert(branchAllows);
        grid->setAllowDelete(branchAllows);
        grid->setStyleSheet(canModify ? QString() : QStringLiteral("QTableView { background: #ffffe1; }"));
    }
    // The sort list is rebuilt from the fields of the new source.
    fillSortList();
    RefreshButtons();
}

void TpraParametri::tabChanged()
{
    SyncObjectId = 9999;
    QWidget* page = pagParametri->currentWidget();
    if (page == tabParametri) {
        ActiveSource = nullptr;
        ActiveGrid = nullptr;
        // Everything is shown first, because hideToolbarItemsExcept only hides.
        showToolbarItemsExcept({});
        hideToolbarItemsExcept(ParamToolbarItems);
        // Edits not saved before another tab was visited are kept.
        if (ParamsModified)
            setModified(true);
        else
            LoadParameters(true);
    } else if (page == TabFirma) {
        // The company fields are read again on every visit to the tab.
        loadCompanyFields();
        if (pagFirma->currentWidget() == tabOpsti) {
            // ActiveSource is set directly, without activate, so the sort list and grid rights are
            // not rebuilt here.
            ActiveSource = qryFirma;
            ActiveGrid = nullptr;
            showToolbarItemsExcept({});
            hideToolbarItemsExcept(ParamToolbarItems);
        } else {
            // The accounts are reopened before activate, so the sort list reads an open dataset.
            openAccounts();
            showToolbarItemsExcept({});
            activate(qryRacuni, dbgRacuni, 9999);
        }
    } else if (page == tabKursnaLista) {
        showToolbarItemsExcept({});
        try {
            if (qryValute && !qryValute->isActive())
                qryValute->open();
        } catch (const std::exception& e) {
            showError(QString::fromStdString(e.what()));
        }
        // The rate grid's rights are set here, because activate below covers only the currency
        // grid.
        const bool branchAllows = forms::formBranchAllows(-380, false);
        const bool canModify = branchAllows && forms::formHasRight(100000, 'M');
        if (dbgKursevi) {
            dbgKursevi->setReadOnly(!canModify);
            dbgKursevi->setAllowInsert(branchAllows);
            dbgKursevi->setAllowDelete(branchAllows);
        }
        activate(qryValute, dbgValute, -380);
        openRates();
    }
    RefreshButtons();
}

// Always allows the post. postActive asks it before posting.
bool TpraParametri::CanPost(db::Dataset*)
{
    return true;
}

void TpraParametri::CancelChanges()
{
    try {
        if (ActiveSource && ActiveSource->isEditing())
            ActiveSource->cancel();
    } catch (...) {
        // Cancel only drops an edit the user chose to drop.
    }
}

// Returns false when a hook refuses the post or when it throws, in which case the error is shown.
// AfterSave runs only after a successful post.
bool TpraParametri::postActive()
{
    try {
        if (!CanPost(ActiveSource))
            return false;
        if (!ActiveSource->post())
            return false;
        AfterSave();
        return true;
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
        return false;
    }
}

bool TpraParametri::SaveChanges(bool silent)
{
    // Nothing being edited counts as saved.
    if (!ActiveSource || !ActiveSource->isEditing())
        return true;
    forms::SaveAnswer answer = forms::SaveAnswer::Yes;
    // A silent call acts as a Yes answer.
    if (!silent)
        answer = forms::askYesNoCancel(this, QStringLiteral("Snimiti unete promene?"));
    bool result = true;
    // Cancel returns false. Yes posts if the right allows it. No drops the edit and returns true.
    if (answer == forms::SaveAnswer::Cancel)
        result = false;
    else if (answer == forms::SaveAnswer::Yes)
        result = forms::formCheckRight(100000, 'M', {}) && postActive();
    else
        CancelChanges();
    // For the company record, the widgets and accounts are rebuilt from the dataset after any
    // answer, so they show what the record now holds.
    if (ActiveSource == qryFirma) {
        loadCompanyFields();
        openAccounts();
    }
    RefreshButtons();
    return result;
}

void TpraParametri::RefreshButtons()
{
    auto set = [this](const char* name, bool on) {
        if (QAction* a = findAction(TBXToolbar2, name))
            a->setEnabled(on);
    };
    // The parameter tab uses only ParamsModified. New and Delete are left as they were.
    if (pagParametri->currentWidget() == tabParametri) {
        set("btnSave", ParamsModified);
        set("btnCancel", ParamsModified);
        return;
    }
    db::Dataset* ds = ActiveSource;
    if (!ds || !ds->isActive()) {
        set("btnSave", false);
        set("btnCancel", false);
        set("btnNew", false);
        set("btnDelete", false);
        return;
    }
    // In browse mode, New needs the branch check and the insert right, and Delete needs a current
    // row.
    if (ds->state() == db::DatasetState::Browse) {
        panels_[1]->setText(QStringLiteral("Brw"));
        set("btnNew", forms::formBranchAllows(SyncObjectId, false) && forms::formHasRight(RightsObjectId, 'I'));
        set("btnDelete", ds->currentRow() >= 0);
        set("btnSave", false);
        set("btnCancel", false);
    } else if (ds->isEditing()) {
        // Panel 1 shows Mod for an edit and Ins for an insert.
        panels_[1]->setText(ds->state() == db::DatasetState::Edit ? QStringLiteral("Mod") : QStringLiteral("Ins"));
        set("btnNew", false);
        set("btnDelete", false);
        set("btnSave", true);
        set("btnCancel", true);
    }
}

void TpraParametri::btnSaveClick()
{
    if (pagParametri->currentWidget() == tabParametri) {
        if (ParamsModified)
            SaveParameters();
        return;
    }
    // A dataset edit is posted without asking.
    SaveChanges(true);
}

void TpraParametri::btnCancelClick()
{
    if (pagParametri->currentWidget() == tabParametri) {
        if (ParamsModified) {
            // Rebuilds the grid from rows_, which hold the last loaded or saved values, without
            // running a query.
            fillGrid();
            setModified(false);
        }
        return;
    }
    CancelChanges();
    if (ActiveSource == qryFirma) {
        loadCompanyFields();
        openAccounts();
    }
    RefreshButtons();
}

void TpraParametri::btnRefreshClick()
{
    if (pagParametri->currentWidget() == tabParametri) {
        // Same rule as a group click: only a Yes answer with a failed save stops the reload.
        if (ParamsModified &&
            forms::askYesNoCancel(this, QStringLiteral("Snimiti unete izmene?")) == forms::SaveAnswer::Yes &&
            !SaveParameters())
            return;
        LoadParameters(true);
        return;
    }
    // A pending edit is offered for saving first. Then only the current record is read again.
    if (!SaveChanges(false) || !ActiveSource)
        return;
    try {
        ActiveSource->refreshRecord();
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
    }
}

void TpraParametri::btnNewClick()
{
    if (!ActiveSource || !forms::formBranchAllows(SyncObjectId, true) ||
        !forms::formCheckRight(RightsObjectId, 'I', {}))
        return;
    try {
        // Inserts only from browse mode, so a second press during an insert does nothing.
        if (ActiveSource->state() == db::DatasetState::Browse)
            ActiveSource->insert();
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
    }
    if (ActiveGrid)
        ActiveGrid->setFocus();
    RefreshButtons();
}

bool TpraParametri::deleteActive()
{
    try {
        // Returns false when a hook refuses. A thrown error shows a general message without its
        // text.
        return ActiveSource->remove();
    } catch (const std::exception&) {
        showError(QStringLiteral("Brisanje podataka nije uspelo!"));
        return false;
    }
}

void TpraParametri::btnDeleteClick()
{
    // Needs a current row in browse mode, the branch check and the delete right.
    if (!ActiveSource || ActiveSource->state() != db::DatasetState::Browse || ActiveSource->currentRow() < 0 ||
        !forms::formBranchAllows(SyncObjectId, true) || !forms::formCheckRight(RightsObjectId, 'D', {}))
        return;
    QString question = QStringLiteral("Obrisati aktivni slog?");
    // For a rate, the question shows the currency and column 1 of the current row, which is DATUM
    // in the rate query's column order.
    if (ActiveSource == qryValute)
        question = QStringLiteral("Obrisati valutu ") + fieldText(qryValute, QStringLiteral("VALUTA")) +
                   QStringLiteral(" iz kursne liste?");
    else if (ActiveSource == qryKursevi)
        question = QStringLiteral("Obrisati kurs valute ") + fieldText(qryKursevi, QStringLiteral("VALUTA")) +
                   QStringLiteral(" za dan ") + ActiveSource->displayText(ActiveSource->currentRow(), 1) +
                   QStringLiteral(" iz kursne liste?");
    if (!ask(question))
        return;
    // The rate grid shows the current currency's rates, so any row there asks for a second
    // confirmation.
    if (ActiveSource == qryValute && qryKursevi && qryKursevi->rowCount() > 0 &&
        !ask(QStringLiteral("Sigurno zelite brisanje valute koja ima istoriju kurseva?")))
        return;
    deleteActive();
    RefreshButtons();
}

// ---- Sorting and searching ----------------------------------------------------------

void TpraParametri::fillSortList()
{
    SortOrigins.clear();
    SortFields.clear();
    cboSort->clear();
    cboSort->setEnabled(true);
    // Only SQL datasets get sort entries. For other sources the list is empty but enabled.
    auto* ds = qobject_cast<db::SqlDataset*>(ActiveSource);
    if (!ds)
        return;
    try {
        // A closed source is opened through OpenData, and the list stays empty if that fails.
        if (!ds->isActive() && !OpenData())
            return;
        for (db::Field* f : ds->fields()) {
            // Only visible data fields with an origin are offered. SortOrigins and SortFields stay
            // at the same index as the combo box items.
            if (!f->isVisible() || f->kind() != db::FieldKind::Data || f->origin().isEmpty())
                continue;
            SortOrigins << f->origin().trimmed();
            SortFields << f->name().trimmed();
            cboSort->addItem(f->label().trimmed());
        }
        cboSort->setCurrentIndex(cboSort->count() > 0 ? 0 : -1);
    } catch (...) {
        SortOrigins.clear();
        SortFields.clear();
        cboSort->clear();
        cboSort->setEnabled(false);
    }
}

void TpraParametri::applySort()
{
    auto* ds = qobject_cast<db::SqlDataset*>(ActiveSource);
    const int i = cboSort->currentIndex();
    if (!ds || i < 0 || i >= SortOrigins.size())
        return;
    QString sql = ds->selectSql();
    // Cuts the SQL at the first "ORDER", in any case, and appends the chosen origin. For example
    // "SELECT VALUTA, NAZIV, EKSPID FROM KURSNALISTA ORDER BY VALUTA" becomes the same text up to
    // KURSNALISTA, followed by " ORDER BY " and the origin.
    const qsizetype order = sql.indexOf(QLatin1String("ORDER"), 0, Qt::CaseInsensitive);
    if (order >= 0)
        sql.truncate(order);
    // The origin comes from the dataset's own fields, never from input.
    sql = sql.trimmed() + QStringLiteral(" ORDER BY ") + SortOrigins.at(i);
    try {
        // The parameters are copied before closing and set again on the new SQL, so a parameter
        // such as the rates' :VALUTA keeps its value.
        const auto params = ds->params();
        ds->clearMarks();
        ds->close();
        ds->setSelectSql(sql);
        for (const auto& [name, value] : params)
            ds->setParam(name, value);
        ds->open();
        showCount();
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
    }
    // AfterRequery runs even when reopening failed.
    AfterRequery();
    if (edtTrazi->isVisible())
        edtTrazi->setFocus();
}

void TpraParametri::showCount()
{
    auto* ds = qobject_cast<db::SqlDataset*>(ActiveSource);
    if (!ds)
        return;
    try {
        // The count comes from running the dataset's statement, and a failure keeps the old text.
        panels_[0]->setText(QStringLiteral("slogova: %1").arg(forms::countStatementRows(*ds)));
    } catch (...) {
        // A read: the count panel keeps its old text.
    }
}

void TpraParametri::quickSearch()
{
    // A pending edit is offered for saving first, and searching needs a sort field.
    if (!SaveChanges(false) || !ActiveSource || SortFields.isEmpty())
        return;
    const int i = cboSort->currentIndex();
    if (i < 0 || i >= SortFields.size())
        return;
    // The scroll hook is detached while locate moves the cursor and reattached afterwards.
    auto hook = ActiveSource->detachAfterScroll();
    const bool found = ActiveSource->locate(SortFields.at(i), {fb::Value{edtTrazi->text().toStdString()}},
                                            db::LocateOptions{true, true});
    ActiveSource->attachAfterScroll(hook, true);
    // A failed search only beeps.
    if (!found)
        QApplication::beep();
}

// ---- Lifecycle --------------------------------------------------------------------

void TpraParametri::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    static const char* const kShown = "shownOnce";
    // The dynamic property makes only the first show load the current tab.
    if (property(kShown).toBool())
        return;
    setProperty(kShown, true);
    tabChanged();
}

void TpraParametri::reject()
{
    // Escape and other rejects go through close, so closeEvent's save questions apply.
    close();
}

void TpraParametri::closeEvent(QCloseEvent* event)
{
    // Parameter edits are asked about from every tab: they outlive a tab change.
    if (ParamsModified) {
        // Cancel, or a Yes whose save fails, keeps the dialog open.
        const auto a = forms::askYesNoCancel(this, QStringLiteral("Snimiti unete izmene?"));
        if (a == forms::SaveAnswer::Cancel || (a == forms::SaveAnswer::Yes && !SaveParameters())) {
            event->ignore();
            return;
        }
    }
    // A dataset edit is asked about only when a dataset tab is current.
    if (pagParametri->currentWidget() != tabParametri && !SaveChanges(false)) {
        event->ignore();
        return;
    }
    for (db::SqlDataset* ds : {qryRacuni, qryValute, qryKursevi})
        if (ds)
            ds->close();
    event->accept();
    // Calls the base reject, not this class's, which would call close again.
    QDialog::reject();
}

}  // namespace os::registers
