/*
 * Publishes and serves signed official files per module. publishOfficialFile copies a file into
 * the module's numbered subfolder, writes its manifest (module, version, size, SHA-256) signed
 * with an Ed25519 key made by generateSigningKey, and then rewrites the description that
 * readOfficialFile parses. A VersionServer binds with listen and then runs serve on a single
 * thread, which polls every connection. serve decodes each fixed-size request record, hands it to
 * answer, and streams the reply record, trailing manifest and file bytes through flush. answer
 * reads the folder again on every request, so a new publish takes effect without restarting the
 * server.
 */
#include "admin/versionserver.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QSysInfo>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <sstream>
#include <stdexcept>

#include "admin/installation.h"
#include "admin/stopsignals.h"
#include "platform/sysutil.h"
#include "updates/updatemanifest.h"

namespace fs = std::filesystem;

namespace os::admin {

namespace {

// The poll timeout, so serve sees a set stop flag within about this long even when there is no
// traffic.
constexpr int kPollMs = 200;

// Returns the whole file as bytes; a missing or unreadable file yields an empty string, which the
// GETS size checks then reject.
std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Cuts spaces, tabs and line ends from both ends, so "  x \r" gives "x"; an all-blank line gives
// "" because b is npos.
std::string trim(std::string s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    const auto e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Accepts only a single name that stays inside the module folder. "app.exe" passes, while "",
// "..", "a/b", "c:x" and anything containing "..", such as "a..b", fail.
bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
           name.find("..") == std::string::npos;
}

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Reads a PEM private key and rejects any key type other than Ed25519, the only type whose 64-byte
// signatures the server and signBytes accept.
Pkey readPrivateKey(const fs::path& keyFile)
{
    FILE* f = std::fopen(keyFile.c_str(), "rb");
    if (!f)
        throw AdminError("Ne mogu da procitam kljuc " + keyFile.string());
    Pkey key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        throw AdminError("Fajl " + keyFile.string() + " nije Ed25519 privatni kljuc.");
    return key;
}

}  // namespace

// Parses the module's "official" file line by line; unknown lines are ignored and a repeated key
// keeps its last value. The result is empty when the file is missing, has no version, or names
// something that is not a plain name or not a regular file in the folder. The manifest and
// signature paths are only derived from the name; their existence is not checked.
std::optional<OfficialFile> readOfficialFile(const fs::path& dir, int module)
{
    const fs::path folder = dir / std::to_string(module);
    std::ifstream in(folder / "official");
    if (!in)
        return std::nullopt;
    OfficialFile o;
    std::string line, name;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.rfind("version=", 0) == 0)
            o.version = trim(line.substr(8));
        else if (line.rfind("file=", 0) == 0)
            name = trim(line.substr(5));
    }
    if (o.version.empty() || !plainName(name) || !fs::is_regular_file(folder / name))
        return std::nullopt;
    o.file = folder / name;
    o.manifest = folder / (name + ".manifest");
    o.manifestSignature = folder / (name + ".manifest.sig");
    return o;
}

VersionServer::VersionServer(fs::path dir, Log log, Limits limits)
    : dir_(std::move(dir)), log_(std::move(log)), limits_(limits)
{
}

VersionServer::~VersionServer()
{
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

// Binds to the first address from getaddrinfo that accepts both bind and listen. An empty address
// passes null, so AI_PASSIVE gives the wildcard address. The socket is non-blocking so that the
// accept4 loop in serve ends on EAGAIN instead of waiting.
int VersionServer::listen(const std::string& address, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &list))
        throw std::runtime_error("Adresa " + address + " nije ispravna: " + ::gai_strerror(rc));
    std::string error = "nema adrese";
    for (addrinfo* ai = list; ai && listenFd_ < 0; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0)
            continue;
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            listenFd_ = fd;
        } else {
            // If no address works, only the last failure is reported.
            error = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(list);
    if (listenFd_ < 0)
        throw std::runtime_error("Ne mogu da slusam na portu " + service + ": " + error);
    // With port 0 the system picked the port; getsockname reads it back for either address family.
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &len);
    if (bound.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

// The reply record echoes the command along with this host's name, cut to the field size. An
// unknown command gets an empty data field.
VersionServer::Reply VersionServer::answer(const updates::InfoRecord& request) const
{
    Reply out;
    updates::InfoRecord& reply = out.record;
    reply = {request.command, QSysInfo::machineHostName().toLatin1().left(updates::kInfoFieldSize), {}};
    const std::string data = request.data.toStdString();
    // A module number is accepted only when the whole text is consumed: "12" gives 12, while "12a"
    // gives none, as does "" (stoi throws on empty text and on overflow).
    const auto moduleOf = [](const std::string& text) -> std::optional<int> {
        try {
            std::size_t pos = 0;
            const int m = std::stoi(text, &pos);
            return pos == text.size() ? std::optional<int>(m) : std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
    };
    if (request.command == "CHECK") {
        reply.data = fs::is_directory(dir_) ? "OK" : "NOREADY";
    } else if (request.command == "VERSN") {
        // VERSN data is "MODULE:VERSION". Without a colon, or with a bad module number, the answer
        // is NOINDATA.
        if (!fs::is_directory(dir_)) {
            reply.data = "NOREADY";
        } else {
            const auto colon = data.find(':');
            const auto module = colon == std::string::npos ? std::nullopt : moduleOf(data.substr(0, colon));
            const auto official = module ? readOfficialFile(dir_, *module) : std::nullopt;
            if (!official) {
                reply.data = "NOINDATA";
            } else {
                const QString asked = QString::fromStdString(data.substr(colon + 1)).trimmed();
                const auto have = platform::FileVersion::parse(asked);
                const auto offered = platform::FileVersion::parse(QString::fromStdString(official->version));
                const bool newer = have && offered ? *have < *offered
                                                   : asked != QString::fromStdString(official->version);
                reply.data = newer ? "NEW" : "OK";
            }
        }
    } else if (request.command == "GETF") {
        const auto module = moduleOf(data);
        const auto official = module ? readOfficialFile(dir_, *module) : std::nullopt;
        std::error_code ec;
        const auto size = official ? fs::file_size(official->file, ec) : 0;
        // Replies "SIZE:NAME" for a non-empty official file, e.g. "1048576:app.exe", and serve
        // then sends exactly SIZE bytes of it. "0:" means nothing follows.
        if (official && !ec && size > 0) {
            reply.data = QByteArray::number(qulonglong(size)) + ':' +
                         QByteArray::fromStdString(official->file.filename().string());
            out.file = official->file;
        } else {
            reply.data = "0:";
        }
    } else if (request.command == "GETS") {
        // "N:" + base64 of the signature, then the N bytes of the manifest.
        const auto module = moduleOf(data);
        const auto official = module ? readOfficialFile(dir_, *module) : std::nullopt;
        reply.data = "0:";
        if (official) {
            const std::string sig = readText(official->manifestSignature);
            std::string manifest = readText(official->manifest);
            // Requires a 64-byte raw Ed25519 signature and a non-empty manifest no larger than
            // kMaxManifestSize. Otherwise the reply stays "0:" and nothing trails it.
            if (sig.size() == 64 && !manifest.empty() && manifest.size() <= std::size_t(updates::kMaxManifestSize)) {
                reply.data = QByteArray::number(qulonglong(manifest.size())) + ':' +
                             QByteArray::fromStdString(sig).toBase64();
                out.trailing = std::move(manifest);
            }
        }
    }
    return out;
}

namespace {

using Clock = std::chrono::steady_clock;

// One client of the serving loop: the request being read, then the reply
// (and what follows it) being written; never both at once.
struct Client {
    int fd = -1;
    // A fixed-size buffer for one encoded request record; got counts the bytes received into it so
    // far.
    updates::InfoRecordBytes in{};
    std::size_t got = 0;
    // Reply bytes still pending, of which sent have been written; refilled from the file in chunks
    // once drained.
    std::string out;
    std::size_t sent = 0;
    std::ifstream file;
    // File bytes still to send, taken from the size announced in the GETF reply.
    std::uint64_t fileLeft = 0;
    std::string fileName;
    Clock::time_point active;  // the last whole request or progress of a reply

    // While this holds the client is polled for POLLOUT, otherwise for POLLIN. A second request
    // therefore waits in the socket buffer until the current reply is fully sent.
    bool replying() const { return sent < out.size() || fileLeft > 0; }
};

// Writes what the socket takes now; false when the client is gone or the
// file being sent changed meanwhile.
bool flush(Client& c, const VersionServer::Log& log)
{
    for (;;) {
        if (c.sent == c.out.size()) {
            c.out.clear();
            c.sent = 0;
            if (c.fileLeft == 0)
                return true;
            // Exactly the announced bytes follow; a file that changed size
            // meanwhile ends the connection rather than desynchronise it.
            c.out.resize(std::size_t(std::min<std::uint64_t>(64 * 1024, c.fileLeft)));
            // Reads at most 64 KiB per round, so a 100000-byte file goes out as 65536 and then
            // 34464 bytes. A short read means the file shrank or could not be opened.
            c.file.read(c.out.data(), std::streamsize(c.out.size()));
            if (std::size_t(c.file.gcount()) != c.out.size())
                return false;
            c.fileLeft -= c.out.size();
            if (c.fileLeft == 0) {
                c.file.close();
                log("Poslat fajl " + c.fileName);
            }
        }
        // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE; the failure comes back as the
        // return value instead.
        const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // The socket buffer is full: keep the state and wait for the next POLLOUT.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // A return of zero, or any other error, counts as a gone client.
        if (n <= 0)
            return false;
        c.sent += std::size_t(n);
        c.active = Clock::now();
    }
}

}  // namespace

void VersionServer::serve(const std::atomic<bool>& stop)
{
    std::list<Client> clients;
    // drop closes and erases one client and returns the next iterator. std::list keeps the other
    // iterators held in order valid across the erase.
    const auto drop = [&](std::list<Client>::iterator it) {
        ::close(it->fd);
        return clients.erase(it);
    };
    std::vector<pollfd> fds;
    std::vector<std::list<Client>::iterator> order;
    while (!stop) {
        // fds[0] is the listening socket and fds[i + 1] belongs to order[i]. Both are rebuilt
        // every round because the set of clients and each client's direction change.
        fds.assign(1, pollfd{listenFd_, POLLIN, 0});
        order.clear();
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            fds.push_back({it->fd, short(it->replying() ? POLLOUT : POLLIN), 0});
            order.push_back(it);
        }
        const int r = ::poll(fds.data(), fds.size(), kPollMs);
        // A poll error other than EINTR ends serving.
        if (r < 0 && errno != EINTR)
            break;
        const auto now = Clock::now();
        // On a timeout or EINTR, no revents are examined.
        for (std::size_t i = 0; r > 0 && i < order.size(); ++i) {
            const auto it = order[i];
            Client& c = *it;
            const short ev = fds[i + 1].revents;
            if (ev == 0)
                continue;
            bool ok = true;
            if (c.replying()) {
                ok = (ev & (POLLERR | POLLHUP)) == 0 && flush(c, log_);
            } else {
                const ssize_t n = ::recv(c.fd, c.in.data() + c.got, c.in.size() - c.got, 0);
                // Nothing to read yet is not an error, so the client stays as it is.
                if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                    continue;
                ok = n > 0;
                if (ok)
                    c.got += std::size_t(n);
                // A request is answered only once its whole record has arrived. got is reset so
                // the same connection can send another request after the reply.
                if (ok && c.got == c.in.size()) {
                    c.got = 0;
                    c.active = now;
                    Reply reply = answer(updates::InfoRecord::decode(c.in));
                    const auto rec = reply.record.encode();
                    c.out.assign(reinterpret_cast<const char*>(rec.data()), rec.size());
                    c.out += reply.trailing;
                    c.sent = 0;
                    if (reply.file) {
                        c.file.open(*reply.file, std::ios::binary);
                        // fileLeft comes from the SIZE part of "SIZE:NAME". If the file cannot be
                        // opened or has shrunk, the first read in flush comes up short and the
                        // client is dropped.
                        c.fileLeft = std::stoull(reply.record.data.left(reply.record.data.indexOf(':')).toStdString());
                        c.fileName = reply.file->string();
                    }
                    // Tries to send at once; whatever the socket does not take waits for POLLOUT.
                    ok = flush(c, log_);
                }
            }
            if (!ok)
                drop(it);
        }
        // A request begun and never finished does not keep a client: idle
        // counts from the last whole request or reply progress.
        for (auto it = clients.begin(); it != clients.end();)
            it = now - it->active >= limits_.idle ? drop(it) : std::next(it);
        // New connections are accepted only when poll reported the listening socket readable.
        if (r <= 0 || (fds[0].revents & POLLIN) == 0)
            continue;
        // Accepts every pending connection; once none remain, the non-blocking socket makes
        // accept4 fail.
        for (;;) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                break;
            // A maxClients value below 1 is treated as 1.
            if (int(clients.size()) >= std::max(limits_.maxClients, 1)) {
                // Full: the client idle the longest makes room.
                auto oldest = clients.end();
                for (auto it = clients.begin(); it != clients.end(); ++it)
                    if (!it->replying() && (oldest == clients.end() || it->active < oldest->active))
                        oldest = it;
                // Only clients that are not mid-reply can be evicted. If every client is replying,
                // the new connection is closed instead.
                if (oldest == clients.end()) {
                    ::close(fd);
                    continue;
                }
                drop(oldest);
            }
            Client& c = clients.emplace_back();
            c.fd = fd;
            c.active = Clock::now();
        }
    }
    // On stop, open connections are closed without finishing their replies.
    for (auto& c : clients)
        ::close(c.fd);
}

// Generates the key before touching the file and refuses an existing path. The private key is
// written as PEM without encryption.
std::string generateSigningKey(const fs::path& keyFile)
{
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        throw AdminError("Kljuc nije napravljen.");
    Pkey key(raw);
    if (fs::exists(keyFile))
        throw AdminError("Fajl " + keyFile.string() + " vec postoji.");
    // The private key is readable by its owner only, from the first byte on.
    const mode_t old = ::umask(077);
    // With umask 077 the new file gets mode 0600. Mode "x" creates the file exclusively, so a file
    // that appeared after the exists check is not overwritten.
    FILE* f = std::fopen(keyFile.c_str(), "wx");
    ::umask(old);
    if (!f)
        throw AdminError("Ne mogu da napravim fajl " + keyFile.string());
    const bool ok = PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    if (!ok)
        throw AdminError("Kljuc nije upisan u " + keyFile.string());
    unsigned char pub[32];
    std::size_t len = sizeof pub;
    if (EVP_PKEY_get_raw_public_key(key.get(), pub, &len) != 1 || len != 32)
        throw AdminError("Javni kljuc nije dostupan.");
    // The 32 raw public bytes become 44 base64 characters.
    return QByteArray(reinterpret_cast<const char*>(pub), 32).toBase64().toStdString();
}

std::string signFile(const fs::path& keyFile, const fs::path& file)
{
    // Reads the whole file into memory and signs its bytes.
    return signBytes(keyFile, readText(file));
}

std::string signBytes(const fs::path& keyFile, const std::string& data)
{
    Pkey key = readPrivateKey(keyFile);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char sig[64];
    std::size_t len = sizeof sig;
    // Ed25519 signs in a single pass with no separate digest, hence the null digest and a single
    // EVP_DigestSign call. The result must be exactly 64 bytes.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
        len != 64)
        throw AdminError("Potpisivanje nije uspelo.");
    return std::string(reinterpret_cast<const char*>(sig), 64);
}

void publishOfficialFile(const fs::path& dir, int module, const std::string& versionText, const fs::path& keyFile,
                         const fs::path& file)
{
    if (!fs::is_regular_file(file))
        throw AdminError("Fajl " + file.string() + " ne postoji.");
    const std::string name = file.filename().string();
    // "official" is refused because that name holds the module's description.
    if (!plainName(name) || name == "official")
        throw AdminError("Ime fajla " + name + " nije dozvoljeno.");
    std::string version = versionText;
    // Without an explicit version, the file's embedded version stamp is used; a given version must
    // parse as four numbers.
    if (version.empty()) {
        const auto v = platform::fileVersion(QString::fromStdString(file.string()));
        if (!v.present())
            throw AdminError("Fajl nema verziju; zadajte --version.");
        version = platform::fileVersionText(v).toStdString();
    } else if (!platform::FileVersion::parse(QString::fromStdString(version))) {
        throw AdminError("Verzija mora imati cetiri broja razdvojena tackom: " + version);
    }
    const fs::path folder = dir / std::to_string(module);
    fs::create_directories(folder);
    // Read before anything is overwritten, so the earlier release's files can be removed at the
    // end.
    const auto previous = readOfficialFile(dir, module);

    // The copy is hashed as it is written, so the manifest describes exactly
    // the bytes the server will send.
    QFile in(QString::fromStdString(file.string()));
    // QSaveFile writes to a temporary file and renames it into place only on commit, so the served
    // copy is never half written.
    QSaveFile copy(QString::fromStdString((folder / name).string()));
    if (!in.open(QIODevice::ReadOnly))
        throw AdminError("Ne mogu da procitam " + file.string());
    if (!copy.open(QIODevice::WriteOnly))
        throw AdminError("Ne mogu da upisem " + (folder / name).string());
    updates::Sha256 hash;
    updates::UpdateManifest manifest;
    manifest.module = module;
    manifest.version = QString::fromStdString(version);
    QByteArray chunk;
    // Copies in 1 MiB reads, hashing and counting each chunk. An empty file is refused, in line
    // with GETF never offering size 0.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (copy.write(chunk) != chunk.size())
            throw AdminError("Ne mogu da upisem " + (folder / name).string());
        hash.add(chunk.constData(), std::size_t(chunk.size()));
        manifest.size += chunk.size();
    }
    if (in.error() != QFileDevice::NoError || manifest.size == 0)
        throw AdminError("Ne mogu da procitam " + file.string());
    manifest.sha256 = hash.result();
    const QByteArray manifestText = manifest.text();
    const std::string signature = signBytes(keyFile, manifestText.toStdString());

    const auto writeAtomically = [](const fs::path& target, const QByteArray& bytes) {
        QSaveFile out(QString::fromStdString(target.string()));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw AdminError("Ne mogu da upisem " + target.string());
    };
    // File, manifest and signature first, the description last: a server
    // reading in between still finds a consistent older or newer description
    // (a client given the manifest of one and the bytes of the other refuses
    // them).
    if (!copy.commit())
        throw AdminError("Ne mogu da upisem " + (folder / name).string());
    writeAtomically(folder / (name + ".manifest"), manifestText);
    writeAtomically(folder / (name + ".manifest.sig"), QByteArray::fromStdString(signature));
    writeAtomically(folder / "official", QByteArray::fromStdString("version=" + version + "\nfile=" + name + "\n"));
    std::error_code ec;
    fs::remove(folder / (name + ".sig"), ec);  // a bare signature of an earlier release
    // With the same name, the old files were already replaced in place. Only a previous release
    // under a different name leaves files to delete, and errors doing so are ignored.
    if (previous && previous->file.filename() != name) {
        fs::remove(previous->file, ec);
        fs::remove(previous->manifest, ec);
        fs::remove(previous->manifestSignature, ec);
        fs::remove(previous->file.string() + ".sig", ec);
    }
}

}  // namespace os::admin
