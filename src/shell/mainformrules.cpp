/*
 * Helpers of the main window without widgets: its title, comparing and recording the program's
 * version, naming toolbar buttons copied from menu items, where a dropped command lands and the
 * document kind in a menu item's name. Only recordProgramVersion touches the database.
 */
#include "shell/mainformrules.h"

#include <QStringList>

#include "fb/statement.h"

namespace os::shell {

QString mainWindowTitle(const db::LoginState& login, const QString& companyName, const QString& branchName)
{
    QString title = companyName.trimmed();
    // The branch appears in brackets only when branchShown is positive; the other parts are joined
    // by " - " and the alias closes the title in parentheses.
    if (login.branchShown > 0)
        title += QStringLiteral(" - [") + branchName.trimmed() + QStringLiteral("]");
    title += QStringLiteral(" - ") + QString::fromStdString(login.applicationTitle);
    title += QStringLiteral(" - ") + QString::number(login.businessYear);
    title += QStringLiteral(" - ") + QString::fromStdString(login.fullName);
    title += QStringLiteral(" (") + QString::fromStdString(login.aliasName) + QStringLiteral(")");
    return title;
}

bool versionGreater(const QString& a, const QString& b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    const auto n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qlonglong x = i < pa.size() ? pa.at(i).trimmed().toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb.at(i).trimmed().toLongLong() : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

VersionRecord recordProgramVersion(db::Connection& config, int module, const QString& version,
                                   const QString& programFileName)
{
    std::optional<QString> stored;
    {
        fb::Statement st(config.read(), "SELECT VERZIJA FROM MODUL WHERE ID = :ID");
        st.set("ID", std::int64_t{module});
        st.open();
        if (st.fetch())
            stored = QString::fromStdString(st.getText("VERZIJA").value_or(""));
    }
    // An equal or older running version keeps the stored one; a stored empty VERZIJA compares as 0
    // and is overwritten.
    if (stored && !versionGreater(version, *stored))
        return VersionRecord::Kept;
    // Through the procedure: persons may not write the program rows.
    db::WriteScope w(config);
    fb::Statement(w.transaction(), "EXECUTE PROCEDURE OS_VERZIJA_MODULA(:ID, :NAZIV, :VE)")
        .set("ID", std::int64_t{module})
        .set("NAZIV", programFileName.toStdString())
        .set("VE", version.toStdString())
        .execute();
    w.commit();
    if (stored)
        return VersionRecord::Updated;
    return VersionRecord::Inserted;
}

QString toolbarButtonName(const QString& menuItem, int number)
{
    // leftJustified pads after the number: item mnuStanjeOS with number 3 gives
    // mnuStanjeOS300000000000000.
    return menuItem + QString::number(number).leftJustified(15, QLatin1Char('0'));
}

QString menuItemOfButton(const QString& name)
{
    const auto n = name.size();
    // Recognised by digits 15 and 5 characters from the end; for mnuStanjeOS300000000000000 both
    // hold and mnuStanjeOS comes back. A shorter name, or one without those digits, is returned as
    // it is.
    if (n > 15 && name.at(n - 15).isDigit() && name.at(n - 5).isDigit())
        return name.left(n - 15);
    return name;
}

int toolbarDropIndex(int x, int toolbarWidth, int buttonCount)
{
    if (buttonCount <= 0 || toolbarWidth <= 0)
        return std::max(buttonCount, 0);
    // Each button is taken as an equal share of the width and the drop rounds to the nearer
    // boundary: with width 300 and 3 buttons, x 140 gives (140+50)/100 = 1 and x 160 gives 2.
    const int width = std::max(1, toolbarWidth / buttonCount);
    return std::clamp((x + width / 2) / width, 0, buttonCount);
}

std::optional<int> documentKindOfItem(const QString& name)
{
    bool ok = false;
    // mid(6, 3) reads characters 7 to 9; the size check also rejects names shorter than nine
    // characters whose tail happens to be a number, such as mnuDoc20.
    const int kind = name.mid(6, 3).toInt(&ok);
    if (!ok || name.size() < 9)
        return std::nullopt;
    return kind;
}

}  // namespace os::shell
