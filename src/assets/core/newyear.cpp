/*
 * Builds a new year's database from the previous one. It copies the register tables whole, then
 * rebuilds a short opening card for each asset from the state its old card reaches at the old year
 * end, and carries the tax groups' closing balances into an opening tax document. yearEndState
 * reduces an old card to a YearEndState, openingCard turns that into one or two items, and
 * OpeningCardWriter numbers their documents and keys, walks them with walkCard and writes them.
 * carryIntoNewYear reads the old year in one read transaction and writes in one write transaction
 * committed at the very end, so a thrown error or NewYearStopped commits nothing.
 */
#include "assets/core/newyear.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <map>
#include <optional>
#include <set>

#include "fb/sqllex.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace os::assets {

namespace {

// Only these five kinds affect quantity, last date or last kind in yearEndState; items of other
// kinds are walked but ignored there.
bool processed(int k)
{
    return k == kind::kAcquisition || k == kind::kDisposal || k == kind::kInvestment || k == kind::kDepreciation ||
           k == kind::kAppraisal;
}

// NULL becomes a zero Money; other values are read at two decimals.
Money money(const fb::Value& v)
{
    return fb::isNull(v) ? Money() : Money::fromDecimal(*fb::toDecimal(v, 2));
}

// NULL or a non-integer value becomes 0.
int integer(const fb::Value& v)
{
    return fb::isNull(v) ? 0 : static_cast<int>(fb::toInt(v).value_or(0));
}

fb::Value amount(Money m)
{
    return m.toDecimal(2);
}

// December 31 of the given year, used both as the item cut-off and as the acquisition limit.
fb::Date yearEnd(int year)
{
    return std::chrono::year{year} / std::chrono::December / std::chrono::day{31};
}

// Registers that go into the new year whole, parents before the tables that
// name them. The new database's seed rows of these tables are replaced.
const char* const kRegisters[] = {
    "FIRMA", "EKSPOZITURA", "AMG", "AMGGOD", "AMGP", "GRUPA", "PODGRUPA", "ANALITIKA", "ZAPGRUPA",
    "ORGJEDIN", "OJ_LOKACIJA", "MESTOTROSKA", "ZEMLJA", "OKRUG", "PL_OPSTINA", "MESTA", "BANKA",
    "PPKATEGORIJE", "PARTNER", "TEKUCIRACUN", "KONTAKTI", "KOMENTARI", "KONTNIPLAN", "NACUPL", "NAMENA",
    "VRSTANALOGA", "VRSTADOK", "VRDOK_KOMENTAR", "VRDOK_PRINT", "VRSTADOK_MSGS", "DOKUMENT_NAMENA",
    "STATUSDOK", "STATUSDOK_UTICE", "PRAVA", "PRAVAZAP", "ZAPDEF", "ZAPRP", "PARAMETRI", "POSLEDNJI",
};

// A positional insert with one ? per column in the select's order, so copyTable can bind by index.
// Names are quoted through quoteIdentifier.
std::string insertSql(const std::string& table, const std::vector<fb::Column>& columns)
{
    std::string names;
    std::string marks;
    for (const auto& c : columns) {
        names += (names.empty() ? "" : ", ") + fb::quoteIdentifier(c.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
}

// Copies every row; `fix` may change a row's values (by column index) first.
int copyTable(fb::Transaction& from, fb::Transaction& to, const std::string& table,
              const std::function<void(const std::vector<fb::Column>&, std::vector<fb::Value>&)>& fix = {})
{
    // Empties the target first, so the new database's seed rows are replaced, not merged.
    fb::Statement(to, "DELETE FROM " + table).execute();
    fb::Statement select(from, "SELECT * FROM " + table);
    // The column list comes from the source select, so every source column must exist in the
    // target; target-only columns are left out of the insert.
    fb::Statement insert(to, insertSql(table, select.columns()));
    select.open();
    int n = 0;
    std::vector<fb::Value> row;
    while (select.fetch()) {
        // Works on a copy, so fix can change values before they are bound.
        row = select.row();
        if (fix)
            fix(select.columns(), row);
        for (std::size_t i = 0; i < row.size(); ++i)
            insert.setAt(i, row[i]);
        insert.execute();
        ++n;
    }
    select.close();
    return n;
}

// Exact name match; returns -1 when the column is absent.
int columnIndex(const std::vector<fb::Column>& columns, std::string_view name)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Items up to the year end of every asset, by IB: one read for all cards.
constexpr const char* kItemsSql =
    "SELECT K.IB, K.OSKARTID, K.VRDOK, K.BRDOK, D.DATUM, K.KOL, K.RASHKOL, K.ULAGANJE, K.KOEF, "
    "K.PRNABVRED, K.PROTPVRED, K.NABVRED, K.OTPVRED, K.SADOTPIS, K.P_OTPVRED, K.P_SADOTPIS, "
    "K.RASHNAB, K.RASHOTP, K.BROJMES "
    "FROM OSKART K JOIN OSDOK D ON D.VRDOK = K.VRDOK AND D.BRDOK = K.BRDOK "
    "WHERE D.DATUM <= :DO ORDER BY K.IB";

// Reads by position in kItemsSql's column order. r[0], the IB, is skipped because the caller
// groups rows by it.
CardItem readItem(const std::vector<fb::Value>& r)
{
    CardItem it;
    it.OSKARTID = integer(r[1]);
    it.VRDOK = integer(r[2]);
    it.BRDOK = integer(r[3]);
    it.DATUM = *fb::toDate(r[4]);
    it.KOL = integer(r[5]);
    it.RASHKOL = integer(r[6]);
    it.ULAGANJE = money(r[7]);
    // A NULL rate becomes 0 at three decimals, the scale used for all rates on cards.
    it.KOEF = fb::isNull(r[8]) ? fb::Decimal{0, 3} : *fb::toDecimal(r[8], 3);
    it.PRNABVRED = money(r[9]);
    it.PROTPVRED = money(r[10]);
    it.NABVRED = money(r[11]);
    it.OTPVRED = money(r[12]);
    it.SADOTPIS = money(r[13]);
    it.P_OTPVRED = money(r[14]);
    it.P_SADOTPIS = money(r[15]);
    it.RASHNAB = money(r[16]);
    it.RASHOTP = money(r[17]);
    it.BROJMES = integer(r[18]);
    return it;
}

// The 'mesec_dan' value is text converted with atoi, so a missing row, a NULL or non-numeric text
// all give 0 before periodModeFromParameter maps it.
PeriodMode periodModeOf(fb::Transaction& tr)
{
    const auto v = fb::selectValue(tr, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'mesec_dan'");
    int value = 0;
    if (v && !fb::isNull(*v))
        value = std::atoi(fb::toText(*v).value_or("0").c_str());
    return periodModeFromParameter(value);
}

}  // namespace

// When the walk fails, the result falls back to the stored asset row. Quantity is KOM minus
// KOMRASHOD, the asset is on hand only if that is positive, it is not disposed and it has a
// DATNAB, and the last item is taken as an appraisal on DATPROM, or on DATNAB.
YearEndState yearEndState(const std::vector<CardItem>& items, const AssetRow& stored, PeriodMode mode,
                          bool* walkFailed)
{
    YearEndState s;
    // Reset first so the flag reports only this call.
    if (walkFailed)
        *walkFailed = false;
    const CardWalkResult walk = walkCard(items, stored, mode);
    if (!walk.ok()) {
        if (walkFailed)
            *walkFailed = true;
        s.quantity = stored.KOM - stored.KOMRASHOD;
        s.onHand = s.quantity > 0 && stored.RASHODOVAN == 0 && stored.DATNAB.has_value();
        s.NABVRED = stored.NABVRED;
        s.OTPVRED = stored.OTPVRED;
        s.P_OTPVRED = stored.P_OTPVRED;
        s.DATNAB = stored.DATNAB.value_or(fb::Date{});
        s.lastDate = stored.DATPROM.value_or(s.DATNAB);
        s.lastKind = kind::kAppraisal;
        return s;
    }
    // started stays false until an acquisition, so a card without one is never on hand.
    bool started = false;
    double q = 0;
    for (const WalkedItem& w : walk.items) {
        const CardItem& it = w.item;
        if (!processed(it.VRDOK))
            continue;
        if (it.VRDOK == kind::kAcquisition) {
            started = true;
            // A later acquisition replaces the quantity rather than adding to it, and sets the
            // acquisition rate.
            q = it.KOL;
            s.acquisitionRate = it.KOEF;
        } else if (it.VRDOK == kind::kDisposal) {
            q -= it.RASHKOL;
        } else if (it.VRDOK == kind::kAppraisal) {
            // Each appraisal overwrites stopped, so the last appraisal decides: rate 0 stops
            // depreciation, any other rate resumes it.
            s.stopped = it.KOEF.value == 0;
        }
        s.lastDate = it.DATUM;
        s.lastKind = it.VRDOK;
    }
    s.quantity = static_cast<int>(q);
    s.onHand = started && s.quantity > 0;
    s.NABVRED = walk.asset.NABVRED;
    s.OTPVRED = walk.asset.OTPVRED;
    s.P_OTPVRED = walk.asset.P_OTPVRED;
    // Values come from the walked asset; DATNAB falls back to the last processed date.
    s.DATNAB = walk.asset.DATNAB.value_or(s.lastDate);
    return s;
}

// The first item is always an acquisition on DATNAB carrying the year-end quantity, values and
// acquisition rate. A second item on the last date follows unless the card ended on its
// acquisition day, unstopped. It is a depreciation when the last kind was a depreciation and the
// card is not stopped, otherwise an appraisal.
std::vector<CardItem> openingCard(const YearEndState& s, const fb::Decimal& rate)
{
    std::vector<CardItem> card;
    CardItem a;
    a.VRDOK = kind::kAcquisition;
    a.DATUM = s.DATNAB;
    a.KOL = s.quantity;
    a.NABVRED = s.NABVRED;
    a.OTPVRED = s.OTPVRED;
    a.P_OTPVRED = s.P_OTPVRED;
    a.KOEF = s.acquisitionRate.rescaled(3);
    card.push_back(a);
    if (s.lastKind == kind::kAcquisition && !s.stopped && s.lastDate == s.DATNAB)
        return card;
    CardItem c;
    c.DATUM = s.lastDate;
    c.KOL = s.quantity;
    if (s.lastKind == kind::kDepreciation && !s.stopped) {
        // Rate 0: no depreciation, but the next period counts from a
        // depreciation on that day, as on the old card.
        c.VRDOK = kind::kDepreciation;
    } else {
        c.VRDOK = kind::kAppraisal;
        c.NABVRED = s.NABVRED;
        c.OTPVRED = s.OTPVRED;
        // A stopped card keeps rate 0. Otherwise the book group rate is used, or Decimal{1000, 3}
        // when that rate is zero.
        c.KOEF = s.stopped ? fb::Decimal{0, 3} : (rate.value != 0 ? rate.rescaled(3) : fb::Decimal{1000, 3});
    }
    card.push_back(c);
    return card;
}

// All statements share the new year's transaction. documents maps a kind and date to a header
// already made, last holds the highest number used per kind, and oskartid holds the last item key
// handed out.
struct OpeningCardWriter::Statements {
    fb::Transaction& tr;
    fb::Statement doc;
    fb::Statement item;
    std::map<std::pair<int, fb::Date>, int> documents;
    std::map<int, int> last;
    int oskartid = 0;

    explicit Statements(fb::Transaction& t)
        : tr(t),
          doc(t, "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, OPIS, ZAPID, FLAG) "
                 "VALUES (:VRDOK, :BRDOK, :DATUM, :OPIS, 0, 0)"),
          item(t, "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, AMG, KOL, RASHKOL, ULAGANJE, KOEF, "
                  "PRNABVRED, PROTPVRED, NABVRED, OTPVRED, SADOTPIS, P_OTPVRED, P_SADOTPIS, RASHNAB, "
                  "RASHOTP, BROJMES) VALUES (:OSKARTID, :VRDOK, :BRDOK, :IB, :AMG, :KOL, 0, 0, :KOEF, "
                  ":PRNABVRED, :PROTPVRED, :NABVRED, :OTPVRED, :SADOTPIS, :P_OTPVRED, :P_SADOTPIS, 0, 0, "
                  ":BROJMES)")
    {
        // Read once at construction and then only incremented here, so no other insert into OSKART
        // may take keys in this transaction meanwhile.
        const auto v = fb::selectValue(t, "SELECT COALESCE(MAX(OSKARTID), 0) FROM OSKART");
        oskartid = v ? static_cast<int>(fb::toInt(*v).value_or(0)) : 0;
    }
};

OpeningCardWriter::OpeningCardWriter(fb::Transaction& tr) : st_(std::make_unique<Statements>(tr)) {}

OpeningCardWriter::~OpeningCardWriter() = default;

// Returns the existing number for the same kind and date, so all assets opening on one date share
// one document. Otherwise numbering continues from the highest BRDOK of that kind, read once per
// kind. For example, with a MAX of 4, the first two new dates get 5 and 6.
int OpeningCardWriter::documentFor(int k, fb::Date d)
{
    const auto key = std::pair{k, d};
    if (const auto it = st_->documents.find(key); it != st_->documents.end())
        return it->second;
    auto last = st_->last.find(k);
    if (last == st_->last.end()) {
        const auto v = fb::selectValue(st_->tr, "SELECT COALESCE(MAX(BRDOK), 0) FROM OSDOK WHERE VRDOK = :V",
                                       {{"V", std::int64_t{k}}});
        last = st_->last.emplace(k, v ? static_cast<int>(fb::toInt(*v).value_or(0)) : 0).first;
    }
    const int number = ++last->second;
    st_->doc.set("VRDOK", std::int64_t{k})
        .set("BRDOK", std::int64_t{number})
        .set("DATUM", d)
        .set("OPIS", std::string(kOpeningText))
        .execute();
    st_->documents.emplace(key, number);
    // Counts only headers this writer inserted.
    ++documents_;
    return number;
}

// Called once after all items and tax lines are written; sets FLAG 1 on every header this writer
// created.
void OpeningCardWriter::lockDocuments()
{
    fb::Statement lock(st_->tr, "UPDATE OSDOK SET FLAG = 1 WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK");
    for (const auto& [key, number] : st_->documents)
        lock.set("VRDOK", std::int64_t{key.first}).set("BRDOK", std::int64_t{number}).execute();
}

// Numbers and keys are assigned before the walk. The walk runs against an empty asset row to
// derive column values and the asset's new state. A failure throws logic_error, which abandons the
// whole carry.
CardWalkResult OpeningCardWriter::card(const YearEndState& s, const fb::Decimal& rate, PeriodMode mode)
{
    std::vector<CardItem> opening = openingCard(s, rate);
    for (CardItem& it : opening) {
        it.BRDOK = documentFor(it.VRDOK, it.DATUM);
        it.OSKARTID = ++st_->oskartid;
    }
    CardWalkResult walked = walkCard(opening, AssetRow{}, mode);
    if (!walked.ok())
        throw std::logic_error("Pocetna kartica se ne moze srediti.");
    return walked;
}

// Writes the walked items, so derived values come from the walk. RASHKOL, ULAGANJE, RASHNAB and
// RASHOTP are always 0, and an empty AMG is stored as NULL.
void OpeningCardWriter::writeItems(const std::string& ib, const std::string& amg, const CardWalkResult& walked)
{
    for (const WalkedItem& w : walked.items) {
        const CardItem& it = w.item;
        st_->item.set("OSKARTID", std::int64_t{it.OSKARTID})
            .set("VRDOK", std::int64_t{it.VRDOK})
            .set("BRDOK", std::int64_t{it.BRDOK})
            .set("IB", ib)
            .set("AMG", amg.empty() ? fb::Value{} : fb::Value{amg})
            .set("KOL", std::int64_t{it.KOL})
            .set("KOEF", it.KOEF)
            .set("PRNABVRED", amount(it.PRNABVRED))
            .set("PROTPVRED", amount(it.PROTPVRED))
            .set("NABVRED", amount(it.NABVRED))
            .set("OTPVRED", amount(it.OTPVRED))
            .set("SADOTPIS", amount(it.SADOTPIS))
            .set("P_OTPVRED", amount(it.P_OTPVRED))
            .set("P_SADOTPIS", amount(it.P_SADOTPIS))
            .set("BROJMES", std::int64_t{it.BROJMES})
            .execute();
    }
}

// The order is fixed: registers, then assets with their cards, then the tax opening document, then
// locking the headers, then the two commits.
NewYearSummary carryIntoNewYear(fb::Attachment& previous, fb::Attachment& next, int year,
                                const std::function<bool(int, int)>& step)
{
    NewYearSummary summary;
    const int oldYear = year - 1;
    // One snapshot of the old year, only read; one transaction for the new.
    auto from = previous.start(fb::TxMode::Read);
    auto to = next.start(fb::TxMode::Write);
    // The period mode comes from the old database and is used for both the old and the new cards.
    const PeriodMode mode = periodModeOf(from);

    for (const char* table : kRegisters) {
        if (std::string(table) == "VRSTADOK") {
            // Numbering starts over in the new year.
            copyTable(from, to, table, [](const std::vector<fb::Column>& cols, std::vector<fb::Value>& row) {
                // Columns the table lacks are left as they are.
                if (const int i = columnIndex(cols, "POSLEDNJI"); i >= 0)
                    row[static_cast<std::size_t>(i)] = std::int64_t{0};
                if (const int i = columnIndex(cols, "DATUMPOSLED"); i >= 0)
                    row[static_cast<std::size_t>(i)] = fb::Value{};
            });
        } else {
            copyTable(from, to, table);
        }
        summary.tables.push_back(table);
    }
    // Copying partners and document kinds (over the new database's seed
    // kinds) fires their history triggers: the new year starts with no
    // history of rows nobody changed.
    fb::Statement(to, "DELETE FROM ISTORIJA WHERE VRDOK IN (-1, -7)").execute();
    // Runs after PARAMETRI has been copied, so it overwrites the copied year.
    fb::Statement(to, "UPDATE PARAMETRI SET VREDNOST = :V WHERE NAZIV = 'godina'")
        .set("V", std::to_string(year))
        .execute();

    // Book group rates for appraisals that keep depreciation going.
    std::map<std::string, fb::Decimal> rates;
    {
        // A NULL rate reads as 0.00; assets whose group is not listed also get 0.00 below.
        fb::Statement st(from, "SELECT AMGID, STOPA FROM AMG");
        st.open();
        while (st.fetch())
            rates[fb::toText(st.row()[0]).value_or("")] =
                fb::isNull(st.row()[1]) ? fb::Decimal{0, 2} : *fb::toDecimal(st.row()[1], 2);
        st.close();
    }

    int total = 0;
    {
        const auto n = fb::selectValue(from, "SELECT COUNT(*) FROM OS");
        total = n ? static_cast<int>(fb::toInt(*n).value_or(0)) : 0;
    }

    // Assets and items are both ordered by IB, so they can be merged in a single pass.
    fb::Statement assets(from, "SELECT * FROM OS ORDER BY IB");
    fb::Statement items(from, kItemsSql);
    items.set("DO", yearEnd(oldYear));
    fb::Statement insertAsset(to, insertSql("OS", assets.columns()));
    OpeningCardWriter writer(to);

    const auto& cols = assets.columns();
    // Throws before any asset is copied when OS lacks one of the columns used below.
    const auto at = [&](std::string_view name) {
        const int i = columnIndex(cols, name);
        if (i < 0)
            throw std::logic_error("OS nema kolonu " + std::string(name));
        return static_cast<std::size_t>(i);
    };
    const std::size_t cIb = at("IB"), cAmg = at("AMG"), cNab = at("NABVRED"), cOtp = at("OTPVRED"),
                      cPOtp = at("P_OTPVRED"), cKom = at("KOM"), cKomr = at("KOMRASHOD"), cAmort = at("AMORTIZOVAN"),
                      cRash = at("RASHODOVAN"), cVrdok = at("VRDOK"), cBrdok = at("BRDOK"), cDatprom = at("DATPROM"),
                      cDatnab = at("DATNAB");

    items.open();
    // Items are read one row ahead. Rows whose IB sorts before the current asset belong to no
    // asset and are dropped; equal rows form its card.
    bool haveItem = items.fetch();
    assets.open();
    int done = 0;
    while (assets.fetch()) {
        std::vector<fb::Value> row = assets.row();
        const std::string ib = fb::toText(row[cIb]).value_or("");
        std::vector<CardItem> card;
        while (haveItem && fb::toText(items.row()[0]).value_or("") < ib)
            haveItem = items.fetch();
        while (haveItem && fb::toText(items.row()[0]).value_or("") == ib) {
            card.push_back(readItem(items.row()));
            haveItem = items.fetch();
        }
        AssetRow stored;
        stored.NABVRED = money(row[cNab]);
        stored.OTPVRED = money(row[cOtp]);
        stored.P_OTPVRED = money(row[cPOtp]);
        stored.KOM = integer(row[cKom]);
        stored.KOMRASHOD = integer(row[cKomr]);
        stored.RASHODOVAN = integer(row[cRash]);
        if (!fb::isNull(row[cDatnab]))
            stored.DATNAB = fb::toDate(row[cDatnab]);
        if (!fb::isNull(row[cDatprom]))
            stored.DATPROM = fb::toDate(row[cDatprom]);

        ++done;
        // Called before the asset is written, with done counting this asset. Returning false
        // throws NewYearStopped and nothing is committed.
        if (step && !step(done, total))
            throw NewYearStopped();
        if (card.empty()) {
            // Typed into the register without any document: it goes on as
            // it stands, the walk keeps such a row.
            for (std::size_t i = 0; i < row.size(); ++i)
                insertAsset.setAt(i, row[i]);
            insertAsset.execute();
            ++summary.assets;
            continue;
        }
        bool broken = false;
        const YearEndState s = yearEndState(card, stored, mode, &broken);
        // Assets not on hand at year end, or acquired after it, are left out of the new year
        // entirely.
        if (!s.onHand || s.DATNAB > yearEnd(oldYear)) {
            ++summary.skipped;
            continue;
        }
        // A broken card still goes on, built from the stored row, and is counted.
        if (broken)
            ++summary.brokenCards;

        const std::string amg = fb::toText(row[cAmg]).value_or("");
        const auto rate = rates.find(amg);
        const CardWalkResult walked =
            writer.card(s, rate != rates.end() ? rate->second : fb::Decimal{0, 2}, mode);
        const AssetRow& a = walked.asset;
        // Only these columns take the walked state; every other OS column keeps the old row's
        // value.
        row[cNab] = amount(a.NABVRED);
        row[cOtp] = amount(a.OTPVRED);
        row[cPOtp] = amount(a.P_OTPVRED);
        row[cKom] = std::int64_t{a.KOM};
        row[cKomr] = std::int64_t{a.KOMRASHOD};
        row[cAmort] = std::int64_t{a.AMORTIZOVAN};
        row[cRash] = std::int64_t{a.RASHODOVAN};
        row[cVrdok] = a.VRDOK ? fb::Value{std::int64_t{*a.VRDOK}} : fb::Value{};
        row[cBrdok] = a.BRDOK ? fb::Value{std::int64_t{*a.BRDOK}} : fb::Value{};
        row[cDatprom] = a.DATPROM ? fb::Value{*a.DATPROM} : fb::Value{};
        row[cDatnab] = a.DATNAB ? fb::Value{*a.DATNAB} : fb::Value{};
        for (std::size_t i = 0; i < row.size(); ++i)
            insertAsset.setAt(i, row[i]);
        insertAsset.execute();

        // Items are written after their asset row.
        writer.writeItems(ib, amg, walked);
        ++summary.assets;
    }
    assets.close();
    items.close();

    // The tax groups' closing balances: the old year's last tax document
    // hands them on as the opening document, whose present values the
    // first tax document of the new year takes as its opening balances.
    std::optional<std::pair<std::int64_t, fb::Date>> lastTax;
    {
        // The latest tax document of the old year, by date and then by number.
        fb::Statement st(from, "SELECT FIRST 1 BRDOK, DATUM FROM OSDOK WHERE VRDOK = :VRDOK AND DATUM BETWEEN :OD AND :DO "
                               "ORDER BY DATUM DESC, BRDOK DESC");
        st.set("VRDOK", std::int64_t{kind::kTaxDepreciation})
            .set("OD", fb::Date{std::chrono::year{oldYear} / std::chrono::January / std::chrono::day{1}})
            .set("DO", yearEnd(oldYear))
            .open();
        if (st.fetch())
            lastTax = std::pair{fb::toInt(st.row()[0]).value_or(0), *fb::toDate(st.row()[1])};
        st.close();
    }
    if (lastTax) {
        // Dated like the old last tax document and numbered through documentFor, so it is locked
        // with the card documents.
        const int number = writer.documentFor(kind::kTaxDepreciation, lastTax->second);
        fb::Statement lines(from, "SELECT AMGPID, POCSTA, NABAVKA, OTPIS, STOPA, AMORTIZACIJA FROM OS_AMORT_P "
                                  "WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK ORDER BY AMGPID");
        fb::Statement insert(to, "INSERT INTO OS_AMORT_P (VRDOK, BRDOK, AMGPID, POCSTA, NABAVKA, OTPIS, STOPA, "
                                 "AMORTIZACIJA) VALUES (:VRDOK, :BRDOK, :AMGPID, :POCSTA, 0, 0, :STOPA, 0)");
        lines.set("VRDOK", std::int64_t{kind::kTaxDepreciation}).set("BRDOK", lastTax->first).open();
        while (lines.fetch()) {
            const auto& r = lines.row();
            // Example: opening 1000, acquisitions 200, write-off 50 and depreciation 150 give 1000
            // - 50 - 150 + 200 = 1000 as the new POCSTA. NABAVKA, OTPIS and AMORTIZACIJA start at
            // 0 and the rate is kept.
            const Money closing = money(r[1]) + money(r[2]) - money(r[3]) - money(r[5]);
            insert.set("VRDOK", std::int64_t{kind::kTaxDepreciation})
                .set("BRDOK", std::int64_t{number})
                .set("AMGPID", r[0])
                .set("POCSTA", amount(closing))
                .set("STOPA", r[4])
                .execute();
            ++summary.taxGroups;
        }
        lines.close();
        // Runs on the new document before its header is locked below.
        fb::Statement(to, "EXECUTE PROCEDURE PRESABERIOSDOKUMENT (:VRDOK, :BRDOK)")
            .set("VRDOK", std::int64_t{kind::kTaxDepreciation})
            .set("BRDOK", std::int64_t{number})
            .execute();
    }
    writer.lockDocuments();
    summary.documents = writer.documents();
    // The read snapshot is released first; the new year's data becomes visible only with the last
    // commit.
    from.commit();
    to.commit();
    return summary;
}

}  // namespace os::assets
