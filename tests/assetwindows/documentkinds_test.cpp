// The windows of the six asset document kinds: which item columns the user
// may type into, an item added, edited and deleted in each, the header
// totals they show, day mode and the red marks of the appraisal.

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include <memory>

#include "assets/osdockinds.h"
#include "documentfixture.h"
#include "shell/windowregistry.h"
#include "assets/assetwindows.h"

namespace {

using namespace doctest;
using os::assets::TpraDokument;

// Every test starts with assets A and B, both on acquisition document 200 number 1, dated
// 2026-01-05. A carries the 3 that a disposal later shows on hand.
class DocumentKinds : public DocumentWindowTest {
protected:
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        asset("A", 3);
        asset("B", 1);
        header(200, 1, "2026-01-05");
        os::assets::ItemEntry bought;
        bought.nabvred = base::Money::fromDecimal(fb::Decimal{120000, 2});
        item(200, 1, "A", bought);
        item(200, 1, "B", bought);
    }

    // Collects, in grid order, the field of every column whose row-0 cell the model flags as
    // editable. The grid order is what makes the result comparable to a Case's writable list. Row
    // 0 must exist, so callers add an item first.
    static QStringList editableColumns(TpraDokument& w)
    {
        QStringList out;
        auto* model = w.dbgStavke->datasetModel();
        for (int c = 0; c < w.dbgStavke->columnCount(); ++c)
            if (model->flags(model->index(0, c)) & Qt::ItemIsEditable)
                out << w.dbgStavke->column(c).fieldName();
        return out;
    }
    // The header is read through the grid's model, so it reflects titles the window sets during
    // Prepare, such as the day-mode title.
    static QString title(TpraDokument& w, const char* field)
    {
        const int c = w.dbgStavke->findColumn(QString::fromLatin1(field));
        return w.dbgStavke->datasetModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
};

TEST_F(DocumentKinds, EachKindAddsEditsAndDeletesItemsInItsOwnColumns)
{
    // typed is what goes into the model, and stored is the text the database returns after saving,
    // which shows the column's scale. OTPVRED typed as 15.5 comes back as 15.50, and P_KOEF typed
    // as 10 comes back as 10.000.
    struct Case {
        int kind;
        QStringList writable;
        const char* edited;  // a writable column, the value typed and the value stored
        QString typed;
        std::string stored;
        QString dugujeLabel;
        bool potrazujeShown;
        bool massAdd;
    };
    const std::vector<Case> cases = {
        {200, {"KOL", "NABVRED", "OTPVRED", "P_OTPVRED"}, "OTPVRED", "15.5", "15.50",
         "Nabavna vred.:", true, false},
        {202, {"KOEF", "BROJMES"}, "BROJMES", "4", "4", "Ukupna revalorizacija:", false, true},
        {203, {"RASHKOL"}, "RASHKOL", "2", "2", "Rashod. nab.vred.", true, false},
        {204, {"ULAGANJE"}, "ULAGANJE", "300", "300.00", "Ukupno ulaganje:", true, false},
        {208, {"KOEF", "P_KOEF"}, "P_KOEF", "10", "10.000", "Ukupna amortizacija:", false, true},
        {210, {"NABVRED", "OTPVRED", "KOEF"}, "NABVRED", "1500", "1500.00",
         "Promena nabavne vrednosti : ", true, true},
    };
    // Messages are cleared per kind, so the closing no-error check covers only the current kind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        user.messages.clear();
        // Kind 200 number 1 already belongs to SetUp's acquisition, so kind 200 uses number 2.
        const int number = c.kind == 200 ? 2 : 1;
        header(c.kind, number, "2026-06-30");
        // The unique_ptr owns the window the factory returns, and a null result ends this kind's
        // case.
        std::unique_ptr<TpraDokument> w(os::assets::createDocumentWindow(c.kind));
        ASSERT_TRUE(w);
        w->Prepare(c.kind, number);
        // The caption is the kind's name as the installation defines it.
        EXPECT_EQ(w->windowTitle().toStdString(),
                  value("SELECT TRIM(NAZIVDOK) FROM VRSTADOK WHERE VRDOK = " + std::to_string(c.kind)));
        // The totals label, whether the second total field is shown and whether mass-add is
        // offered all vary by kind, as the Case table lists.
        EXPECT_EQ(w->lblDuguje->text(), c.dugujeLabel);
        EXPECT_EQ(!w->edtPotrazuje->isHidden(), c.potrazujeShown);
        EXPECT_EQ(w->mnuDodajViseStavki->isVisible(), c.massAdd);
        EXPECT_EQ(w->mnuDodajViseStavki->isEnabled(), c.massAdd);
        // Every kind starts its grid with IB, then NAZIV.
        EXPECT_EQ(w->dbgStavke->fieldNames().mid(0, 2), (QStringList{"IB", "NAZIV"}));

        // Added as the picker adds it.
        std::int64_t key = 0;
        // The item is written directly, as the picker would write it, and its OSKARTID comes back
        // in key. itemAdded then makes the window reload and show it.
        ASSERT_TRUE(os::assets::addDocumentItem(dm->context(), c.kind, number, "A", {}, &key).ok());
        w->itemAdded(key);
        ASSERT_EQ(itemRows(*w), 1);
        EXPECT_EQ(cell(*w, 0, "IB"), QStringLiteral("A"));
        EXPECT_EQ(editableColumns(*w), c.writable);

        // Edited in a writable column.
        const int col = w->dbgStavke->findColumn(QString::fromLatin1(c.edited));
        auto* model = w->dbgStavke->datasetModel();
        // setData stands in for the user typing. Saving with btnSnimiStavku and processing pending
        // events must take qryStav out of edit mode and leave the value stored.
        ASSERT_TRUE(model->setData(model->index(0, col), c.typed, Qt::EditRole));
        w->btnSnimiStavku->trigger();
        QCoreApplication::processEvents();
        EXPECT_FALSE(w->qryStav->isEditing());
        EXPECT_EQ(value("SELECT " + std::string(c.edited) + " FROM OSKART WHERE OSKARTID = " + std::to_string(key)),
                  c.stored);

        // Deleted.
        user.answers = {true};
        w->btnBrisanje->trigger();
        EXPECT_EQ(itemRows(*w), 0);
        // The row must be gone from OSKART as well as from the grid.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE OSKARTID = " + std::to_string(key)), 0);
        EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.all().toStdString();
    }
}

// A disposal titles KOL "Na stanju" and shows A's 3 from SetUp, and it proposes 1 in RASHKOL for
// the new item.
TEST_F(DocumentKinds, DisposalShowsTheQuantityOnHandAndProposesOne)
{
    header(203, 1, "2026-06-30");
    os::assets::TfrmOSDocRashod w;
    w.Prepare(203, 1);
    std::int64_t key = 0;
    ASSERT_TRUE(os::assets::addDocumentItem(dm->context(), 203, 1, "A", {}, &key).ok());
    w.itemAdded(key);
    EXPECT_EQ(title(w, "KOL"), QStringLiteral("Na stanju"));
    EXPECT_EQ(cell(w, 0, "KOL"), QStringLiteral("3"));
    EXPECT_EQ(cell(w, 0, "RASHKOL"), QStringLiteral("1"));
}

TEST_F(DocumentKinds, EmptiedValuesAreWrittenAsZero)
{
    header(202, 1, "2026-06-30");
    item(202, 1, "A");
    // BROJMES is set to 5 first, so saving an emptied cell visibly writes 0 instead of leaving the
    // old value.
    exec("UPDATE OSKART SET BROJMES = 5 WHERE VRDOK = 202");
    os::assets::TfrmOSDocReval w;
    w.Prepare(202, 1);
    auto* model = w.dbgStavke->datasetModel();
    ASSERT_TRUE(model->setData(model->index(0, w.dbgStavke->findColumn(QStringLiteral("BROJMES"))), QString(),
                               Qt::EditRole));
    w.btnSnimiStavku->trigger();
    EXPECT_EQ(value("SELECT BROJMES FROM OSKART WHERE VRDOK = 202"), "0");
}

TEST_F(DocumentKinds, DayModeTitlesTheMonthsColumnInEveryKind)
{
    // Day mode is turned on through the parameter, and every window opened afterwards must retitle
    // BROJMES.
    setParameter("mesec_dan", "1", "I");
    for (int kind : {200, 202, 203, 204, 208, 210}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TpraDokument> w(os::assets::createDocumentWindow(kind));
        // Each window opens the newest document of its kind; only the grid titles are checked.
        w->Prepare(kind, TpraDokument::kNewest);
        // Kind 200 has no such column.
        if (kind != 200) {
            EXPECT_EQ(title(*w, "BROJMES"), QStringLiteral("Broj dana"));
        }
    }
    // With the parameter switched back off, a disposal window shows its months title again, so the
    // title follows the parameter at Prepare.
    setParameter("mesec_dan", "0", "I");
    os::assets::TfrmOSDocRashod months;
    months.Prepare(203, TpraDokument::kNewest);
    EXPECT_EQ(title(months, "BROJMES"), QStringLiteral("Broj meseci za amort."));
}

// Only item A, whose KOEF is 0, is marked: its IB and KOEF cells turn red but NAZIV does not. Item
// B, with 2.5, stays unmarked.
TEST_F(DocumentKinds, AppraisalMarksItemsWhoseRateIsZero)
{
    header(210, 1, "2026-06-30");
    item(210, 1, "A");
    item(210, 1, "B");
    exec("UPDATE OSKART SET KOEF = 0 WHERE VRDOK = 210 AND IB = 'A'");
    exec("UPDATE OSKART SET KOEF = 2.5 WHERE VRDOK = 210 AND IB = 'B'");
    os::assets::TfrmOSDocProcena w;
    w.Prepare(210, 1);
    // A cell counts as red only if the model returns a foreground brush whose color equals
    // Qt::red.
    auto red = [&](int row, const char* field) {
        auto* model = w.dbgStavke->datasetModel();
        const QVariant v =
            model->data(model->index(row, w.dbgStavke->findColumn(QString::fromLatin1(field))), Qt::ForegroundRole);
        return v.isValid() && v.value<QBrush>().color() == QColor(Qt::red);
    };
    // Rows are found by IB, so the checks don't rely on the window's row order.
    const int a = w.qryStav->findRow(QStringLiteral("IB"), {fb::Value(std::string("A"))});
    const int b = w.qryStav->findRow(QStringLiteral("IB"), {fb::Value(std::string("B"))});
    EXPECT_TRUE(red(a, "IB"));
    EXPECT_TRUE(red(a, "KOEF"));
    EXPECT_FALSE(red(a, "NAZIV"));
    EXPECT_FALSE(red(b, "IB"));
    EXPECT_FALSE(red(b, "KOEF"));
}

TEST_F(DocumentKinds, AcquisitionCaptionAfterAnAddedItem)
{
    header(200, 2, "2026-06-30");
    os::assets::TfrmOSDocNabaka w;
    w.Prepare(200, 2);
    std::int64_t key = 0;
    ASSERT_TRUE(os::assets::addDocumentItem(dm->context(), 200, 2, "A", {}, &key).ok());
    w.itemAdded(key);
    // Only the caption's prefix is fixed; the total that follows it is not checked.
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Pocetno stanje br. 2)           Uk.prodajna vrednost: ")))
        << w.windowTitle().toStdString();
}

TEST_F(DocumentKinds, DepreciationCarriesTheGroupRate)
{
    header(208, 1, "2026-06-30");
    item(208, 1, "A");
    os::assets::TfrmDocAmort w;
    w.Prepare(208, 1);
    // The same rate appears twice: STOPA on qryStav displays 20%, and the KOEF cell shows 20.00%.
    const db::Field& stopa = w.qryStav->fieldByName(QStringLiteral("STOPA"));
    EXPECT_EQ(stopa.label(), QStringLiteral("Stopa amort."));
    EXPECT_EQ(stopa.displayText(), QStringLiteral("20%"));
    EXPECT_EQ(cell(w, 0, "KOEF"), QStringLiteral("20.00%"));
}

TEST_F(DocumentKinds, EveryKindIsRegistered)
{
    // The registry is cleared before and after, so earlier registrations can't make the check pass
    // and these don't carry over into other tests.
    os::shell::WindowRegistry::clear();
    os::assets::registerAssetWindows();
    for (int kind : {200, 202, 203, 204, 208, 210})
        EXPECT_NE(os::shell::WindowRegistry::documentWindow(kind), nullptr) << kind;
    os::shell::WindowRegistry::clear();
}

TEST_F(DocumentKinds, WithoutADatabaseTheWindowStaysEmpty)
{
    // With dm dropped there is no database. The number stays 0, the navigation and new-item
    // buttons must return without failing the test, and delete stays disabled.
    dm.reset();
    for (int kind : {200, 208, 210}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TpraDokument> w(os::assets::createDocumentWindow(kind));
        w->Prepare(kind, TpraDokument::kNewest);
        EXPECT_EQ(w->documentNumber(), 0);
        w->btnNovi->trigger();
        w->btnPrethodni->trigger();
        w->btnNovaStavka->trigger();
        EXPECT_FALSE(w->btnBrisanje->isEnabled());
    }
}

}  // namespace
