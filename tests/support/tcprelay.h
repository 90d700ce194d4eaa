#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace os::test {

// A TCP relay on loopback between the programs under test and a server. It
// forwards both ways and, when told, pulls the cable: once a given number of
// bytes (both directions, all connections together) has passed, every open
// connection is reset and new ones are refused until the cable is put back.
class TcpRelay {
public:
    // Listens on 127.0.0.1 at a port of the system's choosing.
    TcpRelay(std::string targetHost, int targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return port_; }

    // Counting starts again from 0; the cable is pulled at `bytes`.
    void dropAfter(std::uint64_t bytes);
    // Counting starts again from 0; everything passes.
    void passAll();

    // Bytes forwarded since the last dropAfter/passAll.
    std::uint64_t bytes() const { return bytes_.load(); }
    // The cable was pulled since the last dropAfter.
    bool dropped() const { return dropped_.load(); }
    // Connections accepted since the relay started.
    int connections() const { return connections_.load(); }

private:
    struct Loop;
    void run();

    std::string host_;
    int targetPort_ = 0;
    int port_ = 0;
    std::atomic<std::uint64_t> bytes_{0};
    std::atomic<std::uint64_t> limit_{0};  // 0: no limit
    std::atomic<bool> dropped_{false};
    std::atomic<int> connections_{0};
    std::unique_ptr<Loop> loop_;
};

}  // namespace os::test
