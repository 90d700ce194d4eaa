/*
 * Implements the os-admin batch commands. runBatchCommand picks a handler by command name. Each
 * handler first rejects unknown options and parses its arguments, then opens the installation
 * folder and logs in through a Session before touching data. Handlers report results through the
 * caller's Say callback and print problems on stderr; they throw BatchUsageError for a bad command
 * line and admin::AdminError for a refusal, and return the process exit code. ProgressScope
 * installs a quiet progress around the long asset operations and puts the previous one back
 * afterwards.
 */
#include "cli/batchcommands.h"

#include <QDate>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>

#include "assets/core/assetdocument.h"
#include "assets/core/assetimport.h"
#include "assets/core/cardrecompute.h"
#include "assets/core/massadd.h"
#include "assets/core/taxdepreciation.h"
#include "cli/batchlogin.h"
#include "admin/installation.h"
#include "provision/nextyear.h"
#include "cli/optionnames.h"
#include "base/progress.h"
#include "db/rights.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace os::cli {

// Usage text for the batch commands. The "document" subcommands take the installation folder after
// the subcommand word.
const char* kBatchUsage =
    "  os-admin recompute DIR (--all | --ib IB | --document VRSTA/BROJ)\n"
    "  os-admin document new DIR --kind VRSTA --date DD.MM.GGGG\n"
    "  os-admin document add-all DIR --document VRSTA/BROJ [--oj ID] [--amg ID] [--amgp ID] [--grupa ID]\n"
    "  os-admin document sum DIR --document VRSTA/BROJ\n"
    "  os-admin document lock DIR --document VRSTA/BROJ\n"
    "  os-admin tax-depreciation DIR --document 209/BROJ\n"
    "  os-admin depreciation-run DIR --date DD.MM.GGGG\n"
    "  os-admin new-year DIR --alias ID --year GGGG\n"
    "  os-admin import-assets DIR --file F (.xlsx ili .csv) [--dry-run] [--date DD.MM.GGGG] [--create-missing]\n"
    "  os-admin password DIR (nova lozinka iz OS_NEW_PASSWORD ili --new-password-file)\n"
    "Komande sa prijavom: --user KORISNIK (ili OS_USER); lozinka samo iz promenljive OS_PASSWORD ili iz\n"
    "fajla --password-file (lozinku u komandnoj liniji vide svi korisnici racunara, zato je nema);\n"
    "radna baza --alias ID (podrazumevano prva).\n";

namespace {

// Document kinds fixed by the commands below: 208 is created by depreciation-run, and 209 is the
// only kind tax-depreciation accepts.
constexpr int kDepreciationKind = 208;
constexpr int kTaxKind = 209;

using Say = std::function<void(const std::string&)>;

// A document reference as given by --document VRSTA/BROJ. Zero in both fields means no document
// was given, and text() renders a reference back, for example "208/15".
struct DocRef {
    int kind = 0;
    std::int64_t number = 0;
    std::string text() const { return std::to_string(kind) + "/" + std::to_string(number); }
};

void allowOnly(const BatchArgs& a, std::initializer_list<const char*> names)
{
    // The login options user, password, password-file and alias are always allowed in addition to
    // each command's own names.
    if (auto refusal = unknownOptionMessage(a.options, names, {"user", "password", "password-file", "alias"}))
        throw BatchUsageError(*refusal);
}

std::optional<std::string> option(const BatchArgs& a, const std::string& name)
{
    auto it = a.options.find(name);
    // An option given with an empty value still comes back as present, holding an empty string.
    return it == a.options.end() ? std::nullopt : std::optional<std::string>(it->second);
}

}  // namespace

std::string required(const BatchArgs& a, const std::string& name)
{
    auto v = option(a, name);
    // An empty value is refused in the same way as an absent option.
    if (!v || v->empty())
        throw BatchUsageError("Opcija --" + name + " je obavezna.");
    return *v;
}

std::int64_t wholeNumber(const std::string& text, const std::string& what)
{
    try {
        std::size_t pos = 0;
        // std::stoll skips leading white space and stops at the first character it cannot read;
        // pos then tells how much of the text was consumed.
        const long long v = std::stoll(text, &pos);
        // "12a" reads as 12 with pos 2 out of 3, so any trailing characters are refused.
        if (pos != text.size())
            throw std::invalid_argument("");
        return v;
    } catch (...) {
        throw BatchUsageError("Vrednost " + what + " nije ceo broj: " + text);
    }
}

namespace {


DocRef documentRef(const BatchArgs& a)
{
    const std::string s = required(a, "document");
    // Only the first "/" splits the text. "208/15" gives kind 208 and number 15, while "208/1/2"
    // fails at the number part, because "1/2" reads only as far as the 1.
    const auto slash = s.find('/');
    if (slash == std::string::npos)
        throw BatchUsageError("Dokument se zadaje kao VRSTA/BROJ: " + s);
    DocRef r;
    r.kind = static_cast<int>(wholeNumber(s.substr(0, slash), "vrste dokumenta"));
    r.number = wholeNumber(s.substr(slash + 1), "broja dokumenta");
    // A kind or number of zero or less is refused, which also keeps every valid reference distinct
    // from DocRef{}.
    if (r.kind <= 0 || r.number <= 0)
        throw BatchUsageError("Neispravan dokument: " + s);
    return r;
}

fb::Date dateOption(const BatchArgs& a)
{
    const std::string s = required(a, "date");
    // The two-digit day and month pattern is tried first. "5.3.2024" fails it and is then retried
    // with the one-digit pattern.
    QDate d = QDate::fromString(QString::fromStdString(s), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(QString::fromStdString(s), QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        throw BatchUsageError("Neispravan datum (DD.MM.GGGG): " + s);
    // The QDate is valid at this point, so its month and day are in range for the unsigned casts
    // into the std::chrono-based fb::Date.
    return fb::Date{std::chrono::year{d.year()}, std::chrono::month{static_cast<unsigned>(d.month())},
                    std::chrono::day{static_cast<unsigned>(d.day())}};
}

std::string dirOf(const BatchArgs& a, std::size_t index)
{
    // Exactly index + 1 positional arguments are required. For the "document" commands
    // positional[0] is the subcommand and the folder sits at index 1; for the other commands the
    // folder is at index 0. Any extra argument is refused.
    if (a.positional.size() != index + 1)
        throw BatchUsageError("Zadajte tacno jedan folder instalacije.");
    return a.positional[index];
}

std::string readPasswordFile(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    // Only the first line is read. A file that cannot be opened, or an empty file, is refused
    // here; an empty first line comes back empty, and the callers refuse that.
    if (!in || !std::getline(in, line))
        throw admin::AdminError("Ne mogu da procitam fajl sa lozinkom " + file);
    // getline already removes the "\n". This loop also drops a trailing "\r" from a Windows line
    // ending, so it does not become part of the password.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

BatchLoginOptions loginOptions(const BatchArgs& a)
{
    return loginOptionsFrom(a.options);
}

class PrintedRecomputeMessages : public assets::RecomputeMessages {
public:
    // Each error or warning from a recompute goes straight to stderr on its own line, flushed by
    // std::endl.
    void error(const QString& text) override { std::cerr << "Greska: " << text.toStdString() << std::endl; }
    void warning(const QString& text) override { std::cerr << "Upozorenje: " << text.toStdString() << std::endl; }
};

// Batch progress: the action's title on stderr, no line per asset (a large
// installation would flood the log); nothing asks to stop.
class TitleProgress : public base::Progress {
public:
    // Only the title is printed; all the other arguments of show are ignored.
    void show(const QString& title, const QString&, bool, bool, int, int, int) override
    {
        std::cerr << title.toStdString() << " ..." << std::endl;
    }
    void step(const QString&, bool) override {}
    void hide() override {}
    bool stopped() const override { return false; }
};

class ProgressScope {
public:
    // Installs its own progress for the lifetime of the scope and puts the previous one back in
    // the destructor. Nested scopes, and scopes left by an exception, are therefore restored in
    // order.
    ProgressScope() { previous_ = base::installProgress(&progress_); }
    ~ProgressScope() { base::installProgress(previous_); }
    base::Progress& progress() { return progress_; }

private:
    TitleProgress progress_;
    base::Progress* previous_ = nullptr;
};

struct Session {
    // inst is declared before login, so it is constructed first and login is built from the
    // already opened installation. Swapping the two members would pass login an installation that
    // has not been constructed yet.
    admin::Installation inst;
    BatchSession login;
    Session(const std::string& dir, const BatchLoginOptions& o) : inst(admin::Installation::open(dir)), login(inst, o) {}
};

std::string money(const base::Money& m)
{
    return m.toString().toStdString();
}

std::string summaryText(const assets::RecomputeSummary& s)
{
    // All counts are joined into one line; " (prekinuto)" is added only when the run was stopped.
    return "Sredjeno kartica: " + std::to_string(s.done) + " od " + std::to_string(s.assets) +
           ", izmenjenih stavki: " + std::to_string(s.itemsWritten) +
           ", izmenjenih sredstava: " + std::to_string(s.assetsWritten) +
           ", neispravnih kartica: " + std::to_string(s.invalid) + ", neuspelih upisa: " + std::to_string(s.failed) +
           (s.stopped ? " (prekinuto)" : "") + ".";
}

int recomputeExit(const assets::RecomputeSummary& s)
{
    // The exit code is 1 when any write failed or the run was aborted or stopped. Invalid cards on
    // their own still give 0.
    return s.failed > 0 || s.aborted || s.stopped ? 1 : 0;
}

// The header, or a refusal when there is none.
assets::DocumentHeader header(db::DbContext& cx, const DocRef& d)
{
    auto h = assets::readDocumentHeader(cx, d.kind, d.number);
    if (!h)
        throw admin::AdminError("Dokument " + d.text() + " ne postoji.");
    return *h;
}

void require(const assets::DocumentOutcome& r, const std::string& what)
{
    if (r.ok())
        return;
    // The outcome's own message is used when it has one. Without one, a Locked status gets its own
    // text and any other refusal a generic one.
    std::string why = r.message;
    if (why.empty())
        why = r.status == assets::DocumentStatus::Locked ? "dokument je zakljucan" : "odbijeno";
    throw admin::AdminError(what + ": " + why);
}

assets::RecomputeSummary recomputeDocument(db::DbContext& cx, fb::Attachment& work, const DocRef& d)
{
    PrintedRecomputeMessages messages;
    ProgressScope progress;
    // The document number is narrowed to int for this call, and the period mode is read from the
    // database on every call.
    return assets::recomputeDocumentCards(work, d.kind, static_cast<int>(d.number), assets::readPeriodMode(cx),
                                          messages);
}

assets::MassAddResult addAll(db::DbContext& cx, fb::Attachment& work, const assets::DocumentHeader& h,
                             const assets::MassAddFilter& filter)
{
    // The check that items can be changed comes before the date check and the asset selection, so
    // a refused document fails without any assets being read.
    require(assets::checkItemsChangeable(cx, h), "Stavke se ne mogu dodati u dokument");
    if (!h.datum)
        throw admin::AdminError("Dokument nema datum.");
    // The selection takes the document date as an argument, which is why a document without a date
    // is refused just above.
    const auto ibs = assets::selectMassAddAssets(work, filter, *h.datum);
    ProgressScope progress;
    auto r = assets::massAddItems(work, h.vrdok, h.brdok, ibs, progress.progress());
    // Per-asset errors and skipped assets are printed before the locked and missing checks, so
    // they still appear when the command then fails.
    for (const auto& m : r.messages)
        std::cerr << "Greska: " << m.toStdString() << std::endl;
    for (const auto& m : r.skipped)
        std::cerr << "Preskoceno: " << m.toStdString() << std::endl;
    if (r.documentLocked)
        throw admin::AdminError("Dokument je zakljucan.");
    if (r.documentMissing)
        throw admin::AdminError("Dokument ne postoji.");
    return r;
}

std::string massAddText(const assets::MassAddResult& r)
{
    return "Dodato stavki: " + std::to_string(r.added) + " od " + std::to_string(r.selected) +
           ", vec na dokumentu: " + std::to_string(r.alreadyOnDocument) +
           (r.skipped.empty() ? std::string() : ", preskocenih: " + std::to_string(r.skipped.size())) +
           ", neuspelih: " + std::to_string(r.failed) + ".";
}

void sayTotals(const assets::DocumentHeader& h, const Say& say)
{
    // A flag of 1 marks the document as locked; the line then lists the header's four amounts.
    say("Dokument " + std::to_string(h.vrdok) + "/" + std::to_string(h.brdok) + (h.flag == 1 ? " (zakljucan)" : "") +
        ": duguje " + money(h.duguje) + ", potrazuje " + money(h.potrazuje) + ", pret. duguje " + money(h.pretdug) +
        ", pret. potrazuje " + money(h.pretpot) + ".");
}

int cmdRecompute(const BatchArgs& a, const Say& say)
{
    allowOnly(a, {"all", "ib", "document"});
    // std::map::count is 0 or 1 for each name, so modes counts how many of the three options were
    // given. Giving none, or more than one, is refused.
    const int modes = int(a.options.count("all")) + int(a.options.count("ib")) + int(a.options.count("document"));
    if (modes != 1)
        throw BatchUsageError("recompute trazi tacno jedno od --all, --ib, --document.");
    // The document reference is parsed before the session opens, so a malformed --document fails
    // without logging in.
    const DocRef d = a.options.count("document") ? documentRef(a) : DocRef{};
    Session s(dirOf(a, 0), loginOptions(a));
    auto& cx = s.login.context();
    auto& work = s.login.work();
    // The period mode is read once here and used by the single-card path, the all-cards path and
    // the document path.
    const auto mode = assets::readPeriodMode(cx);
    if (a.options.count("ib")) {
        const std::string ib = a.options.at("ib");
        const auto r = assets::recomputeAssetCard(work, ib, mode);
        // Only Done reaches the report. NoAsset, WalkStopped and WriteFailed each end the command
        // with an error.
        switch (r.status) {
        case assets::RecomputeStatus::NoAsset:
            throw admin::AdminError("Osnovno sredstvo ne postoji: " + ib);
        case assets::RecomputeStatus::WalkStopped:
        case assets::RecomputeStatus::WriteFailed:
            throw admin::AdminError(r.message.toStdString());
        case assets::RecomputeStatus::Done:
            break;
        }
        say("Sredjena kartica " + ib + ": stavki " + std::to_string(r.items) + ", izmenjenih stavki " +
            std::to_string(r.itemsWritten) + (r.assetWritten ? ", sredstvo izmenjeno." : ", sredstvo bez izmena."));
        return 0;
    }
    if (a.options.count("all")) {
        PrintedRecomputeMessages messages;
        ProgressScope progress;
        const auto sum = assets::recomputeAllCards(work, mode, messages);
        say(summaryText(sum));
        return recomputeExit(sum);
    }
    const auto h = header(cx, d);
    // For a document, the right to change it is checked before any card is recomputed. A missing
    // document has already been refused inside header.
    require(assets::checkCanChange(cx, h), "Sredjivanje kartica dokumenta " + d.text());
    const auto sum = recomputeDocument(cx, work, d);
    say(summaryText(sum));
    return recomputeExit(sum);
}

int cmdDocumentNew(const BatchArgs& a, const Say& say)
{
    allowOnly(a, {"kind", "date"});
    const int kind = static_cast<int>(wholeNumber(required(a, "kind"), "opcije --kind"));
    if (kind <= 0)
        throw BatchUsageError("Neispravna vrsta dokumenta.");
    const fb::Date date = dateOption(a);
    // positional[0] is "new", so the folder is at index 1.
    Session s(dirOf(a, 1), loginOptions(a));
    auto& cx = s.login.context();
    auto h = assets::newDocumentHeader(cx, kind);
    // The header starts from newDocumentHeader's values for the kind, and only the date is set
    // before creation. The number reported below is h.brdok as it stands after createDocument.
    h.datum = date;
    require(assets::createDocument(cx, h), "Dokument nije napravljen");
    say("Napravljen dokument " + std::to_string(kind) + "/" + std::to_string(h.brdok) + ".");
    return 0;
}

int cmdDocumentAddAll(const BatchArgs& a, const Say& say)
{
    allowOnly(a, {"document", "oj", "amg", "amgp", "grupa"});
    const DocRef d = documentRef(a);
    assets::MassAddFilter f;
    // An option that was not given leaves its filter field as std::nullopt.
    f.ojid = option(a, "oj");
    f.amg = option(a, "amg");
    f.amgpid = option(a, "amgp");
    f.grupaid = option(a, "grupa");
    Session s(dirOf(a, 1), loginOptions(a));
    auto& cx = s.login.context();
    const auto r = addAll(cx, s.login.work(), header(cx, d), f);
    say(massAddText(r));
    // The exit code is 1 when any item failed, even if other items were added.
    return r.failed > 0 ? 1 : 0;
}

int cmdDocumentSum(const BatchArgs& a, const Say& say)
{
    allowOnly(a, {"document"});
    const DocRef d = documentRef(a);
    Session s(dirOf(a, 1), loginOptions(a));
    auto& cx = s.login.context();
    // The header is read twice: once here to check the right to change the document, and again
    // after summing, so the printed totals are the new ones.
    require(assets::checkCanChange(cx, header(cx, d)), "Dokument " + d.text());
    require(assets::sumDocument(cx, d.kind, d.number), "Dokument nije presabran");
    sayTotals(header(cx, d), say);
    return 0;
}

int cmdDocumentLock(const BatchArgs& a, const Say& say)
{
    allowOnly(a, {"document"});
    const DocRef d = documentRef(a);
    Session s(dirOf(a, 1), loginOptions(a));
    auto& cx = s.login.context();
    // Called only so that a missing document is refused; the returned header is not used.
    header(cx, d);
    require(assets::lockDocument(cx, d.kind, d.number), "Dokument nije zakljucan");
    say("Dokument " + d.text() + " je zakljucan.");
    return 0;
}

int cmdTaxDepreciation(const BatchArgs& a, const Say& say)
{
    allowOnly(a, {"document"});
    const DocRef d = documentRef(a);
    // The kind is checked before logging in. Only the number is passed on, because the kind is
    // fixed at 209.
    if (d.kind != kTaxKind)
        throw BatchUsageError("Poreska amortizacija se racuna samo za dokument vrste 209.");
    Session s(dirOf(a, 0), loginOptions(a));
    auto& cx = s.login.context();
    require(assets::checkCanChange(cx, header(cx, d)), "Dokument " + d.text());
    const auto r = assets::computeTaxDepreciation(s.login.work(), static_cast<int>(d.number), assets::readPeriodMode(cx));
    // Every status other than Done ends the command with its own error text.
    switch (r.status) {
    case assets::TaxStatus::Done:
        break;
    case assets::TaxStatus::NoDocument:
        throw admin::AdminError("Dokument " + d.text() + " ne postoji.");
    case assets::TaxStatus::Locked:
        throw admin::AdminError("Dokument " + d.text() + " je zakljucan.");
    case assets::TaxStatus::NoDate:
        throw admin::AdminError("Dokument " + d.text() + " nema datum.");
    case assets::TaxStatus::Failed:
        throw admin::AdminError(r.message.toStdString());
    }
    say("Poreskih grupa: " + std::to_string(r.lines.size()) + "; duguje " + money(r.totals.DUGUJE) + ", potrazuje " +
        money(r.totals.POTRAZUJE) + ", pret. potrazuje " + money(r.totals.PRETPOT) + ".");
    return 0;
}

int cmdDepreciationRun(const BatchArgs& a, const Say& say)
{
    allowOnly(a, {"date"});
    const fb::Date date = dateOption(a);
    Session s(dirOf(a, 0), loginOptions(a));
    auto& cx = s.login.context();
    auto& work = s.login.work();

    // Every right the road needs, before anything is written: a refusal
    // halfway would leave an empty or unlocked document behind.
    const std::pair<char, int> rights[] = {{'I', db::RightsBase::kDocuments},
                                           {'M', db::RightsBase::kDocuments},
                                           {'M', db::RightsBase::kLock}};
    for (const auto& [letter, base] : rights)
        if (!db::checkRightForKind(cx, kDepreciationKind, letter, {}, base))
            throw admin::AdminError("Obracun amortizacije nije dozvoljen.");

    // A second run on the same date makes no second document: a locked one
    // is done, an open one (a run that stopped) is taken up again.
    std::optional<std::pair<std::int64_t, int>> existing;
    {
        auto tr = work.start(fb::TxMode::Read);
        // Locked documents sort first (FLAG descending), then the lowest number. A locked document
        // of that date is therefore found even when open ones of the same date also exist.
        fb::Statement st(tr, "SELECT FIRST 1 BRDOK, COALESCE(FLAG, 0) FROM OSDOK WHERE VRDOK = :VRDOK AND DATUM = :DATUM "
                             "ORDER BY COALESCE(FLAG, 0) DESC, BRDOK");
        st.set("VRDOK", std::int64_t{kDepreciationKind}).set("DATUM", date).open();
        if (st.fetch())
            existing = std::pair{fb::toInt(st.row()[0]).value_or(0), static_cast<int>(fb::toInt(st.row()[1]).value_or(0))};
        st.close();
        // The read transaction is committed before anything is written through work below.
        tr.commit();
    }
    DocRef d{kDepreciationKind, 0};
    // For example, an existing pair {15, 1} is refused as the locked document 208/15, while {15,
    // 0} continues with 208/15.
    if (existing && existing->second != 0)
        throw admin::AdminError("Dokument " + DocRef{kDepreciationKind, existing->first}.text() + " tog datuma vec postoji i zakljucan je.");
    if (existing) {
        d.number = existing->first;
        say("Nastavlja se nezakljucan dokument " + d.text() + " tog datuma.");
    } else {
        auto h = assets::newDocumentHeader(cx, kDepreciationKind);
        h.datum = date;
        require(assets::createDocument(cx, h), "Dokument nije napravljen");
        d.number = h.brdok;
        say("Napravljen dokument " + d.text() + ".");
    }

    // Called with an empty filter, so which assets are added is left to selectMassAddAssets and
    // the document's date.
    const auto added = addAll(cx, work, header(cx, d), {});
    say(massAddText(added));
    // A failed addition here, or an unsettled recompute below, stops the run before summing and
    // locking. The document then stays open, and a second run on the same date takes it up again.
    if (added.failed > 0)
        throw admin::AdminError("Nisu dodata sva sredstva; dokument " + d.text() + " nije zakljucan.");

    const auto sum = recomputeDocument(cx, work, d);
    say(summaryText(sum));
    if (recomputeExit(sum) != 0)
        throw admin::AdminError("Kartice nisu sredjene; dokument " + d.text() + " nije zakljucan.");

    // Summing comes before locking, so the locked document carries its final totals, which
    // sayTotals then reads back.
    require(assets::sumDocument(cx, d.kind, d.number), "Dokument nije presabran");
    require(assets::lockDocument(cx, d.kind, d.number), "Dokument nije zakljucan");
    sayTotals(header(cx, d), say);
    return 0;
}

// The administrator (ZAPID 0) alone starts a new business year.
void requireAdministrator(const BatchSession& login)
{
    if (login.login().userId != 0)
        throw admin::AdminError("Prenos u narednu godinu moze da pokrene samo administrator.");
}

int cmdPassword(const BatchArgs& a, const Say& say)
{
    allowOnly(a, {"new-password-file"});
    // The login options are read first, so a missing user or password is reported before a missing
    // new password.
    const BatchLoginOptions o = loginOptions(a);
    std::string fresh;
    // --new-password-file takes precedence over OS_NEW_PASSWORD.
    if (auto it = a.options.find("new-password-file"); it != a.options.end())
        fresh = readPasswordFile(it->second);
    else if (const char* env = std::getenv("OS_NEW_PASSWORD"))
        fresh = env;
    if (fresh.empty())
        throw BatchUsageError("Nova lozinka nije zadata (OS_NEW_PASSWORD ili --new-password-file).");
    // No Session is opened here. The installation is opened directly and handed, with the login
    // options and the new password, to changeBatchPassword.
    changeBatchPassword(admin::Installation::open(dirOf(a, 0)), o, fresh);
    say("Lozinka je promenjena.");
    return 0;
}

int cmdNewYear(const BatchArgs& a, const Say& say)
{
    allowOnly(a, {"year"});
    // --alias is required only by this command. allowOnly accepts it as a login option, and this
    // line makes its absence an error.
    required(a, "alias");
    const int year = static_cast<int>(wholeNumber(required(a, "year"), "opcije --year"));
    Session s(dirOf(a, 0), loginOptions(a));
    // The administrator check comes before any work, so any other user is stopped before anything
    // is carried over.
    requireAdministrator(s.login);
    // The source database is the one the session logged into, chosen by --alias.
    const int aliasId = s.login.login().aliasId;
    std::cerr << "Prenos u narednu godinu ..." << std::endl;
    const auto r = provision::carryIntoNextYear(s.inst.databases(), aliasId, year, {}, say);
    say("Napravljena baza \"" + r.alias.name + "\" (ID " + std::to_string(r.alias.id) + "): " +
        std::to_string(r.summary.assets) + " sredstava, " + std::to_string(r.summary.documents) +
        " dokumenata pocetnog stanja, " + std::to_string(r.summary.taxGroups) + " poreskih grupa; " +
        std::to_string(r.summary.skipped) + " sredstava nije na stanju.");
    // Broken cards add only a warning; the exit code stays 0.
    if (r.summary.brokenCards > 0)
        say("Upozorenje: " + std::to_string(r.summary.brokenCards) +
            " neispravnih kartica preneto je sa vrednostima iz registra.");
    return 0;
}

const char* fieldName(assets::ImportField f)
{
    // The returned pointer points into this single static string, so it stays valid only until the
    // next call. The caller below uses it at once inside a concatenation.
    static std::string name;
    name = assets::importFieldName(f).toStdString();
    return name.c_str();
}

// Checks every row before anything is written; one line per refused cell.
// The opening state is the day before the business year unless --date says.
int cmdImportAssets(const BatchArgs& a, const Say& say)
{
    allowOnly(a, {"file", "dry-run", "date", "create-missing"});
    const std::string file = required(a, "file");
    const bool dryRun = a.options.count("dry-run") > 0;
    Session s(dirOf(a, 0), loginOptions(a));
    auto& cx = s.login.context();
    // Kind 200 with right 'I' on documents must be granted before the file is read.
    if (!db::checkRightForKind(cx, 200, 'I', {}, db::RightsBase::kDocuments))
        throw admin::AdminError("Unos osnovnih sredstava nije dozvoljen.");

    assets::ImportOptions options;
    if (option(a, "date")) {
        options.openingDate = dateOption(a);
    } else {
        int year = 0;
        {
            auto tr = s.login.work().start(fb::TxMode::Read);
            // The business year comes from the PARAMETRI row named 'godina'. A missing row or
            // non-numeric text leaves year at 0, and that is refused below.
            if (const auto v = fb::selectValue(tr, "SELECT VREDNOST FROM PARAMETRI WHERE NAZIV = 'godina'"))
                year = std::atoi(fb::toText(*v).value_or("0").c_str());
            tr.commit();
        }
        if (year <= 0)
            throw admin::AdminError("Poslovna godina baze nije zadata; navedite --date.");
        // For example, godina 2025 gives an opening date of 31.12.2024.
        options.openingDate = std::chrono::year{year - 1} / std::chrono::December / std::chrono::day{31};
    }
    options.createMissing = a.options.count("create-missing") > 0;

    assets::Sheet sheet;
    try {
        // Sheet errors become AdminError, so they end the command like any other refusal.
        sheet = assets::readSheet(QString::fromStdString(file));
    } catch (const assets::SheetError& e) {
        throw admin::AdminError(e.what());
    }
    // The first row is taken as the header that names the columns. An empty sheet gives an empty
    // header for mappingFromHeader.
    const std::vector<QString> header = sheet.rows.empty() ? std::vector<QString>{} : sheet.rows.front().cells;
    const assets::ImportMapping mapping = assets::mappingFromHeader(header);
    const auto check = assets::checkImport(s.login.work(), sheet, mapping, options);
    for (const auto& e : check.errors)
        std::cerr << e.text().toStdString() << std::endl;
    if (!check.ok())
        throw admin::AdminError("Gresaka: " + std::to_string(check.errors.size()) + "; nista nije upisano.");
    // Entries missing from the code lists are announced in a dry run as well as in a real one.
    for (const auto& m : check.missing)
        say(std::string("Novo u sifarniku ") + fieldName(m.field) + ": " + m.id.toStdString() +
            (m.groupId.isEmpty() ? "" : " (" + m.groupId.toStdString() + ")"));
    if (dryRun) {
        say("Provera: " + std::to_string(check.rows.size()) + " redova je ispravno; nista nije upisano.");
        return 0;
    }
    // writeImport receives the checked result together with the options, not the raw sheet.
    const auto r = assets::writeImport(s.login.work(), check, options);
    say("Uvezeno " + std::to_string(r.assets) + " sredstava, " + std::to_string(r.documents) +
        " dokumenata pocetnog stanja, " + std::to_string(r.created) + " novih sifara.");
    return 0;
}

}  // namespace

BatchLoginOptions loginOptionsFrom(const std::map<std::string, std::string>& options)
{
    auto option = [&](const char* name) {
        auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // Any --password option is refused outright, whatever its value.
    if (option("password"))
        throw BatchUsageError(
            "Lozinka se ne zadaje u komandnoj liniji (vide je svi korisnici racunara): OS_PASSWORD ili --password-file.");
    BatchLoginOptions o;
    // For both the user and the password, the option or file comes first, and the environment
    // variable is read only when the option is absent.
    if (auto u = option("user"))
        o.user = *u;
    else if (const char* env = std::getenv("OS_USER"))
        o.user = env;
    if (auto f = option("password-file"))
        o.password = readPasswordFile(*f);
    else if (const char* env = std::getenv("OS_PASSWORD"))
        o.password = env;
    if (o.user.empty())
        throw BatchUsageError("Korisnik nije zadat (--user ili OS_USER).");
    if (o.password.empty())
        throw BatchUsageError("Lozinka nije zadata (OS_PASSWORD ili --password-file).");
    // Without --alias, aliasId keeps its default; the usage text names the first database as the
    // default.
    if (auto id = option("alias"))
        o.aliasId = static_cast<int>(wholeNumber(*id, "opcije --alias"));
    return o;
}

bool isBatchCommand(const std::string& c)
{
    // The same top-level names that runBatchCommand dispatches on.
    return c == "recompute" || c == "document" || c == "tax-depreciation" || c == "depreciation-run" ||
           c == "new-year" || c == "import-assets" || c == "password";
}

int runBatchCommand(const BatchArgs& a, const Say& say)
{
    if (a.command == "recompute")
        return cmdRecompute(a, say);
    if (a.command == "tax-depreciation")
        return cmdTaxDepreciation(a, say);
    if (a.command == "depreciation-run")
        return cmdDepreciationRun(a, say);
    if (a.command == "new-year")
        return cmdNewYear(a, say);
    if (a.command == "import-assets")
        return cmdImportAssets(a, say);
    if (a.command == "password")
        return cmdPassword(a, say);
    if (a.command == "document") {
        // For "document", the subcommand is the first positional argument, which is why those
        // handlers look for the folder at index 1.
        const std::string sub = a.positional.empty() ? "" : a.positional.front();
        if (sub == "new")
            return cmdDocumentNew(a, say);
        if (sub == "add-all")
            return cmdDocumentAddAll(a, say);
        if (sub == "sum")
            return cmdDocumentSum(a, say);
        if (sub == "lock")
            return cmdDocumentLock(a, say);
        throw BatchUsageError("document trazi new, add-all, sum ili lock.");
    }
    throw BatchUsageError("Nepoznata komanda: " + a.command);
}

}  // namespace os::cli
