// The road of one depreciation document through the client, as a user takes
// it from the main menu: a new document, every qualifying asset on it, the
// cards recomputed, the totals, the lock; the asset list then shows the new
// written-off values. A user without the right to create documents of the
// kind is stopped at "Novi".

#include <QCoreApplication>
#include <QDateEdit>
#include <QTimer>

#include <functional>

#include "assets/assetwindows.h"
#include "assets/osnovsred.h"
#include "documentfixture.h"
#include "roadsteps.h"
#include "shell/mainform.h"
#include "shell/windowregistry.h"

namespace {

using namespace doctest;
using os::assets::TpraDokument;

class DocumentRoad : public DocumentWindowTest {
protected:
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        os::shell::WindowRegistry::clear();
        os::assets::registerAssetWindows();
        asset("A", 1, "1200", "2026-01-05");
        asset("B", 2, "600", "2026-02-20");
        asset("C", 1, "900", "2026-08-01");  // bought after the document: not on it
        acquisition(1, "2026-01-05", "A", 1, 120000);
        acquisition(2, "2026-02-20", "B", 2, 60000);
        acquisition(3, "2026-08-01", "C", 1, 90000);
    }
    void TearDown() override
    {
        os::shell::WindowRegistry::clear();
        DocumentWindowTest::TearDown();
    }

    void acquisition(int number, const std::string& date, const std::string& ib, int kol, std::int64_t cents)
    {
        header(200, number, date);
        os::assets::ItemEntry e;
        e.kol = kol;
        e.nabvred = db::Money::fromDecimal(fb::Decimal{cents, 2});
        item(200, number, ib, e);
    }

    // Picks the depreciation documents from the menu and works in the
    // window while it is shown.
    void fromTheMenu(const std::function<void(TpraDokument&)>& work)
    {
        os::shell::TMainForm main(*dm);
        bool worked = false;
        QTimer::singleShot(0, &main, [&] {
            auto* w = main.findChild<TpraDokument*>();
            ASSERT_NE(w, nullptr);
            work(*w);
            worked = true;
            w->close();
        });
        main.documentItemClick(QStringLiteral("mnuDoc208"));
        EXPECT_TRUE(worked);
    }
};

TEST_F(DocumentRoad, DepreciationDocumentFromMenuToAssetList)
{
    fromTheMenu([&](TpraDokument& w) {
        EXPECT_EQ(w.documentNumber(), 0);  // no depreciation document yet
        w.btnNovi->trigger();
        w.edtDatum->setDate(QDate(2026, 6, 30));
        w.btnSnimi->trigger();
        ASSERT_GT(w.documentNumber(), 0) << user.all().toStdString();

        // mass add window: replaced by the core until the window is merged.
        EXPECT_EQ(addAllQualifying(dm->context().db.work().attachment(), 208, w.documentNumber(), *w.documentDate()),
                  2);
        w.RefreshDocument(true);
        EXPECT_EQ(itemRows(w), 2);

        user.answers = {true};
        w.mnuSrediSveKartice->trigger();
        w.mnuPresaberi->trigger();
        user.answers = {true};
        w.btnZakljucaj->trigger();
        EXPECT_TRUE(w.isLocked());
        EXPECT_FALSE(w.btnNovaStavka->isEnabled());
    });
    EXPECT_TRUE(user.texts(db::MessageKind::Error).isEmpty()) << user.all().toStdString();

    // A: January to June, 6/12 of 20 % of 1200; B: March to June (bought
    // after the 15th), 4/12 of 20 % of 2 x 600.
    EXPECT_EQ(text("SELECT LIST(IB || '=' || SADOTPIS, ' ') FROM (SELECT IB, SADOTPIS FROM OSKART "
                   "WHERE VRDOK = 208 ORDER BY IB)"),
              "A=120.00 B=80.00");
    EXPECT_EQ(text("SELECT DUGUJE || ' ' || FLAG FROM OSDOK WHERE VRDOK = 208"), "200.00 1");

    os::assets::TfrmOsnovSred list;
    list.qryOS->fetchAll();
    auto written = [&](const char* ib) {
        EXPECT_TRUE(list.qryOS->locate(QStringLiteral("IB"), {fb::Value(std::string(ib))}));
        return list.qryOS->fieldByName(QStringLiteral("OTPVRED")).asString();
    };
    EXPECT_EQ(written("A").toDouble(), 120.0);
    EXPECT_EQ(written("B").toDouble(), 80.0);
    EXPECT_EQ(written("C").toDouble(), 0.0);
}

TEST_F(DocumentRoad, UserWithoutTheRightToCreateIsStoppedAtNovi)
{
    setRights({{80000 + 208, without('I')}});
    fromTheMenu([&](TpraDokument& w) {
        w.btnNovi->trigger();
        EXPECT_FALSE(w.qryDokument->isEditing());
    });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSDOK WHERE VRDOK = 208"), 0);
    const QStringList errors = user.texts(db::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("Trazena akcija vam nije dozvoljena!")))
        << errors.front().toStdString();
}

}  // namespace
