/*
 * Checks backup supervision with tables of cases. BackupTimes parses a schedule of times with an
 * optional "od…do…" date window and finds the next backup, webMessageText shortens text for
 * WEB_MSGS, and buildBackupReport turns an alias row into the lines, colours and flags of the
 * backup message box. BackupSupervision runs BackupCheck against schema databases: it writes ALIAS
 * columns by SQL and reads them back through BackupAliasRow::read. Its SetUp installs
 * AnsweringInteraction as the global Interaction and TearDown restores the previous one, so every
 * question the check asks is recorded.
 */
#include <gtest/gtest.h>

#include "db/backupcheck.h"
#include "shell/backupreport.h"
#include "base/backuptimes.h"
#include "db/numbering.h"
#include "db/rights.h"
#include "base/interaction.h"
#include "db/webmessage.h"
#include "fb/statement.h"
#include "support/schemadb.h"
#include "support/testenv.h"

using namespace os::db;
using namespace os::base;
using namespace os::shell;
namespace fb = os::fb;

namespace {

// Message sink handed to DbContext: errors are kept in order, while warnings and information are
// dropped.
struct NullSink : MessageSink {
    std::vector<std::string> errors;
    void error(const std::string& t) override { errors.push_back(t); }
    void warning(const std::string&) override {}
    void information(const std::string&) override {}
};

// Answers every question with a fixed answer and keeps what was asked.
struct AnsweringInteraction : Interaction {
    // The value confirm returns to every question; LoginDecisions sets it per case, and the
    // alarm's answer then decides whether the login goes on.
    bool answer = false;
    QStringList questions;
    void message(MessageKind, const QString&, const QString&) override {}
    // Each asked text is appended before the fixed answer is returned, so a test can count the
    // questions as well as read them.
    bool confirm(const QString& text, const QString&) override
    {
        questions << text;
        return answer;
    }
    // Never supplies a text, so every text prompt reads as declined.
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    void setBusy(bool) override {}
};

}  // namespace

// Each case gives the schedule text, the times expected in order and the window expected. Times
// end at ";" and keep their order, and spaces and one-digit days are allowed around "od" and "do".
// A window is set only when both dates parse and the first is strictly earlier. Equal or swapped
// dates, a non-date or a missing "do" leave the window unset, but the times before it are still
// kept. A window alone gives no times.
TEST(BackupTimes, TimesAndDateWindow)
{
    struct Case {
        const char* text;
        QStringList items;
        QDate from, to;  // invalid: window not set
    };
    const std::vector<Case> cases = {
        {"", {}, {}, {}},
        {"08:00;12:30;", {"08:00", "12:30"}, {}, {}},
        // Without "od" the times stay (they used to be lost).
        {"22:15;", {"22:15"}, {}, {}},
        {"08:00;od01.01.2026do31.12.2026", {"08:00"}, QDate(2026, 1, 1), QDate(2026, 12, 31)},
        {"08:00; od 1.3.2026 do 2.3.2026", {"08:00"}, QDate(2026, 3, 1), QDate(2026, 3, 2)},
        {"od01.01.2026do31.12.2026", {}, QDate(2026, 1, 1), QDate(2026, 12, 31)},
        // The first date must be earlier than the second, both must be dates.
        {"08:00;od31.12.2026do01.01.2026", {"08:00"}, {}, {}},
        {"08:00;od01.01.2026do01.01.2026", {"08:00"}, {}, {}},
        {"08:00;odjucedo01.01.2026", {"08:00"}, {}, {}},
        {"08:00;od01.01.2026", {"08:00"}, {}, {}},
    };
    // windowSet() must agree with whether a window is expected; from and to are compared only
    // then, because without a window the test fixes no value for them.
    for (const auto& c : cases) {
        const BackupTimes b = BackupTimes::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(b.items, c.items) << c.text;
        EXPECT_EQ(b.windowSet(), c.from.isValid()) << c.text;
        if (c.from.isValid()) {
            EXPECT_EQ(b.from, c.from) << c.text;
            EXPECT_EQ(b.to, c.to) << c.text;
        }
    }
}

// nextBackup returns the first item after now in writing order. With "08:00;12:30;20:00;", 10:00
// gives 12:30 the same day. At exactly 12:30 that item is not later, so 20:00 follows. At 21:00 no
// item is left, so the first item of the next day is given with sameDay false. An empty schedule
// has no next backup.
TEST(BackupTimes, NextBackupWalksItemsInOrder)
{
    const QDate day(2026, 3, 15);
    struct Case {
        const char* text;
        QTime now;
        std::optional<QDateTime> expected;
        bool sameDay;
    };
    const std::vector<Case> cases = {
        {"08:00;12:30;20:00;", QTime(10, 0), QDateTime(day, QTime(12, 30)), true},
        {"08:00;12:30;20:00;", QTime(12, 30), QDateTime(day, QTime(20, 0)), true},
        {"08:00;12:30;20:00;", QTime(21, 0), QDateTime(day.addDays(1), QTime(8, 0)), false},
        // Written out of order: the first later item in writing order wins.
        {"20:00;08:00;", QTime(7, 0), QDateTime(day, QTime(20, 0)), true},
        {"", QTime(7, 0), std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Starting from the opposite of the expected value proves that nextBackup wrote the flag
        // rather than leaving it alone.
        bool sameDay = !c.sameDay;
        EXPECT_EQ(BackupTimes::parse(QString::fromUtf8(c.text)).nextBackup(QDateTime(day, c.now), &sameDay), c.expected)
            << c.text << " " << c.now.toString().toStdString();
        // The flag is checked only when a time is expected; with no schedule the test sets no rule
        // for it.
        if (c.expected) {
            EXPECT_EQ(sameDay, c.sameDay) << c.text;
        }
    }
}

// Up to 150 characters are kept whole; a 200-character text becomes its first 147 characters plus
// "...", 150 in all. When split by "\n\r", four parts keep the third onward joined by ";" and two
// parts keep the second. "\r\n", in the other order, is no separator and stays as written.
TEST(WebMessage, StoredText)
{
    const QString a147(147, QLatin1Char('a'));
    struct Case {
        QString text;
        QString stored;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("kratko"), QStringLiteral("kratko")},
        {QString(150, QLatin1Char('b')), QString(150, QLatin1Char('b'))},
        {QString(200, QLatin1Char('a')), a147 + QStringLiteral("...")},
        {QStringLiteral("naslov\n\rpodnaslov\n\rtelo\n\rjos"), QStringLiteral("telo;jos")},
        {QStringLiteral("naslov\n\rtelo"), QStringLiteral("telo")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(webMessageText(c.text), c.stored) << c.text.toStdString();
}

namespace {

// Report input shared by the report tests: alias 1, server clock and date at now, automatic backup
// on and an extra-backup limit of 30 minutes. Each test overrides the row fields it checks.
BackupReportInput reportInput(const QDateTime& now)
{
    BackupReportInput in;
    in.row.aliasId = 1;
    in.row.serverNow = now;
    in.row.serverDate = now.date();
    in.autoBackup = 1;
    in.vanBkpMin = 30;
    return in;
}

}  // namespace

// The extra backup was commanded 10 minutes before 10:00, at 09:50. The start deadline falls one
// minute after the command, at 09:51, 9 minutes past. The finish deadline falls vanBkpMin = 30
// minutes after the command, at 10:20, 20 minutes ahead. Within that limit no command button, beep
// or alarm tone is expected.
TEST(BackupReport, ExtraBackupDeadlineLines)
{
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 0, 0));
    BackupReportInput in = reportInput(now);
    in.row.lastBackup = now.addDays(-2);
    in.row.lastVBackup = now.addSecs(-10 * 60);
    const BackupReport r = buildBackupReport(in);
    EXPECT_EQ(r.message, QStringList({QString(), QStringLiteral("  Vanredni backup podataka mora poceti u: "
                                                                "15.03.2026 09:51:00, isteklo pre 9 minuta."),
                                      QString(), QStringLiteral("  Krajnje vreme za zavrsetak vanrednog backup-a: "
                                                                "15.03.2026 10:20:00, za 20 minuta.")}));
    EXPECT_FALSE(r.showCommand);
    EXPECT_FALSE(r.beep);
    EXPECT_EQ(r.tone, BackupReport::Tone::Normal);
    EXPECT_EQ(r.vBackup.text, QStringLiteral("Vreme zadato za vanredni Backup : 15.03.2026 09:50:00"));
    EXPECT_EQ(r.vBackup.relative, QStringLiteral("pre 10 minuta."));
    EXPECT_FALSE(r.vBackup.red);
}

// Copies all 23 hours old read as correct in the normal tone. A copy 25 hours old with nothing
// commanded asks for a command in the alarm tone. A command 31 minutes old, past the 30-minute
// limit, beeps without offering another command. A window that ended before the test day gives the
// expired tone and hides the next-backup line.
TEST(BackupReport, StatesOfTheMessageBox)
{
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 0, 0));
    // Optional timestamp h hours before now; for example, hoursAgo(25) is 09:00 of the day before.
    const auto hoursAgo = [&](int h) { return std::optional<QDateTime>(now.addSecs(-h * 3600)); };
    struct Case {
        const char* name;
        std::optional<QDateTime> backup, restore, mirror, vBackup;
        QString times, error;
        QString firstLine;  // the message's second line (the first is empty)
        BackupReport::Tone tone;
        bool command, beep, nextVisible;
    };
    const std::vector<Case> cases = {
        {"fresh", hoursAgo(23), hoursAgo(23), hoursAgo(23), {}, "08:00;", "",
         "  Rezervne kopije ove baze su ispravne i prave se redovno prema zadatom rasporedu!",
         BackupReport::Tone::Normal, false, false, true},
        {"stale, nothing commanded", hoursAgo(25), hoursAgo(1), hoursAgo(1), {}, "08:00;", "",
         "  Potrebno je zadati komandu za vanredni Backup ove baze (samo SYSDBA)!", BackupReport::Tone::Alarm, true,
         false, true},
        {"commanded 31 minutes ago", hoursAgo(25), {}, {}, now.addSecs(-31 * 60), "08:00;", "",
         "  FORMIRANJE REZERVNIH KOPIJA BAZE", BackupReport::Tone::Alarm, false, true, true},
        {"window over", {}, {}, {}, {}, "08:00;od01.01.2026do01.03.2026", "greska",
         "  VREME FORMIRANJA REZERVNIH KOPIJA OVE BAZE JE ISTEKLO", BackupReport::Tone::Expired, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackupReportInput in = reportInput(now);
        in.row.lastBackup = c.backup;
        in.row.lastRestore = c.restore;
        in.row.lastMirror = c.mirror;
        in.row.lastVBackup = c.vBackup;
        in.row.backupTimes = c.times;
        in.brmError = c.error;
        const BackupReport r = buildBackupReport(in);
        // Asserted so that message[1] below is in range.
        ASSERT_GE(r.message.size(), 2);
        EXPECT_EQ(r.message[1], c.firstLine);
        EXPECT_EQ(r.tone, c.tone);
        EXPECT_EQ(r.showCommand, c.command);
        EXPECT_EQ(r.beep, c.beep);
        EXPECT_EQ(r.next.visible, c.nextVisible);
        // The expired window stops before the service's error is shown.
        EXPECT_FALSE(r.message.join('|').contains("Poslednja poruka o gresci"));
    }
}

// With times set and no window, the times line is plain but the missing window, automatic copying
// 0 and alarm limit 0 are red. The backup 25 hours old falls at 09:00 the day before, reads "pre 1
// dana" and is red. The never-made mirror has no relative text. The next backup is 12:00, 2 hours
// ahead. The service error fills the last two lines.
TEST(BackupReport, SettingsAndCopyLines)
{
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 0, 0));
    BackupReportInput in = reportInput(now);
    in.row.backupTimes = "12:00;";  // no date window: the times stay
    in.row.lastBackup = now.addSecs(-25 * 3600);
    in.row.lastRestore = now.addSecs(-2 * 3600);
    in.brmError = "disk je pun";
    in.autoBackup = 0;
    in.vanBkpMin = 0;
    const BackupReport r = buildBackupReport(in);
    EXPECT_EQ(r.times.text, QStringLiteral("Vremena kopiranja baze: 12:00;"));
    EXPECT_FALSE(r.times.red);
    EXPECT_EQ(r.window.text, QStringLiteral("Datumski opseg kopiranja ove baze nije definisan!"));
    EXPECT_TRUE(r.window.red);
    EXPECT_EQ(r.automatic.text, QStringLiteral("Automatsko kopiranje NIJE ukljuceno."));
    EXPECT_TRUE(r.automatic.red);
    EXPECT_TRUE(r.alarmMinutes.red);
    EXPECT_EQ(r.backup.text, QStringLiteral("Vreme poslednjeg kopiranja baze (backup): 14.03.2026 09:00:00"));
    EXPECT_EQ(r.backup.relative, QStringLiteral("pre 1 dana."));
    EXPECT_TRUE(r.backup.red);
    EXPECT_FALSE(r.restore.red);
    EXPECT_EQ(r.mirror.text,
              QStringLiteral("Vreme poslednjeg kopiranja baze na bezbednu lokaciju (mirror) nije poznato!"));
    EXPECT_TRUE(r.mirror.red);
    EXPECT_TRUE(r.mirror.relative.isEmpty());
    EXPECT_TRUE(r.vBackup.text.isEmpty());
    EXPECT_EQ(r.next.text, QStringLiteral("Vreme sledeceg backup-a: 15.03.2026 12:00:00"));
    EXPECT_EQ(r.next.relative, QStringLiteral("za 2 sati."));
    EXPECT_EQ(r.message.mid(r.message.size() - 2),
              QStringList({QString(), QStringLiteral("  Poslednja poruka o gresci: disk je pun")}));

    // A window still running but the timestamp past the second date's
    // midnight: said in the window line, not yet expired.
    in.row.backupTimes = "12:00;od01.03.2026do15.03.2026";
    // Rebuilt with a window ending on the test day: the window line says copying does not run, yet
    // it is not red and the next-backup line stays visible.
    const BackupReport last = buildBackupReport(in);
    EXPECT_EQ(last.window.text,
              QStringLiteral("Datumski opseg kopiranja ove baze je od: 01.03.2026 do: 15.03.2026 Baza se NE KOPIRA."));
    EXPECT_FALSE(last.window.red);
    EXPECT_TRUE(last.next.visible);
}

// Fixture running BackupCheck on schema databases in a temporary folder, with alias 7 inserted
// before each test.
class BackupSupervision : public testing::Test {
protected:
    os::test::TempDir dir{"ostest-backup"};
    Connections conns;
    LoginState login;
    Rights rights;
    NumberRanges ranges;
    NullSink sink;
    // Built from members declared above it, which C++ initialises first; declared earlier, it
    // would be handed objects not yet constructed.
    DbContext cx{conns, login, rights, ranges, sink};
    AnsweringInteraction interaction;
    // The Interaction installed before SetUp, restored by TearDown.
    Interaction* previous = nullptr;
    // Must equal the ID that SetUp inserts and that row() names in its WHERE clause.
    static constexpr int kAlias = 7;

    // These login and computer names are what the web message of a commanded backup reports.
    void SetUp() override
    {
        os::test::connectSchemaDatabases(dir.path(), conns);
        login.loginName = "PERA";
        login.computerName = "radna1";
        exec("INSERT INTO ALIAS (ID, IME, STAZA) VALUES (7, 'Test', 'test.fdb')");
        previous = Interaction::install(&interaction);
    }
    void TearDown() override { Interaction::install(previous); }

    void exec(const std::string& sql) { conns.config().attachment().executeImmediate(sql, fb::TxMode::Write); }

    // Reads the first value of a query in a read transaction; a value that is not an integer gives
    // -1.
    std::int64_t count(const std::string& sql)
    {
        fb::Transaction tr(conns.config().attachment(), fb::TxMode::Read);
        return fb::toInt(*fb::selectValue(tr, sql)).value_or(-1);
    }

    // Copies aged by the given hours (negative: never made), an extra backup
    // commanded the given minutes ago (negative: none).
    BackupAliasRow row(int backupHours, int restoreHours, int mirrorHours, int vBackupMinutes,
                       const std::string& times = "")
    {
        // Builds SQL for a time n units before the database's own clock, or NULL for a negative n.
        // For example, ago(25, "HOUR") gives "DATEADD(-25 HOUR TO CAST('NOW' AS TIMESTAMP))", so
        // ages are measured from the server clock.
        const auto ago = [](int n, const char* unit) {
            return n < 0 ? std::string("NULL")
                         : "DATEADD(-" + std::to_string(n) + " " + unit + " TO CAST('NOW' AS TIMESTAMP))";
        };
        exec("UPDATE ALIAS SET LAST_BACKUP = " + ago(backupHours, "HOUR") + ", LAST_RESTORE = " +
             ago(restoreHours, "HOUR") + ", LAST_MIRROR = " + ago(mirrorHours, "HOUR") +
             ", LAST_V_BACKUP = " + ago(vBackupMinutes, "MINUTE") + ", BACKUP_TIMES = '" + times + "' WHERE ID = 7");
        conns.config().read().commit();  // see the change
        auto r = BackupAliasRow::read(cx, kAlias);
        EXPECT_TRUE(r.has_value());
        return *r;
    }
};

// The windows are built from today, so the cases hold on any day: "outside" ended 10 days ago and
// "inside" runs 10 more days. Copying off or not a number, a finished window, or copies under a
// day old do nothing. A copy 25 hours old or never made commands an extra backup. A command 20
// minutes old is waited on; one 21 minutes old shows the window and asks.
TEST_F(BackupSupervision, LoginDecisions)
{
    const QDate today = QDate::currentDate();
    const std::string outside = "08:00;od" + today.addDays(-20).toString("dd.MM.yyyy").toStdString() + "do" +
                                today.addDays(-10).toString("dd.MM.yyyy").toStdString();
    const std::string inside = "08:00;od" + today.addDays(-20).toString("dd.MM.yyyy").toStdString() + "do" +
                               today.addDays(10).toString("dd.MM.yyyy").toStdString();
    struct Case {
        const char* name;
        const char* autoBackup;
        int backup, restore, mirror, vBackup;
        std::string times;
        bool answer;
        bool allowed;
        bool commands;    // LAST_V_BACKUP newly set and a WEB_MSGS row
        bool alarm;       // window shown and the question asked
    };
    const std::vector<Case> cases = {
        {"automatic copying off", "0", -1, -1, -1, -1, "", false, true, false, false},
        {"not a number", "da", -1, -1, -1, -1, "", false, true, false, false},
        {"outside the date window", "1", 30, 30, 30, -1, outside, false, true, false, false},
        {"all copies 23 hours old", "1", 23, 23, 23, -1, "", false, true, false, false},
        {"stale inside the window", "1", 25, 1, 1, -1, inside, false, true, true, false},
        {"25 hours old, nothing commanded", "1", 25, 25, 25, -1, "", false, true, true, false},
        {"one copy never made", "1", 1, 1, -1, -1, "", false, true, true, false},
        {"commanded 20 minutes ago", "1", 25, 25, 25, 20, "", false, true, false, false},
        {"commanded 21 minutes ago, support called", "1", 25, 25, 25, 21, "", true, true, false, true},
        {"commanded 21 minutes ago, not called", "1", 25, 25, 25, 21, "", false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(std::string("UPDATE PARAMETRI SET VREDNOST = '") + c.autoBackup + "' WHERE NAZIV = 'auto_backup'");
        exec("DELETE FROM WEB_MSGS");
        const BackupAliasRow r = row(c.backup, c.restore, c.mirror, c.vBackup, c.times);
        interaction.answer = c.answer;
        interaction.questions.clear();
        int shown = -1;
        BackupCheck check(cx);
        check.programName = QStringLiteral("osnovna-sredstva");
        // Records which alias the alarm window was shown for; shown stays -1 when it was not
        // shown.
        check.showWindow = [&](int aliasId) { shown = aliasId; };

        EXPECT_EQ(check.run(r), c.allowed);

        conns.config().read().commit();
        // WEB_MSGS was emptied before the run, so one row means this run commanded a backup.
        EXPECT_EQ(count("SELECT COUNT(*) FROM WEB_MSGS"), c.commands ? 1 : 0);
        const bool vSet = count("SELECT COUNT(*) FROM ALIAS WHERE ID = 7 AND LAST_V_BACKUP IS NOT NULL") == 1;
        // LAST_V_BACKUP is set either by this run's command or by the case itself when it gave a
        // command age.
        EXPECT_EQ(vSet, c.commands || c.vBackup >= 0);
        EXPECT_EQ(shown, c.alarm ? kAlias : -1);
        EXPECT_EQ(interaction.questions.size(), c.alarm ? 1 : 0);
    }
}

// A stale row with copying on commands a backup and allows the login. Its single WEB_MSGS row has
// status 2, type 3, priority 2, -1 as both sender and receiver, no tag and a timestamp. The
// message text joins programName with the login and computer names.
TEST_F(BackupSupervision, CommandWritesTheWebMessage)
{
    exec("UPDATE PARAMETRI SET VREDNOST = '1' WHERE NAZIV = 'auto_backup'");
    BackupCheck check(cx);
    check.programName = QStringLiteral("osnovna-sredstva");
    ASSERT_TRUE(check.run(row(25, 25, 25, -1)));
    conns.config().read().commit();
    fb::Transaction tr(conns.config().attachment(), fb::TxMode::Read);
    fb::Statement st(tr, "SELECT STATUS, PORUKA, FROM_ZAPID, TO_ZAPID, TIP, PRIORITET, TAG, DATUM_VREME FROM WEB_MSGS");
    st.open();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.getInt("STATUS"), 2);
    EXPECT_EQ(st.getText("PORUKA"), "osnovna-sredstva je generisalo komandu za v.backup! Korisnik: PERA@radna1");
    EXPECT_EQ(st.getInt("FROM_ZAPID"), -1);
    EXPECT_EQ(st.getInt("TO_ZAPID"), -1);
    EXPECT_EQ(st.getInt("TIP"), 3);
    EXPECT_EQ(st.getInt("PRIORITET"), 2);
    EXPECT_TRUE(fb::isNull(st.value("TAG")));
    EXPECT_FALSE(fb::isNull(st.value("DATUM_VREME")));
    // A second fetch fails, so exactly one row was written.
    EXPECT_FALSE(st.fetch());
}

// Spaces alone post nothing and return no value. A 200-character text is stored as 147 characters
// plus "..." together with its tag, and the count of 1 shows that the blank call inserted no row.
TEST_F(BackupSupervision, PostWebMessageStoresShortenedText)
{
    EXPECT_FALSE(postWebMessage(cx, 1, 1, -1, -1, 1, QStringLiteral("   "), {}).has_value());
    const auto at = postWebMessage(cx, 1, 1, 4, 5, 1, QString(200, QLatin1Char('x')), QStringLiteral("oznaka"));
    ASSERT_TRUE(at.has_value());
    fb::Transaction tr(conns.config().attachment(), fb::TxMode::Read);
    EXPECT_EQ(fb::toText(*fb::selectValue(tr, "SELECT PORUKA FROM WEB_MSGS")),
              std::string(147, 'x') + "...");
    EXPECT_EQ(fb::toText(*fb::selectValue(tr, "SELECT TAG FROM WEB_MSGS")), "oznaka");
    EXPECT_EQ(fb::toInt(*fb::selectValue(tr, "SELECT COUNT(*) FROM WEB_MSGS")), 1);
}
