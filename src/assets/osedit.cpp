/*
 * An asset card editor built on the shared edit window. It uses a one-row dataset over OS keyed by
 * IB, widgets made here that are bound to its fields through bindings_, lookup combos, and the
 * rules for inventory numbers. Widget edits enter edit mode through beginEdit and write into the
 * fields. Dataset signals call showValues, which writes the field values back to the widgets while
 * showing_ is set, so those writes do not start new edits. New numbers are drawn according to
 * mode_ on a group or subgroup choice, or at save, and a save that breaks the unique key retries
 * with the next number. Deleting is refused while the asset has card rows.
 */
#include "assets/osedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include "assets/frameoslookup.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "base/failure.h"
#include "base/interaction.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/caller.h"
#include "forms/dbgrid.h"
#include "forms/pratabelaenv.h"
#include "shell/windowregistry.h"

namespace os::assets {

namespace {

// UKUPNABVRED and UKUPSADVRED are display totals rounded by ROUND2. Example: NABVRED 100.00, KOM 3
// and OTPVRED 50.00 give 300.00 and 250.00.
const char* const kSelect =
    "SELECT O.IB, O.NAZIV, O.NAP, O.AMG, O.AMGPID, O.GRUPAID, O.PODGRUPA, O.PPID, O.DATNAB, O.NABVRED, "
    "O.OTPVRED, O.P_OTPVRED, O.KOM, O.KOMRASHOD, O.AMORTIZOVAN, O.RASHODOVAN, O.VRDOK, O.BRDOK, O.DATPROM, "
    "O.TK, O.OJID, O.LOKACIJAID, O.ZAPID, O.POZICIJAID, ROUND2(O.NABVRED * O.KOM) AS UKUPNABVRED, "
    "ROUND2(O.NABVRED * O.KOM - O.OTPVRED) AS UKUPSADVRED, V.NAZIVDOK AS VRDOKNAZIV "
    "FROM OS O LEFT JOIN VRSTADOK V ON V.VRDOK = O.VRDOK WHERE O.IB = :IB";

// The card walk's columns are written on insert (the starting zeros) but
// never by an update from this window.
const char* const kInsert =
    "INSERT INTO OS (IB, NAZIV, NAP, AMG, AMGPID, GRUPAID, PODGRUPA, PPID, DATNAB, NABVRED, OTPVRED, P_OTPVRED, "
    "KOM, KOMRASHOD, AMORTIZOVAN, RASHODOVAN, TK, OJID, LOKACIJAID, ZAPID, POZICIJAID) VALUES (:IB, :NAZIV, :NAP, "
    ":AMG, :AMGPID, :GRUPAID, :PODGRUPA, :PPID, :DATNAB, :NABVRED, :OTPVRED, :P_OTPVRED, :KOM, :KOMRASHOD, "
    ":AMORTIZOVAN, :RASHODOVAN, :TK, :OJID, :LOKACIJAID, :ZAPID, :POZICIJAID)";
// The WHERE uses OLD_IB, so an IB changed through Izmena Inv. broja renames the row rather than
// missing it.
const char* const kUpdate =
    "UPDATE OS SET IB = :IB, NAZIV = :NAZIV, NAP = :NAP, AMG = :AMG, AMGPID = :AMGPID, GRUPAID = :GRUPAID, "
    "PODGRUPA = :PODGRUPA, PPID = :PPID, DATNAB = :DATNAB, TK = :TK, OJID = :OJID, LOKACIJAID = :LOKACIJAID, "
    "ZAPID = :ZAPID WHERE IB = :OLD_IB";
const char* const kDelete = "DELETE FROM OS WHERE IB = :OLD_IB";

// Shown in the IB edit while a new record is waiting for its automatic number.
const QString kAuto = QStringLiteral("<auto. dodela>");
const QString kHasCard = QStringLiteral("Osnovno sredstvo ima karticu! Brisanje nije dozvoljeno.");
const QString kTakesTaxGroup = QStringLiteral("Osnovno sredstvo ce dobiti poresku amortizacionu grupu kao grupa:");

void tell(base::MessageKind kind, const QString& text)
{
    base::Interaction::current().message(kind, text);
}

// Turns a field into the form the combos' item data is compared with: null becomes an invalid
// variant, strings are trimmed, and everything else is read as an integer.
QVariant variantOf(const db::Field& f)
{
    if (f.isNull())
        return {};
    if (f.type() == db::FieldType::String)
        return f.asString().trimmed();
    return QVariant::fromValue<qlonglong>(f.asInteger());
}

// The reverse of variantOf: an invalid variant becomes a null value, and text selects a string
// over an int64.
fb::Value valueOf(const QVariant& v, bool text)
{
    if (!v.isValid())
        return {};
    return text ? fb::Value{v.toString().toStdString()} : fb::Value{std::int64_t(v.toLongLong())};
}

}  // namespace

TfrmOsEdit::TfrmOsEdit(QWidget* owner, forms::TCaller* caller) : TpraEdit(owner, caller)
{
    setObjectName(QStringLiteral("frmOSEdit"));
    sectionName = QStringLiteral("frmOSEdit");
    setWindowTitle(QStringLiteral("Osnovno sredstvo"));
    if (qryDetalj) {
        qryDetalj->setObjectName(QStringLiteral("qryDetalj"));
        qryDetalj->setSelectSql(QString::fromLatin1(kSelect));
        qryDetalj->setInsertSql(QString::fromLatin1(kInsert));
        qryDetalj->setUpdateSql(QString::fromLatin1(kUpdate));
        qryDetalj->setDeleteSql(QString::fromLatin1(kDelete));
        qryDetalj->setKeyFields(QStringLiteral("IB"));
        // A new record starts with zero quantities, values and flags, and, when connected, with
        // the server's date as DATNAB.
        qryDetalj->hooks.onNewRecord += [](db::Dataset& d) {
            for (const char* name : {"KOM", "NABVRED", "OTPVRED", "P_OTPVRED", "AMORTIZOVAN", "RASHODOVAN", "KOMRASHOD"})
                d.fieldByName(QString::fromLatin1(name)).setInteger(0);
            if (auto* cx = forms::formContext(); cx && cx->db.work().connected())
                d.fieldByName(QStringLiteral("DATNAB")).setDate(db::serverToday(*cx));
        };
    }
    // The combos are created here, so this must run before fillLookupBox and loadDependentLists
    // below.
    bindControls();
    mnuIzmenaIB = mnuAkcijeMenu->addAction(QStringLiteral("Izmena Inv. broja"));
    mnuIzmenaIB->setObjectName(QStringLiteral("mnuIzmenaIB"));
    mnuIzmenaIB->setCheckable(true);
    connect(mnuIzmenaIB, &QAction::toggled, this, [this](bool on) {
        updateIbState();
        if (on)
            edtIB->setFocus();
    });
    connect(btnDelete, &QAction::triggered, this, [this] { DeleteRecord(); });

    mode_ = newIbModeFromParameter(forms::formParameterText("newib").toLongLong());
    // The group query also selects AMGPID. cobGrupaCloseUp and takeGroupTaxGroup read a group's
    // tax group from the item's Qt::UserRole + 1 data.
    fillLookupBox(cobGrupa, QString(),
                  "SELECT GRUPAID, NAZIV, AMGPID FROM GRUPA WHERE VRSTA = 7 ORDER BY NAZIV", {}, 2);
    fillLookupBox(cobOrgJed, QStringLiteral("< izaberite organizacionu jedinicu >"),
                  "SELECT ORGJED AS KLJUC, ORGJED, OPIS FROM ORGJEDIN ORDER BY ORGJED");
    fillLookupBox(cobAMG, QStringLiteral("< izaberite amortizacionu grupu >"),
                  "SELECT AMGID, STOPA, NAZIV FROM AMG ORDER BY AMGID");
    fillLookupBox(cobAMGP, QStringLiteral("< izaberite poresku amortizacionu grupu >"),
                  "SELECT AMGPID, STOPA, NAZIV FROM AMGP ORDER BY AMGPID");
    fillLookupBox(cobOdgovLice, QStringLiteral("< izaberite odgovorno lice >"),
                  "SELECT ZAPID, NAZIV FROM ZAPOSLENI WHERE GRUPA = 0 ORDER BY NAZIV");
    fillLookupBox(cobDobavljac, QStringLiteral("< izaberite dobavljaca >"),
                  "SELECT PPID, NAZIV FROM PARTNER ORDER BY NAZIV");
    // Fills the location and subgroup lists for the selections the combos have at this point.
    loadDependentLists();

    if (qryDetalj) {
        // Every change of state, row, reset or field shows the values again.
        connect(qryDetalj, &db::Dataset::stateChanged, this, [this] { showValues(); });
        connect(qryDetalj, &db::Dataset::reset, this, [this] { showValues(); });
        connect(qryDetalj, &db::Dataset::currentRowChanged, this, [this] { showValues(); });
        connect(qryDetalj, &db::Dataset::fieldChanged, this, [this] { showValues(); });
    }
}

TfrmOsEdit::~TfrmOsEdit() = default;

void TfrmOsEdit::bindControls()
{
    auto* general = new QFormLayout(tsGeneral);
    auto line = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    };
    auto box = [this](const char* name) {
        auto* b = new QComboBox(this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    edtIB = line("edtIB", true);
    edtNaziv = line("edtNaziv", false);
    cobAMG = box("cobAMG");
    cobAMGP = box("cobAMGP");
    cobGrupa = box("cobGrupa");
    cobPodgrupa = box("cobPodgrupa");
    cobOrgJed = box("cobOrgJed");
    cobLokacija = box("cobLokacija");
    cobOdgovLice = box("cobOdgovLice");
    general->addRow(QStringLiteral("&Inv. broj"), edtIB);
    general->addRow(QStringLiteral("&Naziv"), edtNaziv);
    general->addRow(QStringLiteral("Knjigovodstvena amortizaciona grupa"), cobAMG);
    general->addRow(QStringLiteral("Poreska amortizaciona grupa"), cobAMGP);
    general->addRow(QStringLiteral("&Grupa"), cobGrupa);
    general->addRow(QStringLiteral("Podgrupa"), cobPodgrupa);
    general->addRow(QStringLiteral("Org.jedinica"), cobOrgJed);
    general->addRow(QStringLiteral("Lokacija"), cobLokacija);
    general->addRow(QStringLiteral("Odgovorno lice"), cobOdgovLice);
    struct Shown {
        const char* field;
        const char* label;
    };
    const Shown shown[] = {
        {"KOM", "Kolicina"},
        {"NABVRED", "&Nabavna vred. - Jedinicno"},
        {"UKUPNABVRED", "Ukupno"},
        {"OTPVRED", "&Otpisana vred. - Ukupno - knjogovod."},
        {"UKUPSADVRED", "&Sadasnja vred."},
        {"KOMRASHOD", "Rashodovana kolicina"},
        {"VRDOKNAZIV", "Stanje postavio dokument"},
        {"BRDOK", "broj"},
        {"DATPROM", "Datum promene"},
    };
    for (const Shown& s : shown) {
        // Each shown field gets a read-only edit named edt plus the field name.
        auto* e = line((std::string("edt") + s.field).c_str(), true);
        general->addRow(QString::fromLatin1(s.label), e);
        bindings_.emplace_back(QString::fromLatin1(s.field), e);
    }
    chkAmortizovan = new QCheckBox(QStringLiteral("Amortizovan u celosti"), this);
    chkRashodovan = new QCheckBox(QStringLiteral("Rashodovano osnovno sredstvo(a)"), this);
    // The two checkboxes only display the flags: mouse input passes through them, they take no
    // focus, and showValues sets them.
    for (QCheckBox* c : {chkAmortizovan, chkRashodovan}) {
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        c->setFocusPolicy(Qt::NoFocus);
        general->addRow(QString(), c);
    }

    auto* notes = new QWidget(this);
    notes->setObjectName(QStringLiteral("tsNapomene"));
    PageControl->addTab(notes, QStringLiteral("Napomene"));
    auto* notesLayout = new QFormLayout(notes);
    edtNap = line("edtNap", false);
    edtTK = line("edtTK", false);
    cobDobavljac = box("cobDobavljac");
    edtDatNab = line("edtDatNab", false);
    notesLayout->addRow(QStringLiteral("Napomena"), edtNap);
    notesLayout->addRow(QStringLiteral("Teh. karak."), edtTK);
    // The partner picker, where the registers offer one, finds and adds suppliers.
    auto* supplier = new QWidget(notes);
    auto* supplierRow = new QHBoxLayout(supplier);
    supplierRow->setContentsMargins(0, 0, 0, 0);
    supplierRow->addWidget(cobDobavljac, 1);
    sbDobavljac = new QToolButton(supplier);
    sbDobavljac->setObjectName(QStringLiteral("sbDobavljac"));
    sbDobavljac->setText(QStringLiteral("..."));
    // The button is shown only when a partner picker is registered.
    sbDobavljac->setVisible(shell::WindowRegistry::partnerPicker() != nullptr);
    supplierRow->addWidget(sbDobavljac);
    connect(sbDobavljac, &QToolButton::clicked, this, [this] { chooseSupplier(); });
    notesLayout->addRow(QStringLiteral("Dobavljac"), supplier);
    notesLayout->addRow(QStringLiteral("Datum nabavke"), edtDatNab);

    bindings_.emplace_back(QStringLiteral("IB"), edtIB);
    bindings_.emplace_back(QStringLiteral("NAZIV"), edtNaziv);
    bindings_.emplace_back(QStringLiteral("NAP"), edtNap);
    bindings_.emplace_back(QStringLiteral("TK"), edtTK);
    bindings_.emplace_back(QStringLiteral("DATNAB"), edtDatNab);
    bindings_.emplace_back(QStringLiteral("AMG"), cobAMG);
    bindings_.emplace_back(QStringLiteral("AMGPID"), cobAMGP);
    bindings_.emplace_back(QStringLiteral("GRUPAID"), cobGrupa);
    bindings_.emplace_back(QStringLiteral("PODGRUPA"), cobPodgrupa);
    bindings_.emplace_back(QStringLiteral("OJID"), cobOrgJed);
    bindings_.emplace_back(QStringLiteral("LOKACIJAID"), cobLokacija);
    bindings_.emplace_back(QStringLiteral("ZAPID"), cobOdgovLice);
    bindings_.emplace_back(QStringLiteral("PPID"), cobDobavljac);
    bindings_.emplace_back(QStringLiteral("AMORTIZOVAN"), chkAmortizovan);
    bindings_.emplace_back(QStringLiteral("RASHODOVAN"), chkRashodovan);

    for (auto [name, widget] : bindings_) {
        const QString field = name;
        if (auto* e = qobject_cast<QLineEdit*>(widget)) {
            // textEdited fires only on typing, never on setText, so the text that showValues
            // writes does not come back into the field.
            connect(e, &QLineEdit::textEdited, this, [this, field](const QString& text) {
                if (!beginEdit())
                    return;
                // A typed IB is no longer an automatic number, so a key violation at save shows
                // the error instead of replacing the typed number.
                if (field == QLatin1String("IB"))
                    autoNumbered_ = false;
                try {
                    db::Field& f = qryDetalj->fieldByName(field);
                    // A blank entry becomes null. A value the field cannot take, such as a bad
                    // date, raises an exception that is swallowed, and the field keeps its old
                    // value.
                    if (text.trimmed().isEmpty())
                        f.setNull();
                    else
                        f.setString(text);
                } catch (const std::exception&) {
                    // An unreadable date waits for a correction.
                }
            });
        } else if (auto* b = qobject_cast<QComboBox*>(widget)) {
            // These four combos carry integer keys; the others carry text keys.
            const bool text = field != QLatin1String("PODGRUPA") && field != QLatin1String("LOKACIJAID") &&
                              field != QLatin1String("ZAPID") && field != QLatin1String("PPID");
            // activated fires only on a user choice, not when showValues selects an item. The
            // group, subgroup and unit choices then run their follow-ups.
            connect(b, &QComboBox::activated, this, [this, field, b, text] {
                if (!beginEdit())
                    return;
                setField(field, valueOf(b->currentData(), text));
                if (b == cobGrupa)
                    cobGrupaCloseUp();
                else if (b == cobPodgrupa)
                    cobPodgrupaCloseUp();
                else if (b == cobOrgJed)
                    cobOrgJedCloseUp();
            });
        }
    }
}

void TfrmOsEdit::chooseSupplier()
{
    const auto* pick = shell::WindowRegistry::partnerPicker();
    if (!pick)
        return;
    // A cancelled pick, or a record that cannot enter edit mode, changes nothing.
    const std::optional<std::int64_t> ppid = (*pick)(this);
    if (!ppid || !beginEdit())
        return;
    // The picker may have added the partner.
    fillLookupBox(cobDobavljac, QStringLiteral("< izaberite dobavljaca >"), "SELECT PPID, NAZIV FROM PARTNER ORDER BY NAZIV");
    setField(QStringLiteral("PPID"), fb::Value{*ppid});
    showValues();
}

bool TfrmOsEdit::beginEdit()
{
    // Refused while showValues is writing the widgets, or without an open dataset. A failed edit()
    // is shown, and the return value says whether editing actually began.
    if (showing_ || !qryDetalj || !qryDetalj->isActive())
        return false;
    if (!qryDetalj->isEditing()) {
        try {
            qryDetalj->edit();
        } catch (const std::exception& e) {
            tell(base::MessageKind::Error, QString::fromUtf8(e.what()));
        }
    }
    return qryDetalj->isEditing();
}

void TfrmOsEdit::setField(const QString& name, const fb::Value& value)
{
    // An unknown field name is ignored.
    if (db::Field* f = qryDetalj->findField(name))
        f->setValue(value);
}

void TfrmOsEdit::showValues()
{
    if (showing_ || !qryDetalj)
        return;
    // showing_ keeps widget signals raised by these writes from reaching beginEdit, and keeps this
    // method from being entered again.
    showing_ = true;
    const bool row = qryDetalj->isActive() && qryDetalj->currentRow() >= 0;
    for (auto& [name, widget] : bindings_) {
        db::Field* f = row ? qryDetalj->findField(name) : nullptr;
        if (auto* e = qobject_cast<QLineEdit*>(widget)) {
            // A focused edit keeps its text during editing, so what is being typed is not
            // overwritten.
            if (!e->hasFocus() || !qryDetalj->isEditing())
                e->setText(f ? f->displayText() : QString());
        } else if (auto* b = qobject_cast<QComboBox*>(widget)) {
            chooseLookupValue(b, f ? variantOf(*f) : QVariant());
        } else if (auto* c = qobject_cast<QCheckBox*>(widget)) {
            c->setChecked(f && !f->isNull() && f->asInteger() != 0);
        }
    }
    // The subgroups and locations of the record's group and unit.
    loadDependentLists();
    for (QComboBox* b : {cobPodgrupa, cobLokacija}) {
        db::Field* f = row ? qryDetalj->findField(b == cobPodgrupa ? QStringLiteral("PODGRUPA")
                                                                   : QStringLiteral("LOKACIJAID"))
                           : nullptr;
        chooseLookupValue(b, f ? variantOf(*f) : QVariant());
    }
    showing_ = false;
    // Called after showing_ is cleared, so the IB edit reflects the state just shown.
    updateIbState();
}

void TfrmOsEdit::updateIbState()
{
    if (!qryDetalj)
        return;
    const bool inserting = qryDetalj->state() == db::DatasetState::Insert;
    bool editable = false;
    // A new IB can be typed only when numbers are never automatic, or after drawing one failed. An
    // existing IB can be changed only while Izmena Inv. broja is checked.
    if (inserting)
        editable = mode_ == NewIbMode::Never || numberFailed_;
    else
        editable = mnuIzmenaIB && mnuIzmenaIB->isChecked();
    edtIB->setReadOnly(!editable);
    // A read-only IB edit is marked with the tooltip background.
    edtIB->setBackgroundRole(editable ? QPalette::Base : QPalette::ToolTipBase);
    edtIB->setAutoFillBackground(!editable);
    const db::Field* f = qryDetalj->isActive() && qryDetalj->currentRow() >= 0 ? qryDetalj->findField(QStringLiteral("IB"))
                                                                                : nullptr;
    // The placeholder is shown only while a new record still has no IB of its own.
    if (inserting && !editable && (!f || f->isNull()))
        edtIB->setText(kAuto);
}

void TfrmOsEdit::loadDependentLists()
{
    const QVariant unit = cobOrgJed->currentData();
    // With no unit or group chosen, the keys 0 and - are bound, so each query always has its
    // parameter.
    fillLookupBox(cobLokacija, QStringLiteral("< izaberite lokaciju osnovnog sredstva >"),
                  "SELECT LOKACIJAID, NAZIV FROM OJ_LOKACIJA WHERE ORGJED = :ORGJED ORDER BY NAZIV",
                  {{"ORGJED", fb::Value{unit.isValid() ? unit.toString().toStdString() : std::string("0")}}});
    const QVariant group = cobGrupa->currentData();
    fillLookupBox(cobPodgrupa, QString(),
                  "SELECT PODGRUPAID, NAZIV FROM PODGRUPA WHERE GRUPAID = :GRUPAID ORDER BY NAZIV",
                  {{"GRUPAID", fb::Value{group.isValid() ? group.toString().toStdString() : std::string("-")}}});
}

void TfrmOsEdit::cobOrgJedCloseUp()
{
    loadDependentLists();
}

void TfrmOsEdit::cobGrupaCloseUp()
{
    loadDependentLists();
    // A group with a tax group copies it into AMGPID while editing. In ByGroup mode a new record
    // then draws its number.
    const QString tax = cobGrupa->currentData(Qt::UserRole + 1).toString();
    if (!tax.isEmpty() && qryDetalj->isEditing())
        setField(QStringLiteral("AMGPID"), fb::Value{tax.toStdString()});
    if (mode_ == NewIbMode::ByGroup && qryDetalj->state() == db::DatasetState::Insert)
        assignNumber();
}

void TfrmOsEdit::cobPodgrupaCloseUp()
{
    if (mode_ == NewIbMode::BySubgroup && qryDetalj->state() == db::DatasetState::Insert)
        assignNumber();
}

bool TfrmOsEdit::assignNumber(std::optional<std::int64_t> atLeast)
{
    auto* cx = forms::formContext();
    if (!cx || !qryDetalj || !qryDetalj->isEditing())
        return false;
    const int padding = static_cast<int>(forms::formParameterText("newib_brojnula").toLongLong());
    const db::Field& group = qryDetalj->fieldByName(QStringLiteral("GRUPAID"));
    const db::Field& subgroup = qryDetalj->fieldByName(QStringLiteral("PODGRUPA"));
    std::optional<std::string> number;
    try {
        fb::Transaction tr(cx->db.work().attachment(), fb::TxMode::Read);
        number = nextInventoryNumber(
            tr, mode_, padding,
            group.isNull() ? std::nullopt : std::optional<std::string>(group.asString().trimmed().toStdString()),
            subgroup.isNull() ? std::nullopt : std::optional<int>(static_cast<int>(subgroup.asInteger())));
    } catch (const std::exception&) {
        // After a failure the user may type the IB: numberFailed_ makes the edit writable and it
        // takes focus.
        tell(base::MessageKind::Error, kNextIbFailed);
        numberFailed_ = true;
        autoNumbered_ = false;
        updateIbState();
        edtIB->setFocus();
        return false;
    }
    if (!number)
        return false;
    // Example: after a save failed on IB 120, atLeast is 121. If the generator returns 118, the
    // number becomes 121 padded to the configured width.
    if (atLeast && std::stoll(*number) < *atLeast)
        number = padInventoryNumber(*atLeast, padding);
    setField(QStringLiteral("IB"), fb::Value{*number});
    autoNumbered_ = true;
    numberFailed_ = false;
    return true;
}

// Trims AMG, then makes the group's tax group the asset's own whenever the group has one. The user
// is told only when this changes AMGPID and tellUser is set.
void TfrmOsEdit::takeGroupTaxGroup(bool tellUser)
{
    db::Field& amg = qryDetalj->fieldByName(QStringLiteral("AMG"));
    if (!amg.isNull())
        amg.setString(amg.asString().trimmed());
    const QString tax = cobGrupa->currentData(Qt::UserRole + 1).toString();
    if (tax.isEmpty())
        return;
    db::Field& own = qryDetalj->fieldByName(QStringLiteral("AMGPID"));
    const bool differs = own.asString().trimmed() != tax;
    own.setString(tax);
    if (differs && tellUser)
        tell(base::MessageKind::Information, kTakesTaxGroup + QStringLiteral(" ") + cobGrupa->currentText());
}

bool TfrmOsEdit::SaveChanges(bool silent)
{
    // Outside edit mode the base saves. Answering No cancels the changes and still counts as done.
    if (!qryDetalj || !qryDetalj->isEditing())
        return TpraEdit::SaveChanges(silent);
    if (!silent) {
        const auto answer = forms::askYesNoCancel(this, QStringLiteral("Snimiti unete promene?"));
        if (answer == forms::SaveAnswer::Cancel)
            return false;
        if (answer == forms::SaveAnswer::No) {
            CancelChanges();
            return true;
        }
    }
    const bool inserting = qryDetalj->state() == db::DatasetState::Insert;
    try {
        // A failure here is reported but does not stop the save.
        takeGroupTaxGroup(true);
    } catch (const std::exception& e) {
        // The asset is saved without its group's tax group: say so.
        base::reportFailure("tax group of the asset's group", e);
    }
    // In mode Any a new record draws its number at save, unless it already has an automatic one or
    // drawing has failed before. A failed draw stops the save.
    if (inserting && mode_ == NewIbMode::Any && !numberFailed_ && !autoNumbered_ && !assignNumber())
        return false;
    // Two users may be given the same number (or, by subgroup, two scopes the
    // same one): a save that fails on the key takes the next free number.
    constexpr int kAttempts = 10;
    // Each unique violation on an automatic number draws the next number, at least the failed
    // number plus one. Example: a clash on IB 120 retries with at least 121, up to 10 attempts in
    // all. A non-numeric IB, or any other error, shows the message and returns false.
    for (int attempt = 1;; ++attempt) {
        try {
            if (!CanPost(qryDetalj) || !qryDetalj->post())
                return false;
            break;
        } catch (const fb::Error& e) {
            if (inserting && autoNumbered_ && e.isUniqueViolation() && attempt < kAttempts) {
                const std::string failed = qryDetalj->fieldByName(QStringLiteral("IB")).asString().toStdString();
                std::int64_t n = 0;
                try {
                    n = std::stoll(failed);
                } catch (const std::exception&) {
                    tell(base::MessageKind::Error, QString::fromUtf8(e.what()));
                    return false;
                }
                if (assignNumber(n + 1))
                    continue;
                return false;
            }
            tell(base::MessageKind::Error, QString::fromUtf8(e.what()));
            return false;
        } catch (const std::exception& e) {
            tell(base::MessageKind::Error, QString::fromUtf8(e.what()));
            return false;
        }
    }
    // After a successful post the number flags are reset, and the caller's list is synced as an
    // insert or an edit.
    AfterSave();
    if (Caller && Caller->SyncAfterSave != 0)
        SyncCallerList(inserting ? SyncInsert : SyncEdit);
    return true;
}

void TfrmOsEdit::AfterSave()
{
    autoNumbered_ = false;
    numberFailed_ = false;
    // Unchecking fires toggled, which also updates the IB edit.
    if (mnuIzmenaIB->isChecked())
        mnuIzmenaIB->setChecked(false);
    updateIbState();
}

void TfrmOsEdit::BeforeShowNew()
{
    autoNumbered_ = false;
    numberFailed_ = false;
    showValues();
    // With automatic numbers the cursor starts in Naziv; otherwise it starts in the IB edit.
    if (mode_ != NewIbMode::Never)
        edtNaziv->setFocus();
    else
        edtIB->setFocus();
}

void TfrmOsEdit::DeleteRecord(const QString&)
{
    // Nothing is deleted while editing or on an empty dataset.
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty() || qryDetalj->isEditing())
        return;
    const QString ib = qryDetalj->fieldByName(QStringLiteral("IB")).asString().trimmed();
    const QString name = qryDetalj->fieldByName(QStringLiteral("NAZIV")).asString().trimmed();
    // The question is asked here; the base form's delete runs with it
    // answered, after the card check.
    if (!base::Interaction::current().confirm(QStringLiteral("Sigruno zelite brisanje osnovnog sredstva [") + ib +
                                            QStringLiteral("] - ") + name + QStringLiteral("?")))
        return;
    auto* cx = forms::formContext();
    std::int64_t items = 0;
    // Without a context the count stays 0, so the card check is skipped.
    if (cx) {
        try {
            fb::Transaction tr(cx->db.work().attachment(), fb::TxMode::Read);
            fb::Statement st(tr, "SELECT COUNT(*) FROM OSKART WHERE IB = :IB");
            st.set("IB", ib.toStdString());
            st.open();
            if (st.fetch())
                items = fb::toInt(st.value(std::size_t{0})).value_or(0);
        } catch (const std::exception& e) {
            tell(base::MessageKind::Error, QString::fromUtf8(e.what()));
            return;
        }
    }
    if (items > 0) {
        tell(base::MessageKind::Error, kHasCard);
        return;
    }
    // Forwards every call to the previous Interaction except confirm, which it answers yes. The
    // base delete therefore does not ask the question a second time. The previous Interaction is
    // restored right after the delete.
    struct AnswerYes : base::Interaction {
        explicit AnswerYes(base::Interaction& outer) : outer(outer) {}
        void message(base::MessageKind kind, const QString& text, const QString& title) override
        {
            outer.message(kind, text, title);
        }
        bool confirm(const QString&, const QString&) override { return true; }
        std::optional<QString> askText(const QString& a, const QString& b, const QString& c) override
        {
            return outer.askText(a, b, c);
        }
        void setBusy(bool on) override { outer.setBusy(on); }
        base::Interaction& outer;
    } yes(base::Interaction::current());
    base::Interaction* previous = base::Interaction::install(&yes);
    TpraEdit::DeleteRecord();
    base::Interaction::install(previous);
    // The caller's list is synced only if the dataset is empty after the delete.
    if (qryDetalj->isEmpty() && Caller && Caller->SyncAfterSave != 0)
        SyncCallerList(SyncDeleted);
}

void TfrmOsEdit::NewFromList(forms::TpraTabela& list, db::Dataset* assets)
{
    // Requires the insert right I. The window is a local object and lives only while ShowNewRecord
    // runs.
    if (!list.checkRight(list.RightsObjectId, 'I',
                         QStringLiteral("Dodavanje podataka nije dozvoljeno. Nedovoljna prava!")))
        return;
    TfrmOsEdit window(&list, new forms::TCaller(&list, list.btnNew, assets, list.dbgTabela, list.btnRefresh, 1));
    window.ShowNewRecord(QStringLiteral("IB"), list.SortFields, list.sortIndex());
}

void TfrmOsEdit::DetailFromList(forms::TpraTabela& list, db::Dataset* assets, QPointer<TfrmOsEdit>& kept)
{
    // Requires the view right V and a current asset in the list.
    if (!list.checkRight(list.RightsObjectId, 'V', QStringLiteral("Trazena akcija vam nije dozvoljena!")))
        return;
    if (!assets || !assets->isActive() || assets->isEmpty())
        return;
    // Only one detail window is kept per kept pointer. WA_DeleteOnClose destroys it on close, the
    // QPointer becomes null, and the next call creates a new one; otherwise the open window is
    // raised.
    if (!kept) {
        kept = new TfrmOsEdit(&list, new forms::TCaller(&list, list.btnDetail, assets, list.dbgTabela,
                                                        list.btnRefresh, 1));
        kept->setAttribute(Qt::WA_DeleteOnClose);
        kept->ShowRecord(QStringLiteral("IB"), {}, list.sortIndex(), list.SortFields);
    } else {
        kept->show();
        kept->raise();
    }
}

}  // namespace os::assets
