#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace os::platform {

// The registry's two roots: values shared by every user of the workstation
// (HKEY_LOCAL_MACHINE) and values of the logged-in user (HKEY_CURRENT_USER).
enum class SettingsScope { Machine, User };

// Where the settings store keeps its files.
struct SettingsLocation {
    QString machineFile;  // INI file of the machine scope
    QString userFile;     // INI file of the user scope
    QString secretsFile;  // owner-only secrets of this workstation (SecretStore)

    // OS_SETTINGS_DIR, when set, is a folder holding all three
    // (machine.ini, user.ini, secrets.conf); otherwise the XDG places:
    // /etc/xdg/TARVO Computers/registry.ini, ~/.config/TARVO Computers/
    // registry.ini and ~/.config/TARVO Computers/secrets.conf.
    static SettingsLocation standard();
    static SettingsLocation inFolder(const QString& dir);
};

// The workstation's registry on top of QSettings INI files. A registry key
// ("Software\TARVO Computers\VUZ") is a chain of groups, a value name a key
// inside the last one. Key and value names match without regard to letter
// case, as in the registry; a new name keeps the spelling it was first
// written with.
//
// A machine value that cannot be written (the machine file is not writable
// for this user) is written into the user file under
// "VirtualStore\MACHINE\<key>" instead, and reading a machine value looks
// there first, the way Windows virtualises such writes.
class Settings {
public:
    explicit Settings(SettingsLocation location = SettingsLocation::standard());

    const SettingsLocation& location() const { return location_; }

    std::optional<QVariant> value(SettingsScope scope, const QString& key, const QString& name) const;
    // A text value; a value holding a NUL loses its last character (values
    // written by other programs may carry a terminating NUL).
    QString text(SettingsScope scope, const QString& key, const QString& name, const QString& fallback = {}) const;
    int integer(SettingsScope scope, const QString& key, const QString& name, int fallback = 0) const;

    // False when neither the scope's file nor, for the machine scope, the
    // user's fallback could be written.
    bool setValue(SettingsScope scope, const QString& key, const QString& name, const QVariant& value);
    // Removes one value, or with an empty name the whole key.
    bool remove(SettingsScope scope, const QString& key, const QString& name = {});

    QStringList valueNames(SettingsScope scope, const QString& key) const;
    QStringList subKeys(SettingsScope scope, const QString& key) const;

    // The store everything in the process uses.
    static Settings& current();
    static void setCurrent(const SettingsLocation& location);

private:
    SettingsLocation location_;
};

}  // namespace os::platform
