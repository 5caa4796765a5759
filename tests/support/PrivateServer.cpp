/*
 * Builds a throwaway PostgreSQL cluster in a temporary folder and controls it with the server's
 * own programs. start() comes first: it finds the programs, makes the password, runs initdb,
 * starts the server on a free port, then creates the role, the database and the schema over SQL.
 * The other calls reuse the folder, port and password it left in the members. Programs go through
 * run(), SQL through execAs(), and both leave their failure text for error(). m_running decides
 * whether the destructor still has a server to stop.
 */
#include "PrivateServer.h"

#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QString kAppLogin = QStringLiteral("zelapp");
const QString kAdminLogin = QStringLiteral("zeladmin");
const QString kDatabase = QStringLiteral("zelmora");

// The server refuses to run as root: as root its programs run as the postgres user.
QStringList asServerUser(const QString& program, const QStringList& args, QString& runner)
{
    if (::geteuid() != 0) {
        runner = program;
        return args;
    }
    // The "--" ends runuser's own options, so arguments such as -D reach the program and not
    // runuser.
    runner = QStringLiteral("runuser");
    return QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                       program} +
           args;
}

// A port nobody listens on now: the kernel's choice for a socket bound to port 0.
int freePort()
{
    // The port is free only until another process takes it: the socket is closed before the server
    // binds. start() therefore asks for a new one on each attempt. 0 means that none was found.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Runs the statements in order on a short-lived connection and stops at the first that fails. No
// transaction is opened, so those before it stay in effect. The error text is written only on
// failure, and the pointer must not be null.
bool execAs(const QString& login, const QString& password, int port, const QString& database,
            const QStringList& statements, QString* error)
{
    const QString name = QStringLiteral("private-server-%1").arg(login);
    bool ok = true;
    {
        // The handle and the query live in this inner block because removeDatabase needs both gone
        // before it drops the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port);
        db.setDatabaseName(database);
        db.setUserName(login);
        db.setPassword(password);
        if (!db.open()) {
            *error = db.lastError().text();
            ok = false;
        } else {
            QSqlQuery q(db);
            for (const QString& s : statements) {
                if (!q.exec(s)) {
                    *error = q.lastError().text();
                    ok = false;
                    break;
                }
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
} // namespace

// An immediate stop skips the clean shutdown, which is enough for data about to be deleted. It has
// to happen in this body, while m_dir still exists: the folder is removed when the members are
// destroyed.
PrivateServer::~PrivateServer()
{
    if (m_running)
        pgctl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
}

QString PrivateServer::binFolder()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Versions compare as numbers: as text, "9" would sort after "16". A name that is not a number
    // counts as 0 and is tried last, since the search below goes from the highest down.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) &&
            QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return {};
}

bool PrivateServer::run(const QString& program, const QStringList& args, bool asServer)
{
    QString runner = program;
    const QStringList full = asServer ? asServerUser(program, args, runner) : args;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(runner, full);
    // Two minutes is the limit for one program. A program that could not be started also ends up
    // here, with the same message.
    if (!p.waitForFinished(120000)) {
        m_error = QStringLiteral("%1 did not finish").arg(program);
        p.kill();
        p.waitForFinished();
        return false;
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("%1 failed: %2").arg(program, out.trimmed());
        return false;
    }
    return true;
}

// With -w pg_ctl returns once the server is really up or down. Its limit of 60 seconds lies below
// the 120 of run(), so pg_ctl gets to report its own timeout.
bool PrivateServer::pgctl(const QStringList& args)
{
    return run(m_bin + QStringLiteral("/pg_ctl"),
               QStringList{QStringLiteral("-D"), m_data, QStringLiteral("-w"), QStringLiteral("-t"),
                           QStringLiteral("60")} +
                   args);
}

bool PrivateServer::start()
{
    m_bin = binFolder();
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL server programs installed");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString root = m_dir.path();
    // The temporary folder belongs to root here, and the postgres user must be able to create the
    // cluster in it. chown itself has to run as root, hence asServer is false.
    if (::geteuid() == 0 &&
        !run(QStringLiteral("chown"), {QStringLiteral("postgres"), root}, false))
        return false;
    // Passwords of letters and digits only: they go into SQL text below.
    const QString letters =
        QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    for (int i = 0; i < 24; ++i)
        m_password += letters.at(QRandomGenerator::global()->bounded(letters.size()));
    const QString pwFile = root + QStringLiteral("/pw");
    {
        // The file closes at the end of this block, which puts the password on disk before initdb
        // reads it.
        QFile f(pwFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(m_password.toLatin1()) < 0) {
            m_error = QStringLiteral("cannot write %1").arg(pwFile);
            return false;
        }
    }
    if (::geteuid() == 0)
        run(QStringLiteral("chown"), {QStringLiteral("postgres"), pwFile}, false);
    m_data = root + QStringLiteral("/data");
    if (!run(m_bin + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), m_data, QStringLiteral("-U"), kAdminLogin,
              QStringLiteral("--pwfile=") + pwFile, QStringLiteral("-A"),
              QStringLiteral("scram-sha-256")}))
        return false;
    // Another process may take the port between freePort() and the server's start, so up to ten
    // ports are tried. A failed attempt leaves its text in m_error even if a later one succeeds:
    // error() means something only after a call returned false. The -k option puts the Unix socket
    // into the temporary folder too.
    for (int attempt = 0; attempt < 10 && !m_running; ++attempt) {
        m_port = freePort();
        m_running =
            m_port > 0 &&
            pgctl({QStringLiteral("-l"), root + QStringLiteral("/server.log"), QStringLiteral("-o"),
                   QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                       .arg(m_port)
                       .arg(root),
                   QStringLiteral("start")});
    }
    if (!m_running)
        return false;
    QString why;
    // The role must exist before the database that names it as owner. The schema then goes in as
    // the application login, which makes that login the owner of the tables.
    if (!execAs(kAdminLogin, m_password, m_port, QStringLiteral("postgres"),
                {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(kAppLogin, m_password),
                 QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(kDatabase, kAppLogin)},
                &why) ||
        !execAs(kAppLogin, m_password, m_port, kDatabase,
                splitStatements(schemaScript(Engine::PostgreSQL)), &why)) {
        m_error = why;
        return false;
    }
    return true;
}

// A fast stop disconnects the clients and shuts down cleanly. If it fails, m_running stays true
// and the destructor tries again.
bool PrivateServer::stop()
{
    if (!pgctl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")}))
        return false;
    m_running = false;
    return true;
}

// Uses the same port and data folder as before, so an address handed out earlier stays valid.
bool PrivateServer::startAgain()
{
    m_running = pgctl({QStringLiteral("-l"), m_dir.path() + QStringLiteral("/server.log"),
                       QStringLiteral("-o"),
                       QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                           .arg(m_port)
                           .arg(m_dir.path()),
                       QStringLiteral("start")});
    return m_running;
}

// pg_ctl restarts with the options of the last start, so port and socket folder need not be given
// again.
bool PrivateServer::restart()
{
    return pgctl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("restart")});
}

// The address carries no password; a caller takes it from password(). A port of 0 or less stands
// for the server's own.
QString PrivateServer::address(int port) const
{
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3")
        .arg(kAppLogin)
        .arg(port > 0 ? port : m_port)
        .arg(kDatabase);
}

bool PrivateServer::runAsAdmin(const QString& sql)
{
    return execAs(kAdminLogin, m_password, m_port, kDatabase, {sql}, &m_error);
}
