/*
 * Builds the connect options for a PostgreSQL server, looks into the open connection through the
 * client library, cuts it when an answer is overdue and judges the rights of its login. The socket
 * that serverSocket() finds is the kind of value AnswerWatchdog::arm() takes, and its -1 for
 * "unknown" leaves the watchdog unarmed. The watchdog's own thread shares its state with callers
 * under one mutex, and disarm() tells whether the cut happened. serverLoginProblem() needs an open
 * connection, as it asks the server itself.
 */
#include "ServerConnection.h"

#include "Database.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <dlfcn.h>
#include <sys/socket.h>

namespace {
bool isLocal(const QString& host)
{
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) ||
           host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// The client library's C interface, looked up in the copy the driver has loaded already.
struct ClientLibrary
{
    // Both stay null when the library or the symbol is not found, so callers test them before use.
    int (*socket)(const void*) = nullptr;
    int (*status)(const void*) = nullptr;

    static const ClientLibrary& get()
    {
        // Looked up once per process, at the first call. A first call before the driver has loaded
        // the library would keep the null pointers for good.
        static const ClientLibrary lib = [] {
            ClientLibrary l;
            // RTLD_NOLOAD gives a handle only if the library is already loaded, so a second copy
            // that knows nothing of the driver's connections is never brought in.
            void* h = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
            if (!h)
                return l;
            l.socket = reinterpret_cast<int (*)(const void*)>(dlsym(h, "PQsocket"));
            l.status = reinterpret_cast<int (*)(const void*)>(dlsym(h, "PQstatus"));
            dlclose(h); // the driver keeps it loaded
            return l;
        }();
        return lib;
    }
};

// Gives null for an invalid database or another driver's handle, so that no foreign pointer
// reaches the library's functions.
const void* connectionHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The driver names the type by the library's struct ("pg_conn*") or its typedef.
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The variant holds the pointer itself, so constData() is the address of that pointer and is
    // read through once.
    return *static_cast<void* const*>(v.constData());
}
} // namespace

QString defaultSslMode(const QString& host)
{
    return isLocal(host) ? QStringLiteral("prefer") : QStringLiteral("verify-full");
}

QString serverConnectOptions(const QString& host, const QString& sslMode,
                             const QString& sslRootCert, int answerTimeoutMs)
{
    const QString mode = sslMode.trimmed().isEmpty() ? defaultSslMode(host) : sslMode.trimmed();
    // Rounds up to whole seconds with a floor of 2: 2500 ms gives 3, 500 ms gives 2, and no
    // time-out gives 10.
    const int connectSecs = answerTimeoutMs > 0 ? qMax(2, (answerTimeoutMs + 999) / 1000) : 10;
    QStringList options{QStringLiteral("connect_timeout=%1").arg(connectSecs),
                        QStringLiteral("sslmode=") + mode};
    if (!sslRootCert.trimmed().isEmpty())
        options << QStringLiteral("sslrootcert=") + sslRootCert.trimmed();
    // "prefer" may end up without TLS, where required channel binding would make the login fail.
    const bool tlsCertain = mode == QLatin1String("require") ||
                            mode == QLatin1String("verify-ca") ||
                            mode == QLatin1String("verify-full");
    if (tlsCertain)
        options << QStringLiteral("channel_binding=require");
    // A server host that went away without closing is noticed within about a minute.
    options << QStringLiteral("keepalives=1") << QStringLiteral("keepalives_idle=30")
            << QStringLiteral("keepalives_interval=10") << QStringLiteral("keepalives_count=3");
    return options.join(QLatin1Char(';'));
}

int serverSocket(const QSqlDatabase& db)
{
    const ClientLibrary& lib = ClientLibrary::get();
    const void* conn = connectionHandle(db);
    return conn && lib.socket ? lib.socket(conn) : -1;
}

bool serverConnectionBroken(const QSqlDatabase& db)
{
    const ClientLibrary& lib = ClientLibrary::get();
    const void* conn = connectionHandle(db);
    constexpr int kConnectionBad = 1; // CONNECTION_BAD of the library's ConnStatusType
    return conn && lib.status && lib.status(conn) == kConnectionBad;
}

// m_thread is declared last in the class, so the mutex, condition and flags exist before run()
// starts using them.
AnswerWatchdog::AnswerWatchdog() : m_thread([this] { run(); })
{
}

AnswerWatchdog::~AnswerWatchdog()
{
    {
        // Set under the mutex, so the thread cannot miss it between testing m_stop and starting to
        // wait.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void AnswerWatchdog::arm(int socket, int timeoutMs)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_socket = socket;
        m_armed = socket >= 0 && timeoutMs > 0;
        m_fired = false;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // With the thread asleep until second 5, a new deadline at second 8 needs no wake, but one
        // at second 2 does.
        wake = m_armed && (m_idle || m_deadline < m_sleepingUntil);
    }
    if (wake)
        m_wake.notify_all();
}

// The cut is made under the same mutex, so once this returns the socket is not touched until the
// next arm(). Disarm before closing the connection, or a reused descriptor number could be shut
// down.
bool AnswerWatchdog::disarm()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = false;
    return m_fired;
}

void AnswerWatchdog::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (!m_armed) {
            m_idle = true;
            m_wake.wait(lock);
            m_idle = false;
            continue;
        }
        // A later arming moves the deadline on without waking this thread: at the old deadline
        // it finds the new one and sleeps again.
        m_sleepingUntil = m_deadline;
        // The wait releases the mutex, so the state may have changed meanwhile: a statement
        // disarmed or re-armed with a later deadline must not be cut.
        if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed &&
            std::chrono::steady_clock::now() >= m_deadline) {
            // The statement's thread is blocked reading this socket; shutting it down (not
            // closing it, the library still owns it) makes that read end at once.
            ::shutdown(m_socket, SHUT_RDWR);
            m_fired = true;
            m_armed = false;
        }
    }
}

// A failed query also yields a refusal, so a login whose rights are unknown does not pass.
// Ownership is tested before the right to create, so a login with both is told of the ownership.
QString serverLoginProblem(Database& db, const QString& roleToUse)
{
    if (db.engine() != Engine::PostgreSQL)
        return {};
    QSqlQuery q;
    // MEMBER, not USAGE: a member that does not inherit may still SET ROLE to the owner.
    if (!db.query(q, QStringLiteral("SELECT current_user, EXISTS (SELECT 1 FROM pg_class c JOIN "
                                    "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
                                    "current_schema() AND c.relkind IN ('r', 'v', 'S') AND "
                                    "pg_has_role(current_user, c.relowner, 'MEMBER')), "
                                    "has_schema_privilege(current_schema(), 'CREATE')")) ||
        !q.next())
        return QStringLiteral("The rights of the server login cannot be checked: %1")
            .arg(db.lastErrorText());
    const QString login = q.value(0).toString();
    const bool owner = q.value(1).toBool();
    const bool creates = q.value(2).toBool();
    const QString use =
        QStringLiteral("Zelmora refuses it: log in with a login of the role %1 (see "
                       "postgresql-roles.sql, which gives the tables to the role zelmora_owner, "
                       "that no program logs in as).")
            .arg(roleToUse);
    if (owner)
        return QStringLiteral("The server login %1 owns the Zelmora tables, so it could change or "
                              "remove anything in them, the audit log too. ")
                   .arg(login) +
               use;
    if (creates)
        return QStringLiteral("The server login %1 may create tables in the schema of the "
                              "Zelmora tables. ")
                   .arg(login) +
               use;
    return {};
}
