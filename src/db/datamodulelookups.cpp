/*
 * Holds one fixed definition per lookup and answers questions about them by enum value or by name.
 * The definition for Parametri has no SELECT of its own, so parametriStatements builds its select,
 * update and refresh statements around a single MODUL_n column chosen by the caller. LookupDataset
 * wraps SqlDataset and applies the definition's access level. ReadOnly makes the whole dataset
 * read-only when it is constructed. Inserts and deletes are allowed only under Edit, so an
 * UpdateOnly lookup such as Firma can change its rows but can never add or remove them.
 */
#include "db/datamodulelookups.h"

namespace os::db {

namespace {

using A = LookupAccess;

// In the order of the Lookup enumeration.
const std::array<LookupDefinition, kLookupCount> kDefinitions = {{
    {Lookup::Poslednji, "Poslednji", Db::Work, "SELECT * FROM POSLEDNJI", "", "", A::ReadOnly},
    // The statements follow the program's module number (parametriStatements).
    {Lookup::Parametri, "Parametri", Db::Work, "", "NAZIV", "PARAMETRI", A::Edit},
    {Lookup::Smena, "Smena", Db::Work, "SELECT * FROM SMENA", "SMENAID", "SMENA", A::Edit},
    {Lookup::PP, "PP", Db::Work, "SELECT PPID, NAZIV FROM PARTNER ORDER BY NAZIV", "", "", A::ReadOnly},
    {Lookup::Drzave, "Drzave", Db::Work, "SELECT * FROM ZEMLJA ORDER BY NAZIV", "", "", A::ReadOnly},
    {Lookup::Firma, "Firma", Db::Work,
     "SELECT F.*, E.NAZIV as EKSPOZITURA FROM FIRMA F left join EKSPOZITURA E on F.EKSPID = E.EKSPID", "NAZIV",
     "FIRMA", A::UpdateOnly},
    {Lookup::AMG, "AMG", Db::Work, "SELECT * FROM AMG ORDER BY NAZIV", "", "", A::ReadOnly},
    {Lookup::qryPAM, "qryPAM", Db::Work, "SELECT * FROM AMGP ORDER BY NAZIV", "AMGPID", "AMGP", A::Edit},
    {Lookup::VrstaDok, "VrstaDok", Db::Work, "SELECT * FROM VRSTADOK WHERE MODULID = 2 ORDER BY VRDOK", "VRDOK",
     "VRSTADOK", A::Edit},
    {Lookup::PPKat, "PPKat", Db::Work, "SELECT * FROM PPKATEGORIJE ORDER BY KATID", "KATID", "PPKATEGORIJE", A::Edit},
    {Lookup::OJ, "OJ", Db::Work, "SELECT * FROM ORGJEDIN ORDER BY ORGJED", "ORGJED", "ORGJEDIN", A::Edit},
    // Narrowed to the installation's customer when it has one (openLookup).
    {Lookup::Zap, "Zap", Db::Config, "SELECT * FROM ZAPOSLENI WHERE GRUPA = 0 order by NAZIV", "", "", A::ReadOnly},
    {Lookup::ZapModul, "ZapModul", Db::Config, "SELECT * FROM ZAPMODUL", "ZAPID;MODULID", "ZAPMODUL", A::Edit},
    // Narrowed to the related customers' reports when there is a customer.
    {Lookup::qryReport, "qryReport", Db::Config, "select * from REPORT order by REPORTID", "", "", A::ReadOnly},
    {Lookup::qryPravaZap, "qryPravaZap", Db::Work, "SELECT * FROM PRAVAZAP WHERE MODULID = :MID AND ZAPID = :ZID",
     "MODULID;OBJEKATID;ZAPID", "PRAVAZAP", A::Edit},
    {Lookup::Okrug, "Okrug", Db::Work, "SELECT * FROM OKRUG ORDER BY NAZIV", "OKRUGID", "OKRUG", A::Edit},
    {Lookup::Mesta, "Mesta", Db::Work,
     "SELECT M.*, O.NAZIV AS OKRUG FROM MESTA M left join OKRUG O on M.OKRUGID = O.OKRUGID ORDER BY M.NAZIV",
     "MESTOID", "MESTA", A::Edit},
    {Lookup::Opstina, "Opstina", Db::Work, "SELECT OPSTINAID, NAZIV FROM PL_OPSTINA ORDER BY NAZIV", "OPSTINAID",
     "PL_OPSTINA", A::Edit},
    {Lookup::Drzavljanstvo, "Drzavljanstvo", Db::Work, "SELECT * FROM DRZAVLJANSTVO ORDER BY ID", "ID",
     "DRZAVLJANSTVO", A::Edit},
    {Lookup::Ekspozitura, "Ekspozitura", Db::Work, "SELECT * FROM EKSPOZITURA ORDER BY EKSPID", "EKSPID",
     "EKSPOZITURA", A::Edit},
    {Lookup::MestaTroska, "MestaTroska", Db::Work, "SELECT * FROM MESTOTROSKA ORDER BY MTID", "", "", A::ReadOnly},
    {Lookup::NacUpl, "NacUpl", Db::Work, "SELECT * FROM NACUPL", "NUID", "NACUPL", A::Edit},
    {Lookup::Namena, "Namena", Db::Work, "SELECT * FROM NAMENA", "NRID", "NAMENA", A::Edit},
    {Lookup::VN, "VN", Db::Work, "SELECT * FROM VRSTANALOGA", "VRSTANAL", "VRSTANALOGA", A::Edit},
    {Lookup::Banka, "Banka", Db::Work, "SELECT * FROM BANKA", "", "", A::ReadOnly},
    {Lookup::Kasa, "Kasa", Db::Work, "SELECT * FROM KASA", "KASAID", "KASA", A::Edit},
}};

}  // namespace

// The enumerator's value is used directly as the array index, so kDefinitions must list its rows
// in exactly the order of the Lookup enumeration. For example, Lookup::Kasa, the last enumerator,
// reads the last row.
const LookupDefinition& lookupDefinition(Lookup which)
{
    return kDefinitions[static_cast<std::size_t>(which)];
}

// Searches the table in order and compares whole names case-sensitively. "Kasa" yields
// Lookup::Kasa, but "kasa" or "Kasa " yields nullopt.
std::optional<Lookup> lookupByName(const QString& name)
{
    for (const LookupDefinition& s : kDefinitions)
        if (name == QLatin1String(s.name))
            return s.id;
    return std::nullopt;
}

// For moduleNumber 3 the select reads naziv, vrednost, tip, opis and modul_3 from parametri, keeps
// rows with modul_3 > 0 and orders them by modul_3, opis. The update writes modul_3 from :MODUL_3,
// and the refresh re-reads one row by naziv.
ParametriStatements parametriStatements(int moduleNumber)
{
    // The column of this program among MODUL_0..MODUL_30; the number comes
    // from code, never from input.
    const QString m = QString::number(moduleNumber);
    const QString head =
        QStringLiteral("select naziv, vrednost, tip, opis, modul_") + m + QStringLiteral("\nfrom parametri");
    ParametriStatements s;
    s.select = head + QStringLiteral("\nwhere modul_") + m + QStringLiteral(" > 0\norder by modul_") + m +
               QStringLiteral(", opis");
    // NAZIV is both the key and one of the columns being set, so the row is found by :OLD_NAZIV
    // rather than :NAZIV. This lets the name itself be changed.
    s.update = QStringLiteral("update parametri set\n  naziv = :NAZIV,\n  vrednost = :VREDNOST,\n  tip = :TIP,\n"
                              "  opis = :OPIS,\n  modul_") +
               m + QStringLiteral(" = :MODUL_") + m + QStringLiteral("\nwhere naziv = :OLD_NAZIV");
    s.refresh = head + QStringLiteral("\nwhere naziv = :NAZIV");
    return s;
}

LookupDataset::LookupDataset(fb::Attachment& attachment, LookupAccess access, QObject* parent)
    : SqlDataset(attachment, parent), access_(access)
{
    // Only ReadOnly locks the dataset here. UpdateOnly stays writable and is limited only by
    // canInsert and canDelete below.
    setReadOnly(access == LookupAccess::ReadOnly);
}

bool LookupDataset::canInsert() const
{
    // Both conditions must hold: this lookup's access must be Edit, and SqlDataset must also allow
    // the insert.
    return access_ == LookupAccess::Edit && SqlDataset::canInsert();
}

bool LookupDataset::canDelete() const
{
    return access_ == LookupAccess::Edit && SqlDataset::canDelete();
}

}  // namespace os::db
