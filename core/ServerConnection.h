#pragma once

#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class Database;

// How a server connection protects its login. On the local machine (127.0.0.1, localhost, a
// socket folder) TLS is used when the server offers it ("prefer"); towards another host the
// server must prove who it is ("verify-full" against the root certificate), so a fake server on
// the path cannot ask for the password in clear. Channel binding is required wherever TLS is
// certain, which ties the SCRAM login to that TLS session.
QString defaultSslMode(const QString& host);
// The driver's connect options: time-out, TLS mode, root certificate, channel binding, and TCP
// keepalives so that a connection whose server vanished is noticed. With an answer time-out
// (milliseconds, 0: none) the connect time-out follows it (the client library's least is 2 s).
QString serverConnectOptions(const QString& host, const QString& sslMode,
                             const QString& sslRootCert, int answerTimeoutMs = 0);

// What the client library knows of an open server connection. The library is the one the
// driver loaded; when it cannot be reached, the socket is -1 and the state is taken as good.
int serverSocket(const QSqlDatabase& db);
bool serverConnectionBroken(const QSqlDatabase& db);

// Cuts a server connection whose statement has not been answered by its deadline, so that the
// waiting caller gets a lost connection instead of hanging: a paused server or a held network
// path answers neither the statement nor the server-side time-out, and TCP keepalives are
// acknowledged by the kernel all the same.
class AnswerWatchdog
{
public:
    AnswerWatchdog();
    ~AnswerWatchdog();
    AnswerWatchdog(const AnswerWatchdog&) = delete;
    AnswerWatchdog& operator=(const AnswerWatchdog&) = delete;

    void arm(int socket, int timeoutMs);
    // True when the connection was cut since arming.
    bool disarm();

private:
    void run();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_armed = false;
    bool m_fired = false;
    int m_socket = -1;
    std::chrono::steady_clock::time_point m_deadline;
    // What the thread sleeps towards: woken only for an earlier deadline, so that a run of
    // statements does not wake it for each one.
    bool m_idle = false;
    std::chrono::steady_clock::time_point m_sleepingUntil;
    std::thread m_thread;
};

// A program's server login may do its own work and nothing more. Empty when the login is fit;
// else the refusal, naming `roleToUse` (zelmora_station, zelmora_admin): a login that owns the
// tables (or may act as their owner) ignores every grant and revoke, the audit log's too, and a
// login that may create in their schema can put objects of its own beside them.
QString serverLoginProblem(Database& db, const QString& roleToUse);
