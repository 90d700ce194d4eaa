/*
 * Base window for one kind of asset document: header fields above an items grid, navigation by
 * document number, locking, statuses and two dock windows. qryListaDok holds the kind's document
 * numbers, highest first; qryDokument holds the one header shown; qryStav holds its items;
 * qryDokStatus holds its statuses. Prepare fixes the kind, reads settings and the kind's name,
 * fills the list and loads a document. LoadDocument and RefreshDocument reopen the header, then
 * call showHeader, ApplyDocumentMode and updateCommands. Header widgets write through
 * beginHeaderEdit, which checks lock and rights first, and CanLeave guards every step that would
 * drop unsaved edits.
 */
#include "assets/pradokument.h"

#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "assets/core/assetdocument.h"
#include "assets/core/cardrecompute.h"
#include "assets/documentwindows.h"
#include "db/datamodule.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/rights.h"
#include "platform/settings.h"
#include "base/interaction.h"
#include "forms/dbgrid.h"
#include "forms/formkit.h"
#include "forms/pratabelaenv.h"

namespace os::assets {

using base::Interaction;
using base::MessageKind;

namespace {

const QString kUnsaved = QStringLiteral("Imate nesnimljenih izmena! Zelite li ih snimiti?");
const QString kBadSearch = QStringLiteral("Neispravna vrednost u polju za pretrazivanje!");
const QString kLockAsk = QStringLiteral("Sigurno zelite blokadu daljih izmena na dokumentu?");
const QString kUnlockAsk = QStringLiteral("Sigurno zelite da dozvolite izmene na dokumentu?");
const QString kRefused = QStringLiteral("Trazena akcija vam nije dozvoljena!");
const QString kEdited = QStringLiteral("Izmenjeno");

// The value is read as a decimal with two places. A value that does not convert, such as a null,
// gives a default Money.
base::Money moneyOf(const fb::Value& v)
{
    auto d = fb::toDecimal(v, 2);
    return d ? base::Money::fromDecimal(*d) : base::Money{};
}

QString amountText(const fb::Value& v)
{
    return moneyOf(v).toString();
}

}  // namespace

// The datasets are made first, because the header, commands and dock windows connect to them. The
// status panels come after the commands.
TpraDokument::TpraDokument(DocumentLayout layout, QWidget* parent) : QMainWindow(parent), layout_(std::move(layout))
{
    setObjectName(QString::fromLatin1(layout_.section));
    setWindowTitle(QString::fromUtf8(layout_.caption));
    naziv_ = windowTitle();
    // Without delete-on-close, closing only hides the window, so callers can still read
    // currentNumber after the modal run.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The default item sort; readSettings may replace it.
    sortField_ = QStringLiteral("OSKARTID");
    sortOrigin_ = QStringLiteral("OSKART.OSKARTID");

    auto* central = new QWidget(this);
    auto* box = new QVBoxLayout(central);
    box->setContentsMargins(2, 2, 2, 2);
    setCentralWidget(central);

    createDatasets();
    createHeader();
    box->addWidget(pnlZaglavlje);
    createItems();
    box->addWidget(dbgStavke, 1);
    createCommands();
    createToolWindows();

    auto* bar = statusBar();
    // Creates three labels, each stretched equally along the status bar.
    for (auto& p : panels_) {
        p = new QLabel(this);
        bar->addWidget(p, 1);
    }
    setPanel(2, QStringLiteral("SS"));
    updateCommands();
}

TpraDokument::~TpraDokument() = default;

db::DbContext* TpraDokument::context() const
{
    return forms::formContext();
}

QString TpraDokument::settingsKey() const
{
    // The sort, check states and dock places are kept per document section under this key.
    return QStringLiteral("Software\\TARVO Computers\\VUZ\\") + QString::fromLatin1(layout_.section);
}

QString TpraDokument::panelText(int panel) const
{
    // An index outside 0..2, or a label not yet made, gives empty text. setPanel ignores such an
    // index in the same way.
    return panel >= 0 && panel < 3 && panels_[panel] ? panels_[panel]->text() : QString();
}

void TpraDokument::setPanel(int panel, const QString& text)
{
    if (panel >= 0 && panel < 3 && panels_[panel])
        panels_[panel]->setText(text);
}

// ---------------------------------------------------------------- datasets

void TpraDokument::createDatasets()
{
    // All five datasets are requested, but they are configured only when qryDokument was made.
    qryVrstaDok = forms::makeWorkDataset(this);
    qryListaDok = forms::makeWorkDataset(this);
    qryDokument = forms::makeWorkDataset(this);
    qryStav = forms::makeWorkDataset(this);
    qryDokStatus = forms::makeWorkDataset(this);
    if (!qryDokument)
        return;
    qryVrstaDok->setObjectName(QStringLiteral("qryVrstaDok"));
    qryVrstaDok->setSelectSql(QStringLiteral("SELECT * FROM VRSTADOK WHERE VRDOK = :VD"));
    qryVrstaDok->setReadOnly(true);
    qryListaDok->setObjectName(QStringLiteral("qryListaDok"));
    qryListaDok->setSelectSql(QStringLiteral("SELECT BRDOK FROM OSDOK WHERE VRDOK = :VRDOK ORDER BY BRDOK DESC"));
    qryListaDok->setReadOnly(true);
    qryDokument->setObjectName(QStringLiteral("qryDokument"));
    qryDokument->setSelectSql(QStringLiteral("SELECT * FROM OSDOK WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK"));
    qryDokument->setUpdateTable(QStringLiteral("OSDOK"));
    qryDokument->setKeyFields(QStringLiteral("VRDOK;BRDOK"));
    qryDokument->setParam(QStringLiteral("VRDOK"), std::int64_t{layout_.kind});
    // Until a document is loaded, the header is bound to -1, the number this class uses for "no
    // document".
    qryDokument->setParam(QStringLiteral("BRDOK"), std::int64_t{-1});
    // Keeps the buttons in step with the header's browse, edit and insert states.
    connect(qryDokument, &db::Dataset::stateChanged, this, [this] { updateCommands(); });
    qryStav->setObjectName(QStringLiteral("qryStav"));
    qryDokStatus->setObjectName(QStringLiteral("qryDokStatus"));
    qryDokStatus->setSelectSql(QStringLiteral(
        "SELECT D.STATUS, D.STATUSID, D.ZAPID, D.VRDOK, D.BRDOK, D.DATUMOD, D.VREMEOD, D.DATUMDO, D.VREMEDO, S.SYS "
        "FROM DOKSTATUS D LEFT JOIN STATUSDOK S ON S.VRDOK = D.VRDOK AND S.STATUSID = D.STATUSID "
        "WHERE D.VRDOK = :VD AND D.BRDOK = :BD ORDER BY D.VRDOK, D.STATUSID"));
    qryDokStatus->setUpdateTable(QStringLiteral("DOKSTATUS"));
    qryDokStatus->setKeyFields(QStringLiteral("VRDOK;BRDOK;STATUSID"));
}

void TpraDokument::bindDocument(db::SqlDataset& ds) const
{
    ds.setParam(QStringLiteral("VRDOK"), std::int64_t{layout_.kind});
    // Binds the kind and the shown number, which is -1 when there is none.
    ds.setParam(QStringLiteral("BRDOK"), currentNumber());
}

std::int64_t TpraDokument::currentNumber() const
{
    // Gives -1 for no dataset, an inactive or empty one, or a BRDOK that is not an integer.
    if (!qryDokument || !qryDokument->isActive() || qryDokument->isEmpty())
        return -1;
    return fb::toInt(qryDokument->fieldByName(QStringLiteral("BRDOK")).value()).value_or(-1);
}

std::int64_t TpraDokument::documentNumber() const
{
    // While a new header is being inserted the number is 0. Otherwise -1 is clamped to 0, so hosts
    // only see 0 or a real number.
    if (!qryDokument || qryDokument->state() == db::DatasetState::Insert)
        return 0;
    return std::max<std::int64_t>(currentNumber(), 0);
}

std::optional<fb::Date> TpraDokument::documentDate() const
{
    if (!qryDokument || !qryDokument->isActive() || qryDokument->isEmpty())
        return std::nullopt;
    const fb::Value v = qryDokument->fieldByName(QStringLiteral("DATUM")).value();
    // Only a DATUM that actually holds a date counts; a null DATUM gives nullopt.
    if (auto d = std::get_if<fb::Date>(&v))
        return *d;
    return std::nullopt;
}

db::Dataset* TpraDokument::itemsDataset()
{
    return qryStav;
}

bool TpraDokument::isLocked() const
{
    if (!qryDokument || !qryDokument->isActive() || qryDokument->isEmpty())
        return false;
    // Locked only when FLAG is exactly 1; a null FLAG reads as 0.
    return fb::toInt(qryDokument->fieldByName(QStringLiteral("FLAG")).value()).value_or(0) == 1;
}

// ---------------------------------------------------------------- header

void TpraDokument::createHeader()
{
    pnlZaglavlje = new QWidget(this);
    pnlZaglavlje->setObjectName(QStringLiteral("pnlZaglavlje"));
    auto* row = new QHBoxLayout(pnlZaglavlje);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    row->addLayout(left, 1);
    row->addLayout(right, 1);

    edtBrDok = new QLineEdit(pnlZaglavlje);
    edtBrDok->setObjectName(QStringLiteral("edtBrDok"));
    edtBrDok->setReadOnly(true);
    edtDatum = new QDateEdit(pnlZaglavlje);
    edtDatum->setObjectName(QStringLiteral("edtDatum"));
    edtDatum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edtDatum->setCalendarPopup(true);
    // Without a document the date shows empty (the lowest date, shown blank).
    edtDatum->setMinimumDate(QDate(1900, 1, 1));
    edtDatum->setSpecialValueText(QStringLiteral(" "));
    edtDatum->setDate(edtDatum->minimumDate());
    edtOpis = new QLineEdit(pnlZaglavlje);
    edtOpis->setObjectName(QStringLiteral("edtOpis"));
    edtOpis->setMaxLength(30);
    cobZapId = new QComboBox(pnlZaglavlje);
    cobZapId->setObjectName(QStringLiteral("cobZapId"));
    left->addRow(QStringLiteral("Broj : "), edtBrDok);
    left->addRow(QStringLiteral("Datum : "), edtDatum);
    left->addRow(QStringLiteral("Napomena : "), edtOpis);
    left->addRow(QStringLiteral("Referent : "), cobZapId);

    // The label takes the kind's caption, or else the fallback. The pair is shown when the kind
    // captions it, or when the layout has no columns and the fallback is non-empty. The base
    // layout thus shows Duguje and Potrazuje and hides the two "Pret" totals, whose fallback is
    // empty.
    auto total = [&](QLabel*& label, QLineEdit*& edit, const char* name, const char* caption, const char* fallback) {
        label = new QLabel(QString::fromUtf8(caption ? caption : fallback), pnlZaglavlje);
        edit = new QLineEdit(pnlZaglavlje);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        right->addRow(label, edit);
        // The base window shows the two totals; a kind hides what it does not label.
        const bool shown = caption != nullptr || (layout_.columns.empty() && fallback[0] != '\0');
        label->setVisible(shown);
        edit->setVisible(shown);
    };
    total(lblDuguje, edtDuguje, "edtDuguje", layout_.duguje, "Duguje : ");
    total(lblPotrazuje, edtPotrazuje, "edtPotrazuje", layout_.potrazuje, "Potrazuje : ");
    total(lblPretPot, edtPretPot, "edtPretPot", layout_.pretpot, "");
    total(lblPretDug, edtPretDug, "edtPretDug", layout_.pretdug, "");

    edtTraziDok = new QLineEdit(pnlZaglavlje);
    edtTraziDok->setObjectName(QStringLiteral("edtTraziDok"));
    edtTraziDok->setPlaceholderText(QStringLiteral("Broj dokumenta"));
    connect(edtTraziDok, &QLineEdit::returnPressed, this, [this] { SearchDocument(); });

    // The clerks of the working company.
    cobZapId->addItem(QString(), QVariant());
    if (auto* dm = db::DataModule::instance(); dm && dm->openLookup(db::Lookup::Zap)) {
        db::SqlDataset& zap = dm->lookup(db::Lookup::Zap);
        zap.fetchAll();
        const db::Field* id = zap.findField(QStringLiteral("ZAPID"));
        const db::Field* name = zap.findField(QStringLiteral("NAZIV"));
        // Each row shows NAZIV, or ZAPID's text when there is no NAZIV field. The item data is
        // ZAPID as a number, with 0 when it is not an integer.
        for (int r = 0; id && r < zap.rowCount(); ++r)
            cobZapId->addItem(name ? zap.text(r, name->index()) : zap.text(r, id->index()),
                              QVariant::fromValue<qlonglong>(fb::toInt(zap.value(r, id->index())).value_or(0)));
    }

    connect(edtDatum, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // showingHeader_ keeps showHeader's own setDate from starting an edit. Picking the lowest
        // date writes a null DATUM.
        if (!showingHeader_ && beginHeaderEdit())
            writeHeaderField(QStringLiteral("DATUM"), d == edtDatum->minimumDate()
                                                          ? fb::Value()
                                                          : fb::Value(db::Field::fromQDate(d)));
    });
    // textEdited fires only on typing, not on showHeader's setText, so no guard is needed here.
    // Emptied text writes null.
    connect(edtOpis, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (beginHeaderEdit())
            writeHeaderField(QStringLiteral("OPIS"), t.isEmpty() ? fb::Value() : fb::Value(t.toStdString()));
    });
    // activated fires only on a user's choice. The blank item carries no data and writes a null
    // ZAPID.
    connect(cobZapId, &QComboBox::activated, this, [this](int index) {
        if (!beginHeaderEdit())
            return;
        const QVariant v = cobZapId->itemData(index);
        writeHeaderField(QStringLiteral("ZAPID"), v.isValid() ? fb::Value(std::int64_t{v.toLongLong()}) : fb::Value());
    });
}

void TpraDokument::showHeader()
{
    showingHeader_ = true;
    const bool has = qryDokument && qryDokument->isActive() && !qryDokument->isEmpty();
    auto text = [&](const char* f) {
        return has ? qryDokument->fieldByName(QString::fromLatin1(f)).asString() : QString();
    };
    auto amount = [&](const char* f) {
        return has ? amountText(qryDokument->fieldByName(QString::fromLatin1(f)).value()) : QString();
    };
    edtBrDok->setText(text("BRDOK"));
    if (auto d = documentDate())
        edtDatum->setDate(db::Field::toQDate(*d));
    else
        edtDatum->setDate(edtDatum->minimumDate());
    edtOpis->setText(text("OPIS"));
    // A null ZAPID reads as -1. That id is not found among the items, so the blank item is shown,
    // as it is when no document is shown.
    const QVariant zap = has ? QVariant::fromValue<qlonglong>(
                                   fb::toInt(qryDokument->fieldByName(QStringLiteral("ZAPID")).value()).value_or(-1))
                             : QVariant();
    const int zi = zap.isValid() ? cobZapId->findData(zap) : 0;
    cobZapId->setCurrentIndex(zi < 0 ? 0 : zi);
    edtDuguje->setText(amount("DUGUJE"));
    edtPotrazuje->setText(amount("POTRAZUJE"));
    edtPretDug->setText(amount("PRETDUG"));
    edtPretPot->setText(amount("PRETPOT"));
    showingHeader_ = false;
    // Fills the "nastao/pretvoren" label from the source and target document fields; without a
    // document each field is empty.
    if (dockInOut) {
        auto* label = dockInOut->findChild<QLabel*>(QStringLiteral("lblInOut"));
        if (label)
            label->setText(QStringLiteral("Nastao iz dokumenta : ") + text("VRDOKIN") + QStringLiteral(" - ") +
                           text("BRDOKIN") + QStringLiteral("\nPretvoren u dokument : ") + text("VRDOKOUT") +
                           QStringLiteral(" - ") + text("BRDOKOUT"));
    }
}

bool TpraDokument::beginHeaderEdit()
{
    if (!qryDokument || !qryDokument->isActive())
        return false;
    // Once editing has begun, further changes skip the checks below.
    if (qryDokument->isEditing())
        return true;
    // An empty or locked header refuses the edit. showHeader puts back the value the widget had
    // just changed.
    if (qryDokument->isEmpty() || isLocked()) {
        showHeader();
        return false;
    }
    if (!checkChangeRights()) {
        // As "Odustani": the shown values go back.
        showHeader();
        return false;
    }
    qryDokument->edit();
    return true;
}

void TpraDokument::writeHeaderField(const QString& field, const fb::Value& value)
{
    try {
        // A refused value is reported; updateCommands still runs so the buttons follow the edit
        // state.
        qryDokument->fieldByName(field).setValue(value);
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    updateCommands();
}

bool TpraDokument::checkChangeRights()
{
    auto* cx = context();
    // Without a context or a shown document, nothing is checked and the answer is yes. Otherwise
    // only the kind and ZAPID are passed to checkCanChange.
    if (!cx || !qryDokument || !qryDokument->isActive() || qryDokument->isEmpty())
        return true;
    DocumentHeader h;
    h.vrdok = layout_.kind;
    if (auto z = fb::toInt(qryDokument->fieldByName(QStringLiteral("ZAPID")).value()))
        h.zapid = static_cast<int>(*z);
    return checkCanChange(*cx, h).ok();
}

bool TpraDokument::itemsChangeable() const
{
    // Items are not changeable while there is no document, a header is being inserted, or the
    // document is locked. Without a context they are changeable.
    auto* cx = context();
    if (!qryDokument || !qryDokument->isActive() || qryDokument->isEmpty() ||
        qryDokument->state() == db::DatasetState::Insert || isLocked())
        return false;
    if (!cx)
        return true;
    const auto zap = fb::toInt(qryDokument->fieldByName(QStringLiteral("ZAPID")).value());
    // The documents right is always needed. The others' documents right is needed only when ZAPID
    // is not the logged-in user: with ZAPID 5 and user 5, the first check alone decides.
    const bool own = zap && *zap == cx->login.userId;
    return db::checkRightSilentForKind(*cx, layout_.kind, 'M', db::RightsBase::kDocuments) &&
           (own || db::checkRightSilentForKind(*cx, layout_.kind, 'M', db::RightsBase::kOthersDocuments));
}

int TpraDokument::CheckHeaderDate()
{
    // Without a context the date passes as 0. SaveHeader treats the result 7 as a date out of
    // range.
    auto* cx = context();
    if (!cx)
        return 0;
    DocumentHeader h;
    h.vrdok = layout_.kind;
    h.datum = documentDate();
    return checkHeaderDate(*cx, h);
}

// Returns 0 when saved or when nothing was being edited, 7 for a date out of range or a date
// locked, and 99 for any other failure.
int TpraDokument::SaveHeader()
{
    if (!qryDokument || !qryDokument->isEditing())
        return 0;
    auto* cx = context();
    if (CheckHeaderDate() == 7) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(documentText::kDateOutOfRange));
        if (edtDatum->isEnabled() && !edtDatum->isReadOnly())
            edtDatum->setFocus();
        return 7;
    }
    // A new header is not posted through the dataset. createDocument writes it, the appended row
    // is cancelled, and the list and document are reread by the new number.
    if (qryDokument->state() == db::DatasetState::Insert) {
        DocumentHeader h;
        h.vrdok = layout_.kind;
        h.brdok = fb::toInt(qryDokument->fieldByName(QStringLiteral("BRDOK")).value()).value_or(-1);
        h.datum = documentDate();
        h.opis = qryDokument->fieldByName(QStringLiteral("OPIS")).asString().toStdString();
        if (auto z = fb::toInt(qryDokument->fieldByName(QStringLiteral("ZAPID")).value()))
            h.zapid = static_cast<int>(*z);
        // Without a context the save counts as failed and returns 99.
        const DocumentOutcome r = cx ? createDocument(*cx, h) : DocumentOutcome{DocumentStatus::Failed, {}};
        if (!r.ok())
            return r.status == DocumentStatus::DateLocked ? 7 : 99;
        qryDokument->cancel();
        reloadList();
        LoadDocument(h.brdok, true, -1);
    } else {
        try {
            if (!qryDokument->post())
                return 99;
        } catch (const std::exception& e) {
            Interaction::current().message(MessageKind::Error, QString::fromUtf8(documentText::kSaveFailed) +
                                                                   QStringLiteral("\n") + QString::fromUtf8(e.what()));
            return 99;
        }
        showHeader();
    }
    // Runs after either path, so statuses, lock mode and buttons match the saved header.
    loadStatuses();
    ApplyDocumentMode(isLocked() ? ModeLocked : ModeEditable, false);
    updateCommands();
    return 0;
}

bool TpraDokument::PrintDocument()
{
    // Gives false without a registered printer, without a shown document, or while the header is
    // being edited.
    const auto* printer = shell::WindowRegistry::documentPrinter();
    const std::int64_t number = currentNumber();
    if (!printer || number < 0 || (qryDokument && qryDokument->isEditing()))
        return false;
    if (auto* cx = context()) {
        if (!db::checkRightForKind(*cx, layout_.kind, 'P', {}, db::RightsBase::kDocuments))
            return false;
        // An unlocked document needs a further right, and a refusal names it in its message.
        // Without a context neither check is made.
        if (!isLocked() && !db::checkRightForKind(*cx, layout_.kind, 'P',
                                                  "Nije dozvoljeno stampanje nezakljucanog dokumenta!",
                                                  db::RightsBase::kPrintUnlocked))
            return false;
    }
    (*printer)(this, layout_.kind, number);
    return true;
}

// The order matters. The insert right is checked first, then CanLeave may save or drop pending
// edits, and only then is the old document's items dataset closed and a new header appended.
void TpraDokument::NoviClick()
{
    auto* cx = context();
    if (!qryDokument)
        return;
    if (cx && !db::checkRightForKind(*cx, layout_.kind, 'I', {}, db::RightsBase::kDocuments))
        return;
    if (!CanLeave())
        return;
    if (qryStav)
        qryStav->close();
    pnlZaglavlje->show();
    mnuSkloniZaglavlje->setChecked(false);
    try {
        if (!qryDokument->isActive())
            qryDokument->open();
        const DocumentHeader h = cx ? newDocumentHeader(*cx, layout_.kind) : DocumentHeader{};
        qryDokument->append();
        auto set = [&](const char* f, const fb::Value& v) { qryDokument->fieldByName(QString::fromLatin1(f)).setValue(v); };
        set("VRDOK", std::int64_t{layout_.kind});
        set("BRDOK", h.brdok);
        set("DATUM", h.datum ? fb::Value(*h.datum) : fb::Value());
        set("ZAPID", h.zapid ? fb::Value(std::int64_t{*h.zapid}) : fb::Value());
        // The four totals start at zero with two decimals; FLAG 0 leaves the new document
        // unlocked.
        for (const char* f : {"DUGUJE", "POTRAZUJE", "PRETDUG", "PRETPOT"})
            set(f, fb::Decimal{0, 2});
        set("FLAG", std::int64_t{0});
        set("KONACNI", std::int64_t{0});
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
        return;
    }
    ApplyDocumentMode(ModeEditable, false);
    showHeader();
    ShowCommentState();
    ShowItemCount(0);
    updateCommands();
    edtDatum->setFocus();
}

void TpraDokument::OdustaniClick()
{
    if (qryDokument && qryDokument->isEditing())
        qryDokument->cancel();
    // An empty, numberless header after cancelling means a new header was dropped. Any other case
    // rereads the document shown, items included.
    if (qryDokument && qryDokument->isActive() && qryDokument->isEmpty() && currentNumber() < 0) {
        // A new header was dropped: back to the document shown before.
        LoadDocument(kNewest, true, -1);
        return;
    }
    RefreshDocument(true);
}

// ---------------------------------------------------------------- loading

void TpraDokument::reloadList()
{
    if (!qryListaDok)
        return;
    // A failed read is reported and leaves the list as the failed open left it.
    try {
        qryListaDok->close();
        qryListaDok->setParam(QStringLiteral("VRDOK"), std::int64_t{layout_.kind});
        qryListaDok->open();
        qryListaDok->fetchAll();
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

// Returns true when the document was NOT found. Navigate and SearchDocument use that to reload the
// document shown before.
bool TpraDokument::LoadDocument(std::int64_t number, bool closeItems, std::int64_t itemToSelect)
{
    if (!qryDokument)
        return true;
    if (closeItems && qryStav)
        qryStav->close();
    qryDokument->close();
    if (!qryListaDok->isActive())
        reloadList();
    // The list is sorted highest first, so row 0 is the newest number. An empty list gives -1,
    // which loads nothing.
    if (number == kNewest)
        number = qryListaDok->isEmpty() ? -1
                                        : fb::toInt(qryListaDok->value(0, 0)).value_or(-1);
    bool found = false;
    try {
        qryDokument->setParam(QStringLiteral("VRDOK"), std::int64_t{layout_.kind});
        qryDokument->setParam(QStringLiteral("BRDOK"), number);
        qryDokument->open();
        found = !qryDokument->isEmpty();
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    if (found) {
        qryListaDok->locate(QStringLiteral("BRDOK"), {fb::Value(number)});
        itemToSelect_ = itemToSelect;
        // Items are reopened only when closed. With closeItems false, an open items dataset is
        // kept as it stands.
        if (qryStav && !qryStav->isActive())
            openItems(itemToSelect);
        AfterLoad();
        loadStatuses();
    }
    // These run even when nothing was found, so the header shows empty and the buttons match.
    showHeader();
    ShowCommentState();
    ApplyDocumentMode(isLocked() ? ModeLocked : ModeEditable, false);
    updateNavigation();
    updateCommands();
    return !found;
}

int TpraDokument::RefreshDocument(bool reloadItems)
{
    // refreshing_ stops a refresh started from inside another one, such as one reached through
    // AfterLoad or dataset signals. The result is always 0.
    if (refreshing_ || !qryDokument)
        return 0;
    refreshing_ = true;
    // The number is read before the header closes, because closing empties currentNumber.
    const std::int64_t number = currentNumber();
    if (reloadItems && qryStav && number >= 0)
        openItems(-1);
    try {
        qryDokument->close();
        qryDokument->setParam(QStringLiteral("BRDOK"), number);
        qryDokument->open();
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    showHeader();
    ShowCommentState();
    loadStatuses();
    AfterLoad();
    ApplyDocumentMode(isLocked() ? ModeLocked : ModeEditable, false);
    updateCommands();
    refreshing_ = false;
    return 0;
}

void TpraDokument::updateNavigation()
{
    if (!qryListaDok)
        return;
    const int n = qryListaDok->rowCount();
    // With no document shown, every navigation button is disabled.
    const int row = currentNumber() >= 0 ? qryListaDok->currentRow() : -1;
    const bool some = row >= 0;
    // Higher rows are older documents. With five rows and row 0 shown, "Prvi" and "Prethodni" are
    // enabled and the other two disabled.
    btnPrvi->setEnabled(some && row < n - 1);
    btnPrethodni->setEnabled(some && row < n - 1);
    btnSledeci->setEnabled(some && row > 0);
    btnPoslednji->setEnabled(some && row > 0);
}

void TpraDokument::Navigate(QAction* which)
{
    auto* cx = context();
    if (!qryListaDok)
        return;
    if (cx && !db::checkRightForKind(*cx, layout_.kind, 'V', {}, db::RightsBase::kNavigate))
        return;
    // BeforeNavigate runs before the leave check, so it can still change what CanLeave sees.
    BeforeNavigate();
    if (currentNumber() < 0 || !CanLeave())
        return;
    // A dropped new header leaves the document shown before it.
    const std::int64_t current = currentNumber();
    if (current < 0 || qryListaDok->isEmpty())
        return;
    // Rows hold numbers highest first: "Poslednji" goes to row 0, "Prvi" to the last row,
    // "Prethodni" one row down and "Sledeci" one row up, each clamped. From row 2 of 5,
    // "Prethodni" goes to row 3.
    qryListaDok->locate(QStringLiteral("BRDOK"), {fb::Value(current)});
    int row = qryListaDok->currentRow();
    if (which == btnPoslednji)
        row = 0;
    else if (which == btnPrvi)
        row = qryListaDok->rowCount() - 1;
    else if (which == btnPrethodni)
        row = std::min(row + 1, qryListaDok->rowCount() - 1);
    else if (which == btnSledeci)
        row = std::max(row - 1, 0);
    const std::int64_t target = fb::toInt(qryListaDok->value(row, 0)).value_or(current);
    // When the target no longer loads, the document shown before is loaded again.
    if (target != current && LoadDocument(target, true, -1))
        LoadDocument(current, true, -1);
    updateNavigation();
}

void TpraDokument::SearchDocument()
{
    auto* cx = context();
    if (cx && !db::checkRightForKind(*cx, layout_.kind, 'V', {}, db::RightsBase::kNavigate))
        return;
    bool ok = false;
    // Surrounding spaces are trimmed, so " 12 " is accepted, while "12a" is rejected with a
    // message.
    const std::int64_t wanted = edtTraziDok->text().trimmed().toLongLong(&ok);
    if (!ok) {
        Interaction::current().message(MessageKind::Error, kBadSearch);
        return;
    }
    if (!CanLeave())
        return;
    const std::int64_t current = currentNumber();
    bool listed = qryListaDok && qryListaDok->locate(QStringLiteral("BRDOK"), {fb::Value(wanted)});
    if (qryListaDok && !listed) {
        // Another workstation may have added it since the list was read.
        reloadList();
        listed = qryListaDok->locate(QStringLiteral("BRDOK"), {fb::Value(wanted)});
    }
    // A number still missing after one reload loads nothing. Asking for the number already shown
    // loads nothing either.
    if (listed && wanted != current && LoadDocument(wanted, true, -1) && current >= 0)
        LoadDocument(current, true, -1);
    // Selecting the text lets the next number be typed over it.
    edtTraziDok->selectAll();
}

// ---------------------------------------------------------------- leaving

bool TpraDokument::CanLeave()
{
    // Without pending edits, leaving is allowed without asking.
    const bool header = qryDokument && qryDokument->isEditing();
    const bool items = qryStav && qryStav->isEditing();
    if (!header && !items)
        return true;
    switch (forms::askYesNoCancel(this, kUnsaved)) {
    case forms::SaveAnswer::Cancel: return false;
    case forms::SaveAnswer::Yes:
        // On "Yes" the items are posted before the header is saved. A failure at either step keeps
        // the user on the document.
        if (items) {
            try {
                if (!qryStav->post())
                    return false;
            } catch (const std::exception& e) {
                Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
                return false;
            }
        }
        return !header || SaveHeader() == 0;
    case forms::SaveAnswer::No:
        if (items)
            qryStav->cancel();
        if (header) {
            const bool inserting = qryDokument->state() == db::DatasetState::Insert;
            qryDokument->cancel();
            // A dropped new header leaves no row, so the newest document is loaded in its place.
            if (inserting)
                LoadDocument(kNewest, true, -1);
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- locking

void TpraDokument::LockClick()
{
    auto* cx = context();
    const std::int64_t number = currentNumber();
    // Does nothing without a context, without a shown document, or while a new header is being
    // inserted.
    if (!cx || number < 0 || (qryDokument && qryDokument->state() == db::DatasetState::Insert))
        return;
    if (!checkChangeRights())
        return;
    const bool unlocking = isLocked();
    // Unlocking and locking are separate rights, chosen by the current lock state.
    if (!db::checkRightForKind(*cx, layout_.kind, 'M', {}, unlocking ? db::RightsBase::kUnlock : db::RightsBase::kLock))
        return;
    if (!CanLeave())
        return;
    if (!Interaction::current().confirm(unlocking ? kUnlockAsk : kLockAsk))
        return;
    if (unlocking) {
        qryDokument->edit();
        qryDokument->fieldByName(QStringLiteral("FLAG")).setValue(std::int64_t{0});
        // Unlocking writes FLAG 0 through the normal save. If the save fails, the edit is
        // cancelled so FLAG does not stay 0 unsaved.
        if (SaveHeader() != 0 && qryDokument->isEditing())
            qryDokument->cancel();
    } else {
        // The core writes FLAG and, where the kind wants it, today's date.
        lockDocument(*cx, layout_.kind, number);
    }
    // The document is reread, with its items, whichever way it went.
    RefreshDocument(true);
}

void TpraDokument::ApplyDocumentMode(int mode, bool recolour)
{
    (void)recolour;
    const bool editable = mode == ModeEditable;
    auto* cx = context();
    // The date stays read-only unless the document is editable and the user has the refresh right;
    // without a context the right counts as given.
    const bool dateRight = !cx || db::checkRightSilentForKind(*cx, layout_.kind, 'M', db::RightsBase::kOnRefresh);
    edtDatum->setReadOnly(!editable || !dateRight);
    edtOpis->setReadOnly(!editable);
    cobZapId->setEnabled(editable);
    if (qryStav)
        qryStav->setReadOnly(!editable);
    dbgStavke->setReadOnly(!editable);
    // The blocker keeps this check change from emitting toggled, so showing the mode does not
    // start a lock or unlock.
    const QSignalBlocker block(btnZakljucaj);
    btnZakljucaj->setChecked(mode == ModeLocked);
}

// ---------------------------------------------------------------- opening

void TpraDokument::Prepare(int kind, std::int64_t number, std::optional<std::int64_t> itemToSelect)
{
    // The kind is stored before readSettings and the queries, which all read layout_.kind.
    layout_.kind = kind;
    readSettings();
    if (qryVrstaDok) {
        try {
            qryVrstaDok->close();
            qryVrstaDok->setParam(QStringLiteral("VD"), std::int64_t{kind});
            qryVrstaDok->open();
            if (!qryVrstaDok->isEmpty()) {
                const QString naziv = qryVrstaDok->fieldByName(QStringLiteral("NAZIVDOK")).asString().trimmed();
                // A blank or missing NAZIVDOK keeps the caption from the constructor as the title.
                if (!naziv.isEmpty())
                    naziv_ = naziv;
            }
        } catch (const std::exception& e) {
            Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
        }
    }
    setWindowTitle(naziv_);
    if (auto* cx = context())
        dayMode_ = readPeriodMode(*cx) == PeriodMode::Days;
    // The items are set up before the list and the first load, since LoadDocument may open them.
    ensureItemsSetUp();
    reloadList();
    LoadDocument(number, true, itemToSelect.value_or(-1));

    auto* cx = context();
    // Without a context every right counts as given.
    auto has = [&](int base, char letter) { return !cx || db::checkRightSilentForKind(*cx, kind, letter, base); };
    btnStorno->setEnabled(has(db::RightsBase::kOnShow, 'M'));
    btnInfo->setEnabled(has(db::RightsBase::kOnShowView, 'V'));
    mnuExcel->setEnabled(has(db::RightsBase::kExport, 'I'));
    mnuPrikaci->setEnabled(has(db::RightsBase::kMail, 'I'));
    buildActionToolbar();
}

int TpraDokument::OpenDocument(int kind, std::int64_t number, std::optional<std::int64_t> itemToSelect)
{
    Prepare(kind, number, itemToSelect);
    return runModal();
}

int TpraDokument::runModal()
{
    forms::runModal(*this);
    const std::int64_t shown = currentNumber();
    // Returns the number shown when the modal run ends, or -1 when no document is shown.
    return shown >= 0 ? static_cast<int>(shown) : -1;
}

int TpraDokument::OpenNewDocument(int kind)
{
    // The newest document is loaded first. If NoviClick is refused, the window opens on that
    // document instead.
    Prepare(kind, kNewest);
    NoviClick();
    return runModal();
}

void TpraDokument::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Focus goes to the date for a new header, else to the items grid if visible, else to the
    // search box.
    if (qryDokument && qryDokument->state() == db::DatasetState::Insert)
        edtDatum->setFocus();
    else if (dbgStavke->isVisible())
        dbgStavke->setFocus();
    else
        edtTraziDok->setFocus();
}

void TpraDokument::closeEvent(QCloseEvent* event)
{
    // A cancelled leave keeps the window open and stores nothing.
    if (!CanLeave()) {
        event->ignore();
        return;
    }
    storeSettings();
    if (card_)
        card_->close();
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------- settings

void TpraDokument::readSettings()
{
    auto& s = platform::Settings::current();
    const QString key = settingsKey();
    const auto scope = platform::SettingsScope::User;
    // Without KeepsItemSort the stored sort is ignored and the kind's defaults apply.
    if (KeepsItemSort()) {
        sortField_ = s.text(scope, key, QStringLiteral("ShortOrderBy"), DefaultItemSortField());
        sortOrigin_ = s.text(scope, key, QStringLiteral("OrderBy"), DefaultItemOrigin());
        sortColumn_ = s.integer(scope, key, QStringLiteral("Strelica"), 0);
    } else {
        sortField_ = DefaultItemSortField();
        sortOrigin_ = DefaultItemOrigin();
        sortColumn_ = 0;
    }
    {
        // The check states are restored with their signals blocked, so their toggle handlers do
        // not run. The statuses dock visibility is then set directly.
        const QSignalBlocker b1(mnuPrikaziBrojSlogova), b2(mnuPrikaziStatuse);
        mnuPrikaziBrojSlogova->setChecked(s.integer(scope, key, QStringLiteral("btnPrikaziRecNo"), 0) == 1);
        mnuPrikaziStatuse->setChecked(s.integer(scope, key, QStringLiteral("mnuPrikaziStatuse"), 0) == 1);
    }
    dockStatusi->setVisible(mnuPrikaziStatuse->isChecked());
    auto place = [&](QDockWidget* dock, const QString& prefix, const QString& defaultArea) {
        const bool floating = s.integer(scope, key, prefix + QStringLiteral("Floating"), 0) == 1;
        const QString area = s.text(scope, key, prefix + QStringLiteral("Dock"), defaultArea);
        if (floating) {
            dock->setFloating(true);
            dock->resize(s.integer(scope, key, prefix + QStringLiteral("Width"), dock->width()),
                         s.integer(scope, key, prefix + QStringLiteral("Height"), dock->height()));
            dock->move(s.integer(scope, key, prefix + QStringLiteral("PosX"), dock->x()),
                       s.integer(scope, key, prefix + QStringLiteral("PosY"), dock->y()));
        } else {
            // Only "dockDole" docks at the bottom; any other text, including the "dockGlavni"
            // default and an empty value, docks on the right.
            addDockWidget(area == QLatin1String("dockDole") ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea,
                          dock);
        }
    };
    place(dockStatusi, QStringLiteral("Statusi"), QStringLiteral("dockGlavni"));
    place(dockInOut, QStringLiteral("InOut"), QStringLiteral("dockDole"));
}

void TpraDokument::storeSettings()
{
    auto& s = platform::Settings::current();
    const QString key = settingsKey();
    const auto scope = platform::SettingsScope::User;
    // The sort is stored only when the kind keeps it, mirroring readSettings.
    if (KeepsItemSort()) {
        s.setValue(scope, key, QStringLiteral("ShortOrderBy"), sortField_);
        s.setValue(scope, key, QStringLiteral("OrderBy"), sortOrigin_);
        s.setValue(scope, key, QStringLiteral("Strelica"), sortColumn_);
    }
    s.setValue(scope, key, QStringLiteral("mnuPrikaziStatuse"), mnuPrikaziStatuse->isChecked() ? 1 : 0);
    s.setValue(scope, key, QStringLiteral("btnPrikaziRecNo"), mnuPrikaziBrojSlogova->isChecked() ? 1 : 0);
    auto store = [&](QDockWidget* dock, const QString& prefix) {
        s.setValue(scope, key, prefix + QStringLiteral("Floating"), dock->isFloating() ? 1 : 0);
        // A floating dock stores an empty area, which readSettings places on the right if it is
        // later docked. Position and size are stored in every case.
        s.setValue(scope, key, prefix + QStringLiteral("Dock"),
                   dock->isFloating() ? QString()
                   : dockWidgetArea(dock) == Qt::BottomDockWidgetArea ? QStringLiteral("dockDole")
                                                                      : QStringLiteral("dockGlavni"));
        s.setValue(scope, key, prefix + QStringLiteral("PosX"), dock->x());
        s.setValue(scope, key, prefix + QStringLiteral("PosY"), dock->y());
        s.setValue(scope, key, prefix + QStringLiteral("Height"), dock->height());
        s.setValue(scope, key, prefix + QStringLiteral("Width"), dock->width());
    };
    store(dockStatusi, QStringLiteral("Statusi"));
    store(dockInOut, QStringLiteral("InOut"));
}

// ---------------------------------------------------------------- statuses

void TpraDokument::loadStatuses()
{
    // Statuses are read only while their dock is ticked; ticking it calls this again to read them.
    if (!qryDokStatus || !mnuPrikaziStatuse->isChecked())
        return;
    try {
        qryDokStatus->close();
        qryDokStatus->setParam(QStringLiteral("VD"), std::int64_t{layout_.kind});
        qryDokStatus->setParam(QStringLiteral("BD"), currentNumber());
        qryDokStatus->open();
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TpraDokument::createToolWindows()
{
    dockStatusi = new QDockWidget(QStringLiteral("Statusi dokumenta"), this);
    dockStatusi->setObjectName(QStringLiteral("dockStatusi"));
    dbgStatusi = new forms::DbGrid(dockStatusi);
    dbgStatusi->setObjectName(QStringLiteral("dbgStatusi"));
    dbgStatusi->datasetModel()->setAutoColumns(false);
    dbgStatusi->addColumn(QStringLiteral("STATUS"), QStringLiteral("S"));
    dbgStatusi->addColumn(QStringLiteral("STATUSID"), QStringLiteral("Status"));
    dbgStatusi->addColumn(QStringLiteral("ZAPID"), QStringLiteral("Zaposleni"));
    if (qryDokStatus) {
        dbgStatusi->setDataset(qryDokStatus);
        // Status rows whose SYS is 1 show red text.
        dbgStatusi->datasetModel()->setCellColorHook([this](int row, int, QColor&, QColor& text) {
            if (!qryDokStatus || !qryDokStatus->isActive())
                return;
            const db::Field* f = qryDokStatus->findField(QStringLiteral("SYS"));
            if (f && fb::toInt(qryDokStatus->value(row, f->index())).value_or(0) == 1)
                text = Qt::red;
        });
    }
    auto* statusPanel = new QWidget(dockStatusi);
    auto* statusBox = new QVBoxLayout(statusPanel);
    statusBox->setContentsMargins(0, 0, 0, 0);
    auto* statusBar = new QToolBar(statusPanel);
    statusBox->addWidget(statusBar);
    statusBox->addWidget(dbgStatusi, 1);
    // setUpStatuses must run before the loop below, which adds its actions to the dock's toolbar.
    setUpStatuses();
    for (QAction* a : {mnuDodajStatuse, mnuBrisiStatuse, btnBrisiStatus})
        statusBar->addAction(a);
    dockStatusi->setWidget(statusPanel);
    addDockWidget(Qt::RightDockWidgetArea, dockStatusi);
    // Both docks start hidden; readSettings and the menu ticks decide when they show.
    dockStatusi->hide();
    connect(mnuPrikaziStatuse, &QAction::toggled, this, [this](bool on) {
        dockStatusi->setVisible(on);
        loadStatuses();
    });

    dockInOut = new QDockWidget(QStringLiteral("nastao/pretvoren/ponovo otvori"), this);
    dockInOut->setObjectName(QStringLiteral("dockInOut"));
    auto* label = new QLabel(dockInOut);
    label->setObjectName(QStringLiteral("lblInOut"));
    dockInOut->setWidget(label);
    addDockWidget(Qt::BottomDockWidgetArea, dockInOut);
    dockInOut->hide();
    connect(mnuPrikaziInOut, &QAction::toggled, dockInOut, &QDockWidget::setVisible);
}

}  // namespace os::assets
