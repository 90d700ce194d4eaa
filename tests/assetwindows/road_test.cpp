// The road of one depreciation document through the client, as a user takes
// it from the main menu: a new document, every qualifying asset on it, the
// cards recomputed, the totals, the lock; the asset list then shows the new
// written-off values. A user without the right to create documents of the
// kind is stopped at "Novi".

#include <QCoreApplication>
#include <QDateEdit>
#include <QTimer>

#include <functional>
#include <map>

#include "assets/assetwindows.h"
#include "assets/osnovsred.h"
#include "admin/demodata.h"
#include "documentfixture.h"
#include "assets/osmassiveadd.h"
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
        e.nabvred = base::Money::fromDecimal(fb::Decimal{cents, 2});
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

        // "Dodaj vise stavki": no filter, " Dodaj ", yes to the question, close.
        bool added = false;
        QTimer::singleShot(0, &w, [&] {
            auto* add = w.findChild<os::assets::TfrmOSMassiveAdd*>();
            ASSERT_NE(add, nullptr);
            user.answers = {true};
            add->btnDodaj->trigger();
            added = true;
            add->btnZatvori->trigger();
        });
        w.mnuDodajViseStavki->trigger();
        EXPECT_TRUE(added);
        EXPECT_EQ(itemRows(w), 2);
        EXPECT_TRUE(user.questions.last().contains(QStringLiteral("Dodati ukupno 2 stavki.")))
            << user.all().toStdString();

        user.answers = {true};
        w.mnuSrediSveKartice->trigger();
        w.mnuPresaberi->trigger();
        user.answers = {true};
        w.btnZakljucaj->trigger();
        EXPECT_TRUE(w.isLocked());
        EXPECT_FALSE(w.btnNovaStavka->isEnabled());
    });
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.all().toStdString();

    // A: January to June, 6/12 of 20 % of 1200; B: March to June (bought
    // after the 15th), 4/12 of 20 % of 2 x 600.
    EXPECT_EQ(value("SELECT LIST(IB || '=' || SADOTPIS, ' ') FROM (SELECT IB, SADOTPIS FROM OSKART "
                   "WHERE VRDOK = 208 ORDER BY IB)"),
              "A=120.00 B=80.00");
    EXPECT_EQ(value("SELECT DUGUJE || ' ' || FLAG FROM OSDOK WHERE VRDOK = 208"), "200.00 1");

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

// The same road on the demo company: three years of documents already on the
// cards, the year-end depreciation added on top of them.
class DemoRoad : public DocumentRoad {
protected:
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        os::shell::WindowRegistry::clear();
        os::assets::registerAssetWindows();
        os::admin::DemoOptions demo;
        demo.assets = 40;
        demo.year = 2026;
        os::admin::populateDemo(*inst->inst, inst->work, demo);
    }

    // OTPVRED of every asset as the asset list shows it.
    static std::map<std::string, double> writtenOffInList()
    {
        os::assets::TfrmOsnovSred list;
        list.qryOS->fetchAll();
        std::map<std::string, double> out;
        for (int r = 0; r < list.qryOS->rowCount(); ++r) {
            list.qryOS->moveTo(r);
            out[list.qryOS->fieldByName(QStringLiteral("IB")).asString().trimmed().toStdString()] =
                list.qryOS->fieldByName(QStringLiteral("OTPVRED")).asString().toDouble();
        }
        return out;
    }
};

TEST_F(DemoRoad, YearEndDepreciationOfTheDemoCompany)
{
    const auto before = writtenOffInList();
    std::int64_t number = 0;
    fromTheMenu([&](TpraDokument& w) {
        EXPECT_GT(w.documentNumber(), 0);  // the demo's newest depreciation document
        w.btnNovi->trigger();
        w.edtDatum->setDate(QDate(2026, 12, 31));
        w.btnSnimi->trigger();
        number = w.documentNumber();
        QTimer::singleShot(0, &w, [&] {
            auto* add = w.findChild<os::assets::TfrmOSMassiveAdd*>();
            ASSERT_NE(add, nullptr);
            user.answers = {true};
            add->btnDodaj->trigger();
            add->btnZatvori->trigger();
        });
        w.mnuDodajViseStavki->trigger();
        user.answers = {true};
        w.mnuSrediSveKartice->trigger();
        w.mnuPresaberi->trigger();
        user.answers = {true};
        w.btnZakljucaj->trigger();
        EXPECT_TRUE(w.isLocked());
    });
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.all().toStdString();
    const std::string doc = "VRDOK = 208 AND BRDOK = " + std::to_string(number);
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE " + doc),
              scalar("SELECT COUNT(*) FROM OS WHERE DATNAB <= '2026-12-31'"));
    EXPECT_GT(scalar("SELECT COUNT(*) FROM OSKART WHERE SADOTPIS > 0 AND " + doc), 0);
    EXPECT_EQ(value("SELECT DUGUJE || ' ' || FLAG FROM OSDOK WHERE " + doc),
              value("SELECT SUM(SADOTPIS) || ' 1' FROM OSKART WHERE " + doc));

    // Every asset's written-off value grew by the depreciation of the document.
    const auto after = writtenOffInList();
    auto a = inst->attachWork();
    fb::Transaction tr(a, fb::TxMode::Read);
    fb::Statement items(tr, "SELECT IB, SADOTPIS FROM OSKART WHERE " + doc);
    items.open();
    int checked = 0;
    while (items.fetch()) {
        const std::string ib = fb::toText(items.value(std::size_t{0})).value_or("");
        const double sadotpis = std::stod(fb::toText(items.value(std::size_t{1})).value_or("0"));
        EXPECT_NEAR(after.at(ib), before.at(ib) + sadotpis, 0.005) << ib;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(DocumentRoad, UserWithoutTheRightToCreateIsStoppedAtNovi)
{
    setRights({{80000 + 208, without('I')}});
    fromTheMenu([&](TpraDokument& w) {
        w.btnNovi->trigger();
        EXPECT_FALSE(w.qryDokument->isEditing());
    });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSDOK WHERE VRDOK = 208"), 0);
    const QStringList errors = user.texts(base::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("Trazena akcija vam nije dozvoljena!")))
        << errors.front().toStdString();
}

}  // namespace
