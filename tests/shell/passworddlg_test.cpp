#include "shellfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "shell/passworddlg.h"

using namespace os;
using os::test::ShellServer;

TEST_F(ShellServer, TheDialogFollowsTheFlow)
{
    db::DataModule dm;
    shell::LoginFlow flow(dm);
    flow.setServerSite(install->inst->configConnection(), install->inst->accountPrefix());
    rememberAliases();
    shell::TPasswordDlg dlg(flow, false);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // The installation's database is listed; nothing typed, no OK.
    EXPECT_EQ(dlg.aliasList()->currentText().toStdString(), install->work.name);
    EXPECT_FALSE(dlg.okButton()->isEnabled());
    EXPECT_EQ(dlg.windowTitle(), "Osnovna sredstva - prijava korisnika");
    EXPECT_EQ(dlg.focusWidget(), dlg.userField());

    // Names in upper case, passwords in lower case, eight characters each.
    QTest::keyClicks(dlg.userField(), "anastasija");
    EXPECT_EQ(dlg.userField()->text(), "ANASTASI");
    dlg.userField()->clear();
    QTest::keyClicks(dlg.userField(), "ana");
    QTest::keyClicks(dlg.passwordField(), "WRONG");
    EXPECT_EQ(dlg.passwordField()->text(), "wrong");
    EXPECT_TRUE(dlg.okButton()->isEnabled());

    // A wrong password keeps the dialog open with the password selected.
    QTest::keyClick(dlg.passwordField(), Qt::Key_Return);
    EXPECT_EQ(user.last(), "Pogresna lozinka!");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), dlg.passwordField());
    EXPECT_EQ(flow.attempts(), 1);  // one Enter, one attempt
    EXPECT_EQ(dlg.passwordField()->selectedText(), "wrong");

    // An unknown user: the server does not tell a name from a password.
    dlg.userField()->setText("NEMA");
    dlg.okButton()->click();
    EXPECT_EQ(user.last(), "Pogresna lozinka!");
    EXPECT_EQ(dlg.focusWidget(), dlg.passwordField());

    // The third failure ends the dialog with Cancel.
    dlg.okButton()->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    dm.disconnectAll();
}

TEST_F(ShellServer, TheDialogRemembersTheUserAndLogsIn)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        db::DataModule dm;
        shell::LoginFlow flow(dm);
        flow.setServerSite(install->inst->configConnection(), install->inst->accountPrefix());
        shell::TPasswordDlg dlg(flow, false);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.userField()->text(), round == 0 ? "" : "ANA");
        // The databases are known once someone logged in here.
        EXPECT_EQ(dlg.aliasList()->count(), round == 0 ? 0 : 1);
        EXPECT_TRUE(dlg.passwordField()->text().isEmpty());
        dlg.userField()->setText("ANA");
        dlg.passwordField()->setText("ana123");
        dlg.okButton()->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << user.last().toStdString();
        dm.disconnectAll();
    }
}
