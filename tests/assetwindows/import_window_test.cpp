// The import window over a real working database: columns matched by their
// header, a person's own choice remembered for files of the same header,
// every error listed with its row and column before anything is written,
// then all rows written together (.csv and .xlsx).

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <fstream>

#include "assets/uvozos.h"
#include "clientfixture.h"
#include "support/command.h"

namespace {

using namespace os;
using assets::ImportField;
using assets::TfrmUvozOS;

// Group 01, AMG G20 and unit UPR are the codes the files' rows point to. Group NEMA is deleted, so
// it is unknown in every test. UPDATE OR INSERT ... MATCHING keeps seeding from failing when the
// row already exists.
class ImportWindow : public test::ClientFixture {
protected:
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        exec("UPDATE OR INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA) VALUES ('01', 'Oprema', 7) MATCHING (GRUPAID)");
        exec("DELETE FROM GRUPA WHERE GRUPAID = 'NEMA'");
        exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('G20', 'Racunari', 20)");
        exec("UPDATE OR INSERT INTO ORGJEDIN (ORGJED, OPIS) VALUES ('UPR', 'Uprava') MATCHING (ORGJED)");
    }

    // Writes each line with a CRLF ending into the test's temporary directory and returns the file
    // path.
    std::string csv(const std::string& name, const std::vector<std::string>& lines)
    {
        const std::string f = files.file(name);
        std::ofstream out(f);
        for (const auto& l : lines)
            out << l << "\r\n";
        return f;
    }

    // -1 means the column feeds no field.
    static int fieldOf(const TfrmUvozOS& w, int column) { return w.fieldChoice(column)->currentData().toInt(); }
    // Selects the entry whose data equals field. If no entry has it, findData gives -1 and the
    // combo is left with nothing selected.
    static void choose(TfrmUvozOS& w, int column, int field)
    {
        QComboBox* c = w.fieldChoice(column);
        c->setCurrentIndex(c->findData(field));
    }
    // Returns the error-list lines in order; each begins with the row and column it concerns.
    static QStringList report(const TfrmUvozOS& w)
    {
        QStringList out;
        for (int i = 0; i < w.lstGreske->count(); ++i)
            out << w.lstGreske->item(i)->text();
        return out;
    }

    test::TempDir files{"ostest-import-win"};
};

// The enum values as ints, for comparing with the choice boxes' item data.
constexpr int kIB = static_cast<int>(ImportField::IB);
constexpr int kNaziv = static_cast<int>(ImportField::NAZIV);
constexpr int kGrupa = static_cast<int>(ImportField::GRUPAID);
constexpr int kAmg = static_cast<int>(ImportField::AMG);
constexpr int kDatnab = static_cast<int>(ImportField::DATNAB);

TEST_F(ImportWindow, ColumnsMatchTheirHeaderAndAPersonsChoiceIsRemembered)
{
    // The rows mix two number forms and two date forms: 1.200,00 with 15.03.2024, and 500.00 with
    // 2023-06-01.
    const std::string file = csv("opis.csv", {"Inventarski broj;Opis;Grupa;Amg ID;Org.jedinica;KOL;Dat.nabavke;NABVRED",
                                              "R1;Racunar;01;G20;UPR;2;15.03.2024;1.200,00",
                                              "R2;Sto;01;G20;UPR;1;2023-06-01;500.00"});
    {
        TfrmUvozOS w(*dm);
        w.edtFajl->setText(QString::fromStdString(file));
        ASSERT_TRUE(w.loadFile()) << user.all().toStdString();
        ASSERT_EQ(w.tblPregled->columnCount(), 8);
        EXPECT_EQ(w.tblPregled->rowCount(), 3);  // the choices and both rows
        EXPECT_EQ(w.tblPregled->item(2, 1)->text(), QStringLiteral("Sto"));
        // A header maps to a field whether it is the field's name or a label such as Inventarski
        // broj or Dat.nabavke.
        EXPECT_EQ(fieldOf(w, 0), kIB);
        EXPECT_EQ(fieldOf(w, 1), -1);  // "Opis" names no field
        EXPECT_EQ(fieldOf(w, 2), kGrupa);
        EXPECT_EQ(fieldOf(w, 3), kAmg);
        EXPECT_EQ(fieldOf(w, 6), kDatnab);

        // A field comes from one column: taking it for another frees the first.
        choose(w, 1, kIB);
        EXPECT_EQ(fieldOf(w, 0), -1);
        choose(w, 0, kIB);
        EXPECT_EQ(fieldOf(w, 1), -1);
        choose(w, 1, kNaziv);
        // With IB and NAZIV assigned, both rows pass the check.
        EXPECT_TRUE(w.checkRows()) << report(w).join(u'|').toStdString();
        EXPECT_EQ(value("SELECT COUNT(*) FROM OS"), "0");  // a check writes nothing
    }
    {
        // A new window on the same file gets NAZIV back in column 1, remembered from the first
        // window's choice.
        TfrmUvozOS again(*dm);
        again.edtFajl->setText(QString::fromStdString(file));
        ASSERT_TRUE(again.loadFile());
        EXPECT_EQ(fieldOf(again, 1), kNaziv);
    }
    {
        // Another person's windows match the header.
        dm->login().userId = kUserId + 1;
        TfrmUvozOS other(*dm);
        other.edtFajl->setText(QString::fromStdString(file));
        ASSERT_TRUE(other.loadFile());
        // Another user gets only the header matching, so column 1 is unassigned again.
        EXPECT_EQ(fieldOf(other, 1), -1);
        dm->login().userId = kUserId;
    }
    {
        // A file of another header is matched by its own.
        const std::string wider = csv("wider.csv", {"IB;NAZIV;Opis;GRUPAID;AMG;OJID;KOL;DATNAB;NABVRED",
                                                    "R1;Racunar;x;01;G20;UPR;2;15.03.2024;1200"});
        // Here NAZIV lands in column 1 through its header name, and Opis, now column 2, maps to
        // nothing.
        TfrmUvozOS w(*dm);
        w.edtFajl->setText(QString::fromStdString(wider));
        ASSERT_TRUE(w.loadFile());
        EXPECT_EQ(fieldOf(w, 1), kNaziv);
        EXPECT_EQ(fieldOf(w, 2), -1);
    }
}

TEST_F(ImportWindow, EveryErrorIsListedFirstThenAllRowsGoInTogether)
{
    // Rows are counted as file lines, with the header as row 1. Each bad row has its own fault:
    // KOL -1 in row 3, the date 31.02.2024 in row 4 and the unknown group NEMA in row 5. Row 6 has
    // both a repeated R1 and the value dvesta.
    const std::string head = "IB;NAZIV;GRUPAID;AMG;OJID;KOL;DATNAB;NABVRED;OTPVRED";
    const std::string bad = csv("bad.csv", {head, "R1;Racunar;01;G20;UPR;2;15.03.2024;1.200,00;480,00",
                                            "R2;Sto;01;G20;UPR;-1;2023-06-01;500.00;0",
                                            "R3;Orman;01;G20;UPR;1;31.02.2024;300;0",
                                            "R4;Regal;NEMA;G20;UPR;1;01.02.2025.;120,50;24,10",
                                            "R1;Polica;01;G20;UPR;1;01.02.2025;dvesta;0"});
    TfrmUvozOS w(*dm);
    w.edtFajl->setText(QString::fromStdString(bad));
    ASSERT_TRUE(w.loadFile());
    // Clicking import checks every row first. With errors, it lists them by row and then column
    // and writes nothing to OS or OSDOK.
    w.btnUvezi->click();
    QStringList where;
    for (const QString& line : report(w))
        where << line.section(u':', 0, 0);
    // Row 5's date 01.02.2025., trailing dot included, raises no error.
    EXPECT_EQ(where, (QStringList{"red 3, kolona KOL", "red 4, kolona DATNAB", "red 5, kolona GRUPAID",
                                  "red 6, kolona IB", "red 6, kolona NABVRED"}))
        << report(w).join(u'|').toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM OS"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OSDOK"), "0");

    // Corrected but for the unknown group: made only when chosen and confirmed.
    const std::string fixed = csv("fixed.csv", {head, "R1;Racunar;01;G20;UPR;2;15.03.2024;1.200,00;480,00",
                                                "R2;Sto;01;G20;UPR;1;2023-06-01;500.00;0",
                                                "R3;Orman;01;G20;UPR;1;29.02.2024;300;0",
                                                "R4;Regal;NEMA;G20;UPR;1;01.02.2025.;120,50;24,10"});
    w.edtFajl->setText(QString::fromStdString(fixed));
    ASSERT_TRUE(w.loadFile());
    // chkNoveSifre allows unknown codes to be created, but only after the user confirms. A no
    // answer makes the import fail and leaves GRUPA untouched.
    w.chkNoveSifre->setChecked(true);
    user.answers = {false};
    EXPECT_FALSE(w.importRows());
    ASSERT_FALSE(user.questions.isEmpty());
    EXPECT_TRUE(user.questions.last().contains(QStringLiteral("Novo u sifarniku GRUPAID: NEMA")))
        << user.questions.last().toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM OS"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM GRUPA WHERE GRUPAID = 'NEMA'"), "0");

    // With yes, NEMA is created and all four rows go in normalised, e.g. 1.200,00 becomes 1200.00
    // and 15.03.2024 becomes 2024-03-15. 29.02.2024 passes as a leap day.
    user.answers = {true};
    ASSERT_TRUE(w.importRows()) << user.all().toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM GRUPA WHERE GRUPAID = 'NEMA'"), "1");
    EXPECT_EQ(column("SELECT IB || ' ' || KOM || ' ' || NABVRED || ' ' || OTPVRED || ' ' || DATNAB FROM OS ORDER BY IB"),
              (std::vector<std::string>{"R1 2 1200.00 480.00 2024-03-15", "R2 1 500.00 0.00 2023-06-01",
                                        "R3 1 300.00 0.00 2024-02-29", "R4 1 120.50 24.10 2025-02-01"}));
    // The import also writes at least one OSDOK document.
    EXPECT_NE(value("SELECT COUNT(*) FROM OSDOK"), "0");

    // The same file again: every number is in the register now.
    w.btnUvezi->click();
    // There is one error per row, because each IB is already taken.
    EXPECT_EQ(report(w).size(), 4) << report(w).join(u'|').toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM OS"), "4");
}

TEST_F(ImportWindow, AnXlsxFileWithRealDatesAndNumbersImports)
{
    const std::string file = files.file("register.xlsx");
    const std::string py = files.file("make.py");
    // The script writes a real date cell and real numbers for X1, an empty row, then text forms
    // for X2. It needs python3 with openpyxl at /usr/bin/python3.
    std::ofstream(py) << "import datetime, openpyxl, sys\n"
                         "wb = openpyxl.Workbook(); ws = wb.active\n"
                         "ws.append(['Inventarski broj', 'Naziv', 'Grupa', 'Kolicina', 'Dat.nabavke', "
                         "'Nabavna vred.', 'Knjig. otpisana vred.'])\n"
                         "ws.append(['X1', 'Viljuskar', '01', 2, datetime.date(2021, 5, 17), 1500.5, 600])\n"
                         "ws.append([])\n"
                         "ws.append(['X2', 'Regal', '01', 1, '2020-01-31', '2.000,00', 0])\n"
                         "wb.save(sys.argv[1])\n";
    ASSERT_EQ(test::run("/usr/bin/python3 " + test::quote(py) + " " + test::quote(file)).status, 0);

    TfrmUvozOS w(*dm);
    w.edtFajl->setText(QString::fromStdString(file));
    ASSERT_TRUE(w.loadFile()) << user.all().toStdString();
    // The blank row is skipped, leaving the choices row plus X1 and X2.
    EXPECT_EQ(w.tblPregled->rowCount(), 3);
    // X2 keeps its sheet row number 4: the header is row 1, X1 is row 2 and the blank row is 3.
    EXPECT_EQ(w.tblPregled->verticalHeaderItem(2)->text(), QStringLiteral("4"));  // the spreadsheet's row
    ASSERT_TRUE(w.importRows()) << user.all().toStdString() << report(w).join(u'|').toStdString();
    EXPECT_EQ(column("SELECT IB || ' ' || KOM || ' ' || NABVRED || ' ' || OTPVRED || ' ' || DATNAB FROM OS ORDER BY IB"),
              (std::vector<std::string>{"X1 2 1500.50 600.00 2021-05-17", "X2 1 2000.00 0.00 2020-01-31"}));
}

TEST_F(ImportWindow, APersonWithoutTheRightWritesNothing)
{
    const std::string file = csv("one.csv", {"IB;NAZIV;GRUPAID;KOL;DATNAB;NABVRED", "R1;Racunar;01;1;15.03.2024;100"});
    // The rights are replaced with this single row for 80200. Under it the file still loads, but
    // importRows refuses with the permission message and OS stays empty.
    setRights({{80200, db::RightRow{1, 0, 1, 1, 1}}});
    TfrmUvozOS w(*dm);
    w.edtFajl->setText(QString::fromStdString(file));
    ASSERT_TRUE(w.loadFile());
    EXPECT_FALSE(w.importRows());
    EXPECT_TRUE(user.saw(base::MessageKind::Error, QStringLiteral("Trazena akcija vam nije dozvoljena!")));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OS"), "0");
}

}  // namespace
