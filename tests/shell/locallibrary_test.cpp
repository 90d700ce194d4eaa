/*
 * Tests how the login locates the local library file. The file is used directly when it sits
 * beside the program. Otherwise only SYSDBA, compared without regard to case, is asked where to
 * look. A folder without the file leads to the question again, and a folder found this way is
 * stored for the next login. Each case builds a temporary tree with program, lib and empty
 * folders. It also installs an Answers Interaction and a folder picker fed from queues. It then
 * checks the result, the questions asked in order, the picker titles, and that every queued pick
 * was used.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <deque>

#include "platform/settings.h"
#include "base/interaction.h"
#include "updates/versioncheck.h"
#include "shell/loginflow.h"
#include "support/testenv.h"

using namespace os;

namespace {

// Answers the questions in order and remembers them.
class Answers : public base::Interaction {
public:
    // Replies for confirm, used from the front. When the queue runs out, every further question is
    // answered false.
    std::deque<bool> answers;
    QStringList asked;
    void message(base::MessageKind, const QString&, const QString& = {}) override {}
    // Each question text is recorded before it is answered, so the test can check both their order
    // and their number.
    bool confirm(const QString& text, const QString& = {}) override
    {
        asked << text;
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    void setBusy(bool) override {}
};

// Prefixes of the two questions. Asked questions are compared with startsWith because the first
// one goes on with the program path.
const QString kWhere = "Fajl Tarvo.dll na Vašem racunaru nije u fascikli:\n\r";
const QString kNoChoice = "Niste izabrali fasciklu gde se nalazi trenutna verzija fajla Tarvo.dll!\n\rNe želite kopiranje fajla?";

}  // namespace

TEST(LocalLibrary, AMissingFileIsLookedForOnlyBySysdba)
{
    struct Case {
        const char* name;
        const char* user;
        bool beside;                  // the file next to the program
        std::deque<bool> answers;     // to the questions, in order
        std::deque<const char*> picks;  // "" cancels the picker, "lib" the folder with the file, "empty" one without
        bool found;
        QStringList questions;        // the start of each question asked
    };
    // Trace of the last case: yes to look, then a cancelled pick, which asks kNoChoice. No to that
    // asks kWhere again, and yes with the pick lib finds the file. In the case before it,
    // answering yes to kNoChoice ends the search without a result. The user "sysdba" in lowercase
    // is still asked.
    const Case cases[] = {
        {"beside the program", "SYSDBA", true, {}, {}, true, {}},
        {"other users are not asked", "ana", false, {}, {}, false, {}},
        {"no stops", "sysdba", false, {false}, {}, false, {kWhere}},
        {"the chosen folder is used", "SYSDBA", false, {true}, {"lib"}, true, {kWhere}},
        {"a folder without the file asks again", "SYSDBA", false, {true, true}, {"empty", "lib"}, true, {kWhere, kWhere}},
        {"no choice, and no copy wanted", "SYSDBA", false, {true, true}, {""}, false, {kWhere, kNoChoice}},
        {"no choice, then a folder", "SYSDBA", false, {true, false, true}, {"", "lib"}, true,
         {kWhere, kNoChoice, kWhere}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::test::TempDir dir{"ostest-locallib"};
        const QString root = QString::fromStdString(dir.path().string());
        // Settings go to a folder inside the temporary tree, so a stored library path cannot leak
        // between cases.
        platform::Settings::setCurrent(platform::SettingsLocation::inFolder(root + "/settings"));
        QDir(root).mkpath("program");
        QDir(root).mkpath("lib");
        QDir(root).mkpath("empty");
        const QString program = root + "/program";
        // Creates an empty library file, beside the program only when the case asks for it, and in
        // lib in every case. The empty folder never gets one.
        for (const QString& folder : {c.beside ? program : QString(), root + "/lib"}) {
            if (folder.isEmpty())
                continue;
            QFile f(QDir(folder).filePath(updates::kLibraryFileName));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        Answers user;
        user.answers = c.answers;
        base::Interaction* previous = base::Interaction::install(&user);
        std::deque<const char*> picks = c.picks;
        QStringList titles;
        // Records the title of every call. A queued "" or an exhausted queue returns an empty
        // path, which acts as a cancel; any other name returns that folder under the root.
        const auto picker = [&](const QString& title) {
            titles << title;
            if (picks.empty())
                return QString();
            const QString pick = picks.front();
            picks.pop_front();
            return pick.isEmpty() ? QString() : root + "/" + pick;
        };
        // The previous Interaction is restored right after the search, before any assertion can
        // leave the loop.
        const QString path = updates::findLocalLibrary(program, shell::loginSettingsKey(), c.user, picker);
        base::Interaction::install(previous);

        EXPECT_EQ(!path.isEmpty(), c.found) << path.toStdString();
        ASSERT_EQ(user.asked.size(), c.questions.size()) << user.asked.join(" | ").toStdString();
        for (int i = 0; i < c.questions.size(); ++i)
            EXPECT_TRUE(user.asked[i].startsWith(c.questions[i])) << user.asked[i].toStdString();
        if (!user.asked.isEmpty()) {
            // The first question must be exact: the prefix, then the program folder, then the
            // request to find the folder.
            EXPECT_EQ(user.asked[0], kWhere + program + "\n\rPronađite fasciklu u kojoj se nalazi?");
        }
        for (const QString& t : titles)
            EXPECT_EQ(t, "Izaberite fasciklu...");
        // A pick left unused means the search stopped earlier than the case expects.
        EXPECT_TRUE(picks.empty());
        if (c.found && !c.beside) {
            // Stored: the next login finds it without asking.
            EXPECT_EQ(path, root + "/lib/" + updates::kLibraryFileName);
            // A second lookup must return the stored path without any Interaction, since the
            // stored value is read from settings.
            EXPECT_EQ(updates::localLibraryPath(program, shell::loginSettingsKey()), path);
        }
    }
}
