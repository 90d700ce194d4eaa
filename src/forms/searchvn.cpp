/*
 * Picker for order kinds over VRSTANALOGA, also editable in place: the grid posts back to that
 * table, keyed by VRSTANAL. The kind number can be typed only while a new row is being inserted.
 * Each post or delete reloads the data module's VN look-up. The KONTO column's button gets an
 * account through the pickAccount hook, which by default shows TfrmSearchKonto; applyAccount then
 * writes the account in only when it allows posting. Typing does not start a search, and a double
 * click does not choose a row.
 */
#include "forms/searchvn.h"

#include <QAction>

#include "db/datamodule.h"
#include "db/datasetsql.h"
#include "db/field.h"
#include "base/interaction.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"
#include "forms/searchkonto.h"

namespace os::forms {

namespace {

void checkColumn(DbGridColumn& c, const char* checked, const char* unchecked)
{
    c.setButtonStyle(ButtonStyle::Check);
    c.setValueChecked(QLatin1String(checked));
    c.setValueUnchecked(QLatin1String(unchecked));
}

}  // namespace

TfrmSearchVN::TfrmSearchVN(QWidget* owner, TCaller* caller) : TpraSearchForm(owner, caller)
{
    setObjectName(QStringLiteral("frmSearchVN"));
    setWindowTitle(QStringLiteral("Izbor vrste naloga"));
    typingStartsSearch_ = false;
    doubleClickChooses_ = false;

    qryTabela = makeWorkDataset(this);
    if (qryTabela) {
        qryTabela->setObjectName(QStringLiteral("qryTabela"));
        qryTabela->setSelectSql(QStringLiteral(
            "SELECT V.VRSTANAL, V.OPIS, V.ZAKLJUCAVANJE, V.UVEKNAKARTICI, V.NEWNALOG, V.VALUTA, "
            "V.ZATVARANJE_NALOGA, V.KONTO, V.DUG_POT, V.MAX_IZNOS, V.OPIS_ZN, V.EXP_IMP, V.IMADATDPO "
            "FROM VRSTANALOGA V"));
        // The update table and key fields let the dataset post and delete rows by VRSTANAL.
        qryTabela->setUpdateTable(QStringLiteral("VRSTANALOGA"));
        qryTabela->setKeyFields(QStringLiteral("VRSTANAL"));
    }
    DbGridColumn& kind = dbgTabela->addColumn(QStringLiteral("VRSTANAL"), QStringLiteral("VNID"));
    kind.setReadOnly(true);
    dbgTabela->addColumn(QStringLiteral("OPIS"), QStringLiteral("Naziv"), 200);
    checkColumn(dbgTabela->addColumn(QStringLiteral("ZAKLJUCAVANJE"), QStringLiteral("Zakljucava se")), "1", "0");
    // Ticked means the kind is not always on the card.
    checkColumn(dbgTabela->addColumn(QStringLiteral("UVEKNAKARTICI"), QStringLiteral("Uvek na kartici")), "0", "1");
    checkColumn(dbgTabela->addColumn(QStringLiteral("NEWNALOG"), QStringLiteral("Nudi novi nalog")), "1", "0");
    dbgTabela->addColumn(QStringLiteral("VALUTA"), QStringLiteral("Valuta"));
    checkColumn(dbgTabela->addColumn(QStringLiteral("ZATVARANJE_NALOGA"), QStringLiteral("Zatvaranje nesald.naloga")),
                "1", "0");
    dbgTabela->addColumn(QStringLiteral("KONTO"), QStringLiteral("Na konto")).setButtonStyle(ButtonStyle::Ellipsis);
    DbGridColumn& side = dbgTabela->addColumn(QStringLiteral("DUG_POT"), QStringLiteral("Dugovna/potrazna strana"));
    side.setButtonStyle(ButtonStyle::Combo);
    side.setPickList({QStringLiteral("Dugovna"), QStringLiteral("Potrazna")});
    // The list shows Dugovna for a stored 0 and Potrazna for 1.
    side.setPickValues({QStringLiteral("0"), QStringLiteral("1")});
    dbgTabela->addColumn(QStringLiteral("MAX_IZNOS"), QStringLiteral("Maks.iznos neslaganja"));
    dbgTabela->addColumn(QStringLiteral("OPIS_ZN"), QStringLiteral("Opis za zatvaranje naloga"), 200);
    if (qryTabela) {
        setDataset(qryTabela);
        // The number of an existing kind is its key: only a new row takes one.
        connect(qryTabela, &db::Dataset::stateChanged, this, [this](db::DatasetState state) {
            const int at = dbgTabela->findColumn(QStringLiteral("VRSTANAL"));
            // findColumn gives a negative index when the column is missing, and then nothing is
            // changed.
            if (at >= 0)
                dbgTabela->column(at).setReadOnly(state != db::DatasetState::Insert);
        });
        qryTabela->hooks.afterPost += [this](db::Dataset&) { reloadLookup(); };
        qryTabela->hooks.afterDelete += [this](db::Dataset&) { reloadLookup(); };
    }

    // pickAccount can be replaced to supply an account without showing the picker; an empty hook
    // or an empty result leaves the row unchanged.
    pickAccount = [this] { return pickWithPicker(); };
    connect(dbgTabela, &DbGrid::editButtonClicked, this, [this](int column) {
        if (dbgTabela->column(column).fieldName() != QLatin1String("KONTO"))
            return;
        if (const auto account = pickAccount ? pickAccount() : std::nullopt)
            applyAccount(*account);
    });
    connect(btnDelete, &QAction::triggered, this, &TfrmSearchVN::deleteKind);
}

void TfrmSearchVN::ChooseRow()
{
    if (ActiveSource && ActiveSource->isActive() && !ActiveSource->isEmpty())
        chosenVrstaNal = static_cast<int>(ActiveSource->fieldByName(QStringLiteral("VRSTANAL")).asInteger());
    TpraSearchForm::ChooseRow();
}

bool TfrmSearchVN::applyAccount(const ChosenAccount& account)
{
    if (!qryTabela || !qryTabela->isActive())
        return false;
    // Only an account whose KNJIZI is exactly 1 is accepted; any other value warns and leaves the
    // row as it was.
    if (account.knjizi != 1) {
        base::Interaction::current().message(base::MessageKind::Warning,
                                           QStringLiteral("Na kontu ") + account.konto +
                                               QStringLiteral(" nije dozvoljeno knjizenje!") +
                                               QStringLiteral("\r\n") + QStringLiteral("Izaberite drugi konto."));
        return false;
    }
    // The dataset enters edit state only when it is not already editing, so a row being inserted
    // stays in insert.
    if (!qryTabela->isEditing())
        qryTabela->edit();
    qryTabela->fieldByName(QStringLiteral("KONTO")).setString(account.konto);
    return true;
}

void TfrmSearchVN::deleteKind()
{
    if (!qryTabela || !qryTabela->isActive() || qryTabela->isEmpty())
        return;
    // DeleteCurrent gets a prompt naming the kind's number and description.
    DeleteCurrent(QStringLiteral("Obrisati slog \r\n") + qryTabela->fieldByName(QStringLiteral("VRSTANAL")).asString() +
                  QStringLiteral(" - ") + qryTabela->fieldByName(QStringLiteral("OPIS")).asString() +
                  QStringLiteral(" ?"));
}

std::optional<TfrmSearchVN::ChosenAccount> TfrmSearchVN::pickWithPicker()
{
    TfrmSearchKonto picker(this);
    picker.SetSortIndex(0);
    // exec blocks until the picker closes; the posting flag is then read from the picker's current
    // row, and nothing is returned unless the picker was accepted on a non-empty open query.
    picker.exec();
    if (!picker.accepted() || !picker.qryTabela || !picker.qryTabela->isActive() || picker.qryTabela->isEmpty())
        return std::nullopt;
    return ChosenAccount{picker.chosenKonto,
                         static_cast<int>(picker.qryTabela->fieldByName(QStringLiteral("KNJIZI")).asInteger())};
}

void TfrmSearchVN::reloadLookup()
{
    db::DataModule* dm = db::DataModule::instance();
    if (!dm)
        return;
    if (db::SqlDataset* vn = dm->findLookup(db::Lookup::VN)) {
        // The look-up is closed and opened again to reread the table, and any failure here is
        // swallowed.
        try {
            vn->close();
            dm->openLookup(*vn);
        } catch (const std::exception&) {
            // The look-up is read again the next time it is opened.
        }
    }
}

}  // namespace os::forms
