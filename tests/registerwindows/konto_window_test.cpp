// The account window: a new analytic account under the shown one, and an
// account number that must not be empty.

#include "assetwindows/clientfixture.h"

#include <QLineEdit>

#include "db/datasetsql.h"
#include "db/field.h"
#include "registers/kontoedit.h"

namespace {

using namespace os;
using registers::TfrmKontoEdit;

class KontoWindowTest : public test::ClientFixture {
protected:
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        // Removing every account starting with 999 first makes the inserts repeatable, so '999'
        // always has exactly one analytic account, '9999'.
        exec("DELETE FROM KONTNIPLAN WHERE KONTO STARTING WITH '999'");
        exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV, PARTNER, KNJIZI, EKSPID) VALUES ('999', 'Probni konto', 1, 0, 0)");
        exec("INSERT INTO KONTNIPLAN (KONTO, NAZIV, KNJIZI, EKSPID) VALUES ('9999', 'Probna analitika', 1, 0)");
    }
    std::unique_ptr<TfrmKontoEdit> openAccount(const char* konto)
    {
        auto w = std::make_unique<TfrmKontoEdit>();
        w->ShowSingleRecord(QStringLiteral("KONTO"), {fb::Value{std::string(konto)}}, 0);
        // ASSERT_TRUE may only return from a void function, so it sits in a lambda; a failed wait
        // ends that lambda, and the helper still returns the window.
        [&] { ASSERT_TRUE(waitFor([&] { return w->isVisible(); })); }();
        return w;
    }
};

TEST_F(KontoWindowTest, ANewAnalyticAccountFollowsTheLastOne)
{
    auto w = openAccount("999");
    w->noviAnalitickiKonto();
    // The new account must copy the parent's NAZIV and PARTNER ('Probni konto/1'), and its number
    // '999A' follows the existing '9999'.
    EXPECT_EQ(value("SELECT NAZIV || '/' || PARTNER FROM KONTNIPLAN WHERE KONTO = '999A'"), "Probni konto/1")
        << qPrintable(user.all());
    EXPECT_EQ(w->qryDetalj->fieldByName(QStringLiteral("KONTO")).asString(), QStringLiteral("999A"));
}

TEST_F(KontoWindowTest, AnEmptyNameIsRefused)
{
    auto w = openAccount("9999");
    w->qryDetalj->edit();
    w->qryDetalj->fieldByName(QStringLiteral("NAZIV")).setNull();
    // A null NAZIV makes the save fail, and the error names the field OPIS; the record stays in
    // edit mode, so the user's input is kept.
    EXPECT_FALSE(w->SaveChanges(true));
    EXPECT_TRUE(user.saw(base::MessageKind::Error, QStringLiteral("Polje \"OPIS\" ne sme ostati prazno!")))
        << qPrintable(user.all());
    EXPECT_TRUE(w->qryDetalj->isEditing());
}

}  // namespace
