#pragma once

// The change history of objects (ISTORIJA): which rows a filter asks for,
// what kind of change a row is, and the words for its change and values.

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "db/sqlbuilder.h"

namespace os::fb {
class Attachment;
}

namespace os::audit {

inline constexpr int kPartner = -1;
inline constexpr int kDocumentKind = -7;

enum class ChangeKind { New, Changed, Deleted, Printed };

// The kind of change of a PROMENAID for an object kind.
ChangeKind classifyChange(int objectKind, int promenaId);

// "Partner", "Vrsta dokumenta"; empty for kinds this program does not show.
QString objectName(int objectKind);

// One row of the object list.
struct HistoryObject {
    bool checked = true;
    int kind = 0;
    std::optional<std::int64_t> number;
};

struct HistoryFilter {
    QDate from, to;    // invalid: no limit
    QString user;      // ZAP_USER; empty: every user
    std::vector<HistoryObject> objects;
};

// The statement of a filter; every value is a bound parameter. nullopt when
// no object row is checked: nothing is asked for then.
std::optional<db::BoundSql> historyStatement(const HistoryFilter& filter);

// Which kinds of change the check list admits, in its order: new (two
// items), changed (two), deleted (two), printed.
struct ChangeKindFilter {
    bool items[7] = {true, true, true, true, true, true, true};
    bool admits(ChangeKind kind) const;
};

// The texts of the kinds of change in the check list.
QStringList changeKindTexts();

// Names changes and decorates stored codes, reading the description and
// lookup tables once per key (the cache lives as long as the object).
class HistoryDecorator {
public:
    HistoryDecorator(fb::Attachment& work, fb::Attachment* config);

    // The change's words; a print takes them from its old value.
    QString description(int objectKind, std::int64_t number, int promenaId, const QString& oldValue);
    // "[code] - meaning" for changes whose values are codes; the value as
    // stored otherwise (and an empty value stays empty).
    QString value(int objectKind, std::int64_t number, int promenaId, const QString& stored);
    // NAZIV of the employee with that login ("" when none).
    QString userName(const QString& login);
    // The object's current name (partner NAZIV, document kind NAZIVDOK).
    QString currentName(int objectKind, std::int64_t number);

    int lookups() const { return lookups_; }

private:
    // One value of one row; statement and values make the cache key.
    std::optional<QString> lookupOne(bool config, const char* sql, const db::NamedParams& params);
    std::optional<QString> lookupKey(bool config, const char* sql, const QString& key, bool textKey);
    QString categories(const QString& stored);

    fb::Attachment& work_;
    fb::Attachment* config_;
    std::map<std::tuple<int, int, std::int64_t>, QString> descriptions_;
    std::map<QString, std::optional<QString>> cache_;
    std::optional<std::vector<QString>> categoryNames_;
    int lookups_ = 0;
};

}  // namespace os::audit
