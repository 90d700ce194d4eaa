/*
 * The asset picker that a document uses to add its items. buildList sets up qryOS over the OS
 * table with its visible columns and the list's toolbar commands. buildEntry puts the list into a
 * splitter and builds below it an in-memory entry row, tblUnos, whose fields copy the writable
 * columns of the host's item grid; it hides that panel when there are none. ChooseRow records the
 * chosen IB in chosenIb_ and either prefills the entry row or, without entry columns, adds the
 * item at once. btnDodajClick turns the entry row into an ItemEntry, lets the host veto, writes
 * through addDocumentItem and reports the new key to the host. chosenIb_ and entryColumns_ are the
 * state shared by these steps.
 */
#include "assets/searchos.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "assets/core/assetdocument.h"
#include "assets/documenthost.h"
#include "assets/documentwindows.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/memdataset.h"
#include "base/money.h"
#include "base/interaction.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"

namespace os::assets {

namespace {

// Both joins are LEFT joins, so an asset without a matching AMG or AMGP row is still listed, with
// null AMGNAZIV, STOPA or P_STOPA. prefill reads STOPA, NABVRED and OTPVRED from this query even
// though STOPA has no list column.
const char* const kPickerSql =
    "SELECT O.IB, O.NAZIV, O.KOM, O.NABVRED, O.OTPVRED, O.DATNAB, A.NAZIV AS AMGNAZIV, O.AMGPID, O.OJID, "
    "O.NAP, O.AMG, O.GRUPAID, O.PODGRUPA, O.PPID, O.P_OTPVRED, O.KOMRASHOD, O.AMORTIZOVAN, O.RASHODOVAN, "
    "O.VRDOK, O.BRDOK, O.DATPROM, O.TK, O.LOKACIJAID, O.ZAPID, O.POZICIJAID, A.STOPA, P.STOPA AS P_STOPA "
    "FROM OS O LEFT JOIN AMG A ON A.AMGID = O.AMG LEFT JOIN AMGP P ON P.AMGPID = O.AMGPID";

// The display format used for the amount columns of the list and for the total in the document
// caption.
const QString kAmount = QStringLiteral("###,###,##0.00");

// A column the user may type into: not read-only itself and on a field of
// the row that is not read-only either (computed columns never are).
bool writable(const forms::DbGridColumn& column, db::Dataset* items)
{
    // A column that is read-only itself is never an entry column, whatever its field allows.
    if (column.isReadOnly())
        return false;
    db::Field* f = column.field();
    // An unbound column is looked up by field name in the item rows. When no field is found at all
    // the column does not count as writable.
    if (!f && items)
        f = items->findField(column.fieldName());
    return f && f->kind() == db::FieldKind::Data && !f->isReadOnly();
}

// Uses the same lookup as writable(), so it returns a field for any column writable() accepted;
// otherwise it may return null.
db::Field* sourceField(const forms::DbGridColumn& column, db::Dataset* items)
{
    db::Field* f = column.field();
    return f ? f : (items ? items->findField(column.fieldName()) : nullptr);
}

}  // namespace

TfrmSearchOS::TfrmSearchOS(AssetDocumentHost& host, QWidget* owner, forms::TCaller* caller)
    : TpraSearchForm(owner, caller), host_(host)
{
    setObjectName(QStringLiteral("frmSearchOS"));
    setWindowTitle(QStringLiteral("Izbor osnovog sredstva"));
    sectionName = QStringLiteral("frmSearchOS");
    loadSettings();
    // A double click shows the asset (the list form's "Detalji"), it does
    // not choose it.
    doubleClickChooses_ = false;

    buildList();
    buildEntry();
}

TfrmSearchOS::~TfrmSearchOS() = default;

void TfrmSearchOS::buildList()
{
    // The dataset may be null. The grid columns are still added then, but no SQL or dataset is
    // attached.
    qryOS = forms::makeWorkDataset(this);
    struct Column {
        const char* name;
        const char* title;
        bool amount;
        int width;
    };
    // Each entry is a field name, title and width; "amount" picks the money format, and DATNAB is
    // singled out for a day.month.year format.
    const Column columns[] = {
        {"IB", "Inventarski broj", false, 100},
        {"NAZIV", "Naziv osn.sredstva", false, 240},
        {"KOM", "Kolicina", false, 60},
        {"NABVRED", "Nabavna vred.", true, 110},
        {"OTPVRED", "Otpisana vred.", true, 110},
        {"DATNAB", "Datum nabavke", false, 85},
        {"AMGNAZIV", "Knjigov. amort.grupa", false, 160},
        {"AMGPID", "Poreska a.g.", false, 75},
        {"OJID", "Org.jed.", false, 75},
    };
    for (const Column& c : columns) {
        const QString name = QString::fromLatin1(c.name);
        if (qryOS) {
            db::Field& f = qryOS->defineField(name);
            f.setLabel(QString::fromLatin1(c.title));
            if (c.amount)
                f.setDisplayFormat(kAmount);
            if (name == QLatin1String("DATNAB"))
                f.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        }
        dbgTabela->addColumn(name, QString::fromLatin1(c.title), c.width);
    }
    // Cells cannot be edited in the list, but deleting is allowed; btnDeleteClick supplies the
    // question.
    dbgTabela->setReadOnly(true);
    dbgTabela->setAllowDelete(true);
    if (qryOS) {
        qryOS->setObjectName(QStringLiteral("qryOS"));
        qryOS->setSelectSql(QString::fromLatin1(kPickerSql));
        qryOS->setUpdateTable(QStringLiteral("OS"));
        qryOS->setKeyFields(QStringLiteral("IB"));
        setDataset(qryOS);
    }

    btnIzbor = new QAction(QStringLiteral("Izbor osn.sredstva"), this);
    btnIzbor->setObjectName(QStringLiteral("btnIzbor"));
    // The choose command is placed just before "new" on the list's toolbar.
    TBXToolbar2->insertAction(btnNew, btnIzbor);
    connect(btnIzbor, &QAction::triggered, this, [this] { ChooseRow(); });
    connect(btnNew, &QAction::triggered, this, [this] { btnNewClick(); });
    connect(btnDelete, &QAction::triggered, this, [this] { btnDeleteClick(); });
    setDetailHandler([this] { btnDetailClick(); });
}

void TfrmSearchOS::buildEntry()
{
    // The list widget is taken out of the window so that it can become the splitter's upper pane.
    QWidget* list = takeCentralWidget();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splUnos"));
    split->addWidget(list);
    auto* panel = new QWidget(split);
    panel->setObjectName(QStringLiteral("pnlUnos"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbUnos = new QToolBar(QStringLiteral("Unos stavke u dokument"), panel);
    tbUnos->setObjectName(QStringLiteral("tbUnos"));
    tbUnos->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnDodaj = tbUnos->addAction(QStringLiteral("Dodaj na dokument"));
    btnDodaj->setObjectName(QStringLiteral("btnDodaj"));
    connect(btnDodaj, &QAction::triggered, this, [this] { btnDodajClick(); });
    layout->addWidget(tbUnos);

    tblUnos = new db::MemDataset(this);
    tblUnos->setObjectName(QStringLiteral("tblUnos"));
    dbgUnos = new forms::DbGrid(panel);
    dbgUnos->setObjectName(QStringLiteral("dbgUnos"));
    layout->addWidget(dbgUnos);
    split->addWidget(panel);
    // The list gets four parts of the height and the entry panel one.
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);

    // The entry row takes the columns the document's kind lets users type,
    // as the document's grid shows them.
    forms::DbGrid* items = host_.itemsGrid();
    db::Dataset* itemRows = host_.itemsDataset();
    struct Source {
        const forms::DbGridColumn* column;
        db::Field* field;
    };
    std::vector<Source> sources;
    // IB and NAZIV come from the chosen asset itself and are never typed. A field that the grid
    // shows twice is copied only once, because the second column finds it already added.
    if (items) {
        for (int c = 0; c < items->columnCount(); ++c) {
            const forms::DbGridColumn& column = items->column(c);
            const QString name = column.fieldName().toUpper();
            if (name == QLatin1String("IB") || name == QLatin1String("NAZIV") || !writable(column, itemRows))
                continue;
            if (tblUnos->findField(column.fieldName()))
                continue;
            db::Field* f = sourceField(column, itemRows);
            // f cannot be null here, since writable() just accepted the same column through the
            // same lookup.
            db::Field& copy = tblUnos->addField(f->name(), f->type(), f->size(), f->scale());
            copy.setLabel(f->label());
            copy.setDisplayFormat(f->displayFormat());
            copy.setVisible(f->isVisible());
            sources.push_back({&column, f});
        }
    }
    // entryColumns_ counts the copied fields; zero means that choosing an asset adds it at once.
    entryColumns_ = static_cast<int>(sources.size());
    // Each entry column takes the document grid's title, width, button style, pick lists, check
    // values and any valid colours, so that typing behaves as it does in the document.
    for (const Source& s : sources) {
        forms::DbGridColumn& c = dbgUnos->addColumn(s.field->name(), s.column->title(), s.column->width());
        c.setButtonStyle(s.column->buttonStyle());
        c.setPickList(s.column->pickList());
        c.setPickValues(s.column->pickValues());
        c.setValueChecked(s.column->valueChecked());
        c.setValueUnchecked(s.column->valueUnchecked());
        if (s.column->color().isValid())
            c.setColor(s.column->color());
        if (s.column->textColor().isValid())
            c.setTextColor(s.column->textColor());
    }
    // Without entry columns tblUnos is never opened, and both the panel and its toolbar stay
    // hidden.
    if (entryColumns_ > 0) {
        tblUnos->open();
        dbgUnos->setDataset(tblUnos);
        connect(dbgUnos, &forms::DbGrid::enterPressed, this, [this] { btnDodajClick(); });
        // The filter lets focusing an empty entry grid choose the list's asset (see eventFilter).
        dbgUnos->installEventFilter(this);
    } else {
        panel->hide();
    }
    tbUnos->setVisible(entryColumns_ > 0);
}

void TfrmSearchOS::ChooseRow()
{
    // Nothing happens without an open, non-empty list that has a current row.
    if (!qryOS || !qryOS->isActive() || qryOS->isEmpty() || qryOS->currentRow() < 0)
        return;
    chosenIb_ = qryOS->fieldByName(QStringLiteral("IB")).asString();
    // Without entry columns there is nothing to type, so the item is written at once.
    if (entryColumns_ == 0) {
        btnDodajClick();
        return;
    }
    try {
        // If prefilling throws, the error is shown and focus stays where it is; chosenIb_ keeps
        // the new asset.
        prefill();
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        return;
    }
    dbgUnos->setFocus();
    // Focus moves to the first cell of the single entry row.
    dbgUnos->setCurrentIndex(dbgUnos->model()->index(0, 0));
}

void TfrmSearchOS::prefill()
{
    // One entry row belongs to one chosen asset: choosing another replaces it.
    if (tblUnos->isEditing())
        tblUnos->cancel();
    tblUnos->emptyTable();
    tblUnos->append();
    const int kind = host_.documentKind();
    // asset() reads from qryOS's current row. set() skips any field the entry row does not have,
    // and it writes 0 instead of a null.
    auto asset = [this](const char* name) { return qryOS->fieldByName(QLatin1String(name)).value(); };
    auto set = [this](const char* name, const fb::Value& value) {
        if (db::Field* f = tblUnos->findField(QLatin1String(name)))
            f->setValue(fb::isNull(value) ? fb::Value{std::int64_t{0}} : value);
    };
    // Kind 202 starts KOEF at 0; other kinds use the asset's STOPA. Only kind 210 copies amounts
    // from the asset, with P_OTPVRED also taken from OTPVRED: NABVRED 1000 and OTPVRED 400 give
    // 1000, 400 and 400. Every other kind starts them at 0, and KOL and RASHKOL always start at 1.
    const fb::Value zero{std::int64_t{0}};
    set("KOL", fb::Value{std::int64_t{1}});
    set("RASHKOL", fb::Value{std::int64_t{1}});
    set("KOEF", kind == 202 ? zero : asset("STOPA"));
    set("ULAGANJE", zero);
    set("NABVRED", kind == 210 ? asset("NABVRED") : zero);
    set("OTPVRED", kind == 210 ? asset("OTPVRED") : zero);
    set("P_OTPVRED", kind == 210 ? asset("OTPVRED") : zero);
    // The prefilled row is posted, so what the user types later is an edit of a stored row.
    tblUnos->post();
}

bool TfrmSearchOS::btnDodajClick()
{
    if (chosenIb_.isEmpty()) {
        // Enter on an empty entry grid: the list's asset first.
        if (entryColumns_ > 0 && tblUnos->isEmpty())
            ChooseRow();
        return false;
    }
    auto* cx = forms::formContext();
    // Nothing is written without a connected work database.
    if (!cx || !cx->db.work().connected())
        return false;
    ItemEntry entry;
    if (entryColumns_ > 0) {
        try {
            // A pending edit is posted first. If the post fails or throws, the row and the choice
            // are kept so the user can correct it.
            if (tblUnos->isEditing() && !tblUnos->post())
                return false;
        } catch (const std::exception& e) {
            base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
            dbgUnos->setFocus();
            return false;
        }
        if (tblUnos->isEmpty())
            return false;
        // An emptied cell counts as 0.
        auto integer = [this](const char* name) -> std::optional<int> {
            db::Field* f = tblUnos->findField(QLatin1String(name));
            // The lambdas return nullopt only when the entry row lacks the field, leaving that
            // part of the ItemEntry unset; KOEF is handled in the same way through the if below.
            return f ? std::optional<int>(static_cast<int>(f->asInteger())) : std::nullopt;
        };
        auto money = [this](const char* name) -> std::optional<base::Money> {
            db::Field* f = tblUnos->findField(QLatin1String(name));
            return f ? std::optional<base::Money>(base::Money::fromDecimal(f->asDecimal())) : std::nullopt;
        };
        entry.kol = integer("KOL");
        entry.rashkol = integer("RASHKOL");
        if (db::Field* f = tblUnos->findField(QStringLiteral("KOEF")))
            entry.koef = f->asDecimal();
        entry.ulaganje = money("ULAGANJE");
        entry.nabvred = money("NABVRED");
        entry.otpvred = money("OTPVRED");
        entry.pOtpvred = money("P_OTPVRED");
    }

    // A non-zero veto stops the write. With an entry row, the choice is kept and focus goes back
    // to the row; without one, the choice is forgotten.
    if (host_.VetoNewItem() != 0) {
        if (entryColumns_ > 0)
            dbgUnos->setFocus();
        else
            chosenIb_.clear();
        return false;
    }
    const int kind = host_.documentKind();
    const std::int64_t number = host_.documentNumber();
    std::int64_t key = 0;
    // The core checks the document, refuses a second item of the asset and
    // retries the key; it shows its own refusals.
    const DocumentOutcome outcome = addDocumentItem(*cx, kind, number, chosenIb_.toStdString(), entry, &key);
    if (!outcome.ok()) {
        // Without an entry row the choice is forgotten on any failure. With one it is kept for
        // correction, except when the asset is gone.
        if (entryColumns_ == 0)
            chosenIb_.clear();
        if (outcome.status == DocumentStatus::NoAsset) {
            // Deleted by someone else meanwhile.
            chosenIb_.clear();
            if (entryColumns_ > 0)
                tblUnos->emptyTable();
            // The list is reloaded so that the vanished asset drops out, and focus goes back to
            // the search box.
            OpenData();
            focusSearch();
        } else if (entryColumns_ > 0) {
            dbgUnos->setFocus();
        }
        return false;
    }
    host_.itemAdded(key);
    // For kind 200 the caption shows the header's potrazuje as the total; a missing header gives a
    // zero amount.
    if (kind == 200) {
        // The header totals were read again by the host.
        const auto header = readDocumentHeader(*cx, kind, number);
        const base::Money total = header ? header->potrazuje : base::Money{};
        host_.setDocumentCaption(QStringLiteral("Pocetno stanje br. ") + QString::number(number) +
                                 QStringLiteral(")           Uk.prodajna vrednost: ") +
                                 db::formatNumber(total.toDecimal(), kAmount));
    }
    // On success the choice and the entry row are cleared, so the next Enter or click starts on a
    // new asset while the picker stays open.
    chosenIb_.clear();
    if (entryColumns_ > 0)
        tblUnos->emptyTable();
    focusSearch();
    return true;
}

void TfrmSearchOS::focusSearch()
{
    // The search box gets focus and its text is selected only when it is visible.
    if (edtTrazi->isVisibleTo(this)) {
        edtTrazi->setFocus();
        edtTrazi->selectAll();
    }
}

void TfrmSearchOS::btnNewClick()
{
    TfrmOsEdit::NewFromList(*this, qryOS);
}

void TfrmSearchOS::btnDetailClick()
{
    // edit_ is passed by reference so that editWindow() can report the detail window while it
    // exists; the QPointer becomes null once that window is destroyed.
    TfrmOsEdit::DetailFromList(*this, qryOS, edit_);
}

void TfrmSearchOS::btnDeleteClick()
{
    QString question;
    // With no current row the question stays empty and DeleteCurrent receives an empty string.
    if (qryOS && qryOS->isActive() && !qryOS->isEmpty())
        question = QStringLiteral("Da li zaista zelite da iz evidencije obrisete osnovno sredstvo \r\n") +
                   qryOS->fieldByName(QStringLiteral("IB")).asString() + QStringLiteral(" - ") +
                   qryOS->fieldByName(QStringLiteral("NAZIV")).asString() + QStringLiteral(" ?");
    DeleteCurrent(question);
}

bool TfrmSearchOS::eventFilter(QObject* watched, QEvent* event)
{
    // Coming into an empty entry grid (by mouse or key, not by the window
    // becoming active again) chooses the list's asset.
    if (watched == dbgUnos && event->type() == QEvent::FocusIn && tblUnos->isActive() && tblUnos->isEmpty()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that returns with the window becoming active, or after a popup closes, does not
        // choose, so switching windows does not add a row.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ChooseRow();
    }
    return TpraSearchForm::eventFilter(watched, event);
}

void TfrmSearchOS::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the picker from the list and from the entry grid alike
    // (a cell being edited takes its own Esc first).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Only a plain Esc closes the picker; Esc with a modifier goes on to the base class.
        event->accept();
        close();
        return;
    }
    TpraSearchForm::keyPressEvent(event);
}

void pickAssets(AssetDocumentHost& host, int sortIndex)
{
    // The picker is modal and parented to the document's window, and the sort is set before it is
    // shown.
    TfrmSearchOS picker(host, host.documentWindow());
    picker.SetSortIndex(sortIndex);
    picker.exec();
}

}  // namespace os::assets
