// The mail window's address picker on a logged-in client: employees from the
// configuration database, partners and contacts from the working database,
// categories, search, ticking and the lines it fills.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "assetwindows/clientfixture.h"
#include "reports/searchemadr.h"
#include "reports/smtpwindow.h"

namespace {

using namespace os;
using reports::TfrmSearchEMAdr;
using reports::TfrmSMTP;

class AddressPicker : public test::ClientFixture {
protected:
    // Both entries are emptied before the data is prepared; the second carries its own condition,
    // so only the partners from 9000 up are removed.
    std::vector<std::string> emptiedTables() const override
    {
        return {"KONTAKTI", "PARTNER WHERE PPID >= 9000"};
    }
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        // Other partners lose their addresses, so only the rows below are listed; 9002 has an
        // empty address and 9003 none, and neither shows up as a partner, although 9002's contact
        // does.
        for (const char* sql : {
                 "UPDATE PARTNER SET EMAIL = NULL WHERE PPID < 9000",
                 "INSERT INTO PARTNER (PPID, NAZIV, EMAIL) VALUES (9001, 'Beoprom d.o.o.', 'office@beoprom.rs')",
                 "INSERT INTO PARTNER (PPID, NAZIV, EMAIL) VALUES (9002, 'Zlatibor a.d.', '')",
                 "INSERT INTO PARTNER (PPID, NAZIV) VALUES (9003, 'Bez adrese')",
                 "INSERT INTO KONTAKTI (KONTAKTID, PPID, NAZIV, EMAIL) VALUES (1, 9002, 'Milan Petrovic', "
                 "'milan@zlatibor.rs')",
                 "INSERT INTO KONTAKTI (KONTAKTID, PPID, NAZIV, EMAIL) VALUES (2, 9001, 'Jana Ilic', "
                 "'jana@beoprom.rs')",
             })
            exec(sql);
        auto config = inst->attachConfig();
        // Employees live in the configuration database: the test employee 900 is recreated there
        // and every other employee loses the address.
        config.executeImmediate("DELETE FROM ZAPOSLENI WHERE ZAPID >= 900", fb::TxMode::Write);
        config.executeImmediate("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, EMAIL) VALUES (900, 'Ana Jovanovic', "
                                "'ana@firma.rs')",
                                fb::TxMode::Write);
        config.executeImmediate("UPDATE ZAPOSLENI SET EMAIL = NULL WHERE ZAPID < 900", fb::TxMode::Write);
    }

    static QStringList shownNames(const TfrmSearchEMAdr& p)
    {
        QStringList names;
        // A category hides rows rather than removing them, so only rows that are not hidden count
        // as shown.
        for (int r = 0; r < p.dbgAdrese->rowCount(); ++r)
            if (!p.dbgAdrese->isRowHidden(r))
                names << p.dbgAdrese->item(r, TfrmSearchEMAdr::ColNaziv)->text();
        return names;
    }
    static int rowOf(const TfrmSearchEMAdr& p, const QString& email)
    {
        // The index into rows() is used as a grid row by the tests, with -1 for an address that is
        // not there.
        for (int r = 0; r < int(p.rows().size()); ++r)
            if (p.rows()[std::size_t(r)].Email == email)
                return r;
        return -1;
    }
};

TEST_F(AddressPicker, CategoriesShowTheirKindsSortedByName)
{
    TfrmSMTP mail;
    // Target::To makes the To button the bold one.
    TfrmSearchEMAdr p(&mail, TfrmSearchEMAdr::Target::To);
    struct Case {
        int category;
        QStringList names;
    };
    // Category 0 shows every kind, 1 employees, 2 partners, 3 partners and contacts, and 4
    // contacts only; a contact is named "partner, contact".
    const Case cases[] = {
        {0, {"Ana Jovanovic", "Beoprom d.o.o.", "Beoprom d.o.o., Jana Ilic", "Zlatibor a.d., Milan Petrovic"}},
        {1, {"Ana Jovanovic"}},
        {2, {"Beoprom d.o.o."}},
        {3, {"Beoprom d.o.o.", "Beoprom d.o.o., Jana Ilic", "Zlatibor a.d., Milan Petrovic"}},
        {4, {"Beoprom d.o.o., Jana Ilic", "Zlatibor a.d., Milan Petrovic"}},
    };
    for (const Case& c : cases) {
        p.cboKategorije->setCurrentIndex(c.category);
        EXPECT_EQ(shownNames(p), c.names) << p.cboKategorije->currentText().toStdString();
    }
    EXPECT_TRUE(p.sbAddTo->font().bold());
    EXPECT_FALSE(p.sbAddCC->font().bold());
}

TEST_F(AddressPicker, SearchFindsByNameThenByAddressAmongTheShownRows)
{
    TfrmSMTP mail;
    TfrmSearchEMAdr p(&mail, TfrmSearchEMAdr::Target::To);
    struct Case {
        int category;
        QString text;
        QString email;  // empty: not found
    };
    // Search ignores case ("ZLATIBOR" finds the contact of Zlatibor a.d.) and falls back to the
    // address ("jana@"); with category 1 only employees are shown, so "beo" finds nothing.
    const Case cases[] = {
        {0, "beo", "office@beoprom.rs"},
        {0, "ZLATIBOR", "milan@zlatibor.rs"},
        {0, "jana@", "jana@beoprom.rs"},
        {0, "nema", ""},
        {1, "beo", ""},
    };
    for (const Case& c : cases) {
        p.cboKategorije->setCurrentIndex(c.category);
        const int row = p.locate(c.text);
        EXPECT_EQ(row < 0 ? QString() : p.rows()[std::size_t(row)].Email, c.email) << c.text.toStdString();
    }
}

TEST_F(AddressPicker, TickedAddressesFillTheChosenLineAndTieThePartner)
{
    TfrmSMTP mail;
    // An address already in CC, which the picker's result replaces.
    mail.edtCC->setText(QStringLiteral("stari@x.rs"));
    TfrmSearchEMAdr p(&mail, TfrmSearchEMAdr::Target::CC);
    const int jana = rowOf(p, QStringLiteral("jana@beoprom.rs"));
    const int ana = rowOf(p, QStringLiteral("ana@firma.rs"));
    ASSERT_GE(jana, 0);
    ASSERT_GE(ana, 0);
    p.setChecked(jana, true);
    p.setChecked(ana, true);
    // Ticking a row already ticked adds nothing.
    p.setChecked(jana, true);  // once only
    // Every address ends with ';' in the order the rows were ticked.
    EXPECT_EQ(p.edtIzabrane->text(), QStringLiteral("jana@beoprom.rs;ana@firma.rs;"));
    // Unticking "ana@..." keeps "jana@...", which holds it as a part.
    p.setChecked(ana, false);
    EXPECT_EQ(p.edtIzabrane->text(), QStringLiteral("jana@beoprom.rs;"));
    p.setChecked(ana, true);
    // The current row decides the partner: Jana's contact belongs to 9001.
    p.dbgAdrese->setCurrentCell(jana, TfrmSearchEMAdr::ColNaziv);
    p.sbAddCC->click();
    EXPECT_EQ(mail.edtCC->text(), QStringLiteral("jana@beoprom.rs;ana@firma.rs"));
    EXPECT_EQ(mail.mailPartner(), 9001);
    // An employee's row ties no partner; To is replaced, CC kept.
    p.dbgAdrese->setCurrentCell(ana, TfrmSearchEMAdr::ColNaziv);
    // The partner is cleared first, so the -1 checked below shows that an employee's row leaves it
    // unset.
    mail.SetMailPartner(-1);
    p.sbAddTo->click();
    EXPECT_EQ(mail.edtTo->text(), QStringLiteral("jana@beoprom.rs;ana@firma.rs"));
    EXPECT_EQ(mail.edtCC->text(), QStringLiteral("jana@beoprom.rs;ana@firma.rs"));
    EXPECT_EQ(mail.mailPartner(), -1);
    // The test expects sending to be possible once To holds addresses.
    EXPECT_TRUE(mail.sbSend->isEnabled());
}

TEST_F(AddressPicker, ThePartnerLookupShowsAndStoresTheMessagesPartner)
{
    TfrmSMTP mail;
    QComboBox* box = mail.cobPartner;
    // The first entry stands for "no partner" and carries -1.
    EXPECT_EQ(box->itemText(0), QStringLiteral("<nije vezano za poslovnog partnera>"));
    EXPECT_EQ(box->itemData(0).toInt(), -1);
    EXPECT_EQ(box->currentIndex(), 0);
    struct Case {
        int set;            // SetMailPartner
        QString shown;
    };
    const Case cases[] = {
        {9002, QStringLiteral("Zlatibor a.d.")},
        {-1, QStringLiteral("<nije vezano za poslovnog partnera>")},
        // A number the register no longer has is kept, shown as the number.
        {8123, QStringLiteral("8123")},
    };
    for (const Case& c : cases) {
        mail.SetMailPartner(c.set);
        EXPECT_EQ(box->currentText(), c.shown);
        EXPECT_EQ(mail.mailPartner(), c.set);
    }
    // Choosing in the lookup stores the partner's number, or -1.
    const int beoprom = box->findText(QStringLiteral("Beoprom d.o.o."));
    // Index 0 is the "no partner" entry, so a real partner must come after it.
    ASSERT_GT(beoprom, 0);
    EXPECT_LT(beoprom, box->findText(QStringLiteral("Zlatibor a.d.")));  // by name
    box->setCurrentIndex(beoprom);
    // Setting the index by code does not emit activated in Qt, so the signal is emitted by hand as
    // a user's choice would.
    emit box->activated(beoprom);
    EXPECT_EQ(mail.mailPartner(), 9001);
    box->setCurrentIndex(0);
    emit box->activated(0);
    EXPECT_EQ(mail.mailPartner(), -1);
    // The picker's tie shows in the lookup too.
    TfrmSearchEMAdr p(&mail, TfrmSearchEMAdr::Target::To);
    const int milan = rowOf(p, QStringLiteral("milan@zlatibor.rs"));
    ASSERT_GE(milan, 0);
    p.dbgAdrese->setCurrentCell(milan, TfrmSearchEMAdr::ColNaziv);
    // A double click ties the row's partner, 9002 for Milan's contact, and the lookup follows.
    emit p.dbgAdrese->cellDoubleClicked(milan, TfrmSearchEMAdr::ColNaziv);
    EXPECT_EQ(box->currentData().toInt(), 9002);
}

TEST_F(AddressPicker, ADoubleClickedRowGoesToTheBoldLine)
{
    TfrmSMTP mail;
    TfrmSearchEMAdr p(&mail, TfrmSearchEMAdr::Target::BCC);
    const int milan = rowOf(p, QStringLiteral("milan@zlatibor.rs"));
    ASSERT_GE(milan, 0);
    p.dbgAdrese->setCurrentCell(milan, TfrmSearchEMAdr::ColNaziv);
    // The double click both ticks the row and sends its address to BCC, the line this picker was
    // opened for.
    emit p.dbgAdrese->cellDoubleClicked(milan, TfrmSearchEMAdr::ColNaziv);
    EXPECT_EQ(p.dbgAdrese->item(milan, TfrmSearchEMAdr::ColChecked)->checkState(), Qt::Checked);
    EXPECT_EQ(mail.edtBCC->text(), QStringLiteral("milan@zlatibor.rs"));
    EXPECT_EQ(mail.mailPartner(), 9002);
}

TEST_F(AddressPicker, TheLineButtonsOpenThePickerForTheirLine)
{
    TfrmSMTP mail;
    bool opened = false;
    bool boldCC = false;
    // The picker opens modally and the click waits until it closes, so a timer looks for it,
    // checks which button is bold and rejects it, which lets the click return.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* p = qobject_cast<TfrmSearchEMAdr*>(QApplication::activeModalWidget());
        if (!p)
            return;
        opened = true;
        boldCC = p->sbAddCC->font().bold() && !p->sbAddTo->font().bold();
        p->reject();
    });
    poll.start(10);
    mail.sbCC->click();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(boldCC);
}

}  // namespace
