#pragma once

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <thread>

// A TCP relay between a client and a server on this machine that a test can make hold traffic,
// as a cut network path or a server that stopped answering would: held bytes stay queued and
// flow again when released. It runs on a thread of its own, so the test's thread may block in
// the client meanwhile.
class HoldingProxy
{
public:
    explicit HoldingProxy(int targetPort);
    ~HoldingProxy();
    HoldingProxy(const HoldingProxy&) = delete;
    HoldingProxy& operator=(const HoldingProxy&) = delete;

    int port() const { return m_port; } // 0 when it could not listen

    // Holds everything in both directions, new connections included.
    void hold() { m_holdAll = true; }
    // Passes the client's bytes on, and holds the server's answers from the moment the client
    // sends the trigger (a commit, say): the server acts, the client never hears.
    void holdAnswersAfter(const QByteArray& trigger);
    void release();

private:
    void run();
    int m_target;
    int m_port = 0;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_holdAll{false};
    std::atomic<bool> m_holdAnswers{false};
    std::mutex m_mutex;
    QByteArray m_trigger;
    std::thread m_thread;
};
