/*
 * Account picker over KONTNIPLAN. The constructor builds a read-only query on the working database
 * and a read-only grid whose flag columns are tick boxes and whose coded columns are drop-down
 * lists. ChooseRow records the current account number before the shared choose logic runs.
 * Creating and opening accounts both go through one editor hook shared by every picker; when no
 * hook is set, both commands do nothing beyond the rights check.
 */
#include "forms/searchkonto.h"

#include <QAction>

#include "db/datasetsql.h"
#include "db/field.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"

namespace os::forms {

namespace {

TfrmSearchKonto::AccountEditor& accountEditor()
{
    // A single editor for all instances, empty until setAccountEditor installs one.
    static TfrmSearchKonto::AccountEditor editor;
    return editor;
}

void checkColumn(DbGridColumn& c)
{
    c.setButtonStyle(ButtonStyle::Check);
    c.setValueChecked(QStringLiteral("1"));
    c.setValueUnchecked(QStringLiteral("0"));
}

void pickColumn(DbGridColumn& c, const QStringList& items)
{
    c.setButtonStyle(ButtonStyle::Combo);
    c.setPickList(items);
    // Each entry's stored value is its index: with three entries, Roba is stored as 2.
    QStringList values;
    for (int i = 0; i < items.size(); ++i)
        values << QString::number(i);
    c.setPickValues(values);
}

}  // namespace

TfrmSearchKonto::TfrmSearchKonto(QWidget* owner, TCaller* caller) : TpraSearchForm(owner, caller)
{
    setObjectName(QStringLiteral("frmSearchKonto"));
    setWindowTitle(QStringLiteral("Izbor konta"));
    sectionName = QStringLiteral("SearchKonto");
    // Settings are loaded before the dataset exists. Without a connected working database
    // qryTabela stays null, and the grid gets its columns but no data.
    loadSettings();

    qryTabela = makeWorkDataset(this);
    if (qryTabela) {
        qryTabela->setObjectName(QStringLiteral("qryTabela"));
        qryTabela->setSelectSql(QStringLiteral("SELECT K.KONTO, K.NAZIV, K.PARTNER, K.ANALITIKA, K.ORGJEDINICA, "
                                               "K.KNJIZI, K.DOK, K.PS FROM KONTNIPLAN K"));
        qryTabela->setReadOnly(true);
    }
    dbgTabela->addColumn(QStringLiteral("KONTO"), QStringLiteral("Konto"));
    dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Opis"), 240);
    checkColumn(dbgTabela->addColumn(QStringLiteral("PARTNER"), QStringLiteral("Partner")));
    pickColumn(dbgTabela->addColumn(QStringLiteral("ANALITIKA"), QStringLiteral("Analitika")),
               {QStringLiteral("Nema analitike"), QStringLiteral("Poslovni partneri"), QStringLiteral("Roba")});
    checkColumn(dbgTabela->addColumn(QStringLiteral("ORGJEDINICA"), QStringLiteral("Org.jedinica")));
    checkColumn(dbgTabela->addColumn(QStringLiteral("KNJIZI"), QStringLiteral("Knjizenje")));
    checkColumn(dbgTabela->addColumn(QStringLiteral("DOK"), QStringLiteral("Dok")));
    pickColumn(dbgTabela->addColumn(QStringLiteral("PS"), QStringLiteral("Poc.stanje")),
               {QStringLiteral("Saldo konta"), QStringLiteral("Otvorene stavke"), QStringLiteral("Zbirno po analitici")});
    dbgTabela->setReadOnly(true);
    if (qryTabela)
        setDataset(qryTabela);

    connect(btnNew, &QAction::triggered, this, &TfrmSearchKonto::newAccount);
    setDetailHandler([this] { accountDetail(); });
}

void TfrmSearchKonto::setAccountEditor(AccountEditor editor)
{
    accountEditor() = std::move(editor);
}

void TfrmSearchKonto::ChooseRow()
{
    // The number is read only from an open, non-empty source; otherwise chosenKonto keeps its last
    // value.
    if (ActiveSource && ActiveSource->isActive() && !ActiveSource->isEmpty())
        chosenKonto = ActiveSource->fieldByName(QStringLiteral("KONTO")).asString();
    TpraSearchForm::ChooseRow();
}

void TfrmSearchKonto::newAccount()
{
    // Adding needs the 'I' right; a refusal shows the message and stops here.
    if (!checkRight(RightsObjectId, 'I', QStringLiteral("Dodavanje podataka nije dozvoljeno. Nedovoljna prava!")))
        return;
    if (accountEditor())
        accountEditor()(this, true, {});
}

void TfrmSearchKonto::accountDetail()
{
    if (!accountEditor() || !ActiveSource || !ActiveSource->isActive() || ActiveSource->isEmpty())
        return;
    accountEditor()(this, false, ActiveSource->fieldByName(QStringLiteral("KONTO")).asString());
}

}  // namespace os::forms
