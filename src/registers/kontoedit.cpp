/*
 * Builds the edit window for one KONTNIPLAN row keyed by KONTO: the constructor sets the detail
 * query's SQL and new-row defaults, creates the widgets, links each one to a field and wires the
 * dataset signals to showRules and the branch check. CanPost checks the required fields, then lets
 * deriveAccount normalise KONTO and fill KLASA, GRUPA and the posting flags before the row is
 * written. install hands the account picker a callback that opens this window for a new or an
 * existing account. noviAnalitickiKonto saves pending changes, asks addAnalyticAccount for a child
 * account and reopens the query on the new key.
 */
#include "registers/kontoedit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "assets/grupaeditlinks.h"
#include "base/interaction.h"
#include "db/dataset.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/field.h"
#include "forms/dbgrid.h"
#include "forms/pratabelaenv.h"
#include "forms/searchkonto.h"
#include "registers/core/accounts.h"
#include "registers/lookupcombo.h"

namespace os::registers {

namespace {

// Every warning and error of this file goes through the current interaction's message.
void message(base::MessageKind kind, const QString& text)
{
    base::Interaction::current().message(kind, text);
}

// Each item's data is its index as text, e.g. the third entry carries "2"; the field links store
// that key, so the order of the items is the stored code.
QComboBox* choices(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (int i = 0; i < items.size(); ++i)
        c->addItem(items[i], QString::number(i));
    return c;
}

// The login's branch, or 0 without a form context; an EKSPID of 0 is also what ownBranch lets
// every branch change.
int currentBranch()
{
    auto* cx = forms::formContext();
    return cx ? cx->login.currentBranch() : 0;
}

}  // namespace

TfrmKontoEdit::TfrmKontoEdit(QWidget* owner, forms::TCaller* caller) : TpraEdit(owner, caller)
{
    setObjectName(QStringLiteral("KontoEdit"));
    sectionName = QStringLiteral("KontoEdit");
    setWindowTitle(QStringLiteral("Podaci o kontu"));
    SyncObjectId = -325;
    // Without a detail query the widgets are still built, but no field links or rule signals are
    // wired.
    if (qryDetalj) {
        qryDetalj->setSelectSql(QStringLiteral("SELECT * FROM KONTNIPLAN\nWHERE KONTO = :KONTO"));
        qryDetalj->setUpdateTable(QStringLiteral("KONTNIPLAN"));
        qryDetalj->setKeyFields(QStringLiteral("KONTO"));
        // A new account starts with every flag and choice at 0 except KNJIZI, which starts at 1,
        // and belongs to the current branch through EKSPID.
        qryDetalj->hooks.onNewRecord += [](db::Dataset& ds) {
            for (const char* zero : {"PARTNER", "ORGJEDINICA", "DOK", "PS", "ANALITIKA", "DUGUJE", "POTRAZUJE"})
                ds.fieldByName(QLatin1String(zero)).setInteger(0);
            ds.fieldByName(QStringLiteral("KNJIZI")).setInteger(1);
            ds.fieldByName(QStringLiteral("EKSPID")).setInteger(currentBranch());
        };
    }
    auto* form = new QFormLayout(tsGeneral);
    edtKonto = new QLineEdit(tsGeneral);
    edtKonto->setObjectName(QStringLiteral("edtKonto"));
    edtKonto->setMaxLength(10);
    memNaziv = new QPlainTextEdit(tsGeneral);
    memNaziv->setObjectName(QStringLiteral("memNaziv"));
    memNaziv->setMaximumHeight(60);
    auto check = [this](const char* name, const char* caption) {
        auto* c = new QCheckBox(QString::fromUtf8(caption), tsGeneral);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    chkPartner = check("chkPartner", "Obavezna sifra analitike");
    chkOrgJedinica = check("chkOrgJedinica", "Obavezno mesto troska");
    chkKnjizi = check("chkKnjizi", "Dozvoljeno knjizenje");
    chkDok = check("chkDok", "Obavezan broj dokumenta");
    // The position of each entry is the stored ANALITIKA value: "Nema analitiku" is 0 and
    // "Magacin" is 3.
    cobAnalitika = choices(tsGeneral, "cobAnalitika",
                           {QStringLiteral("Nema analitiku"), QStringLiteral("Poslovni partner"), QStringLiteral("Roba"),
                            QStringLiteral("Magacin")});
    cobPS = choices(tsGeneral, "cobPS",
                    {QStringLiteral("Saldo konta"), QStringLiteral("Otvorene stavke"), QStringLiteral("Zbirno po analitici")});
    cobVrDok = new QComboBox(tsGeneral);
    cobVrDok->setObjectName(QStringLiteral("cobVrDok"));
    // The key is VRDOK, shown together with its name; the first entry "<nije bitno>" carries an
    // empty key.
    fillLookupCombo(cobVrDok, QStringLiteral("<nije bitno>"),
                    "SELECT VRDOK, VRDOK || ' - ' || COALESCE(NAZIVDOK, '') FROM VRSTADOK ORDER BY VRDOK");
    form->addRow(QStringLiteral("Konto"), edtKonto);
    form->addRow(QStringLiteral("Naziv"), memNaziv);
    form->addRow(QString(), chkPartner);
    form->addRow(QString(), chkOrgJedinica);
    form->addRow(QString(), chkKnjizi);
    form->addRow(QString(), chkDok);
    form->addRow(QStringLiteral("Analitika"), cobAnalitika);
    form->addRow(QStringLiteral("Prenos poc.stanja"), cobPS);
    form->addRow(QStringLiteral("Podrazumevana vrsta dokumenta"), cobVrDok);
    if (qryDetalj) {
        links_ = new assets::FieldLinks(qryDetalj, this);
        links_->addLineEdit(edtKonto, QStringLiteral("KONTO"));
        links_->addMemo(memNaziv, QStringLiteral("NAZIV"));
        links_->addCheckBox(chkPartner, QStringLiteral("PARTNER"));
        links_->addCheckBox(chkOrgJedinica, QStringLiteral("ORGJEDINICA"));
        links_->addCheckBox(chkKnjizi, QStringLiteral("KNJIZI"));
        links_->addCheckBox(chkDok, QStringLiteral("DOK"));
        links_->addComboBox(cobAnalitika, QStringLiteral("ANALITIKA"));
        links_->addComboBox(cobPS, QStringLiteral("PS"));
        links_->addComboBox(cobVrDok, QStringLiteral("VRDOK"));
        // showRules runs on every reset, row move and field change, so the enabled state of
        // chkKnjizi and cobVrDok follows the data without a separate refresh.
        connect(qryDetalj, &db::Dataset::reset, this, [this] { showRules(); });
        connect(qryDetalj, &db::Dataset::currentRowChanged, this, [this] { showRules(); });
        connect(qryDetalj, &db::Dataset::fieldChanged, this, [this] { showRules(); });
        // Editing starts only for an account of this branch.
        connect(qryDetalj, &db::Dataset::stateChanged, this, [this] {
            showRules();
            // The check runs once the state has already become Edit, so a refusal cancels the
            // edit; Insert is not checked here.
            if (qryDetalj->state() == db::DatasetState::Edit &&
                !ownBranch(QStringLiteral("Prikazani podataka ne pripada Vasoj ekspozituri!\n\rIzmena podataka nije "
                                          "dozvoljena!")))
                qryDetalj->cancel();
        });
    }
    mnuNoviAnalitickiKonto = mnuAkcijeMenu->addAction(QStringLiteral("Novi analiticki konto"));
    mnuNoviAnalitickiKonto->setObjectName(QStringLiteral("mnuNoviAnalitickiKonto"));
    mnuNoviAnalitickiKonto->setToolTip(QStringLiteral("Unesi novi analiticki konto ispod ovog konta"));
    connect(mnuNoviAnalitickiKonto, &QAction::triggered, this, &TfrmKontoEdit::noviAnalitickiKonto);
    // Delete goes through this class's DeleteRecord, so the branch check and the question naming
    // KONTO and NAZIV come first.
    connect(btnDelete, &QAction::triggered, this, [this] { DeleteRecord(); });
    connect(btnNew, &QAction::triggered, this, [this] { edtKonto->setFocus(); });
    resize(520, 420);
}

void TfrmKontoEdit::install()
{
    // The callback builds a caller on the picker's query, grid and refresh button with KONTO as
    // the key, then shows a window that lives only for this call: either a new record or the
    // single record whose KONTO is konto.
    forms::TfrmSearchKonto::setAccountEditor([](forms::TfrmSearchKonto* picker, bool newRecord, const QString& konto) {
        auto* caller = new forms::TCaller(picker, nullptr, picker->qryTabela, picker->dbgTabela, picker->btnRefresh, 1,
                                          QStringLiteral("KONTO"));
        TfrmKontoEdit edit(picker, caller);
        if (newRecord) {
            edit.ShowNewRecord(QStringLiteral("KONTO"), {}, 0);
            return;
        }
        edit.ShowSingleRecord(QStringLiteral("KONTO"), {fb::Value{konto.toStdString()}}, 1);
    });
}

// Only an account longer than three characters after trimming may have KNJIZI changed, e.g. "2040"
// enables chkKnjizi and "204" disables it. cobVrDok can be used only while chkDok is checked.
void TfrmKontoEdit::showRules()
{
    if (!qryDetalj || !qryDetalj->isActive())
        return;
    const QString konto = qryDetalj->fieldByName(QStringLiteral("KONTO")).asString().trimmed();
    chkKnjizi->setEnabled(konto.size() > 3);
    cobVrDok->setEnabled(chkDok->isChecked());
}

// Returns true when there is no current row. Otherwise it shows the given warning and returns
// false for an account whose EKSPID is non-zero and differs from the login's branch, e.g. EKSPID 3
// seen from branch 1.
bool TfrmKontoEdit::ownBranch(const QString& refusal)
{
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return true;
    const std::int64_t branch = qryDetalj->fieldByName(QStringLiteral("EKSPID")).asInteger();
    if (branch != 0 && branch != currentBranch()) {
        message(base::MessageKind::Warning, refusal);
        return false;
    }
    return true;
}

bool TfrmKontoEdit::CanPost(db::Dataset* source)
{
    if (!TpraEdit::CanPost(source))
        return false;
    // Only the detail query, and only while it is editing, gets the checks below; posts of other
    // datasets pass once the base check passes.
    if (source != qryDetalj || !qryDetalj->isEditing())
        return true;
    if (qryDetalj->fieldByName(QStringLiteral("KONTO")).asString().trimmed().isEmpty()) {
        message(base::MessageKind::Error, QStringLiteral("Polje \"KONTO\" ne sme ostati prazno!"));
        edtKonto->setFocus();
        return false;
    }
    if (qryDetalj->fieldByName(QStringLiteral("NAZIV")).asString().trimmed().isEmpty()) {
        message(base::MessageKind::Error, QStringLiteral("Polje \"OPIS\" ne sme ostati prazno!"));
        memNaziv->setFocus();
        return false;
    }
    // Without a form context the derived fields stay as typed and the post goes ahead.
    auto* cx = forms::formContext();
    if (!cx)
        return true;
    try {
        // deriveAccount reads through the work database's current transaction; the KONTO, KLASA
        // and GRUPA it returns overwrite what was typed.
        const AccountDerived d = deriveAccount(cx->db.work().current(), qryDetalj->fieldByName(QStringLiteral("KONTO")).asString());
        qryDetalj->fieldByName(QStringLiteral("KONTO")).setString(d.konto);
        qryDetalj->fieldByName(QStringLiteral("KLASA")).setString(d.klasa);
        qryDetalj->fieldByName(QStringLiteral("GRUPA")).setString(d.grupa);
        // A synthetic account has every posting rule cleared to 0; otherwise KNJIZI takes the
        // derived value only when deriveAccount supplies one.
        if (d.synthetic)
            for (const char* zero : {"KNJIZI", "PARTNER", "ORGJEDINICA", "DOK", "PS"})
                qryDetalj->fieldByName(QLatin1String(zero)).setInteger(0);
        else if (d.knjizi)
            qryDetalj->fieldByName(QStringLiteral("KNJIZI")).setInteger(*d.knjizi);
        // A parent with postings only brings a warning; the post still goes ahead.
        if (d.parentWithPostings)
            message(base::MessageKind::Warning,
                    QStringLiteral("Konto \"") + *d.parentWithPostings + QStringLiteral("\" ima knjizenja!"));
    } catch (const std::exception& e) {
        // Any exception from the derivation stops the post and shows its text.
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// The question passed in is ignored and a new one is built from KONTO and NAZIV. Nothing happens
// without a current row, and the branch check comes before the base class asks.
void TfrmKontoEdit::DeleteRecord(const QString&)
{
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return;
    if (!ownBranch(QStringLiteral("Prikazani podataka ne pripada Vasoj ekspozituri!\n\rBrisanje nije dozvoljeno!")))
        return;
    TpraEdit::DeleteRecord(QStringLiteral("Obrisati konto: [") + qryDetalj->fieldByName(QStringLiteral("KONTO")).asString() +
                           QStringLiteral("] \r\n") + qryDetalj->fieldByName(QStringLiteral("NAZIV")).asString());
}

// The steps run in order and the first failure returns: branch and insert rights, then SaveChanges
// to store the parent, then the postings question, then addAnalyticAccount.
void TfrmKontoEdit::noviAnalitickiKonto()
{
    auto* cx = forms::formContext();
    if (!cx || !qryDetalj || !qryDetalj->isActive())
        return;
    const QString konto = qryDetalj->fieldByName(QStringLiteral("KONTO")).asString().trimmed();
    if (konto.isEmpty() || !branchAllows(true) ||
        !checkRight(RightsObjectId, 'I', QStringLiteral("Dodavanje podataka nije dozvoljeno. Nedovoljna prava!")) ||
        !SaveChanges(false))
        return;
    // A parent with postings needs a yes before analytics are opened; if the check itself fails,
    // its error is shown and nothing is added.
    try {
        if (accountHasPostings(cx->db.work().current(), konto) &&
            !base::Interaction::current().confirm(QStringLiteral("Na kontu [") + konto +
                                                  QStringLiteral("] postoje promene. Da li zelite otvaranje analitike?")))
            return;
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        return;
    }
    const AnalyticOutcome out = addAnalyticAccount(*cx, konto);
    if (!out.error.isEmpty()) {
        message(base::MessageKind::Error, out.error);
        return;
    }
    // KeyValues is set to the new account before the reopen, so the window's key follows the new
    // row.
    KeyValues = {fb::Value{out.konto.toStdString()}};
    try {
        // The query is reopened with the new KONTO so the child account is shown; if that fails,
        // the error is shown and the first page is still selected.
        qryDetalj->close();
        qryDetalj->setParam(QStringLiteral("KONTO"), KeyValues.front());
        qryDetalj->open();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
    PageControl->setCurrentIndex(0);
}

}  // namespace os::registers
