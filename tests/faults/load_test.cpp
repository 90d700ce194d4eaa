// Several people at work on one server database at once: items entered one
// by one, mass adds, recomputations and reports mixed for a bounded time.
// Nothing may be lost or doubled, no error the user did not cause may reach
// them, and nothing may stay open once they are idle or gone.
#include <gtest/gtest.h>

#include <QDate>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "admin/demodata.h"
#include "assets/core/assetdocument.h"
#include "assets/core/cardrecompute.h"
#include "assets/core/massadd.h"
#include "base/progress.h"
#include "cli/batchlogin.h"
#include "db/memdataset.h"
#include "fb/statement.h"
#include "reports/core/assetreports.h"
#include "support/installfixture.h"

using namespace os;
using namespace std::chrono;

namespace {

// The run lasts 12 seconds when OS_LOAD_SECONDS is unset. Any set value below 1, including text
// atoi reads as 0, becomes 1, so "abc" gives a one-second run.
int loadSeconds()
{
    const char* s = std::getenv("OS_LOAD_SECONDS");
    return s ? std::max(1, std::atoi(s)) : 12;
}

// Runs one query in its own read transaction, binding each named parameter, and returns the first
// column of the first row as an integer. It gives -1 both when no row comes back and when that
// column does not convert.
std::int64_t count(fb::Attachment& att, const std::string& sql, std::vector<std::pair<std::string, fb::Value>> p = {})
{
    auto tr = att.start(fb::TxMode::Read);
    fb::Statement st(tr, sql);
    for (const auto& [k, v] : p)
        st.set(k, v);
    st.open();
    const auto n = st.fetch() ? fb::toInt(st.value(std::size_t{0})).value_or(-1) : -1;
    st.close();
    tr.commit();
    return n;
}

// People attached to a database other than the one asking.
const char* kOthersAttached =
    "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION";
// Counts write transactions held by user attachments other than the asking one. Idle sessions must
// show 0 here.
const char* kOthersWriting =
    "SELECT COUNT(*) FROM MON$TRANSACTIONS T JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = T.MON$ATTACHMENT_ID "
    "WHERE T.MON$READ_ONLY = 0 AND A.MON$SYSTEM_FLAG = 0 AND A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION";

// Warnings are recorded exactly like errors, so any recompute warning fails the test. The held
// vector must outlive this object; in personAtWork it is the person's own error list.
struct Messages : assets::RecomputeMessages {
    std::vector<std::string>& errors;
    explicit Messages(std::vector<std::string>& e) : errors(e) {}
    void error(const QString& t) override { errors.push_back("recompute: " + t.toStdString()); }
    void warning(const QString& t) override { errors.push_back("recompute: " + t.toStdString()); }
};

// What one person did, as they were told it went.
struct Work {
    std::int64_t investment = 0;           // their 204 document
    std::set<std::string> added;           // items they were told were saved
    std::int64_t depreciation = 0;         // their 208 document of the mass add, 0 when none
    // Rows massAddItems reported as added; the test expects exactly this many OSKART rows under
    // the 208 document.
    int massAdded = 0;
    std::map<std::string, int> operations;
    std::vector<std::string> errors;       // everything that reached them as a failure
};

// Creates one 204 document, then until end draws op from 0 to 11: 0-6 enter one unused item, 7
// sums, 8 recomputes and 9 makes the single 208 with its mass add. Anything else, including 9 once
// the 208 exists, runs the report. A thrown exception ends the person's work early, is recorded as
// "escaped" and skips the final sum.
void personAtWork(cli::BatchSession& s, const std::vector<std::string>& ibs, unsigned seed,
                  steady_clock::time_point end, Work& w)
{
    auto& cx = s.context();
    // Each person is seeded differently (i + 1), so their shuffles and choices differ from one
    // another.
    std::mt19937 rng(seed);
    const auto mode = assets::readPeriodMode(cx);
    Messages messages(w.errors);
    try {
        auto h = assets::newDocumentHeader(cx, 204);
        // This date matches the report day and the DATNAB cut-off the test used to pick the items.
        h.datum = fb::Date(std::chrono::year(2026), std::chrono::month(6), std::chrono::day(30));
        if (const auto o = assets::createDocument(cx, h); !o.ok())
            throw std::runtime_error("new 204: " + o.message);
        w.investment = h.brdok;
        // Each person takes items from the back of a privately shuffled list, so no person enters
        // an item twice in their own document, while different people enter the same items into
        // their own documents at once.
        std::vector<std::string> todo = ibs;
        std::shuffle(todo.begin(), todo.end(), rng);
        while (steady_clock::now() < end) {
            const int op = int(rng() % 12);
            if (op < 7) {
                // Once the list is used up, item turns do nothing, and continue skips the
                // operation count.
                if (todo.empty())
                    continue;
                const std::string ib = todo.back();
                todo.pop_back();
                assets::ItemEntry e;
                // The amount runs from 10000 to 59999 cents; rng() % 50000 = 123 gives 10123, that
                // is 101.23.
                e.ulaganje = base::Money::fromCents(10000 + rng() % 50000);
                const auto o = assets::addDocumentItem(cx, 204, w.investment, ib, e);
                // Only items reported saved go into added, since the test later compares the
                // stored rows with exactly this set.
                if (o.ok())
                    w.added.insert(ib);
                else
                    w.errors.push_back("item " + ib + ": " + o.message);
                ++w.operations["item"];
            } else if (op < 8) {
                if (const auto o = assets::sumDocument(cx, 204, w.investment); !o.ok())
                    w.errors.push_back("sum: " + o.message);
                ++w.operations["sum"];
            } else if (op < 9) {
                // The recompute reports through messages instead of a result, so its problems
                // reach errors only that way.
                assets::recomputeDocumentCards(s.work(), 204, int(w.investment), mode, messages);
                ++w.operations["recompute"];
            } else if (op < 10 && w.depreciation == 0) {
                auto d = assets::newDocumentHeader(cx, 208);
                d.datum = fb::Date(std::chrono::year(2026), std::chrono::month(12), std::chrono::day(31));
                if (const auto o = assets::createDocument(cx, d); !o.ok())
                    throw std::runtime_error("new 208: " + o.message);
                w.depreciation = d.brdok;
                // The first 25 items of ibs in their sorted order, not shuffled, so every person
                // mass-adds the same items into their own 208.
                std::vector<std::string> some(ibs.begin(), ibs.begin() + std::min<std::size_t>(ibs.size(), 25));
                base::NullProgress progress;
                const auto r = assets::massAddItems(s.work(), 208, d.brdok, some, progress);
                w.massAdded = r.added;
                for (const auto& m : r.messages)
                    w.errors.push_back("mass add: " + m.toStdString());
                ++w.operations["mass add"];
            } else {
                // The report is filled into a throwaway in-memory table. It only has to finish,
                // since a throw would land in "escaped".
                reports::StateOptions o;
                o.day = QDate(2026, 6, 30);
                db::MemDataset table;
                reports::defineStateTable(table);
                reports::fillStateTable(s.work(), o, table);
                ++w.operations["report"];
            }
        }
        // The last thing each does: "Presaberi dokument".
        if (const auto o = assets::sumDocument(cx, 204, w.investment); !o.ok())
            w.errors.push_back("sum: " + o.message);
    } catch (const std::exception& e) {
        // Anything thrown, including the failed document creations above, ends this person's work
        // and is recorded as a failure.
        w.errors.push_back(std::string("escaped: ") + e.what());
    }
}

}  // namespace

TEST(Load, PeopleAtWorkTogetherLoseAndDoubleNothing)
{
    test::TestInstallation t(true);
    admin::DemoOptions demo;
    demo.assets = 120;
    demo.year = 2026;
    admin::populateDemo(*t.inst, t.work, demo, {});

    // The watch attachment itself is excluded by kOthersAttached, so the baseline counts only the
    // other attachments that exist before anyone logs in.
    auto watch = t.attachWork();
    const auto attachedBefore = count(watch, kOthersAttached);
    std::vector<std::string> ibs;
    {
        auto tr = watch.start(fb::TxMode::Read);
        // The sorted order makes the first 25 the same for every person's mass add.
        fb::Statement st(tr, "SELECT IB FROM OS WHERE DATNAB <= DATE '2026-06-30' ORDER BY IB");
        st.open();
        while (st.fetch())
            ibs.push_back(st.getText("IB").value_or(""));
    }
    ASSERT_GT(ibs.size(), 40u);

    const auto& logins = admin::demoLogins();
    constexpr int kPeople = 6;
    {
        // The sessions live in this inner scope so they are destroyed before the final attachment
        // count.
        std::vector<std::unique_ptr<cli::BatchSession>> sessions;
        for (int i = 0; i < kPeople; ++i) {
            // Logins are reused in turn, so with 4 demo logins persons 4 and 5 log in as the first
            // two again.
            const auto& l = logins[std::size_t(i) % logins.size()];
            sessions.push_back(std::make_unique<cli::BatchSession>(*t.inst, cli::BatchLoginOptions{l.login, l.password, {}}));
        }
        // The vector is sized before any thread starts and never resized, so the references handed
        // to the threads stay valid.
        std::vector<Work> work(kPeople);
        // One deadline is computed once and shared, so all people stop at the same moment.
        const auto end = steady_clock::now() + seconds(loadSeconds());
        std::vector<std::thread> threads;
        for (int i = 0; i < kPeople; ++i)
            threads.emplace_back(personAtWork, std::ref(*sessions[i]), std::cref(ibs), unsigned(i + 1), end,
                                 std::ref(work[i]));
        // All threads are joined before work is read, so the results need no lock.
        for (auto& th : threads)
            th.join();

        for (int i = 0; i < kPeople; ++i) {
            SCOPED_TRACE("person " + std::to_string(i));
            std::string ops;
            for (const auto& [k, n] : work[i].operations)
                ops += " " + k + "=" + std::to_string(n);
            std::printf("person %d:%s, items saved %zu, mass-added %d\n", i, ops.c_str(), work[i].added.size(),
                        work[i].massAdded);
            // Each recorded error becomes its own failure, with the person shown through
            // SCOPED_TRACE.
            for (const auto& e : work[i].errors)
                ADD_FAILURE() << e;
            // Exactly the items they were told were saved.
            std::set<std::string> stored;
            {
                auto tr = watch.start(fb::TxMode::Read);
                fb::Statement st(tr, "SELECT IB FROM OSKART WHERE VRDOK = 204 AND BRDOK = :N");
                st.set("N", work[i].investment).open();
                while (st.fetch())
                    stored.insert(st.getText("IB").value_or(""));
            }
            // The rows stored under this 204 document must be exactly the items the person was
            // told were saved, no more and no fewer.
            EXPECT_EQ(stored, work[i].added);
            if (work[i].depreciation) {
                // A count of rows is compared here, so a duplicated 208 row would show as a
                // mismatch.
                EXPECT_EQ(count(watch, "SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208 AND BRDOK = :N",
                                {{"N", work[i].depreciation}}),
                          work[i].massAdded);
            }
        }
        // Idle people hold no write transaction.
        EXPECT_EQ(count(watch, kOthersWriting), 0);

        // Each header total is what its items give. Others' items on the same
        // assets change a card's running values, so the totals are summed
        // once everyone is done ("Presaberi dokument"); summing again must
        // then change nothing.
        for (const auto& w : work) {
            const std::vector<std::pair<std::string, fb::Value>> n = {{"N", w.investment}};
            // sessions[0] sums every person's document. The *100 cast turns the header total into
            // cents, so a second sum that changes even a cent is caught.
            ASSERT_TRUE(assets::sumDocument(sessions[0]->context(), 204, w.investment).ok());
            const auto before = count(watch, "SELECT CAST((DUGUJE + POTRAZUJE) * 100 AS BIGINT) FROM OSDOK "
                                             "WHERE VRDOK = 204 AND BRDOK = :N", n);
            ASSERT_TRUE(assets::sumDocument(sessions[0]->context(), 204, w.investment).ok());
            EXPECT_EQ(count(watch, "SELECT CAST((DUGUJE + POTRAZUJE) * 100 AS BIGINT) FROM OSDOK "
                                   "WHERE VRDOK = 204 AND BRDOK = :N", n),
                      before);
            if (!w.added.empty()) {
                // Each item is at least 100.00, so a document with any item must total above 0.
                EXPECT_GT(before, 0);
            }
        }
    }
    // Everyone gone: the attachments are back to where they were.
    EXPECT_EQ(count(watch, kOthersAttached), attachedBefore);
}
