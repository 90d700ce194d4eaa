/*
 * Maps registry-style keys onto QSettings INI files. A key is split into segments that become
 * nested groups, and value names are escaped so each stays a single INI key. Every read, write,
 * remove and listing opens its own QSettings on the chosen file, enters the groups with enterKey
 * (reusing existing spellings without regard to case) and leaves them with leaveKey. Machine-scope
 * calls use a copy in the user file under VirtualStore\MACHINE, either before the machine file or
 * in its place. One process-wide Settings lives in currentSettings; current() creates it on first
 * use and setCurrent() replaces it.
 */
#include "platform/settings.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <memory>

namespace os::platform {

namespace {

const QString kOrganisation = QStringLiteral("TARVO Computers");
const QString kStoreName = QStringLiteral("registry");
const QStringList kVirtualStore = {QStringLiteral("VirtualStore"), QStringLiteral("MACHINE")};

// Splits on both backslash and slash and drops empty parts, so "\Software\App/Sub\" gives
// Software, App, Sub. An empty key gives no segments, which means the file's top level.
QStringList segmentsOf(const QString& key)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    return key.split(separators, Qt::SkipEmptyParts);
}

// A value name may hold characters QSettings reads as group separators.
QString escapedName(QString name)
{
    // '%' is escaped first, so the '%' of codes added afterwards is not escaped again: "a/b%"
    // becomes "a%2Fb%25".
    return name.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('/'), QLatin1String("%2F"))
        .replace(QLatin1Char('\\'), QLatin1String("%5C"));
}

QString unescapedName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Looks at up to three characters starting at i. Only the three codes escapedName produces
        // are decoded and any other '%' is copied as it is, so "a%2Fb%25" gives back "a/b%".
        const QStringView code = QStringView(name).mid(i, 3);
        if (code == QLatin1String("%25") || code == QLatin1String("%2F") || code == QLatin1String("%5C")) {
            out += code == QLatin1String("%25") ? QLatin1Char('%') : code == QLatin1String("%2F") ? QLatin1Char('/') : QLatin1Char('\\');
            // Skips the two remaining characters of the code just decoded.
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Returns the first name equal to wanted when letter case is ignored, or an empty string when none
// matches; callers take empty to mean "not present".
QString findIgnoringCase(const QStringList& names, const QString& wanted)
{
    for (const QString& n : names) {
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    }
    return {};
}

// Enters the groups of the key, each with the spelling it already has in
// the file; returns how many groups were entered.
int enterKey(QSettings& s, const QStringList& segments)
{
    for (const QString& seg : segments) {
        // childGroups is read after the previous beginGroup, so each segment is matched among the
        // children of the group entered just before it. A segment not yet in the file is entered
        // with the spelling given, and a later write creates it.
        const QString existing = findIgnoringCase(s.childGroups(), seg);
        s.beginGroup(existing.isEmpty() ? seg : existing);
    }
    // Each segment enters exactly one group, so this count is the number of endGroup calls
    // leaveKey must make.
    return int(segments.size());
}

void leaveKey(QSettings& s, int depth)
{
    while (depth-- > 0)
        s.endGroup();
}

// Keeps the spelling of an existing key that matches the escaped name without regard to case, so
// writing "Path" over a stored "PATH" replaces that entry instead of adding a second one.
QString spelledName(QSettings& s, const QString& name)
{
    const QString escaped = escapedName(name);
    const QString existing = findIgnoringCase(s.childKeys(), escaped);
    return existing.isEmpty() ? escaped : existing;
}

std::optional<QVariant> readFrom(const QString& file, const QStringList& segments, const QString& name)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return std::nullopt;
    QSettings s(file, QSettings::IniFormat);
    const int depth = enterKey(s, segments);
    const QString n = spelledName(s, name);
    std::optional<QVariant> out;
    // An absent value gives nullopt, while a value stored as empty text still gives a value.
    if (s.contains(n))
        out = s.value(n);
    leaveKey(s, depth);
    return out;
}

bool writeTo(const QString& file, const QStringList& segments, const QString& name, const QVariant& value)
{
    if (file.isEmpty())
        return false;
    QSettings s(file, QSettings::IniFormat);
    // An unwritable file gives false here, and Settings::setValue relies on that to fall back to
    // the VirtualStore copy for the machine scope.
    if (!s.isWritable())
        return false;
    const int depth = enterKey(s, segments);
    s.setValue(spelledName(s, name), value);
    leaveKey(s, depth);
    s.sync();
    return s.status() == QSettings::NoError;
}

bool removeFrom(const QString& file, const QStringList& segments, const QString& name)
{
    if (file.isEmpty())
        return false;
    // A missing file has nothing to remove, which counts as success.
    if (!QFileInfo::exists(file))
        return true;
    QSettings s(file, QSettings::IniFormat);
    if (!s.isWritable())
        return false;
    if (name.isEmpty()) {
        if (segments.isEmpty())
            return false;  // never the whole file
        // For a whole key only the parent groups are entered, and the last segment is removed as a
        // group from there. For example, "A\B\C" enters A and B, then removes C with all its
        // values and sub-groups.
        const int depth = enterKey(s, segments.mid(0, segments.size() - 1));
        const QString last = findIgnoringCase(s.childGroups(), segments.last());
        if (!last.isEmpty())
            s.remove(last);
        leaveKey(s, depth);
    } else {
        const int depth = enterKey(s, segments);
        const QString n = findIgnoringCase(s.childKeys(), escapedName(name));
        if (!n.isEmpty())
            s.remove(n);
        leaveKey(s, depth);
    }
    s.sync();
    return s.status() == QSettings::NoError;
}

QStringList childrenIn(const QString& file, const QStringList& segments, bool groups)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return {};
    QSettings s(file, QSettings::IniFormat);
    const int depth = enterKey(s, segments);
    QStringList out = groups ? s.childGroups() : s.childKeys();
    leaveKey(s, depth);
    // Only value names are unescaped; group names are returned as stored.
    if (!groups) {
        for (QString& n : out)
            n = unescapedName(n);
    }
    return out;
}

void addMissing(QStringList& into, const QStringList& more)
{
    for (const QString& n : more) {
        if (findIgnoringCase(into, n).isEmpty())
            into << n;
    }
}

std::unique_ptr<Settings>& currentSettings()
{
    static std::unique_ptr<Settings> instance;
    return instance;
}

}  // namespace

SettingsLocation SettingsLocation::standard()
{
    const QString dir = qEnvironmentVariable("OS_SETTINGS_DIR");
    if (!dir.isEmpty())
        return inFolder(dir);
    SettingsLocation loc;
    loc.machineFile = QSettings(QSettings::IniFormat, QSettings::SystemScope, kOrganisation, kStoreName).fileName();
    loc.userFile = QSettings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kStoreName).fileName();
    // The secrets file sits in the same folder as the user file.
    loc.secretsFile = QFileInfo(loc.userFile).absolutePath() + QStringLiteral("/secrets.conf");
    return loc;
}

SettingsLocation SettingsLocation::inFolder(const QString& dir)
{
    SettingsLocation loc;
    loc.machineFile = dir + QStringLiteral("/machine.ini");
    loc.userFile = dir + QStringLiteral("/user.ini");
    loc.secretsFile = dir + QStringLiteral("/secrets.conf");
    return loc;
}

Settings::Settings(SettingsLocation location) : location_(std::move(location)) {}

std::optional<QVariant> Settings::value(SettingsScope scope, const QString& key, const QString& name) const
{
    const QStringList segments = segmentsOf(key);
    if (scope == SettingsScope::Machine) {
        // The VirtualStore copy in the user file takes precedence, because it holds machine writes
        // the machine file refused. For example, key "Software\App" is looked up first at
        // VirtualStore/MACHINE/Software/App.
        if (auto v = readFrom(location_.userFile, kVirtualStore + segments, name))
            return v;
        return readFrom(location_.machineFile, segments, name);
    }
    return readFrom(location_.userFile, segments, name);
}

QString Settings::text(SettingsScope scope, const QString& key, const QString& name, const QString& fallback) const
{
    const auto v = value(scope, key, name);
    if (!v)
        return fallback;
    QString s = v->toString();
    if (s.contains(QChar(0)))
        s.chop(1);
    return s;
}

int Settings::integer(SettingsScope scope, const QString& key, const QString& name, int fallback) const
{
    const auto v = value(scope, key, name);
    if (!v)
        return fallback;
    bool ok = false;
    // The value is read as text and trimmed before parsing, so " 42 " gives 42, while "4x" or
    // empty text gives the fallback.
    const int n = v->toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

bool Settings::setValue(SettingsScope scope, const QString& key, const QString& name, const QVariant& value)
{
    const QStringList segments = segmentsOf(key);
    if (scope == SettingsScope::User)
        return writeTo(location_.userFile, segments, name, value);
    // When the machine file cannot be written, the value goes to the VirtualStore copy in the user
    // file, where value() finds it first.
    if (writeTo(location_.machineFile, segments, name, value)) {
        // A virtualised copy would hide the value just written.
        removeFrom(location_.userFile, kVirtualStore + segments, name);
        return true;
    }
    return writeTo(location_.userFile, kVirtualStore + segments, name, value);
}

bool Settings::remove(SettingsScope scope, const QString& key, const QString& name)
{
    const QStringList segments = segmentsOf(key);
    if (scope == SettingsScope::User)
        return removeFrom(location_.userFile, segments, name);
    const bool virtualGone = removeFrom(location_.userFile, kVirtualStore + segments, name);
    const bool machineGone = removeFrom(location_.machineFile, segments, name);
    if (name.isEmpty())
        return virtualGone && machineGone;
    // For a single value, success needs two things: the VirtualStore removal worked, and value()
    // no longer finds the value anywhere. A machine file that cannot be written but still holds
    // the value therefore gives false.
    return virtualGone && !value(scope, key, name);
}

QStringList Settings::valueNames(SettingsScope scope, const QString& key) const
{
    const QStringList segments = segmentsOf(key);
    if (scope == SettingsScope::User)
        return childrenIn(location_.userFile, segments, false);
    // VirtualStore names come first, and machine-file names are added only when not already
    // listed, matching the lookup order of value().
    QStringList out = childrenIn(location_.userFile, kVirtualStore + segments, false);
    addMissing(out, childrenIn(location_.machineFile, segments, false));
    return out;
}

QStringList Settings::subKeys(SettingsScope scope, const QString& key) const
{
    const QStringList segments = segmentsOf(key);
    if (scope == SettingsScope::User)
        return childrenIn(location_.userFile, segments, true);
    QStringList out = childrenIn(location_.userFile, kVirtualStore + segments, true);
    addMissing(out, childrenIn(location_.machineFile, segments, true));
    return out;
}

Settings& Settings::current()
{
    auto& s = currentSettings();
    // Created with SettingsLocation::standard() when setCurrent() was not called first.
    if (!s)
        s = std::make_unique<Settings>();
    return *s;
}

void Settings::setCurrent(const SettingsLocation& location)
{
    // The previous store is destroyed, so a reference taken from current() earlier must not be
    // used after this call.
    currentSettings() = std::make_unique<Settings>(location);
}

}  // namespace os::platform
