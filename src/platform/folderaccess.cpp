/*
 * Checks and tightens the permissions of an installation's folders. makeOwnerOnly replaces a
 * folder's mode with owner read, write and execute. exposedInstallationMessage reads
 * installation.ini and, only in embedded mode, looks for group or other access on the data and
 * backup folders.
 */
#include "platform/folderaccess.h"

#include <QSettings>
#include <QString>

#include <stdexcept>

namespace fs = std::filesystem;

namespace os::platform {

void makeOwnerOnly(const fs::path& folder)
{
    std::error_code ec;
    // replace clears every group and other bit rather than adding owner bits, and the error_code
    // overload reports failure here instead of throwing filesystem_error.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec)
        throw std::runtime_error("cannot restrict " + folder.string() + ": " + ec.message());
}

std::optional<std::string> exposedInstallationMessage(const fs::path& dir)
{
    QSettings settings(QString::fromStdString((dir / "installation.ini").string()), QSettings::IniFormat);
    if (settings.value(QStringLiteral("installation/mode")).toString() != QLatin1String("embedded"))
        return std::nullopt;
    const auto open = fs::perms::group_all | fs::perms::others_all;
    for (const fs::path& folder : {dir / "data", dir / "backup"}) {
        std::error_code ec;
        const auto st = fs::status(folder, ec);
        // A folder that is missing or cannot be inspected is skipped, so it never produces the
        // message.
        if (ec || !fs::exists(st))
            continue;
        if ((st.permissions() & open) != fs::perms::none)
            return "Folder " + folder.string() +
                   " mogu da citaju i drugi korisnici racunara, a baze u njemu stite samo prava operativnog sistema.\n"
                   "Dozvolite pristup samo vlasniku: chmod 700 \"" + folder.string() + "\"";
    }
    return std::nullopt;
}

}  // namespace os::platform
