#pragma once

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace os::updates {

// Connection and request failures of the version-check client.
class EInfoClientException : public std::runtime_error {
public:
    explicit EInfoClientException(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};

// One record of the version server's protocol: three fields of a length
// byte and 100 characters, 303 bytes in all.
inline constexpr int kInfoFieldSize = 100;
inline constexpr int kInfoRecordSize = 3 * (1 + kInfoFieldSize);
using InfoRecordBytes = std::array<unsigned char, kInfoRecordSize>;

struct InfoRecord {
    QByteArray command;
    QByteArray host;
    QByteArray data;

    // Texts longer than 100 characters are cut; the padding after each text
    // is zero, so nothing of an earlier record goes on the wire.
    InfoRecordBytes encode() const;
    static InfoRecord decode(const InfoRecordBytes& bytes);
};

// The client of the installation's version server: asks whether a file of a
// module is current and fetches the newer one. Each request runs on a
// worker thread and the caller waits for it; an exception inside reaches the
// caller. Reads time out (the server may hang), each request has an overall
// deadline (the server may trickle), and a fetched file is written to a
// temporary file, hashed on the way, that the caller checks before it
// replaces anything.
class TInfoClient {
public:
    enum State {
        NeverAsked = 0,
        Ready = 1,       // "CHECK" answered "OK"
        NoData = 3,      // "VERSN" answered "NOINDATA"
        NotReady = 4,    // "NOREADY"
        Current = 5,     // "VERSN" answered "OK"
        NewVersion = 6,  // "VERSN" answered "NEW"
    };

    static constexpr int kDefaultPort = 35555;

    TInfoClient();
    ~TInfoClient();
    TInfoClient(const TInfoClient&) = delete;
    TInfoClient& operator=(const TInfoClient&) = delete;

    void setHost(const QString& host);
    void setPort(int port);
    void setModule(int module);
    void setVersion(const QString& version);
    void setFolder(const QString& folder);
    // "infoserver_addr": empty gives localhost, a value without ":" the host,
    // "host:port" both (port 35555 when it is not a number).
    void setAddress(const QString& address);
    void setReadTimeout(std::chrono::milliseconds timeout);
    void setConnectTimeout(std::chrono::milliseconds timeout);
    // The longest one request (check, askVersion, fetchFile, fetchManifest)
    // may take, whatever the server sends meanwhile.
    void setRequestDeadline(std::chrono::milliseconds deadline);
    // Downloads larger than this are refused before a byte is written.
    void setMaxFileSize(std::int64_t bytes);

    QString host() const;
    int port() const;
    int module() const;
    int state() const;

    // Throws EInfoClientException "Nije uspela konekcija na server: ...".
    void connect();
    void disconnect();
    bool connected() const;

    void check();
    // Throws "ModulID nije postavljen" / "Verzija aplikacije nije postavljena"
    // before contacting the server.
    void askVersion();
    // The "GETF" exchange when the state is NewVersion. True when the file
    // was received whole into a temporary file in the folder (fetchedPath());
    // the named file itself is not touched.
    bool fetchFile();
    // The signed manifest of the module's current file ("GETS"): its text
    // and the 64 raw bytes of its Ed25519 signature; both empty when the
    // server has none.
    struct SignedManifest {
        QByteArray text;
        QByteArray signature;
    };
    SignedManifest fetchManifest();

    // The temporary file of the last fetchFile(), the plain file name the
    // server gave for it, and the SHA-256 (32 raw bytes) of what was written.
    // The caller renames or removes the temporary file.
    QString fetchedPath() const;
    QString fetchedName() const;
    QByteArray fetchedSha256() const;

private:
    template <class F>
    auto runTask(F&& f);

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace os::updates
