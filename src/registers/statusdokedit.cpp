/*
 * Edits one document status (STATUSDOK) of document kind Vrdok on a general page. A second page
 * lists its effects (STATUSDOK_UTICE), reloaded by showStatus whenever the status row changes.
 * Posting goes in a fixed order. CanPost computes the privilege change and asks before removing
 * one. The write runner applies that change in the same transaction as the row. afterPost reports
 * a created privilege and resets the pending change to Keep. Deletion refuses negative ids and
 * warns when documents already carry the status.
 */
#include "registers/statusdokedit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "assets/grupaeditlinks.h"
#include "base/interaction.h"
#include "db/connections.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/field.h"
#include "db/numbering.h"
#include "fb/statement.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"
#include "registers/lookupcombo.h"

namespace os::registers {

namespace {

// Used as the first line of the error shown when the privilege check in CanPost throws.
const QString kUpdateFailed = QStringLiteral("Greska pri azuriranju podataka");

void message(base::MessageKind kind, const QString& text)
{
    base::Interaction::current().message(kind, text);
}

// Builds one of the three "what happens to start/end time" combos. Each item's data is its index
// as text, "0" to "3", and that text is what FieldLinks stores in the bound field.
QComboBox* timeChoices(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    const QStringList items = {QStringLiteral("ne azuriraj ni vreme pocetka ni vreme kraja"),
                               QStringLiteral("azuriraj vreme pocetka"), QStringLiteral("azuriraj vreme kraja"),
                               QStringLiteral("azuriraj vreme pocetka i kraja")};
    for (int i = 0; i < items.size(); ++i)
        c->addItem(items.at(i), QString::number(i));
    return c;
}

// Falls back to db::kModuleNumber when no form context exists.
int moduleNumber()
{
    auto* cx = forms::formContext();
    return cx ? cx->login.moduleNumber : db::kModuleNumber;
}

}  // namespace

TfrmStatusDokEdit::TfrmStatusDokEdit(QWidget* owner, forms::TCaller* caller) : TpraEdit(owner, caller)
{
    setObjectName(QStringLiteral("frmStatusDokEdit"));
    sectionName = QStringLiteral("frmStatusDokEdit");
    setWindowTitle(QStringLiteral("Status dokumenta"));
    SyncObjectId = -400;
    auto* form = new QFormLayout(tsGeneral);
    edtNaziv = new QLineEdit(tsGeneral);
    edtNaziv->setObjectName(QStringLiteral("edtNaziv"));
    edtNaziv->setMaxLength(30);
    cobDefZapId = new QComboBox(tsGeneral);
    cobDefZapId->setObjectName(QStringLiteral("cobDefZapId"));
    fillLookupCombo(cobDefZapId, {}, "SELECT ZAPID, NAZIV FROM ZAPOSLENI WHERE COALESCE(GRUPA, 0) = 0 ORDER BY NAZIV",
                    LookupDb::Config);
    // The first item carries "-1", the same value onNewRecord puts in DEFZAPID, so a new status
    // shows the document owner choice.
    cobDefZapId->insertItem(0, QStringLiteral("< vlasnik dokumenta >"), QStringLiteral("-1"));
    chkPrivilegije = new QCheckBox(QStringLiteral("Ima privilegije"), tsGeneral);
    chkPrivilegije->setObjectName(QStringLiteral("chkPrivilegije"));
    chkDefValue = new QCheckBox(QStringLiteral("Podrazumevana vrednost je:"), tsGeneral);
    chkDefValue->setObjectName(QStringLiteral("chkDefValue"));
    cobNaStikl = timeChoices(tsGeneral, "cobNaStikl");
    cobNaRazStikl = timeChoices(tsGeneral, "cobNaRazStikl");
    cobNaDodavanje = timeChoices(tsGeneral, "cobNaDodavanje");
    chkAddOnNew = new QCheckBox(QStringLiteral("Dodaje se odmah na novi dokument"), tsGeneral);
    chkAddOnNew->setObjectName(QStringLiteral("chkAddOnNew"));
    cobNaIzmenuZapId = new QComboBox(tsGeneral);
    cobNaIzmenuZapId->setObjectName(QStringLiteral("cobNaIzmenuZapId"));
    // The data values "0" to "2" are stored in NAIZMENU_ZAPID; a new record starts at "0", "ne
    // menja se zaposleni".
    cobNaIzmenuZapId->addItem(QStringLiteral("ne menja se zaposleni"), QStringLiteral("0"));
    cobNaIzmenuZapId->addItem(QStringLiteral("menja se zaposleni na korisnika programa"), QStringLiteral("1"));
    cobNaIzmenuZapId->addItem(QStringLiteral("menja se zaposleni na ref. sa dokumenta"), QStringLiteral("2"));
    chkStiklStampa = new QCheckBox(QStringLiteral("Stiklira se posle stampe"), tsGeneral);
    chkStiklStampa->setObjectName(QStringLiteral("chkStiklStampa"));
    edtRedosled = new QLineEdit(tsGeneral);
    edtRedosled->setObjectName(QStringLiteral("edtRedosled"));
    edtRedosled->setMaxLength(2);
    form->addRow(QStringLiteral("Naziv"), edtNaziv);
    form->addRow(QStringLiteral("Podr.Korisnik"), cobDefZapId);
    form->addRow(QString(), chkPrivilegije);
    form->addRow(QString(), chkDefValue);
    form->addRow(QStringLiteral("Kad se stiklira"), cobNaStikl);
    form->addRow(QStringLiteral("Kad se razstiklira"), cobNaRazStikl);
    form->addRow(QStringLiteral("Kad se dodaje"), cobNaDodavanje);
    form->addRow(QString(), chkAddOnNew);
    form->addRow(QStringLiteral("Kad se izmeni"), cobNaIzmenuZapId);
    form->addRow(QString(), chkStiklStampa);
    form->addRow(QStringLiteral("Redosled"), edtRedosled);

    // Without a detail dataset the form stays unbound and the effects page is never built.
    if (!qryDetalj)
        return;
    qryDetalj->setSelectSql(QStringLiteral("SELECT * FROM STATUSDOK\nWHERE STATUSID = :STATUSID AND VRDOK = :VRDOK"));
    qryDetalj->setUpdateTable(QStringLiteral("STATUSDOK"));
    qryDetalj->setKeyFields(QStringLiteral("VRDOK;STATUSID"));
    qryDetalj->hooks.onNewRecord += [this](db::Dataset& ds) {
        auto* cx = forms::formContext();
        // The key comes from the key generator when a context exists, and is 1 without one. The
        // listed flags start at 0 so their checkboxes and combos open unset.
        ds.fieldByName(QStringLiteral("STATUSID")).setInteger(cx ? db::nextKey(*cx, "STATUSID", "STATUSDOK") : 1);
        ds.fieldByName(QStringLiteral("VRDOK")).setInteger(Vrdok);
        for (const char* zero : {"SYS", "SYSID", "DEFVALUE", "PRIVILEGIJE", "NASTIKL", "NAIZMENU_ZAPID", "STIKL_STAMPA"})
            ds.fieldByName(QLatin1String(zero)).setInteger(0);
        ds.fieldByName(QStringLiteral("DEFZAPID")).setInteger(-1);
    };
    // The status and its rights object are written together.
    db::Connection* conn = forms::formContext() ? &forms::formContext()->db.work() : nullptr;
    if (conn)
        qryDetalj->setWriteRunner([this, conn](const std::function<void(fb::Transaction&)>& change) {
            db::WriteScope scope(*conn);
            const bool posting = qryDetalj->isEditing();
            change(scope.transaction());
            if (posting)
                applyStatusPrivilege(scope.transaction(), moduleNumber(), Vrdok,
                                     int(qryDetalj->fieldByName(QStringLiteral("STATUSID")).asInteger()), privilege_,
                                     NazivDok, qryDetalj->fieldByName(QStringLiteral("NAZIV")).asString());
            scope.commit();
        });
    // Reports only a created privilege. Resetting to Keep afterwards keeps a later post from
    // reusing a stale decision.
    qryDetalj->hooks.afterPost += [this](db::Dataset& ds) {
        if (privilege_ == StatusPrivilege::Create)
            message(base::MessageKind::Information,
                    QStringLiteral("Privilegija: ") +
                        statusRightName(NazivDok, ds.fieldByName(QStringLiteral("NAZIV")).asString()) +
                        QStringLiteral(" je kreirana!"));
        privilege_ = StatusPrivilege::Keep;
    };
    // Binds each control to its STATUSDOK field; combos map through their item data.
    links_ = new assets::FieldLinks(qryDetalj, this);
    links_->addLineEdit(edtNaziv, QStringLiteral("NAZIV"));
    links_->addComboBox(cobDefZapId, QStringLiteral("DEFZAPID"));
    links_->addCheckBox(chkPrivilegije, QStringLiteral("PRIVILEGIJE"));
    links_->addCheckBox(chkDefValue, QStringLiteral("DEFVALUE"));
    links_->addComboBox(cobNaStikl, QStringLiteral("NASTIKL"));
    links_->addComboBox(cobNaRazStikl, QStringLiteral("NARAZSTIKL"));
    links_->addComboBox(cobNaDodavanje, QStringLiteral("NADODAVANJE"));
    links_->addCheckBox(chkAddOnNew, QStringLiteral("ADD_ON_NEW"));
    links_->addComboBox(cobNaIzmenuZapId, QStringLiteral("NAIZMENU_ZAPID"));
    links_->addCheckBox(chkStiklStampa, QStringLiteral("STIKL_STAMPA"));
    links_->addLineEdit(edtRedosled, QStringLiteral("REDOSLED"));
    // Re-evaluates page enabling and the effects list on every reload and row change.
    connect(qryDetalj, &db::Dataset::reset, this, [this] { showStatus(); });
    connect(qryDetalj, &db::Dataset::currentRowChanged, this, [this] { showStatus(); });

    // ---- "Utice na..." ----
    tsUtice = new QWidget(PageControl);
    tsUtice->setObjectName(QStringLiteral("tsUtice"));
    PageControl->addTab(tsUtice, QStringLiteral("Utice na..."));
    auto* layout = new QVBoxLayout(tsUtice);
    dbgUtice = new forms::DbGrid(tsUtice);
    dbgUtice->setObjectName(QStringLiteral("dbgUtice"));
    layout->addWidget(dbgUtice);
    qryUtice = forms::makeWorkDataset(this);
    qryUtice->setObjectName(QStringLiteral("qryUtice"));
    qryUtice->setSelectSql(QStringLiteral(
        "SELECT * FROM STATUSDOK_UTICE WHERE STATUSID = :STATUSID AND VRDOK = :VRDOK ORDER BY STATUSUTICEID"));
    qryUtice->setUpdateTable(QStringLiteral("STATUSDOK_UTICE"));
    qryUtice->setKeyFields(QStringLiteral("STATUSUTICEID"));
    // A new effect starts ticked and belongs to the current status and document kind. Its key
    // comes from the key generator, or is 1 without a context.
    qryUtice->hooks.onNewRecord += [this](db::Dataset& ds) {
        auto* cx = forms::formContext();
        ds.fieldByName(QStringLiteral("STATUSUTICEID"))
            .setInteger(cx ? db::nextKey(*cx, "statusuticeid", "statusdok_utice") : 1);
        ds.fieldByName(QStringLiteral("STIKLIRAN")).setInteger(1);
        ds.fieldByName(QStringLiteral("STATUSID")).setInteger(qryDetalj->fieldByName(QStringLiteral("STATUSID")).asInteger());
        ds.fieldByName(QStringLiteral("VRDOK")).setInteger(Vrdok);
    };
    dbgUtice->setDataset(qryUtice);
    // The checkbox column writes "1" or "0" into STIKLIRAN.
    auto& ako = dbgUtice->addColumn(QStringLiteral("STIKLIRAN"), QStringLiteral("Ako je"), 60);
    ako.setButtonStyle(forms::ButtonStyle::Check);
    ako.setValueChecked(QStringLiteral("1"));
    ako.setValueUnchecked(QStringLiteral("0"));
    auto& onda = dbgUtice->addColumn(QStringLiteral("UTICE"), QStringLiteral("Onda"), 230);
    onda.setButtonStyle(forms::ButtonStyle::Combo);
    // Labels and values pair by position, so "Stiklira status:" is stored as "0" and "Menja status
    // radnog naloga na:" as "4".
    onda.setPickList({QStringLiteral("Stiklira status:"), QStringLiteral("Razstiklira status:"),
                      QStringLiteral("Salje se poruka ref. radnog naloga"), QStringLiteral("Salje se poruka referentu:"),
                      QStringLiteral("Menja status radnog naloga na:")});
    onda.setPickValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                        QStringLiteral("4")});
    dbgUtice->addColumn(QStringLiteral("NA_STATUSID"), QStringLiteral("Statusu"), 90);
    dbgUtice->addColumn(QStringLiteral("NAPOMENA"), QStringLiteral("Poruka"), 250);
    // Registered with the base editor as a detail source of the status.
    AddDetailSource(qryUtice);
    // Keeps the toolbar buttons in step with the effects dataset's edit state.
    connect(qryUtice, &db::Dataset::stateChanged, this, [this] { RefreshButtons(qryUtice); });
    connect(btnDelete, &QAction::triggered, this, [this] { DeleteRecord(); });
    resize(520, 460);
}

void TfrmStatusDokEdit::showStatus()
{
    // A new, empty or closed status leaves the page editable and does not reload the effects.
    if (!qryDetalj->isActive() || qryDetalj->isEmpty() || qryDetalj->state() == db::DatasetState::Insert) {
        tsGeneral->setEnabled(true);
        return;
    }
    const std::int64_t id = qryDetalj->fieldByName(QStringLiteral("STATUSID")).asInteger();
    // System statuses are the installation's.
    tsGeneral->setEnabled(id >= 0 && qryDetalj->fieldByName(QStringLiteral("SYS")).asInteger() != 1);
    // An effect row being edited is not reloaded, so the pending edit is not interrupted.
    if (!qryUtice || qryUtice->isEditing())
        return;
    // Load errors are shown and swallowed, so changing rows never throws out of the view.
    try {
        qryUtice->close();
        qryUtice->setParam(QStringLiteral("STATUSID"), fb::Value{id});
        qryUtice->setParam(QStringLiteral("VRDOK"), qryDetalj->fieldByName(QStringLiteral("VRDOK")).value());
        qryUtice->open();
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

bool TfrmStatusDokEdit::CanPost(db::Dataset* source)
{
    if (!TpraEdit::CanPost(source))
        return false;
    // Only a post of the status row itself is checked; effect rows pass straight through.
    if (source != qryDetalj || !qryDetalj->isEditing())
        return true;
    auto* cx = forms::formContext();
    // Without a form context the privilege step is skipped and the post goes ahead.
    if (!cx)
        return true;
    const bool privileged = qryDetalj->fieldByName(QStringLiteral("PRIVILEGIJE")).asInteger() == 1;
    try {
        // The result is kept in privilege_ for the write runner and afterPost, which run later in
        // the same post.
        privilege_ = statusPrivilegeChange(cx->db.work().current(), moduleNumber(), Vrdok,
                                           int(qryDetalj->fieldByName(QStringLiteral("STATUSID")).asInteger()),
                                           privileged);
    } catch (const std::exception& e) {
        // Refusing the post here means no row is written when the privilege state cannot be read.
        message(base::MessageKind::Error, kUpdateFailed + QStringLiteral("\n\r") + QString::fromUtf8(e.what()));
        return false;
    }
    // Removing privileges needs confirmation. Declining resets the pending change to Keep and
    // stops the post.
    if (privilege_ == StatusPrivilege::Remove &&
        !base::Interaction::current().confirm(QStringLiteral("Privilegije vezane za ovaj status bice obrisane!"))) {
        privilege_ = StatusPrivilege::Keep;
        return false;
    }
    return true;
}

// The caller's question is ignored; the method builds its own from the status name.
void TfrmStatusDokEdit::DeleteRecord(const QString&)
{
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return;
    const std::int64_t id = qryDetalj->fieldByName(QStringLiteral("STATUSID")).asInteger();
    // Negative ids are refused, matching the disabled general page that showStatus sets for them.
    if (id < 0) {
        message(base::MessageKind::Warning, QStringLiteral("Brisanje statusa nije dozvoljeno!"));
        return;
    }
    if (auto* cx = forms::formContext()) {
        try {
            // With count 3 the question reads "Ovaj status postoji u 3 dokumenata. Nastavak?". A
            // count of 0 goes straight to the base delete, and with no context the check is
            // skipped.
            const int count = documentsWithStatus(cx->db.work().current(), Vrdok, int(id));
            if (count > 0 && !base::Interaction::current().confirm(QStringLiteral("Ovaj status postoji u ") +
                                                                   QString::number(count) +
                                                                   QStringLiteral(" dokumenata. Nastavak?")))
                return;
        } catch (const std::exception& e) {
            message(base::MessageKind::Error, QString::fromUtf8(e.what()));
            return;
        }
    }
    // The base delete still asks its own confirmation with this question, so a status in use is
    // confirmed twice.
    TpraEdit::DeleteRecord(QStringLiteral("Obrisati status: ") + qryDetalj->fieldByName(QStringLiteral("NAZIV")).asString() +
                           QStringLiteral("?"));
}

}  // namespace os::registers
