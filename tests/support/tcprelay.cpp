/*
 * Relays TCP on one background thread between loopback clients and a target server. The
 * constructor opens a listener on a loopback port and a wake pipe, then starts run(). The
 * destructor sets stop, writes to the pipe to wake poll, joins the thread and closes every
 * descriptor. Each accepted client gets its own connection to the target, kept as a Link with one
 * pending buffer per direction, and run polls every end each pass. dropAfter and passAll reset the
 * atomic counters that run checks as bytes pass.
 */
#include "support/tcprelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <stdexcept>
#include <thread>
#include <vector>

namespace os::test {

namespace {

// Keeps the existing flags and adds O_NONBLOCK, so send, recv and accept return EAGAIN instead of
// waiting.
void nonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Closes with a reset, as a pulled cable or a dead peer looks to the other end.
void reset(int fd)
{
    if (fd < 0)
        return;
    // Linger on with a zero timeout makes close send a reset and discard unsent data instead of
    // the usual orderly FIN.
    const linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

// Tries each address getaddrinfo returns, in order, until one connects, and returns -1 when
// resolution or every connect fails; the connect blocks, so the relay thread waits here.
int connectTo(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    // Small protocol messages go out at once instead of being held back by Nagle's algorithm.
    if (fd >= 0) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

// One relayed connection: what is read from one end waits here until the
// other end takes it; nothing more is read from an end while its bytes wait.
struct Link {
    int fd[2] = {-1, -1};          // 0: the program, 1: the server
    std::string pending[2];        // bytes on their way to fd[i]
    // Set when either end fails or closes; the link is closed and erased at the end of the same
    // loop pass.
    bool closing = false;

    // Writes what it can without waiting; false when the end is gone.
    bool flush(int to)
    {
        while (!pending[to].empty()) {
            const ssize_t n = ::send(fd[to], pending[to].data(), pending[to].size(), MSG_NOSIGNAL);
            if (n > 0) {
                pending[to].erase(0, static_cast<std::size_t>(n));
                continue;
            }
            // True only when the socket is full or interrupted, and then the bytes stay pending
            // for the next POLLOUT; a zero send or any other error means the end is gone.
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        }
        return true;
    }
};

}  // namespace

struct TcpRelay::Loop {
    int listener = -1;
    int wake[2] = {-1, -1};
    std::atomic<bool> stop{false};
    std::list<Link> links;
    std::thread thread;

    // Both ends of every link get a reset, so each peer sees a dropped connection rather than an
    // orderly close.
    void cutAll()
    {
        for (Link& l : links) {
            reset(l.fd[0]);
            reset(l.fd[1]);
        }
        links.clear();
    }
};

TcpRelay::TcpRelay(std::string targetHost, int targetPort)
    : host_(std::move(targetHost)), targetPort_(targetPort), loop_(std::make_unique<Loop>())
{
    loop_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(loop_->listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets bind choose a free port, which getsockname reads back into port_.
    a.sin_port = 0;
    if (::bind(loop_->listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(loop_->listener, 64) != 0)
        throw std::runtime_error(std::string("relay: cannot listen: ") + std::strerror(errno));
    socklen_t len = sizeof a;
    ::getsockname(loop_->listener, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    nonBlocking(loop_->listener);
    if (::pipe2(loop_->wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("relay: no pipe");
    // Started last, because run uses both the listener and the pipe.
    loop_->thread = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay()
{
    loop_->stop = true;
    // Without this byte the thread could sit in poll for up to 200 ms before it sees stop.
    [[maybe_unused]] const auto n = ::write(loop_->wake[1], "x", 1);
    loop_->thread.join();
    for (Link& l : loop_->links) {
        ::close(l.fd[0]);
        ::close(l.fd[1]);
    }
    ::close(loop_->listener);
    ::close(loop_->wake[0]);
    ::close(loop_->wake[1]);
}

void TcpRelay::dropAfter(std::uint64_t bytes)
{
    bytes_ = 0;
    // A limit of 0 means no limit, so dropAfter(0) becomes 1 and the first forwarded byte pulls
    // the cable.
    limit_ = bytes == 0 ? 1 : bytes;
    dropped_ = false;
}

void TcpRelay::passAll()
{
    bytes_ = 0;
    limit_ = 0;
    dropped_ = false;
}

void TcpRelay::run()
{
    Loop& L = *loop_;
    std::vector<char> buf(64 * 1024);
    while (!L.stop) {
        // The listener and the wake pipe take indexes 0 and 1; link ends follow from index 2 in
        // the same order as owners, which the handling loop relies on.
        std::vector<pollfd> fds{{L.listener, POLLIN, 0}, {L.wake[0], POLLIN, 0}};
        std::vector<std::pair<Link*, int>> owners;
        for (Link& l : L.links)
            for (int end = 0; end < 2; ++end) {
                short ev = 0;
                // Back pressure: an end is not read while its earlier bytes still wait for the
                // other end.
                if (l.pending[1 - end].empty())
                    ev |= POLLIN;  // read only when the other end took the last bytes
                if (!l.pending[end].empty())
                    ev |= POLLOUT;
                fds.push_back({l.fd[end], ev, 0});
                owners.emplace_back(&l, end);
            }
        if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR)
            break;
        if (fds[1].revents) {
            char drain[64];
            while (::read(L.wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            for (;;) {
                // Accepts until EAGAIN, since the listener is non-blocking. New links are added to
                // a std::list, so the Link addresses already held in owners stay valid.
                const int c = ::accept4(L.listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0)
                    break;
                ++connections_;
                if (dropped_) {
                    reset(c);  // the cable is out
                    continue;
                }
                const int s = connectTo(host_, targetPort_);
                if (s < 0) {
                    reset(c);
                    continue;
                }
                const int one = 1;
                ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                nonBlocking(c);
                nonBlocking(s);
                Link l;
                l.fd[0] = c;
                l.fd[1] = s;
                L.links.push_back(std::move(l));
            }
        }
        bool cut = false;
        for (std::size_t i = 0; i < owners.size() && !cut; ++i) {
            auto [link, end] = owners[i];
            const short re = fds[i + 2].revents;
            // A link already marked closing is not read or written again in this pass.
            if (link->closing || re == 0)
                continue;
            const int other = 1 - end;
            if (re & POLLOUT) {
                if (!link->flush(end))
                    link->closing = true;
            }
            if (re & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(link->fd[end], buf.data(), buf.size(), 0);
                if (n > 0) {
                    std::uint64_t take = static_cast<std::uint64_t>(n);
                    const std::uint64_t limit = limit_.load();
                    // Reaching the limit exactly also cuts. For example, with limit 1000, bytes_
                    // 900 and a read of 300, 1200 ≥ 1000, so take is 100. Those 100 bytes are
                    // queued, bytes_ becomes 1000, and every link is reset.
                    if (limit > 0 && bytes_ + take >= limit) {
                        take = limit > bytes_ ? limit - bytes_ : 0;
                        cut = true;
                    }
                    bytes_ += take;
                    link->pending[other].append(buf.data(), take);
                    if (!link->flush(other))
                        link->closing = true;
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    // One end left: hand on what it said, then close the other.
                    link->flush(other);
                    link->closing = true;
                }
            }
        }
        // dropped_ stays true until dropAfter or passAll, so later accepts are reset at once. The
        // continue skips the cleanup loop, because cutAll has already emptied links.
        if (cut) {
            dropped_ = true;
            L.cutAll();
            continue;
        }
        for (auto it = L.links.begin(); it != L.links.end();) {
            if (it->closing) {
                ::close(it->fd[0]);
                ::close(it->fd[1]);
                it = L.links.erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace os::test
