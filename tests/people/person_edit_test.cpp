// The person's edit window and the defaults window on an embedded
// installation: the checks before a save, an id change that moves the
// person's rows all at once or not at all, access given and the person
// removed, work processes with recorded time, and a warehouse that does not
// fit a document kind.

#include "people/personsfixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include "db/datasetsql.h"
#include "db/field.h"
#include "people/zap.h"
#include "people/zapdef.h"
#include "people/zapedit.h"
#include "platform/settingsworkstation.h"

namespace {

using namespace os;
using people::TfrmZap;
using people::TfrmZapEdit;

class PersonEditTest : public test::PersonsFixture {
protected:
    void prepareWork() override
    {
        PersonsFixture::prepareWork();
        // The ZAPMODUL and ZAPOSLENI rows are deleted through configExec, and the rest through
        // exec. Only ids from 100 up are removed, so the administrator, id 0, stays.
        for (const char* sql : {"DELETE FROM ZAPMODUL WHERE ZAPID >= 100", "DELETE FROM ZAPOSLENI WHERE ZAPID >= 100"})
            configExec(sql);
        for (const char* sql :
             {"DELETE FROM PRAVAZAP WHERE ZAPID >= 100", "DELETE FROM ZAPDEF WHERE ZAPID >= 100",
              "DELETE FROM ZAPRP", "DELETE FROM EVID_VREMENA", "DELETE FROM RADNI_PROCES", "DELETE FROM NALOZI",
              "DELETE FROM SINHRO", "DELETE FROM PARTNER WHERE PPID >= 900", "DELETE FROM MAGACIN WHERE MAGACINID >= 90",
              "DELETE FROM VRSTADOK WHERE VRDOK = 300", "UPDATE POSLEDNJI SET ID = 0 WHERE NAZIV = 'zapid'"})
            exec(sql);
    }
    void TearDown() override
    {
        list.reset();
        PersonsFixture::TearDown();
    }
    static void person(int id, const std::string& name, const std::string& account, int groupRights = 0,
                       int groupId = -1)
    {
        // The SQL is built by concatenation, so names and accounts here hold no single quote. An
        // empty account is stored as NULL, and NZAPID starts equal to the id.
        configExec("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, KORISNIK, GRUPA, GRUPAID, PRAVA_GRUPE, NZAPID, EKSPID, AKTIVAN) "
               "VALUES (" + std::to_string(id) + ", '" + name + "', " + (account.empty() ? "NULL" : "'" + account + "'") +
               ", 0, " + std::to_string(groupId) + ", " + std::to_string(groupRights) + ", " + std::to_string(id) +
               ", 0, 1)");
    }
    // The edit window opened by the list's "Detalji" on the person.
    TfrmZapEdit* editOn(int id)
    {
        // Each call makes a new list and destroys the one before it.
        list = std::make_unique<TfrmZap>();
        list->SetSortIndex(1);
        list->OpenData();
        // nullptr when no row in the list has that id; otherwise detalji opens the edit window on
        // the located row.
        if (!list->qryTabela->locate(QStringLiteral("ZAPID"), {fb::Value{std::int64_t{id}}}))
            return nullptr;
        list->detalji();
        return list->editWindow();
    }
    static db::Field& field(TfrmZapEdit& w, const char* name) { return w.qryDetalj->fieldByName(QLatin1String(name)); }

    std::unique_ptr<TfrmZap> list;
};

// ---- Checks before a save ----

TEST_F(PersonEditTest, AccountNameChecksBeforeSaving)
{
    person(100, "Ana Anic", "ANA");
    person(101, "Bora Boric", "BORA");
    // Two people share "BORA" on purpose, for the "shared by two rows" case.
    person(102, "Bora Drugi", "BORA");
    struct Case {
        const char* what;
        int existing;          // -1: a new row
        const char* account;   // typed for a new row; nullptr keeps the existing one
        const char* refusal;   // nullptr: saved
    };
    // "ana" is refused against the stored "ANA", which shows the name check ignores case. Person
    // 101 is refused on a save that leaves its name unchanged, because person 102 holds the same
    // name.
    const Case cases[] = {
        {"two words", -1, "PE RA", "Korisnicko ime mora biti jedna rec!"},
        {"blank", -1, "  ", "Korisnicko ime mora biti uneto!"},
        {"taken by another", -1, "ana", "Korisnik sa unetim korisnickim imenom vec postoji!"},
        {"new and free", -1, "PERA", nullptr},
        {"own row only", 100, nullptr, nullptr},
        {"shared by two rows", 101, nullptr, "Korisnik sa unetim korisnickim imenom vec postoji!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user.messages.clear();
        // New rows are added from a window opened on person 100.
        TfrmZapEdit* w = editOn(c.existing >= 0 ? c.existing : 100);
        ASSERT_NE(w, nullptr);
        if (c.existing < 0) {
            w->btnNew->trigger();
            ASSERT_EQ(w->qryDetalj->state(), db::DatasetState::Insert);
            field(*w, "NAZIV").setString(QStringLiteral("Pera Peric"));
            field(*w, "KORISNIK").setString(QString::fromLatin1(c.account));
        } else {
            w->qryDetalj->edit();
            // An unrelated change puts the row into edit, so the save runs the account checks on
            // an existing name.
            field(*w, "TELEFON").setString(QStringLiteral("011 123"));
        }
        // Read before the save. For a new row this is the id it was given when added, and it is
        // later used to show whether anything was stored.
        const int id = static_cast<int>(field(*w, "ZAPID").asInteger());
        const bool saved = w->SaveChanges(true);
        EXPECT_EQ(saved, c.refusal == nullptr) << qPrintable(user.all());
        if (c.refusal) {
            EXPECT_TRUE(user.saw(base::MessageKind::Error, QString::fromLatin1(c.refusal))) << qPrintable(user.all());
            // After a refusal the account field is emptied so the user can type again.
            EXPECT_TRUE(field(*w, "KORISNIK").isNull());  // cleared for a new try
            w->CancelChanges();
        }
        if (saved && c.existing < 0) {
            EXPECT_EQ(field(*w, "NAZIV").asString(), QStringLiteral("Pera Peric"));  // the new person stays shown
        }
        if (c.existing < 0) {
            EXPECT_EQ(configValue("SELECT COUNT(*) FROM ZAPOSLENI WHERE ZAPID = " + std::to_string(id)),
                      c.refusal ? "0" : "1");
        }
    }
    // The new person took the counter's next id and the counter moved on.
    EXPECT_EQ(configValue("SELECT NZAPID FROM ZAPOSLENI WHERE KORISNIK = 'PERA'"),
              configValue("SELECT ZAPID FROM ZAPOSLENI WHERE KORISNIK = 'PERA'"));
    // POSLEDNJI is read through value() from the work database, while ZAPOSLENI is read from the
    // config database.
    EXPECT_EQ(value("SELECT ID FROM POSLEDNJI WHERE NAZIV = 'zapid'"),
              configValue("SELECT ZAPID FROM ZAPOSLENI WHERE KORISNIK = 'PERA'"));
}

// ---- The id change ----

class PersonIdChangeTest : public PersonEditTest {
protected:
    void givePersonRows(int id)
    {
        // Each table the id change must update gets a row pointing at the id. DOKUMENT, PARTNER
        // and NALOZI carry the id in two columns.
        const std::string z = std::to_string(id);
        configExec("INSERT INTO ZAPMODUL (MODULID, ZAPID, USERNAME, LOZINKA) VALUES (2, " + z + ", 'CECA', 'x')");
        exec("INSERT INTO DOKUMENT (VRDOK, BRDOK, ZAPID, REFID) VALUES (90, 1, " + z + ", " + z + ")");
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, ZAPID, FLAG) VALUES (200, 1, " + z + ", 1)");
        exec("INSERT INTO PARTNER (PPID, NAZIV, ZAPID, REFID) VALUES (900, 'Partner', " + z + ", " + z + ")");
        exec("INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V) VALUES (2, 10, " + z + ", 1)");
        exec("INSERT INTO ZAPDEF (ZAPID, MODULID, OBJID, PODOBJID, VREDNOST) VALUES (" + z + ", 2, 6, -1, 1)");
        exec("INSERT INTO RADNI_PROCES (RPID, NAZIV) VALUES (1, 'Popis')");
        exec("INSERT INTO ZAPRP (ZAPID, RPID, AKTIVNA, PROC) VALUES (" + z + ", 1, 1, 0)");
        exec("INSERT INTO NALOZI (KORISNIK, ZAPID, SUBJEKAT) VALUES ('CECA', " + z + ", " + z + ")");
    }
    // Where the person's rows are: one line per table and column.
    std::vector<std::string> whereRowsAre()
    {
        // Thirteen values, one for each table and column, all expected to match after a change.
        // The PRAVAZAP query keeps only V = 1, so the clashing row added later with V = 0 is not
        // counted.
        return {value("SELECT ZAPID FROM DOKUMENT"),  value("SELECT REFID FROM DOKUMENT"),
                value("SELECT ZAPID FROM OSDOK"),     value("SELECT ZAPID FROM PARTNER WHERE PPID = 900"),
                value("SELECT REFID FROM PARTNER WHERE PPID = 900"),
                value("SELECT ZAPID FROM PRAVAZAP WHERE OBJEKATID = 10 AND V = 1"),
                value("SELECT ZAPID FROM ZAPDEF"),    value("SELECT ZAPID FROM ZAPRP"),
                value("SELECT ZAPID FROM NALOZI"),    value("SELECT SUBJEKAT FROM NALOZI"),
                configValue("SELECT ZAPID FROM ZAPMODUL WHERE USERNAME = 'CECA'"),
                configValue("SELECT ZAPID FROM ZAPOSLENI WHERE KORISNIK = 'CECA'"),
                configValue("SELECT NZAPID FROM ZAPOSLENI WHERE KORISNIK = 'CECA'")};
    }
    bool changeId(TfrmZapEdit& w, int to)
    {
        // The id field becomes editable only after this menu action. setText does not emit
        // textEdited, so the signal is sent by hand, as typing would send it.
        w.mnuIzmenaId->trigger();
        EXPECT_FALSE(w.edtZapId->isReadOnly());
        w.edtZapId->setText(QString::number(to));
        emit w.edtZapId->textEdited(w.edtZapId->text());
        return w.SaveChanges(true);
    }
};

TEST_F(PersonIdChangeTest, EveryRowMovesOrNone)
{
    person(120, "Ceca Cecic", "CECA");
    givePersonRows(120);
    TfrmZapEdit* w = editOn(120);
    ASSERT_NE(w, nullptr);

    ASSERT_TRUE(changeId(*w, 150)) << qPrintable(user.all());
    for (const std::string& at : whereRowsAre())
        EXPECT_EQ(at, "150");
    EXPECT_EQ(value("SELECT ID FROM POSLEDNJI WHERE NAZIV = 'zapid'"), "150");
    // After a successful change the id field is read-only again, and the list's current row shows
    // the new id.
    EXPECT_TRUE(w->edtZapId->isReadOnly());
    EXPECT_EQ(list->qryTabela->fieldByName(QStringLiteral("ZAPID")).asInteger(), 150);

    // A row that cannot move (the new id has that right already) keeps
    // every table, the person's own row included, at the old id.
    exec("INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V) VALUES (2, 10, 160, 0)");
    // Moving to 160 fails on PRAVAZAP, where (2, 10, 160) already exists. The error message names
    // that table.
    EXPECT_FALSE(changeId(*w, 160));
    EXPECT_TRUE(user.saw(base::MessageKind::Error, QStringLiteral("Azuriranje ZAPID-a u tabeli PRAVAZAP nije uspelo!")))
        << qPrintable(user.all());
    // After the cancel, every table, the person's row, its NZAPID and the ZAPMODUL row still read
    // 150.
    w->CancelChanges();
    for (const std::string& at : whereRowsAre())
        EXPECT_EQ(at, "150");
}

TEST_F(PersonIdChangeTest, RefusedInAnExportImportDatabase)
{
    person(120, "Ceca Cecic", "CECA");
    // With this parameter at "1" the id menu only shows a message and the field stays read-only.
    // It is set back to "0" for the tests that follow.
    setParameter("baza_exp_imp", "1");
    TfrmZapEdit* w = editOn(120);
    ASSERT_NE(w, nullptr);
    w->mnuIzmenaId->trigger();
    EXPECT_TRUE(user.saw(base::MessageKind::Information,
                         QStringLiteral("Ova baza ucestvuje u export/import-u.\r\nIzmena ID-a zaposlenog nije dozvoljena!")));
    EXPECT_TRUE(w->edtZapId->isReadOnly());
    setParameter("baza_exp_imp", "0");
}

// ---- Access and removal ----

TEST_F(PersonEditTest, AccessFollowsOwnOrGroupRights)
{
    // Group 110 (GRUPA = 1) is shared by both cases as the person's group.
    configExec("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, AKTIVAN) VALUES (110, 'Knjigovodje', 1, 1)");
    struct Case {
        const char* what;
        int groupRights;
        bool rightsCopied;
    };
    // Own rights (PRAVA_GRUPE 0) copy rights into PRAVAZAP for the module; group rights (1) copy
    // none.
    const Case cases[] = {{"own rights", 0, true}, {"the group's rights", 1, false}};
    int id = 130;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        person(id, "Dara Daric", "DARA" + std::to_string(id), c.groupRights, 110);
        TfrmZapEdit* w = editOn(id);
        ASSERT_NE(w, nullptr);
        // Before access is given only btnOmoguci shows; afterwards only btnLozinka does.
        EXPECT_FALSE(w->btnOmoguci->isHidden());
        EXPECT_TRUE(w->btnLozinka->isHidden());
        w->omoguci();
        const std::string z = std::to_string(id);
        EXPECT_EQ(configValue("SELECT COUNT(*) FROM ZAPMODUL WHERE MODULID = 2 AND ZAPID = " + z), "1")
            << qPrintable(user.all());
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PRAVAZAP WHERE MODULID = 2 AND ZAPID = " + z) > 0, c.rightsCopied);
        EXPECT_TRUE(w->btnOmoguci->isHidden());
        EXPECT_FALSE(w->btnLozinka->isHidden());
        // Each case takes the next id, 130 and then 131, so their accounts DARA130 and DARA131 do
        // not clash.
        ++id;
    }
}

TEST_F(PersonEditTest, TakingGroupRightsWarnsOfOtherPrograms)
{
    configExec("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, GRUPA, AKTIVAN) VALUES (110, 'Knjigovodje', 1, 1)");
    person(100, "Ana Anic", "ANA");
    // A ZAPMODUL row for module 1 gives the person a login in another module, which is what
    // triggers the warning.
    configExec("INSERT INTO ZAPMODUL (MODULID, ZAPID, USERNAME, LOZINKA) VALUES (1, 100, 'ANA', 'x')");
    TfrmZapEdit* w = editOn(100);
    ASSERT_NE(w, nullptr);
    w->qryDetalj->edit();
    field(*w, "GRUPAID").setInteger(110);
    field(*w, "PRAVA_GRUPE").setInteger(1);
    // The warning does not stop the save; the group and the flag are stored as "110/1".
    ASSERT_TRUE(w->SaveChanges(true)) << qPrintable(user.all());
    EXPECT_TRUE(user.saw(base::MessageKind::Warning,
                         QStringLiteral("Korisnik uzima prava od grupe a ima prava pristupa i drugim programskim "
                                        "modulima!\r\nOBAVEZNO proverite njegova prava u svim modulima koje moze da "
                                        "koristi.")))
        << qPrintable(user.all());
    EXPECT_EQ(configValue("SELECT GRUPAID || '/' || PRAVA_GRUPE FROM ZAPOSLENI WHERE ZAPID = 100"), "110/1");
}

TEST_F(PersonEditTest, DefaultsWindowFollowsTheToggle)
{
    person(100, "Ana Anic", "ANA");
    configExec("INSERT INTO ZAPMODUL (MODULID, ZAPID, USERNAME, LOZINKA) VALUES (2, 100, 'ANA', 'x')");
    exec("INSERT INTO ZAPDEF (ZAPID, MODULID, OBJID, PODOBJID, VREDNOST) VALUES (100, 2, 6, -1, 1)");
    TfrmZapEdit* w = editOn(100);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->btnDefault->isHidden());
    // Passing true opens the defaults window, titled with the person's id and name. It lists the
    // one ZAPDEF row, and passing false closes it.
    w->podrazumevano(true);
    ASSERT_NE(w->defaultsWindow(), nullptr);
    EXPECT_EQ(w->defaultsWindow()->windowTitle(),
              QStringLiteral("Podrazumevajuce vrednosti za korisnika: [100] - Ana Anic"));
    EXPECT_EQ(w->defaultsWindow()->qryTabela->rowCount(), 1);
    w->podrazumevano(false);
    EXPECT_EQ(w->defaultsWindow(), nullptr);
}

TEST_F(PersonEditTest, RemovingAPersonWhoUsesAnotherProgram)
{
    struct Case {
        const char* what;
        bool otherProgram;
    };
    const Case cases[] = {{"another program's login stays", true}, {"nothing else", false}};
    // Ids 140 and 141 keep the two cases' rows apart.
    int id = 140;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user.messages.clear();
        const std::string z = std::to_string(id);
        person(id, "Eva Evic", "EVA" + z);
        configExec("INSERT INTO ZAPMODUL (MODULID, ZAPID, USERNAME, LOZINKA) VALUES (2, " + z + ", 'EVA" + z + "', 'x')");
        if (c.otherProgram)
            configExec("INSERT INTO ZAPMODUL (MODULID, ZAPID, USERNAME, LOZINKA) VALUES (1, " + z + ", 'EVA" + z + "', 'x')");
        exec("INSERT INTO PRAVAZAP (MODULID, OBJEKATID, ZAPID, V) VALUES (2, 10, " + z + ", 1)");
        TfrmZapEdit* w = editOn(id);
        ASSERT_NE(w, nullptr);
        // The result below depends on the person's logins. With a module-1 login, the person row
        // and that login stay and an information message is shown. Either way, the module-2 login
        // and all PRAVAZAP rows are removed.
        w->brisiKorisnika();
        EXPECT_EQ(configValue("SELECT COUNT(*) FROM ZAPOSLENI WHERE ZAPID = " + z), c.otherProgram ? "1" : "0")
            << qPrintable(user.all());
        EXPECT_EQ(configValue("SELECT COUNT(*) FROM ZAPMODUL WHERE MODULID = 2 AND ZAPID = " + z), "0");
        EXPECT_EQ(configValue("SELECT COUNT(*) FROM ZAPMODUL WHERE MODULID = 1 AND ZAPID = " + z),
                  c.otherProgram ? "1" : "0");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PRAVAZAP WHERE ZAPID = " + z), 0);
        EXPECT_EQ(user.saw(base::MessageKind::Information,
                           QStringLiteral("Korisnik ima prava koriscenja drugih modula.\rOvaj moduil vise ne moze da koristi!")),
                  c.otherProgram);
        // The removal is recorded for the branches whatever the setting.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SINHRO WHERE TABLE_NAME = 'ZAPOSLENI' AND OLD_KEY_VALUES = '" + z +
                         "' AND NEW_KEY_VALUES IS NULL"),
                  c.otherProgram ? 0 : 1);
        ++id;
    }
}

TEST_F(PersonEditTest, AdministratorIsNeverRemoved)
{
    // Id 0 is refused with an error, and the row stays.
    TfrmZapEdit* w = editOn(0);
    ASSERT_NE(w, nullptr);
    w->brisiKorisnika();
    EXPECT_TRUE(user.saw(base::MessageKind::Error, QStringLiteral("Brisanje administratora baze nije dozvoljeno!")));
    EXPECT_EQ(configValue("SELECT COUNT(*) FROM ZAPOSLENI WHERE ZAPID = 0"), "1");
}

// ---- Work processes ----

TEST_F(PersonEditTest, WorkProcessWithRecordedTimeIsNotDeleted)
{
    person(100, "Ana Anic", "ANA");
    exec("INSERT INTO RADNI_PROCES (RPID, NAZIV) VALUES (1, 'Popis')");
    exec("INSERT INTO RADNI_PROCES (RPID, NAZIV) VALUES (2, 'Procena')");
    exec("INSERT INTO ZAPRP (ZAPID, RPID, AKTIVNA, PROC) VALUES (100, 1, 1, 0)");
    exec("INSERT INTO ZAPRP (ZAPID, RPID, AKTIVNA, PROC) VALUES (100, 2, 1, 0)");
    // Process 1 has a time record and process 2 does not, and that alone decides which delete
    // succeeds.
    exec("INSERT INTO EVID_VREMENA (EVID, ZAPID, RPID) VALUES (1, 100, 1)");
    TfrmZapEdit* w = editOn(100);
    ASSERT_NE(w, nullptr);
    // The processes tab is shown before qryZapRP is used, and both of the person's rows are
    // expected to be loaded.
    w->PageControl->setCurrentWidget(w->tsRadniProcesi);
    ASSERT_EQ(w->qryZapRP->rowCount(), 2);
    struct Case {
        int process;
        bool deleted;
    };
    // Process 1 first: its delete is refused with the message, which leaves the row in place for
    // the locate of process 2.
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.process);
        user.messages.clear();
        ASSERT_TRUE(w->qryZapRP->locate(QStringLiteral("RPID"), {fb::Value{std::int64_t{c.process}}}));
        w->mnuBrisanjeRP->trigger();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZAPRP WHERE ZAPID = 100 AND RPID = " + std::to_string(c.process)),
                  c.deleted ? 0 : 1);
        EXPECT_EQ(user.saw(base::MessageKind::Error,
                           QStringLiteral("Ova radna operacija se nalazi u evidenciji utrosenog vremena i ne moze se "
                                          "brisati.\r\nDeaktivirajte je!")),
                  !c.deleted);
    }
    // A new process row belongs to the person, active, with no share yet.
    w->qryZapRP->append();
    // A new row takes the person's id and is active; it is cancelled so nothing is written.
    EXPECT_EQ(w->qryZapRP->fieldByName(QStringLiteral("ZAPID")).asInteger(), 100);
    EXPECT_EQ(w->qryZapRP->fieldByName(QStringLiteral("AKTIVNA")).asInteger(), 1);
    w->qryZapRP->cancel();
}

// ---- Defaults ----

TEST_F(PersonEditTest, DefaultWarehouseMustFitTheDocumentKind)
{
    person(100, "Ana Anic", "ANA");
    exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, VRSTA) VALUES (91, 'Veleprodaja', 1)");
    exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, VRSTA) VALUES (92, 'Maloprodaja', 2)");
    // Warehouse 91 is of kind 1 and 92 of kind 2, and document kind 300 is of kind 1. So 300 with
    // 92 is refused, and 300 with 91 is saved.
    exec("INSERT INTO VRSTADOK (VRDOK, NAZIVDOK, VRSTA) VALUES (300, 'Prijemnica', 1)");
    struct Case {
        const char* what;
        int kind;
        int warehouse;
        bool saved;
    };
    const Case cases[] = {
        {"warehouse of another kind", 300, 92, false},
        {"warehouse of the kind", 300, 91, true},
        {"kind that is no warehouse's own", 5, 92, true},
    };
    // Built directly for person 100 and module 2, without the edit window. OpenData has to succeed
    // before new rows can be added.
    people::TfrmZapDef w(100, QStringLiteral("Ana Anic"), 2);
    ASSERT_TRUE(w.OpenData());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Podrazumevajuce vrednosti za korisnika: [100] - Ana Anic"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user.messages.clear();
        w.btnNew->trigger();
        ASSERT_EQ(w.qryTabela->state(), db::DatasetState::Insert);
        // With object 0, PODOBJID is checked as a document kind and VREDNOST as a warehouse.
        w.qryTabela->fieldByName(QStringLiteral("OBJID")).setInteger(0);
        w.qryTabela->fieldByName(QStringLiteral("PODOBJID")).setInteger(c.kind);
        w.qryTabela->fieldByName(QStringLiteral("VREDNOST")).setInteger(c.warehouse);
        w.SaveChanges(true);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZAPDEF WHERE ZAPID = 100 AND MODULID = 2 AND OBJID = 0 AND PODOBJID = " +
                         std::to_string(c.kind) + " AND VREDNOST = " + std::to_string(c.warehouse)),
                  c.saved ? 1 : 0);
        EXPECT_EQ(user.saw(base::MessageKind::Error,
                           QStringLiteral("Izabrani dokument ne moze biti vezan za izabrani magacin!")),
                  !c.saved);
        // Whether it is saved or refused, no insert is left pending, so the next btnNew starts
        // clean.
        EXPECT_FALSE(w.qryTabela->isEditing());
    }
}

TEST_F(PersonEditTest, DefaultChoicesFollowTheObject)
{
    exec("INSERT INTO MAGACIN (MAGACINID, NAZIV, VRSTA) VALUES (91, 'Veleprodaja', 1)");
    // OpenData is not called; the choice lists are worked out from the object number alone.
    people::TfrmZapDef w(100, QStringLiteral("Ana Anic"), 2);
    struct Case {
        int object;
        QString firstSubObject;
        QString firstValue;
        bool tick;
    };
    // Object 7 lists warehouses, with the one inserted above first; object 5 lists both
    // sub-objects and values. Object 6 gives a tick and no value list, and object 1 gives neither.
    const Case cases[] = {
        {1, QStringLiteral("<podobjekat nije bitan>"), QString(), false},
        {5, QStringLiteral("pokreni opciju menija ... ugasi program"), QStringLiteral("Evidencija radnih procesa"), false},
        {6, QStringLiteral("<podobjekat nije bitan>"), QString(), true},
        {7, QStringLiteral("Veleprodaja"), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const auto sub = w.subObjectChoices(c.object);
        const auto val = w.valueChoices(c.object);
        ASSERT_FALSE(sub.texts.isEmpty());
        EXPECT_EQ(sub.texts.front(), c.firstSubObject);
        EXPECT_EQ(val.texts.isEmpty() ? QString() : val.texts.front(), c.firstValue);
        EXPECT_EQ(val.tick, c.tick);
    }
}

// ---- The list opens the edit window ----

TEST_F(PersonEditTest, ListDetailKeepsOneWindowThatFollowsTheRow)
{
    person(100, "Ana Anic", "ANA");
    person(101, "Bora Boric", "BORA");
    TfrmZapEdit* w = editOn(100);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(field(*w, "NAZIV").asString(), QStringLiteral("Ana Anic"));
    ASSERT_TRUE(list->qryTabela->locate(QStringLiteral("ZAPID"), {fb::Value{std::int64_t{101}}}));
    // A second "Detalji" reuses the same window and loads row 101 into both the dataset and the
    // name editor.
    list->detalji();
    EXPECT_EQ(list->editWindow(), w);
    EXPECT_EQ(field(*w, "NAZIV").asString(), QStringLiteral("Bora Boric"));
    EXPECT_EQ(w->edtNaziv->text(), QStringLiteral("Bora Boric"));
}

}  // namespace
