// The company and exchange-rate tabs of the parameters window as a user meets
// them: the register choices of the company, the names in the accounts grid,
// and the branch and completion rules of the rates.

#include "assetwindows/clientfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "db/datasetsql.h"
#include "forms/dbgrid.h"
#include "registers/parametri.h"

namespace {

using namespace os;
using registers::TParametri;

class CompanyAndRatesTabs : public test::ClientFixture {
protected:
    // Two entries carry a condition, so only rates other than RSD and partners from 9000 up are
    // meant to be removed; 9000 and up is the range the accounts test inserts into.
    std::vector<std::string> emptiedTables() const override
    {
        return {"OS_AMORT_P", "OSKART", "OSDOK", "OS", "STANJE_RACUNA", "TEKUCIRACUN", "BANKA", "KASA", "MAGACIN",
                "EKSPOZITURA", "PL_OPSTINA", "MESTA", "KURSNALISTAIST", "KURSNALISTA WHERE VALUTA <> 'RSD'",
                "PARTNER WHERE PPID >= 9000"};
    }
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        // These rows are the register entries the company combo boxes offer.
        for (const char* sql : {
                 "INSERT INTO EKSPOZITURA (EKSPID, NAZIV) VALUES (3, 'Novi Sad')",
                 "INSERT INTO PL_OPSTINA (OPSTINAID, NAZIV) VALUES (7, 'Zvezdara')",
                 "INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('11000', 'Beograd')",
                 "INSERT INTO MESTA (MESTOID, NAZIV) VALUES ('21000', 'Novi Sad')",
                 "UPDATE FIRMA SET EKSPID = 0, OPSTINAID = NULL, MESTOID = NULL, PPID = 0",
             })
            exec(sql);
    }

    // Takes a pointer to the TParametri member that returns the wanted tab page. It shows the
    // window, waits until it is visible, and then switches the page stack to that tab.
    std::unique_ptr<TParametri> openWindow(QWidget* (TParametri::*tab)() const)
    {
        auto w = std::make_unique<TParametri>();
        w->show();
        // gtest's ASSERT needs a function returning void, so it sits in a lambda. A failure
        // returns only from the lambda, and openWindow still returns the window.
        [&] { ASSERT_TRUE(waitFor([&] { return w->isVisible(); })); }();
        w->pages()->setCurrentWidget((w.get()->*tab)());
        return w;
    }
    static void choose(QComboBox* box, const QString& text)
    {
        const int i = box->findText(text);
        // If the text is missing, this fails and returns from choose before any index is set.
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        // Qt emits activated only on a user's choice, not on setCurrentIndex, so it is emitted
        // here to run the window's handler as a real pick would.
        emit box->activated(i);
    }
};

TEST_F(CompanyAndRatesTabs, CompanyChoicesOfferTheirRegistersAndStoreTheKeys)
{
    auto w = openWindow(&TParametri::companyTab);
    struct Case {
        const char* box;
        QString empty;
        QString chosen;
        const char* column;
        std::string stored;       // after choosing
        std::string storedEmpty;  // after choosing the empty entry again
    };
    // Choosing the empty entry again stores 0 for EKSPID but NULL for the other two keys, which
    // text() reports as "<null>".
    const Case cases[] = {
        {"cboEKSPID", "<nema ekspozitura>", "Novi Sad", "EKSPID", "3", "0"},
        {"cboOPSTINAID", "<izaberite opstinu>", "Zvezdara", "OPSTINAID", "7", "<null>"},
        {"cboMESTOID", "<izaberite mesto>", "Novi Sad", "MESTOID", "21000", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        auto* box = w->findChild<QComboBox*>(QLatin1String(c.box));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->currentText(), c.empty);
        choose(box, c.chosen);
        w->btnSaveClick();
        EXPECT_EQ(value(std::string("SELECT ") + c.column + " FROM FIRMA"), c.stored) << qPrintable(user.all());
        choose(box, c.empty);
        w->btnSaveClick();
        EXPECT_EQ(value(std::string("SELECT ") + c.column + " FROM FIRMA"), c.storedEmpty) << qPrintable(user.all());
    }
}

TEST_F(CompanyAndRatesTabs, AKeyTheRegisterLacksIsShownAndKeptByOtherEdits)
{
    // No MESTA row has this key, so the box can only show the raw key.
    exec("UPDATE FIRMA SET MESTOID = '99999'");
    auto w = openWindow(&TParametri::companyTab);
    auto* box = w->findChild<QComboBox*>(QStringLiteral("cboMESTOID"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), QStringLiteral("99999"));
    auto* address = w->findChild<QLineEdit*>(QStringLiteral("edtADRESA"));
    ASSERT_NE(address, nullptr);
    // Selecting everything first makes the typed text replace the old address instead of being
    // added to it.
    address->selectAll();
    QTest::keyClicks(address, "Bulevar 1");
    w->btnSaveClick();
    EXPECT_EQ(value("SELECT ADRESA FROM FIRMA"), "Bulevar 1") << qPrintable(user.all());
    // The unrelated address edit and save must leave the unknown key as it was.
    EXPECT_EQ(value("SELECT MESTOID FROM FIRMA"), "99999");
}

TEST_F(CompanyAndRatesTabs, TheAccountsGridShowsNamesAndStoresKeys)
{
    // The company becomes partner 9100, with one account tied to bank 5, cash desk 1 and warehouse
    // 2, plus a balance row for the same partner and account.
    for (const char* sql : {
             "INSERT INTO PARTNER (PPID, NAZIV) VALUES (9100, 'Test d.o.o.')",
             "UPDATE FIRMA SET PPID = 9100",
             "INSERT INTO BANKA (BANKAID, NAZIV) VALUES (5, 'Banka Intesa')",
             "INSERT INTO BANKA (BANKAID, NAZIV) VALUES (6, 'Postanska stedionica')",
             "INSERT INTO KASA (KASAID, NAZIV) VALUES (1, 'Glavna kasa')",
             "INSERT INTO MAGACIN (MAGACINID, NAZIV, EKSPID) VALUES (2, 'Centralni magacin', 0)",
             "INSERT INTO TEKUCIRACUN (RACUN, PPID, BANKAID, STANJE, VALUTA, MAGACINID) "
             "VALUES ('160-0000000012345-67', 9100, 5, 0, 'RSD', 2)",
             "UPDATE OR INSERT INTO STANJE_RACUNA (PPID, RACUN, KASAID) VALUES (9100, '160-0000000012345-67', 1) "
             "MATCHING (PPID, RACUN)",
         })
        exec(sql);
    auto w = openWindow(&TParametri::companyTab);
    w->companyPages()->setCurrentWidget(w->accountsTab());
    forms::DbGrid* grid = w->accountsGrid();
    // Only the company's single account may show, or the row-0 reads below would test the wrong
    // row.
    ASSERT_EQ(w->accounts()->rowCount(), 1);
    // Reads the displayed value of row 0 in the named column.
    auto shown = [grid](const char* field) {
        return grid->model()->index(0, grid->findColumn(QLatin1String(field))).data().toString();
    };
    struct Case {
        const char* field;
        QString shown;
    };
    // Each key column shows its register's name. VALUTA shows the currency name from the RSD row
    // that emptiedTables leaves in KURSNALISTA. RACUN has no lookup, so it shows itself.
    const Case cases[] = {
        {"BANKAID", "Banka Intesa"},
        {"VALUTA", "Srpski dinar"},
        {"KASAID", "Glavna kasa"},
        {"MAGACINID", "Centralni magacin"},
        {"RACUN", "160-0000000012345-67"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.field), c.shown) << c.field;

    // Choosing another bank by name stores its key.
    const QModelIndex bank = grid->model()->index(0, grid->findColumn(QStringLiteral("BANKAID")));
    // The name is set through EditRole, and the save must turn it into the key 6 of the second
    // bank.
    ASSERT_TRUE(grid->model()->setData(bank, QStringLiteral("Postanska stedionica"), Qt::EditRole));
    w->btnSaveClick();
    EXPECT_EQ(value("SELECT BANKAID FROM TEKUCIRACUN"), "6") << qPrintable(user.all());
}

TEST_F(CompanyAndRatesTabs, RatesOfAnotherBranchCannotBeChangedAndNewRatesAreCompleted)
{
    // EUR belongs to branch 0 and USD to branch 4. prepareWork set the company's EKSPID to 0, so
    // only the USD rate belongs to another branch.
    for (const char* sql : {
             "INSERT INTO KURSNALISTA (VALUTA, NAZIV, JEDODNOSA, EKSPID) VALUES ('EUR', 'Evro', 1, 0)",
             "INSERT INTO KURSNALISTA (VALUTA, NAZIV, JEDODNOSA, EKSPID) VALUES ('USD', 'Americki dolar', 1, 4)",
             "INSERT INTO KURSNALISTAIST (VALUTA, DATUM, JEDODNOSA, KURS, KURSZAUVOZ, KURS3, EKSPID) "
             "VALUES ('EUR', '2026-01-10', 1, 117, 117, 117, 0)",
             "INSERT INTO KURSNALISTAIST (VALUTA, DATUM, JEDODNOSA, KURS, KURSZAUVOZ, KURS3, EKSPID) "
             "VALUES ('USD', '2026-01-10', 1, 100, 100, 100, 4)",
         })
        exec(sql);
    auto w = openWindow(&TParametri::ratesTab);
    db::SqlDataset* currencies = w->currencies();
    db::SqlDataset* rates = w->rates();
    ASSERT_NE(currencies, nullptr);
    const QString refused = QStringLiteral("Prikazani podataka ne pripada Vasoj ekspozituri!\n\r");
    struct Case {
        const char* currency;
        bool remove;
        bool allowed;
        QString message;
        std::string kurs;  // the stored rate afterwards ("<none>": deleted)
    };
    // The order matters. The EUR edit stores 118, then the refused USD edit and delete keep 100,
    // and finally the EUR delete removes that row.
    const Case cases[] = {
        {"EUR", false, true, {}, "118.0000"},
        {"USD", false, false, refused + "Izmena podataka nije dozvoljena!", "100.0000"},
        {"USD", true, false, refused + "Brisanje nije dozvoljeno!", "100.0000"},
        {"EUR", true, true, {}, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + (c.remove ? " delete" : " edit"));
        user.messages.clear();
        // Locating the currency moves the master dataset, so rates then holds that currency's
        // single rate.
        ASSERT_TRUE(currencies->locate(QStringLiteral("VALUTA"), {fb::Value{std::string(c.currency)}}));
        ASSERT_EQ(rates->rowCount(), 1);
        bool done = false;
        if (c.remove) {
            done = rates->remove();
        } else {
            rates->edit();
            // Decimal{1180000, 4} is 1180000 / 10^4 = 118.0000, the stored value the first case
            // expects.
            rates->fieldByName(QStringLiteral("KURS")).setDecimal(fb::Decimal{1180000, 4});
            done = rates->post();
            if (!done)
                rates->cancel();
        }
        EXPECT_EQ(done, c.allowed);
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(user.saw(base::MessageKind::Error, c.message)) << qPrintable(user.all());
        }
        EXPECT_EQ(value(std::string("SELECT KURS FROM KURSNALISTAIST WHERE VALUTA = '") + c.currency + "'"), c.kurs);
    }

    // A new rate: today's date, unit 1, the branch, and the empty rates from KURS.
    ASSERT_TRUE(currencies->locate(QStringLiteral("VALUTA"), {fb::Value{std::string("EUR")}}));
    rates->append();
    rates->fieldByName(QStringLiteral("KURS")).setDecimal(fb::Decimal{1172500, 4});
    // Both of these rates are left at zero so the expected row shows them filled from KURS:
    // 1172500 / 10^4 = 117.2500.
    rates->fieldByName(QStringLiteral("KURSZAUVOZ")).setDecimal(fb::Decimal{0, 4});
    rates->fieldByName(QStringLiteral("KURS3")).setDecimal(fb::Decimal{0, 4});
    ASSERT_TRUE(rates->post()) << qPrintable(user.all());
    // The columns are joined into one string so one comparison covers the unit, both filled rates
    // and the branch 0.
    EXPECT_EQ(value("SELECT JEDODNOSA || ' ' || KURSZAUVOZ || ' ' || KURS3 || ' ' || EKSPID FROM KURSNALISTAIST "
                    "WHERE VALUTA = 'EUR' AND DATUM = CURRENT_DATE"),
              "1 117.2500 117.2500 0");
}

}  // namespace
