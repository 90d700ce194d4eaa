/*
 * Client for the update server. It exchanges fixed-size records of three length-prefixed fields
 * (command, this machine's host name, data) over one TCP socket: it asks whether the server is
 * ready and whether a module has a newer version, and it downloads the new file or a signed
 * manifest. All state lives in Impl and is shared by the public methods. connect opens the socket
 * on the calling thread, while check, askVersion, fetchFile and fetchManifest each run their
 * exchange on a worker thread through runTask and wait for it. After connect, askVersion must set
 * the state to NewVersion before fetchFile does anything; the result is then read through
 * fetchedPath, fetchedName and fetchedSha256.
 */
#include "updates/infoclient.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <mutex>

#include "updates/updatemanifest.h"

namespace os::updates {

// The Qt message becomes the std::runtime_error text in UTF-8, so what() gives it to handlers
// outside Qt.
EInfoClientException::EInfoClientException(const QString& message) : std::runtime_error(message.toStdString()) {}

// Each field takes 1 + kInfoFieldSize bytes: a length byte, then the bytes themselves. A longer
// field is cut to kInfoFieldSize. With field size F, the host's length byte sits at offset F + 1
// and the data's at 2F + 2.
InfoRecordBytes InfoRecord::encode() const
{
    InfoRecordBytes out{};  // zero padding: no bytes of earlier records leak
    const QByteArray* fields[] = {&command, &host, &data};
    for (int i = 0; i < 3; ++i) {
        const QByteArray& f = *fields[i];
        const int n = int(std::min<qsizetype>(f.size(), kInfoFieldSize));
        const int at = i * (1 + kInfoFieldSize);
        out[std::size_t(at)] = static_cast<unsigned char>(n);
        std::memcpy(out.data() + at + 1, f.constData(), std::size_t(n));
    }
    return out;
}

InfoRecord InfoRecord::decode(const InfoRecordBytes& bytes)
{
    InfoRecord r;
    QByteArray* fields[] = {&r.command, &r.host, &r.data};
    for (int i = 0; i < 3; ++i) {
        const int at = i * (1 + kInfoFieldSize);
        // A length byte larger than the field is clamped, so a malformed record cannot read into
        // the next field or past the buffer.
        const int n = std::min<int>(bytes[std::size_t(at)], kInfoFieldSize);
        *fields[i] = QByteArray(reinterpret_cast<const char*>(bytes.data() + at + 1), n);
    }
    return r;
}

// The connection and protocol state of one client. The timeouts and maxFileSize are defaults that
// the setters replace, and state stays NeverAsked until a reply moves it.
struct TInfoClient::Impl {
    QString host = QStringLiteral("localhost");
    int port = kDefaultPort;
    int module = -1;
    QString version;
    int state = NeverAsked;
    QString folder;
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds readTimeout{30000};
    std::chrono::milliseconds requestDeadline{300000};
    // There is no deadline until runTask sets one at the start of each request.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::int64_t maxFileSize = 512LL * 1024 * 1024;
    // -1 means not connected; connected() and every read test it.
    int fd = -1;
    QString fetchedPath;
    QString fetchedName;
    QByteArray fetchedSha256;

    // Resets fd to -1, so a second call does nothing and connected() turns false.
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    // Waits until fd is readable (or writable); false on time-out.
    bool wait(short events, std::chrono::milliseconds timeout) const
    {
        pollfd p{fd, events, 0};
        int r;
        do {
            // The poll is retried when a signal interrupts it; any other error or a time-out
            // returns false.
            r = ::poll(&p, 1, int(timeout.count()));
        } while (r < 0 && errno == EINTR);
        return r > 0;
    }

    void readExactly(unsigned char* buf, std::size_t size) const
    {
        std::size_t got = 0;
        while (got < size) {
            if (fd < 0)
                throw EInfoClientException(QStringLiteral("Veza sa serverom nije otvorena."));
            // Each wait is bounded by both readTimeout and the time left before the request
            // deadline. For example, with a 30 s read time-out and 10 s left, it waits 10 s and
            // reports an unfinished answer; with 60 s left, it waits 30 s and reports that the
            // server did not answer.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                throw EInfoClientException(QStringLiteral("Server nije završio odgovor na vreme."));
            if (!wait(POLLIN, std::min(readTimeout, left)))
                throw EInfoClientException(left < readTimeout
                                               ? QStringLiteral("Server nije završio odgovor na vreme.")
                                               : QStringLiteral("Server nije odgovorio na vreme."));
            const ssize_t n = ::recv(fd, buf + got, size - got, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes means the peer closed the connection; a negative count other than EINTR
            // carries the system error text.
            if (n <= 0)
                throw EInfoClientException(n == 0 ? QStringLiteral("Server je zatvorio vezu.")
                                                  : QString::fromLocal8Bit(std::strerror(errno)));
            got += std::size_t(n);
        }
    }

    void writeAll(const unsigned char* buf, std::size_t size) const
    {
        // Write errors are not reported: the read that follows tells.
        std::size_t sent = 0;
        while (fd >= 0 && sent < size) {
            // MSG_NOSIGNAL stops a peer that closed the connection from raising SIGPIPE in this
            // process.
            const ssize_t n = ::send(fd, buf + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            sent += std::size_t(n);
        }
    }

    InfoRecord exchange(const QByteArray& command, const QByteArray& data) const
    {
        // Every request carries this machine's host name in the host field.
        InfoRecord request{command, QSysInfo::machineHostName().toLatin1(), data};
        const InfoRecordBytes out = request.encode();
        writeAll(out.data(), out.size());
        InfoRecordBytes in{};
        // The reply is read as one whole record of the fixed size before it is decoded.
        readExactly(in.data(), in.size());
        return InfoRecord::decode(in);
    }

    // Inside AskVersion only "OK" is acted on.
    void doCheck(bool onlyOk)
    {
        const InfoRecord r = exchange("CHECK", {});
        // A reply for another command leaves the state as it was.
        if (r.command != "CHECK")
            return;
        // With onlyOk set, a NOREADY reply keeps the earlier state, so askVersion goes on to VERSN
        // only after an OK.
        if (r.data == "OK")
            state = Ready;
        else if (r.data == "NOREADY" && !onlyOk)
            state = NotReady;
    }

    void doVersion()
    {
        // The data is the module number and the version joined by a colon; for example, module 3
        // and version "2.1" give "3:2.1". A reply other than the four known answers leaves the
        // state unchanged.
        const QByteArray data = QByteArray::number(module) + ':' + version.toLatin1();
        const InfoRecord r = exchange("VERSN", data);
        if (r.command != "VERSN")
            return;
        if (r.data == "OK")
            state = Current;
        else if (r.data == "NEW")
            state = NewVersion;
        else if (r.data == "NOINDATA")
            state = NoData;
        else if (r.data == "NOREADY")
            state = NotReady;
    }

    // Keeps the name a single entry inside folder. Separators, a drive colon, "..", NUL and blank
    // names are refused, e.g. "../x" and even "a..b".
    static bool plainFileName(const QString& name)
    {
        if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return false;
        return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
               !name.contains(QLatin1Char(':')) && !name.contains(QLatin1String("..")) &&
               !name.contains(QChar(0));
    }

    bool doFetch()
    {
        // Earlier results are cleared first, so a failed fetch leaves no stale path behind.
        fetchedPath.clear();
        fetchedName.clear();
        fetchedSha256.clear();
        const InfoRecord r = exchange("GETF", QByteArray::number(module));
        if (r.command != "GETF")
            return false;
        // The reply data is "size:name", e.g. "1048576:setup.zip". A missing colon, a size that
        // does not parse or is not positive, or a refused name gives false before any file bytes
        // are read.
        const qsizetype colon = r.data.indexOf(':');
        if (colon < 0)
            return false;
        bool ok = false;
        std::int64_t size = r.data.left(colon).trimmed().toLongLong(&ok);
        if (!ok)
            size = 0;
        const QString name = QString::fromLatin1(r.data.mid(colon + 1));
        if (!plainFileName(name) || size <= 0)
            return false;
        if (size > maxFileSize) {
            // The bytes that follow would be taken for the next record.
            close();
            return false;
        }
        // A hidden temporary file in folder, named "." + name + six random characters (e.g.
        // ".setup.zip.AbC123"). It is removed automatically unless the download completes.
        QTemporaryFile file(QDir(folder).filePath(QLatin1Char('.') + name + QStringLiteral(".XXXXXX")));
        file.setAutoRemove(true);
        if (!file.open()) {
            close();
            throw EInfoClientException(QStringLiteral("Ne mogu da napravim privremeni fajl u ") + folder + ": " +
                                       file.errorString());
        }
        // The file is read in chunks of at most 64 KiB, each written and hashed before the next,
        // so memory does not grow with the file size.
        std::vector<unsigned char> buf(64 * 1024);
        Sha256 hash;
        std::int64_t left = size;
        while (left > 0) {
            const std::size_t chunk = std::size_t(std::min<std::int64_t>(left, std::int64_t(buf.size())));
            try {
                readExactly(buf.data(), chunk);
            } catch (...) {
                close();
                throw;
            }
            if (file.write(reinterpret_cast<const char*>(buf.data()), qint64(chunk)) != qint64(chunk)) {
                close();
                throw EInfoClientException(QStringLiteral("Greska pri upisu fajla: ") + file.errorString());
            }
            hash.add(reinterpret_cast<const char*>(buf.data()), chunk);
            left -= std::int64_t(chunk);
        }
        // A failed flush returns false, and the temporary file is removed on return.
        if (!file.flush())
            return false;
        // Only a complete, flushed download is kept, and its path, name and hash are published
        // together.
        file.setAutoRemove(false);
        fetchedPath = file.fileName();
        fetchedName = name;
        fetchedSha256 = hash.result();
        return true;
    }

    // Reply data "N:" + base64 of the signature, then N bytes of manifest.
    SignedManifest doManifest()
    {
        const InfoRecord r = exchange("GETS", QByteArray::number(module));
        if (r.command != "GETS")
            return {};
        // For example, "512:..." means 512 bytes of manifest follow the record. A missing colon
        // gives size 0, and a bad count returns an empty manifest without reading anything more.
        const qsizetype colon = r.data.indexOf(':');
        bool ok = false;
        const int size = colon < 0 ? 0 : r.data.left(colon).toInt(&ok);
        if (!ok || size <= 0)
            return {};
        if (size > kMaxManifestSize) {
            close();  // the bytes that follow would be taken for the next record
            return {};
        }
        QByteArray text(size, Qt::Uninitialized);
        try {
            readExactly(reinterpret_cast<unsigned char*>(text.data()), std::size_t(size));
        } catch (...) {
            close();
            throw;
        }
        // The signature is decoded strictly. Anything that is not valid base64 of exactly 64 bytes
        // gives an empty result, though the manifest bytes have already been read from the stream.
        const auto sig = QByteArray::fromBase64Encoding(r.data.mid(colon + 1), QByteArray::AbortOnBase64DecodingErrors);
        if (!sig || sig.decoded.size() != 64)
            return {};
        return {text, sig.decoded};
    }
};

// Runs one request on a worker thread and waits for it; its exception
// reaches the caller. The request's deadline starts now.
template <class F>
auto TInfoClient::runTask(F&& f)
{
    // The deadline is set on the calling thread before the task starts, so readExactly on the
    // worker sees it. get() blocks the caller and rethrows the task's exception.
    d->deadline = std::chrono::steady_clock::now() + d->requestDeadline;
    return std::async(std::launch::async, std::forward<F>(f)).get();
}

TInfoClient::TInfoClient() : d(std::make_unique<Impl>()) {}

TInfoClient::~TInfoClient()
{
    // The socket is closed when the client is destroyed.
    d->close();
}

void TInfoClient::setHost(const QString& host)
{
    d->host = host;
}

void TInfoClient::setPort(int port)
{
    d->port = port;
}

void TInfoClient::setModule(int module)
{
    d->module = module;
}

void TInfoClient::setVersion(const QString& version)
{
    d->version = version;
}

void TInfoClient::setFolder(const QString& folder)
{
    d->folder = folder;
}

// For example, "srv:8080" gives host srv and port 8080; "srv" or "srv:abc" gives srv with
// kDefaultPort; an empty address returns to localhost with kDefaultPort.
void TInfoClient::setAddress(const QString& address)
{
    const QString a = address.trimmed();
    if (a.isEmpty()) {
        setHost(QStringLiteral("localhost"));
        setPort(kDefaultPort);
        return;
    }
    const qsizetype colon = a.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        setHost(a);
        setPort(kDefaultPort);
        return;
    }
    setHost(a.left(colon));
    bool ok = false;
    const int port = a.mid(colon + 1).trimmed().toInt(&ok);
    setPort(ok ? port : kDefaultPort);
}

void TInfoClient::setReadTimeout(std::chrono::milliseconds timeout)
{
    d->readTimeout = timeout;
}

void TInfoClient::setConnectTimeout(std::chrono::milliseconds timeout)
{
    d->connectTimeout = timeout;
}

void TInfoClient::setRequestDeadline(std::chrono::milliseconds deadline)
{
    d->requestDeadline = deadline;
}

void TInfoClient::setMaxFileSize(std::int64_t bytes)
{
    d->maxFileSize = bytes;
}

QString TInfoClient::host() const
{
    return d->host;
}

int TInfoClient::port() const
{
    return d->port;
}

int TInfoClient::module() const
{
    return d->module;
}

int TInfoClient::state() const
{
    return d->state;
}

bool TInfoClient::connected() const
{
    return d->fd >= 0;
}

void TInfoClient::disconnect()
{
    d->close();
}

void TInfoClient::connect()
{
    // Any earlier connection is dropped first.
    d->close();
    const auto fail = [this](const QString& why) {
        throw EInfoClientException(QStringLiteral("Nije uspela konekcija na server: %1.%2%3")
                                       .arg(d->host, QStringLiteral("\r\n"), why));
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string host = d->host.toStdString();
    const std::string port = std::to_string(d->port);
    if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list); rc != 0)
        fail(QString::fromLocal8Bit(::gai_strerror(rc)));
    // This starts as a message of its own, so an empty address list still produces an error text.
    QString lastError = QStringLiteral("nema adrese");
    // Each address returned by getaddrinfo is tried in turn, IPv4 or IPv6. The first that connects
    // wins, and the error of the last failure is the one reported.
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        // The socket is non-blocking only while connecting, so that poll can bound the attempt
        // with connectTimeout.
        const int flags = ::fcntl(fd, F_GETFL, 0);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc < 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            rc = ::poll(&p, 1, int(d->connectTimeout.count()));
            if (rc == 0) {
                lastError = QStringLiteral("isteklo vreme za povezivanje");
                ::close(fd);
                continue;
            }
            // Once poll reports the socket ready, SO_ERROR tells whether the connect succeeded;
            // errno is set from it for the message below.
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            rc = err == 0 ? 0 : -1;
            errno = err;
        }
        if (rc < 0) {
            lastError = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            continue;
        }
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // Blocking mode is back for the exchanges, which bound their waits with poll instead.
        d->fd = fd;
        break;
    }
    ::freeaddrinfo(list);
    if (d->fd < 0)
        fail(lastError);
}

void TInfoClient::check()
{
    // check records NOREADY too, unlike askVersion.
    runTask([this] { d->doCheck(false); });
}

void TInfoClient::askVersion()
{
    // Both module and version must be set, because together they form the VERSN data.
    if (d->module < 0)
        throw EInfoClientException(QStringLiteral("ModulID nije postavljen"));
    if (d->version.trimmed().isEmpty())
        throw EInfoClientException(QStringLiteral("Verzija aplikacije nije postavljena"));
    runTask([this] {
        d->doCheck(true);
        if (d->state == Ready)
            d->doVersion();
    });
}

bool TInfoClient::fetchFile()
{
    if (d->module < 0)
        throw EInfoClientException(QStringLiteral("ModulID nije postavljen"));
    // Without a NEW answer to askVersion, nothing is requested and false is returned.
    if (d->state != NewVersion)
        return false;
    return runTask([this] { return d->doFetch(); });
}

TInfoClient::SignedManifest TInfoClient::fetchManifest()
{
    if (d->module < 0)
        throw EInfoClientException(QStringLiteral("ModulID nije postavljen"));
    // This does not depend on the state: the manifest can be asked for whenever a module is set.
    return runTask([this] { return d->doManifest(); });
}

QString TInfoClient::fetchedPath() const
{
    return d->fetchedPath;
}

QString TInfoClient::fetchedName() const
{
    return d->fetchedName;
}

QByteArray TInfoClient::fetchedSha256() const
{
    return d->fetchedSha256;
}

}  // namespace os::updates
