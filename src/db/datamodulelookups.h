#pragma once

#include <QString>

#include <array>
#include <optional>

#include "db/connections.h"
#include "db/datasetsql.h"

namespace os::db {

// The lookup datasets of the data module, named as the windows know them.
enum class Lookup {
    Poslednji,
    Parametri,
    Smena,
    PP,
    Drzave,
    Firma,
    AMG,
    qryPAM,
    VrstaDok,
    PPKat,
    OJ,
    Zap,
    ZapModul,
    qryReport,
    qryPravaZap,
    Okrug,
    Mesta,
    Opstina,
    Drzavljanstvo,
    Ekspozitura,
    MestaTroska,
    NacUpl,
    Namena,
    VN,
    Banka,
    Kasa,
};
inline constexpr int kLookupCount = static_cast<int>(Lookup::Kasa) + 1;

// What a lookup lets the windows change.
enum class LookupAccess {
    ReadOnly,
    Edit,        // insert, update and delete by the key
    UpdateOnly,  // rows are changed, never added or removed
};

// How one lookup is defined: its SELECT, the key its changes go by and the
// table they are written to.
struct LookupDefinition {
    Lookup id;
    const char* name;
    Db db;
    const char* select;
    const char* keys;         // "A;B"; empty for read-only lookups
    const char* updateTable;  // empty for read-only lookups
    LookupAccess access;
};

const LookupDefinition& lookupDefinition(Lookup which);
std::optional<Lookup> lookupByName(const QString& name);

// The statements of `Parametri` for a program's module number: the rows of
// that program, ordered by its column MODUL_n and the description.
struct ParametriStatements {
    QString select;
    QString update;
    QString refresh;
};
ParametriStatements parametriStatements(int moduleNumber);

// A dataset of the data module. Besides what SqlDataset does it keeps to the
// lookup's access: an update-only lookup refuses inserts and deletes even
// though its statements are generated.
class LookupDataset : public SqlDataset {
    Q_OBJECT

public:
    LookupDataset(fb::Attachment& attachment, LookupAccess access, QObject* parent = nullptr);

    LookupAccess access() const { return access_; }

    bool canInsert() const override;
    bool canDelete() const override;

private:
    LookupAccess access_;
};

}  // namespace os::db
