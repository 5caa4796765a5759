/*
 * Relays TCP connections from a loopback port to a target port on the same machine and can stall
 * the traffic on demand. One thread runs the poll loop, which accepts clients, opens a server
 * connection for each and copies bytes both ways. Callers steer it through the hold flags and a
 * trigger text guarded by the mutex. A hold applies to all connections at once.
 */
#include "HoldingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
// Returns a connected socket that the caller must close, or -1 with nothing left open.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

struct Pair
{
    int client;
    int server;
};
} // namespace

HoldingProxy::HoldingProxy(int targetPort) : m_target(targetPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the address is 0, so the system picks a free one and getsockname() reads it
    // back. On failure the thread is never started.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

HoldingProxy::~HoldingProxy()
{
    // The loop sees the flag within about one 20 ms poll; the listening socket is closed only
    // after the join, since the loop still uses it.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

void HoldingProxy::holdAnswersAfter(const QByteArray& trigger)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trigger = trigger;
}

void HoldingProxy::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The trigger goes first: once it is empty the loop cannot set m_holdAnswers again after
        // it is reset below.
        m_trigger.clear();
    }
    m_holdAnswers = false;
    m_holdAll = false;
}

void HoldingProxy::run()
{
    std::vector<Pair> pairs;
    char buffer[65536];
    while (!m_stop) {
        std::vector<pollfd> fds;
        const bool all = m_holdAll;
        // Entry 0 is the listener; pair i has its client at 1 + 2i and its server at 2 + 2i.
        fds.push_back({m_listen, short(all ? 0 : POLLIN), 0});
        for (const Pair& p : pairs) {
            // A held direction is not read: its bytes wait in the kernel's queue.
            fds.push_back({p.client, short(all ? 0 : POLLIN), 0});
            fds.push_back({p.server, short(all || m_holdAnswers ? 0 : POLLIN), 0});
        }
        // A short wait, so that hold and release take effect at once.
        if (::poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        const size_t polled = pairs.size(); // a pair accepted below was not polled yet
        if (fds[0].revents & POLLIN) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c >= 0) {
                const int s = connectTo(m_target);
                if (s >= 0)
                    pairs.push_back({c, s});
                else
                    ::close(c);
            }
        }
        std::vector<Pair> alive;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const Pair p = pairs[i];
            // A new pair has no entries in fds, so it is kept for the next round.
            if (i >= polled) {
                alive.push_back(p);
                continue;
            }
            bool open = true;
            const pollfd& fc = fds[1 + 2 * i];
            const pollfd& fs = fds[2 + 2 * i];
            if (fc.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    open = false;
                } else {
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        // The hold is set before the chunk is forwarded, so the next round no
                        // longer reads the server's answer.
                        if (!m_trigger.isEmpty() &&
                            QByteArray::fromRawData(buffer, int(n)).contains(m_trigger))
                            m_holdAnswers = true;
                    }
                    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a
                    // SIGPIPE that would end the process.
                    open = ::send(p.server, buffer, size_t(n), MSG_NOSIGNAL) == n;
                }
            }
            if (open && (fs.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                open = n > 0 && ::send(p.client, buffer, size_t(n), MSG_NOSIGNAL) == n;
            }
            if (open) {
                alive.push_back(p);
            } else {
                ::close(p.client);
                ::close(p.server);
            }
        }
        pairs.swap(alive);
    }
    for (const Pair& p : pairs) {
        ::close(p.client);
        ::close(p.server);
    }
}
