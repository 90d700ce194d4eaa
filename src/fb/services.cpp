/*
 * Runs backup and restore jobs through the Firebird services API. Each public method builds a
 * start parameter block for its action and hands it to run. run attaches to the service manager,
 * starts the job and reads its output line by line until the server reports none. Parameter blocks
 * are built with the client's XPB builder and copied out before the builder is disposed. Errors
 * from any step, including the job itself, propagate as exceptions from call.
 */
#include "fb/services.h"

#include <ibase.h>

#include <vector>

#include "fb/client.h"

namespace os::fb {

namespace {

// Disposes the builder at scope exit, including when a builder call throws.
struct XpbGuard {
    Firebird::IXpbBuilder* b;
    ~XpbGuard() { b->dispose(); }
};

// Copies the built block so it outlives the builder that the guard disposes.
std::vector<unsigned char> bufferOf(StatusWrapper* st, Firebird::IXpbBuilder* b)
{
    const unsigned char* p = b->getBuffer(st);
    return {p, p + b->getBufferLength(st)};
}

}  // namespace

ServiceManager::ServiceManager(std::string host, std::string user, std::string password)
    : host_(std::move(host)), user_(std::move(user)), password_(std::move(password))
{
}

void ServiceManager::backup(const std::string& database, const std::string& backupFile, const LineCallback& onLine)
{
    const auto spb = call([&](StatusWrapper* st) {
        auto* b = util()->getXpbBuilder(st, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
        XpbGuard g{b};
        b->insertTag(st, isc_action_svc_backup);
        b->insertString(st, isc_spb_dbname, database.c_str());
        b->insertString(st, isc_spb_bkp_file, backupFile.c_str());
        // verbose makes the server report progress lines, which run passes to onLine.
        b->insertTag(st, isc_spb_verbose);
        return bufferOf(st, b);
    });
    run(spb, onLine);
}

void ServiceManager::restore(const std::string& backupFile, const std::string& database, bool replace,
                             const LineCallback& onLine)
{
    const auto spb = call([&](StatusWrapper* st) {
        auto* b = util()->getXpbBuilder(st, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
        XpbGuard g{b};
        b->insertTag(st, isc_action_svc_restore);
        b->insertString(st, isc_spb_bkp_file, backupFile.c_str());
        b->insertString(st, isc_spb_dbname, database.c_str());
        // replace overwrites an existing database file; create fails if one exists.
        b->insertInt(st, isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
        b->insertTag(st, isc_spb_verbose);
        return bufferOf(st, b);
    });
    run(spb, onLine);
}

void ServiceManager::run(const std::vector<unsigned char>& startSpb, const LineCallback& onLine)
{
    // The embedded engine is reached as service_mgr alone, and a server as host:service_mgr.
    const std::string name = host_.empty() ? "service_mgr" : host_ + ":service_mgr";
    const auto attachSpb = call([&](StatusWrapper* st) {
        auto* b = util()->getXpbBuilder(st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
        XpbGuard g{b};
        b->insertString(st, isc_spb_user_name, user_.c_str());
        if (!password_.empty())
            b->insertString(st, isc_spb_password, password_.c_str());
        return bufferOf(st, b);
    });
    Firebird::IService* svc = call([&](StatusWrapper* st) {
        return provider()->attachServiceManager(st, name.c_str(), static_cast<unsigned>(attachSpb.size()),
                                                attachSpb.data());
    });
    // Detaches when run ends or throws; if detach fails, the interface is released instead so the
    // reference is not kept.
    struct SvcGuard {
        Firebird::IService* s;
        ~SvcGuard()
        {
            try {
                call([&](StatusWrapper* st) { s->detach(st); });
            } catch (...) {
                s->release();
            }
        }
    } guard{svc};

    call([&](StatusWrapper* st) { svc->start(st, static_cast<unsigned>(startSpb.size()), startSpb.data()); });

    // Errors of the job surface while its output is read.
    const unsigned char items[] = {isc_info_svc_line};
    std::vector<unsigned char> buf(16384);
    for (;;) {
        call([&](StatusWrapper* st) {
            svc->query(st, 0, nullptr, sizeof items, items, static_cast<unsigned>(buf.size()), buf.data());
        });
        const unsigned char* p = buf.data();
        // Each reply starts with the line tag, a 2-byte little-endian length and the text. Any
        // other first byte ends the loop, as does a zero length, which marks the end of the job's
        // output.
        if (*p != isc_info_svc_line)
            break;
        ++p;
        const auto len = static_cast<unsigned short>(isc_vax_integer(reinterpret_cast<const char*>(p), 2));
        p += 2;
        if (len == 0)
            break;
        if (onLine)
            onLine(std::string(reinterpret_cast<const char*>(p), len));
    }
}

}  // namespace os::fb
