/*
 * Tests the parameter screen rules. It picks an editor from a parameter's name, converts between
 * stored codes and "[code] text" display forms, runs the save-time checks across fields, and
 * toggles whole names in semicolon lists. It also tests how parameters are loaded from and saved
 * to the database or the workstation store. The rule tests feed values from memory.
 * ParameterStoreTest rewrites PARAMETRI with seven rows: several groups, one customer row under
 * group -77, one row with order 0 that no selection shows, and "stampac", whose value is kept per
 * workstation.
 */
#include "registers/core/parameterrules.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "db/dbfunctions.h"
#include "registers/registersfixture.h"

namespace {

using namespace os::registers;
namespace db = os::db;
namespace platform = os::platform;
namespace fb = os::fb;

// The editor is chosen from the exact parameter name, and unknown names fall back to Text.
TEST(ParameterRules, EditorKindByName)
{
    struct Case {
        const char* name;
        EditorKind kind;
    };
    const Case cases[] = {
        {"danas", EditorKind::Date},
        {"mesec_dan", EditorKind::Options},
        {"send_sms_165", EditorKind::Options},  // also a check box: the option list wins
        {"putanja_do_temp", EditorKind::Folder},
        {"central_db", EditorKind::File},
        {"os_new_exe_path", EditorKind::File},
        {"qr_dekl_2", EditorKind::FieldChoice},
        {"vazidana", EditorKind::WholeNumber},
        {"rastur", EditorKind::Decimal},
        {"godina", EditorKind::Year},
        {"email_pass", EditorKind::Password},
        {"maxdatumuilibrojdana", EditorKind::Text},
        {"Mesec_dan", EditorKind::Text},  // names are compared exactly
    };
    for (const auto& c : cases)
        EXPECT_EQ(editorKind(QString::fromLatin1(c.name)), c.kind) << c.name;
    // Check-box parameters are recognised separately from the editor kind; "send_sms_165" is both,
    // and its editor is still Options.
    EXPECT_TRUE(isCheckBoxParameter(QStringLiteral("ossaldo")));
    EXPECT_TRUE(isCheckBoxParameter(QStringLiteral("90_?_konto")));
    EXPECT_FALSE(isCheckBoxParameter(QStringLiteral("newib")));
}

TEST(ParameterRules, DisplayAndStoredForms)
{
    struct Case {
        const char* name;
        QString stored;
        QString shown;
    };
    // The shown form adds the option text to the stored code, and storedForm turns it back into
    // the code.
    const Case cases[] = {
        {"mesec_dan", "1", "[1] Danu"},
        {"print_to_fp", "1", "[1] prikacen Geleb FP550 fiskalni stampac"},  // not "[10] ..."
        {"print_to_fp", "10", "[10] LPFR/VPFR"},
        {"newib", "7", "7"},  // no option: bare
        {"newib", "", ""},
        {"obavezan_mb", "2", "[2] unos maticnog broja je obavezan i ne mora biti jedinstven"},
        {"zabranapodatumu_0", "3", "3"},  // its list stops at 2
    };
    // Every case also round-trips: storedForm of the shown text gives back the stored value.
    for (const auto& c : cases) {
        const QString shown = displayForm(fixedOptions(QString::fromLatin1(c.name)), c.stored);
        EXPECT_EQ(shown, c.shown) << c.name << " " << qPrintable(c.stored);
        EXPECT_EQ(storedForm(shown), c.stored) << c.name;
    }
    // Texts that are not options are kept as they are.
    for (const QString& text : {QStringLiteral("C:\\temp"), QStringLiteral("[x]y"), QStringLiteral("a] b")})
        EXPECT_EQ(storedForm(text), text);
    // Blanks inside the brackets are dropped, so "[ 2 ] dva" is stored as "2".
    EXPECT_EQ(storedForm(QStringLiteral("[ 2 ] dva")), QStringLiteral("2"));
}

TEST(ParameterRules, SaveChecks)
{
    using Values = std::map<QString, QString>;
    struct Case {
        const char* what;
        Values values;
        QString message;  // empty: accepted
    };
    const QString badDate = QStringLiteral("Pogresno unet datum do kog su izmene dozvoljene!");
    const QString badDays = QStringLiteral("Pogresno unet broj dana za koji su dozvoljene izmene u nazad!");
    const QString badFrom = QStringLiteral("Pogresna FROM putanja za fiskalni stampac!!");
    const QString badTo = QStringLiteral("Pogresna TO putanja za fiskalni stampac!!");
    const QString noTemp = QStringLiteral("Nije uneta putanja do TEMP direktorijuma!");
    // Each case gives the values on screen and the first message checkParameters should return, or
    // empty when it passes.
    const Case cases[] = {
        {"lock by date", {{"zabranapodatumu", "1"}, {"maxdatumuilibrojdana", "31.12.2024"}}, {}},
        {"lock by date, not a date", {{"zabranapodatumu", "1"}, {"maxdatumuilibrojdana", "32.12.2024"}}, badDate},
        {"lock by days", {{"zabranapodatumu", "2"}, {"maxdatumuilibrojdana", "30"}}, {}},
        {"lock by days, not a number", {{"zabranapodatumu", "2"}, {"maxdatumuilibrojdana", "3o"}}, badDays},
        {"lock by VAT period, not a day", {{"zabranapodatumu", "3"}, {"maxdatumuilibrojdana", "x"}}, badDays},
        {"no lock", {{"zabranapodatumu", "0"}, {"maxdatumuilibrojdana", "x"}}, {}},
        {"limit not shown", {{"zabranapodatumu", "1"}}, {}},
        {"printer 1, paths right", {{"print_to_fp", "1"}, {"putanja_do_fp_from", "C:\\FP\\From_FP"},
                                    {"putanja_do_fp_to", "c:\\fp\\to_sim"}}, {}},
        {"printer 1, from wrong", {{"print_to_fp", "1"}, {"putanja_do_fp_from", "C:\\FP"},
                                   {"putanja_do_fp_to", "c:\\fp\\to_fp"}}, badFrom},
        {"printer 1, to wrong", {{"print_to_fp", "1"}, {"putanja_do_fp_from", "from_fp"},
                                 {"putanja_do_fp_to", "c:\\fp"}}, badTo},
        {"printer 2", {{"print_to_fp", "2"}, {"putanja_do_fp_from", "c:\\FiscTT"}}, {}},
        {"printer 2, wrong", {{"print_to_fp", "2"}, {"putanja_do_fp_from", "c:\\fp"}}, badFrom},
        // Options 6 and 10 hold the digits 1 and 2 only in their texts.
        {"printer 10", {{"print_to_fp", "10"}, {"putanja_do_fp_from", "x"}, {"putanja_do_fp_to", "y"}}, {}},
        {"printer 6", {{"print_to_fp", "6"}, {"putanja_do_fp_from", "x"}}, {}},
        {"temp folder", {{"putanja_do_temp", "C:\\Temp"}}, {}},
        {"temp folder blank", {{"putanja_do_temp", "  "}}, noTemp},
        {"temp folder unchosen", {{"putanja_do_temp", "..."}}, noTemp},
        {"lock checked before the printer", {{"zabranapodatumu", "1"}, {"maxdatumuilibrojdana", "x"},
                                             {"putanja_do_temp", ""}}, badDate},
    };
    for (const auto& c : cases) {
        // The lookup answers from the case's map and returns nullopt for names it lacks.
        const auto failure = checkParameters([&](const QString& name) -> std::optional<QString> {
            const auto it = c.values.find(name);
            return it == c.values.end() ? std::nullopt : std::optional<QString>(it->second);
        });
        // No failure is read as an empty message, which matches the accepted cases.
        EXPECT_EQ(failure.value_or(QString()), c.message) << c.what;
    }
}

TEST(ParameterRules, FieldChoiceComparesWholeNames)
{
    struct Case {
        QString text;
        const char* field;
        QString result;
    };
    // Adding appends the name and a ";", closing an unterminated list first ("JM" becomes
    // "JM;ALTJM;"); removing drops every whole-name match, ignoring case.
    const Case cases[] = {
        {"", "CENA", "CENA;"},
        {"STARACENA;", "CENA", "STARACENA;CENA;"},  // "CENA;" inside another name is not CENA
        {"STARACENA;CENA;", "CENA", "STARACENA;"},
        {"naziv;JM;naziv;", "NAZIV", "JM;"},        // every occurrence, ignoring case
        {"JM", "ALTJM", "JM;ALTJM;"},
    };
    for (const auto& c : cases) {
        const auto t = toggleField(c.text, QString::fromLatin1(c.field));
        EXPECT_EQ(t.text, c.result) << qPrintable(c.text) << " " << c.field;
        EXPECT_TRUE(t.error.isEmpty());
    }
    EXPECT_FALSE(hasField(QStringLiteral("INTKOMENTAR;"), QStringLiteral("KOMENTAR")));

    // Sixteen copies of "KATBR;" give 96 characters, and adding "NAZIVZASTAMPU;" would make 110,
    // over the 100 limit.
    QString longText;
    while (longText.size() < 95)
        longText += QStringLiteral("KATBR;");
    const auto refused = toggleField(longText, QStringLiteral("NAZIVZASTAMPU"));
    // A refused toggle returns the text unchanged along with the error.
    EXPECT_EQ(refused.text, longText);
    EXPECT_EQ(refused.error, QStringLiteral("Duzina polja veca od 100 karaktera!\r\nSnimanje nije moguce."));
}

class ParameterStoreTest : public os::test::RegistersFixture {
protected:
    void SetUp() override
    {
        RegistersFixture::SetUp();
        // Clears the table so that only the rows below take part.
        exec("DELETE FROM PARAMETRI");
        // Arguments are name, value, type, description, the order in MODUL_2, and the group.
        row("zabranapodatumu", "0", "I", "Zabrana izmene po datumu", 1, 14);
        row("maxdatumuilibrojdana", "", "T", "Datum ili broj dana", 2, 14);
        row("mesec_dan", "0", "I", "Amortizacija po", 3, 1);
        row("putanja_do_temp", "C:\\Temp", "T", "Privremeni folder 100%", 4, 6);
        row("stampac", "Kancelarija", "T", "Stampac ovog racunara", 5, 9);
        row("cust_param", "x", "T", "Parametar kupca", 6, -77);
        row("skriven", "1", "T", "Tudji parametar", 0, 1);
    }
    void row(const char* name, const char* value, const char* type, const char* desc, int order, int group)
    {
        // Each row is committed in its own write transaction before the tests read through cx_.
        auto tr = conns_.work().attachment().start(fb::TxMode::Write);
        fb::Statement st(tr, "INSERT INTO PARAMETRI (NAZIV, VREDNOST, TIP, OPIS, MODUL_2, GRUPAID) "
                             "VALUES (:N, :V, :T, :O, :M, :G)");
        st.set("N", std::string(name)).set("V", std::string(value)).set("T", std::string(type));
        st.set("O", std::string(desc)).set("M", std::int64_t{order}).set("G", std::int64_t{group});
        st.execute();
        tr.commit();
    }
    // Turns loaded rows into the change records that saveParameters takes, so a test can edit
    // values and save them.
    std::vector<ParameterChange> shownRows(const ParameterSelection& s = {})
    {
        std::vector<ParameterChange> out;
        for (const auto& r : loadParameters(cx_, s))
            out.push_back({r.name, r.value, r.order, r.group});
        return out;
    }
    // Sets the value on every row with that name.
    static void set(std::vector<ParameterChange>& rows, const char* name, const QString& value)
    {
        for (auto& r : rows)
            if (r.name == QLatin1String(name))
                r.value = value;
    }
    QString stored(const char* name)
    {
        return QString::fromStdString(text("SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = :N", {{"N", std::string(name)}}));
    }
    QString workstation(const char* name)
    {
        // Reads the user-scope workstation store of program 2.
        return platform::Settings::current().text(platform::SettingsScope::User, workstationKey(2), QString::fromLatin1(name));
    }
};

TEST_F(ParameterStoreTest, SelectionsOfTheGrid)
{
    struct Case {
        const char* what;
        ParameterSelection selection;
        QStringList names;
    };
    // A selection holds the program, the group, a customer flag with the customer's number, and
    // the filter text; the hidden order 0 row never shows.
    const Case cases[] = {
        {"all of this program, by order", {2, 0, false, 0, {}},
         {"zabranapodatumu", "maxdatumuilibrojdana", "mesec_dan", "putanja_do_temp", "stampac", "cust_param"}},
        {"one group", {2, 14, false, 0, {}}, {"zabranapodatumu", "maxdatumuilibrojdana"}},
        {"the customer's own", {2, 0, true, 77, {}}, {"cust_param"}},
        {"filter on the description", {2, 0, false, 0, QStringLiteral("izmene")}, {"zabranapodatumu"}},
        {"filter on the value", {2, 0, false, 0, QStringLiteral("temp")}, {"putanja_do_temp"}},
        {"a percent sign is a character", {2, 0, false, 0, QStringLiteral("0%")}, {"putanja_do_temp"}},
        {"an underscore is a character", {2, 0, false, 0, QStringLiteral("x_")}, {}},
    };
    for (const auto& c : cases) {
        QStringList names;
        for (const auto& r : loadParameters(cx_, c.selection))
            names << r.name;
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST_F(ParameterStoreTest, WrongValueIsRefusedAndNothingStored)
{
    auto rows = shownRows();
    set(rows, "zabranapodatumu", QStringLiteral("1"));
    set(rows, "maxdatumuilibrojdana", QStringLiteral("31.02.2024"));
    set(rows, "mesec_dan", QStringLiteral("1"));
    // 31.02.2024 is not a date, so the whole save is refused and even the valid mesec_dan change
    // is not written.
    const auto outcome = saveParameters(cx_, 2, rows);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, QStringLiteral("Pogresno unet datum do kog su izmene dozvoljene!"));
    EXPECT_EQ(stored("zabranapodatumu"), QStringLiteral("0"));
    EXPECT_EQ(stored("mesec_dan"), QStringLiteral("0"));
}

TEST_F(ParameterStoreTest, SavedValuesTakeEffectWithoutNewLogin)
{
    auto rows = shownRows();
    set(rows, "zabranapodatumu", storedForm(displayForm(fixedOptions("zabranapodatumu"), "1")));
    set(rows, "maxdatumuilibrojdana", QStringLiteral("30.06.2024"));
    set(rows, "mesec_dan", storedForm(QStringLiteral("[1] Danu")));
    set(rows, "putanja_do_temp", QStringLiteral(" D:\\tmp "));
    // The temp path is saved trimmed of its blanks.
    ASSERT_TRUE(saveParameters(cx_, 2, rows).ok);
    EXPECT_EQ(stored("putanja_do_temp"), QStringLiteral("D:\\tmp"));
    // What the program reads at use sees the new rules at once.
    EXPECT_EQ(db::lockDate(cx_), (fb::Date{std::chrono::year{2024}, std::chrono::June, std::chrono::day{30}}));
    EXPECT_EQ(db::parameterInt(db::readParameter(cx_, "mesec_dan")), 1);
    // A few parameters, such as "godina", still take effect only after a new login.
    EXPECT_TRUE(needsNewLogin(QStringLiteral("godina")));
    EXPECT_FALSE(needsNewLogin(QStringLiteral("mesec_dan")));
}

TEST_F(ParameterStoreTest, WorkstationValuesStayOnTheWorkstation)
{
    // First seen: the database value is copied into the store.
    EXPECT_TRUE(workstation("stampac").isEmpty());
    // The first load copies the database value into the workstation store.
    auto rows = shownRows();
    EXPECT_EQ(workstation("stampac"), QStringLiteral("Kancelarija"));
    set(rows, "stampac", QStringLiteral("Magacin"));
    // Saving writes the workstation store only; the database keeps "Kancelarija".
    ASSERT_TRUE(saveParameters(cx_, 2, rows).ok);
    EXPECT_EQ(workstation("stampac"), QStringLiteral("Magacin"));
    EXPECT_EQ(stored("stampac"), QStringLiteral("Kancelarija"));
    // Later loads show the workstation's value.
    for (const auto& r : loadParameters(cx_, {}))
        if (r.name == QLatin1String("stampac")) {
            EXPECT_EQ(r.value, QStringLiteral("Magacin"));
            // Later loads show the workstation value, while databaseValue still carries the
            // database's own.
            EXPECT_EQ(r.databaseValue, QStringLiteral("Kancelarija"));
        }
}

TEST_F(ParameterStoreTest, FailedCommitIsReported)
{
    auto rows = shownRows();
    set(rows, "mesec_dan", QString(600, QLatin1Char('9')));  // longer than the column
    set(rows, "putanja_do_temp", QStringLiteral("E:\\tmp"));
    const auto outcome = saveParameters(cx_, 2, rows);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error.isEmpty());
    // The temp path change in the same save is rolled back with it, so the old value remains.
    EXPECT_EQ(stored("putanja_do_temp"), QStringLiteral("C:\\Temp"));
}

}  // namespace
