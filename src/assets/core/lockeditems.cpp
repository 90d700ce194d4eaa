/*
 * Finds locked documents (FLAG 1) holding items of an asset on or after a date, or for every asset
 * on one document, and builds the refusal texts. Each query returns only its first row in date,
 * kind and number order, so the earliest locking document is the one reported.
 */
#include "assets/core/lockeditems.h"

#include "fb/statement.h"

namespace os::assets {

namespace {

// The earliest locked document, in card order, with an item of the asset dated on or after :DATUM.
constexpr const char* kOnOrAfterSql =
    "SELECT FIRST 1 D.VRDOK, D.BRDOK FROM OSKART K "
    "JOIN OSDOK D ON D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK "
    "WHERE K.IB = :IB AND D.FLAG = 1 AND D.DATUM >= :DATUM "
    "ORDER BY D.DATUM, D.VRDOK, D.BRDOK";

// The same search without a date limit, used when no date is given.
constexpr const char* kAnySql =
    "SELECT FIRST 1 D.VRDOK, D.BRDOK FROM OSKART K "
    "JOIN OSDOK D ON D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK "
    "WHERE K.IB = :IB AND D.FLAG = 1 "
    "ORDER BY D.DATUM, D.VRDOK, D.BRDOK";

// Each asset of the document against the locked items of its card dated on
// or after this document's date (the document's own items included when it
// is locked itself).
constexpr const char* kDocumentSql =
    "SELECT FIRST 1 K.IB, L.VRDOK, L.BRDOK FROM OSKART K "
    "JOIN OSDOK THIS ON THIS.VRDOK = K.VRDOK AND THIS.BRDOK = K.BRDOK "
    "JOIN OSKART LK ON LK.IB = K.IB "
    "JOIN OSDOK L ON L.VRDOK = LK.VRDOK AND L.BRDOK = LK.BRDOK "
    "WHERE K.VRDOK = :VRDOK AND K.BRDOK = :BRDOK AND L.FLAG = 1 "
    "AND (THIS.DATUM IS NULL OR L.DATUM >= THIS.DATUM) "
    "ORDER BY K.IB, L.DATUM, L.VRDOK, L.BRDOK";

}  // namespace

// Kind and number joined by a slash, for example "208/4".
QString documentRefText(const LockedDocumentRef& doc)
{
    return QString::number(doc.vrdok) + QLatin1Char('/') + QString::number(doc.brdok);
}

// The reference appears twice: once for the locked item and once in the request to unlock it.
QString lockedItemText(const QString& ib, const LockedDocumentRef& doc)
{
    const QString ref = documentRefText(doc);
    return QStringLiteral("Osnovno sredstvo ") + ib + QStringLiteral(" ima stavku zakljucanog dokumenta ") + ref +
           QStringLiteral(": otkljucajte dokument ") + ref + QStringLiteral(" pre izmene.");
}

std::optional<LockedDocumentRef> lockedItemOnOrAfter(fb::Transaction& tr, const std::string& ib,
                                                     std::optional<fb::Date> date)
{
    // The date decides both the query and whether :DATUM is bound.
    fb::Statement st(tr, date ? kOnOrAfterSql : kAnySql);
    st.set("IB", ib);
    if (date)
        st.set("DATUM", *date);
    st.open();
    if (!st.fetch())
        return std::nullopt;
    const auto& r = st.row();
    // NULL columns read as 0.
    return LockedDocumentRef{static_cast<int>(fb::toInt(r[0]).value_or(0)), fb::toInt(r[1]).value_or(0)};
}

std::optional<HeldAsset> heldAssetOfDocument(fb::Transaction& tr, int vrdok, std::int64_t brdok)
{
    fb::Statement st(tr, kDocumentSql);
    st.set("VRDOK", std::int64_t{vrdok}).set("BRDOK", brdok).open();
    if (!st.fetch())
        return std::nullopt;
    const auto& r = st.row();
    // A NULL inventory number comes back as an empty string, and NULL kind or number as 0.
    return HeldAsset{fb::toText(r[0]).value_or(std::string()),
                     {static_cast<int>(fb::toInt(r[1]).value_or(0)), fb::toInt(r[2]).value_or(0)}};
}

}  // namespace os::assets
