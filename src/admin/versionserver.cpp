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
#include <list>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "admin/installation.h"
#include "admin/stopsignals.h"
#include "platform/sysutil.h"

namespace fs = std::filesystem;

namespace os::admin {

namespace {

constexpr int kPollMs = 200;
// A client that sends nothing for this long is dropped.
constexpr int kIdleMs = 60000;

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trim(std::string s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    const auto e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool sendAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// Reads one whole record; false when the client went away, stayed idle or
// the server stops.
bool readRecord(int fd, updates::InfoRecordBytes& rec, const std::atomic<bool>& stop)
{
    std::size_t got = 0;
    int idle = 0;
    while (got < rec.size()) {
        if (stop)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, kPollMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0) {
            idle += kPollMs;
            if (idle >= kIdleMs)
                return false;
            continue;
        }
        const ssize_t n = ::recv(fd, rec.data() + got, rec.size() - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += std::size_t(n);
        idle = 0;
    }
    return true;
}

bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
           name.find("..") == std::string::npos;
}

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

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
    o.signature = folder / (name + ".sig");
    return o;
}

VersionServer::VersionServer(fs::path dir, Log log) : dir_(std::move(dir)), log_(std::move(log)) {}

VersionServer::~VersionServer()
{
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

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
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0)
            continue;
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, 16) == 0) {
            listenFd_ = fd;
        } else {
            error = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(list);
    if (listenFd_ < 0)
        throw std::runtime_error("Ne mogu da slusam na portu " + service + ": " + error);
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &len);
    if (bound.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

updates::InfoRecord VersionServer::answer(const updates::InfoRecord& request, std::optional<fs::path>* fileToSend) const
{
    updates::InfoRecord reply{request.command, QSysInfo::machineHostName().toLatin1().left(updates::kInfoFieldSize), {}};
    const std::string data = request.data.toStdString();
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
        if (official && !ec && size > 0) {
            reply.data = QByteArray::number(qulonglong(size)) + ':' +
                         QByteArray::fromStdString(official->file.filename().string());
            if (fileToSend)
                *fileToSend = official->file;
        } else {
            reply.data = "0:";
        }
    } else if (request.command == "GETS") {
        const auto module = moduleOf(data);
        const auto official = module ? readOfficialFile(dir_, *module) : std::nullopt;
        if (official) {
            const std::string sig = readText(official->signature);
            if (sig.size() == 64)
                reply.data = QByteArray::fromStdString(sig).toBase64();
        }
    }
    return reply;
}

void VersionServer::handle(int fd, const std::atomic<bool>& stop) const
{
    updates::InfoRecordBytes in{};
    while (readRecord(fd, in, stop)) {
        const updates::InfoRecord request = updates::InfoRecord::decode(in);
        std::optional<fs::path> file;
        const updates::InfoRecord reply = answer(request, &file);
        const auto out = reply.encode();
        if (!sendAll(fd, out.data(), out.size()))
            break;
        if (file) {
            // Exactly the announced bytes follow; a file that changed size
            // meanwhile ends the connection rather than desynchronise it.
            std::ifstream f(*file, std::ios::binary);
            const std::uint64_t announced = std::stoull(reply.data.left(reply.data.indexOf(':')).toStdString());
            std::uint64_t sent = 0;
            std::vector<char> buf(64 * 1024);
            while (sent < announced && f) {
                f.read(buf.data(), std::streamsize(std::min<std::uint64_t>(buf.size(), announced - sent)));
                const auto n = std::size_t(f.gcount());
                if (n == 0 || !sendAll(fd, buf.data(), n))
                    break;
                sent += n;
            }
            if (sent != announced)
                break;
            log_("Poslat fajl " + file->string());
        }
    }
    ::close(fd);
}

void VersionServer::serve(const std::atomic<bool>& stop)
{
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> workers;
    while (!stop) {
        pollfd p{listenFd_, POLLIN, 0};
        const int r = ::poll(&p, 1, kPollMs);
        for (auto it = workers.begin(); it != workers.end();) {
            if (*it->done) {
                it->thread.join();
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
        if (r <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers.push_back({std::thread([this, fd, done, &stop] {
                               handle(fd, stop);
                               *done = true;
                           }),
                           done});
    }
    for (auto& w : workers)
        w.thread.join();
}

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
    return QByteArray(reinterpret_cast<const char*>(pub), 32).toBase64().toStdString();
}

std::string signFile(const fs::path& keyFile, const fs::path& file)
{
    Pkey key = readPrivateKey(keyFile);
    const std::string data = readText(file);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char sig[64];
    std::size_t len = sizeof sig;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
        len != 64)
        throw AdminError("Potpisivanje fajla " + file.string() + " nije uspelo.");
    return std::string(reinterpret_cast<const char*>(sig), 64);
}

void publishOfficialFile(const fs::path& dir, int module, const std::string& versionText, const fs::path& keyFile,
                         const fs::path& file)
{
    if (!fs::is_regular_file(file))
        throw AdminError("Fajl " + file.string() + " ne postoji.");
    const std::string name = file.filename().string();
    if (!plainName(name) || name == "official")
        throw AdminError("Ime fajla " + name + " nije dozvoljeno.");
    std::string version = versionText;
    if (version.empty()) {
        const auto v = platform::fileVersion(QString::fromStdString(file.string()));
        if (!v.present())
            throw AdminError("Fajl nema verziju; zadajte --version.");
        version = platform::fileVersionText(v).toStdString();
    } else if (!platform::FileVersion::parse(QString::fromStdString(version))) {
        throw AdminError("Verzija mora imati cetiri broja razdvojena tackom: " + version);
    }
    const std::string signature = signFile(keyFile, file);
    const fs::path folder = dir / std::to_string(module);
    fs::create_directories(folder);
    const auto previous = readOfficialFile(dir, module);

    const auto writeAtomically = [](const fs::path& target, const QByteArray& bytes) {
        QSaveFile out(QString::fromStdString(target.string()));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw AdminError("Ne mogu da upisem " + target.string());
    };
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly))
        throw AdminError("Ne mogu da procitam " + file.string());
    // File and signature first, the description last: a server reading in
    // between still finds a consistent older or newer description.
    writeAtomically(folder / name, in.readAll());
    writeAtomically(folder / (name + ".sig"), QByteArray::fromStdString(signature));
    writeAtomically(folder / "official", QByteArray::fromStdString("version=" + version + "\nfile=" + name + "\n"));
    if (previous && previous->file.filename() != name) {
        std::error_code ec;
        fs::remove(previous->file, ec);
        fs::remove(previous->signature, ec);
    }
}

}  // namespace os::admin
