/*
 * Takes text snapshots of a working database's assets and classifies a snapshot taken mid-run
 * against the ones before and after. rows turns every result row into one line of name=value pairs
 * and sorts the lines, so the server's row order does not matter. snapshotAssets puts an asset's
 * OS row and its OSKART lines under one key, the IB. compareCards says for each mid-run card
 * whether it already matches the end state or matches neither end.
 */
#include "support/dbsnapshot.h"

#include <algorithm>
#include <set>

#include "fb/statement.h"

namespace os::test {

namespace {

std::string text(const fb::Value& v)
{
    // NULL is spelled out so it differs from an empty text. Dates are in ISO form, and any other
    // value that toText cannot render becomes "?".
    if (fb::isNull(v))
        return "NULL";
    if (const auto* d = std::get_if<fb::Date>(&v))
        return fb::dateToIso(*d);
    return fb::toText(v).value_or("?");
}

// One row per line, sorted, without the columns in `skip`.
std::vector<std::string> rows(fb::Transaction& tr, const std::string& sql, const std::set<std::string>& skip)
{
    fb::Statement st(tr, sql);
    st.open();
    std::vector<std::string> out;
    while (st.fetch()) {
        std::string line;
        for (std::size_t i = 0; i < st.columnCount(); ++i)
            if (!skip.count(st.columns()[i].name))
                line += st.columns()[i].name + "=" + text(st.value(i)) + ";";
        out.push_back(line);
    }
    // Sorting gives a stable order for equality checks and for items joined under one card.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

AssetSnapshot snapshotAssets(fb::Attachment& work)
{
    auto tr = work.start(fb::TxMode::Read);
    AssetSnapshot s;
    for (const auto& line : rows(tr, "SELECT * FROM OS", {"DATPROM", "BRDOK"})) {
        // The first kept column of OS is taken to be IB: the line "IB=0001;..." yields "0001", the
        // text between the three-character prefix and the first ';'.
        const auto ib = line.substr(3, line.find(';') - 3);
        s.cards[ib] = line;
    }
    // Each item carries its document's date as DOKDATUM. The generated OSKARTID and BRDOK are left
    // out.
    for (const auto& line : rows(tr,
                                 "SELECT K.*, D.DATUM AS DOKDATUM FROM OSKART K "
                                 "JOIN OSDOK D ON D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK",
                                 {"OSKARTID", "BRDOK"})) {
        // Appends each item line to the card of the IB it names, after a newline. An IB with no OS
        // row gets an entry holding only items.
        const auto at = line.find("IB=") + 3;
        s.cards[line.substr(at, line.find(';', at) - at)] += "\n" + line;
    }
    s.documents = rows(tr, "SELECT * FROM OSDOK", {"BRDOK"});
    tr.commit();
    return s;
}

CardStates compareCards(const AssetSnapshot& before, const AssetSnapshot& after, const AssetSnapshot& mid)
{
    CardStates out;
    // Cards missing from before or after go to unknown. A card equal to after is counted. One
    // differing from both is torn. A card still equal to before is counted nowhere, so after +
    // torn + unknown can be less than mid's card count.
    for (const auto& [ib, card] : mid.cards) {
        const auto b = before.cards.find(ib), a = after.cards.find(ib);
        if (b == before.cards.end() || a == after.cards.end()) {
            out.unknown.push_back(ib);
            continue;
        }
        if (card == a->second)
            ++out.after;
        else if (card != b->second)
            out.torn.push_back(ib + ":\n" + card);
    }
    return out;
}

}  // namespace os::test
