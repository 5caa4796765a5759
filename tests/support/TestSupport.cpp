/*
 * Gives a test a throwaway database, as a temporary SQLite file or as a database of its own on the
 * configured PostgreSQL server, and the means to reach it and take its schema back. On the server,
 * the login from the environment creates and drops databases and roles, while the schema goes in
 * through a plain role that owns the database. Helper connections are named entries in Qt's
 * registry, so handles and queries must be gone before a name is removed. The undo functions chain
 * from the newest schema step back to the one asked for.
 */
#include "TestSupport.h"

#include "Schema.h"
#include "SchemaVersion.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>

QString ScratchDatabase::serverAddress()
{
    return qEnvironmentVariable("ZELMORA_TEST_PG");
}

QString ScratchDatabase::serverPassword()
{
    return qEnvironmentVariable("ZELMORA_TEST_PG_PASSWORD");
}

bool ScratchDatabase::postgresConfigured()
{
    return !serverAddress().isEmpty();
}

// SQLite needs no server, so a run without ZELMORA_TEST_PG still has one engine to test.
QStringList ScratchDatabase::engines()
{
    QStringList e{QStringLiteral("sqlite")};
    if (postgresConfigured())
        e << QStringLiteral("postgresql");
    return e;
}

QByteArray cardBytes(std::initializer_list<int> values)
{
    QByteArray b;
    // Where char is signed, numbers from 128 up turn negative, but the stored byte is the same:
    // 200 becomes 0xC8.
    for (int x : values)
        b += char(x);
    return b;
}

// The id goes in low byte first: 258 (0x102) gives 2, 1, 0, 0. Two times of six bytes follow as
// day, month, year less 1900, hour, minute and second, which makes 4 + 12 = 16 bytes.
QByteArray march15(quint32 id)
{
    QByteArray b =
        cardBytes({int(id & 0xFF), int(id >> 8 & 0xFF), int(id >> 16 & 0xFF), int(id >> 24)});
    return b + cardBytes({15, 3, 96, 8, 30, 0, 15, 3, 96, 17, 0, 0});
}

// Belongs in a test's _data function. ZEL_SCRATCH fetches the value by the column name "engine",
// so the two must agree.
void addEngineRows()
{
    QTest::addColumn<QString>("engine");
    for (const QString& e : ScratchDatabase::engines())
        QTest::newRow(qPrintable(e)) << e;
}

namespace {
// Runs admin statements on the server's maintenance database.
bool adminExec(const QString& sql, QString* error)
{
    // The error text is written only on failure, so a caller may pass the same string through
    // several calls and keep the first message if it stops there.
    const QUrl url(ScratchDatabase::serverAddress());
    const QString name = QStringLiteral("zelmora-test-admin");
    bool ok = false;
    {
        // The inner block ends the life of the query and the handle before removeDatabase, which
        // otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        // The path of the address carries a leading slash: "/postgres" becomes "postgres".
        db.setDatabaseName(url.path().mid(1));
        db.setUserName(url.userName());
        db.setPassword(ScratchDatabase::serverPassword());
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                *error = q.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
// Roles belong to the whole server, and two test processes changing the same role at once make
// one of them fail ("tuple concurrently updated"). Role work therefore runs while this holds an
// advisory lock in the maintenance database, which every test process shares.
class ServerRoleLock
{
public:
    // Waits until no other session holds the lock. The key must be the same in every test process,
    // or they would not exclude each other. The connection name is fixed, so only one of these
    // objects may live at a time in a process.
    ServerRoleLock()
    {
        const QUrl url(ScratchDatabase::serverAddress());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kName);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setDatabaseName(url.path().mid(1));
        db.setUserName(url.userName());
        db.setPassword(ScratchDatabase::serverPassword());
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT pg_advisory_lock(7243101)")))
                qWarning("ServerRoleLock: %s", qPrintable(q.lastError().text()));
        }
    }
    ~ServerRoleLock()
    {
        {
            // The false keeps Qt from opening the connection again if it is closed.
            QSqlDatabase db = QSqlDatabase::database(kName, false);
            db.close(); // ends the session, and with it the lock
        }
        QSqlDatabase::removeDatabase(kName);
    }
    ServerRoleLock(const ServerRoleLock&) = delete;
    ServerRoleLock& operator=(const ServerRoleLock&) = delete;

private:
    static inline const QString kName = QStringLiteral("zelmora-test-role-lock");
};

// The programs refuse a superuser login. The scratch databases therefore belong to a plain
// role of the test server, through which the code under test connects; the server's own login
// only creates and drops databases. The role has the server login's password, so a parallel
// test process that sets it again changes nothing.
const QString kAppRole = QStringLiteral("zelmora_test_app");

// Sets up the role once per process. Only success is remembered, so a failed attempt is repeated
// by the next scratch database, and the early return comes before the lock so that later calls
// need no server connection.
bool ensureAppRole(QString* error)
{
    static bool ready = false;
    if (ready)
        return true;
    QString password = ScratchDatabase::serverPassword();
    // The password stands inside a quoted SQL literal, so a quote in it is doubled: a'b becomes
    // a''b. The two-argument arg() below fills both places in one pass, so a %1 within the
    // password stays as it is.
    password.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString exists;
    const ServerRoleLock lock;
    // This fails whenever the role is already there, so its error is put aside. The ALTER that
    // follows brings a new or an old role to the same attributes and reports any real trouble.
    adminExec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(kAppRole, password),
              &exists);
    ready = adminExec(QStringLiteral("ALTER ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE "
                                     "PASSWORD '%2'")
                          .arg(kAppRole, password),
                      error);
    // The tests set up and change their databases as the owner, also once the server's roles
    // script has given the tables to zelmora_owner.
    adminExec(QStringLiteral("CREATE ROLE zelmora_owner NOLOGIN"), &exists);
    // Skipped when the ALTER failed, which keeps that first error for the caller.
    ready = ready && adminExec(QStringLiteral("GRANT zelmora_owner TO %1").arg(kAppRole), error);
    return ready;
}
} // namespace

// Failure does not throw: ok() stays false and error() tells why, so check ok() before using the
// database. Any engine name other than "postgresql" gives SQLite.
ScratchDatabase::ScratchDatabase(const QString& engine) : m_engine(engine)
{
    m_pg = engine == QLatin1String("postgresql");
    if (!m_pg) {
        m_location = QDir(m_dir.path()).filePath(QStringLiteral("test.zmr"));
        m_ok = createDatabaseFile(m_location, &m_error);
        return;
    }
    if (!postgresConfigured()) {
        m_error = QStringLiteral("no PostgreSQL server configured");
        return;
    }
    // Process id, time in milliseconds and a random number keep parallel test processes apart, as
    // in zt_4711_1760000000000_42. The name is set before anything is created, so the destructor
    // also cleans up after a setup that failed halfway.
    m_dbName = QStringLiteral("zt_%1_%2_%3")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QDateTime::currentMSecsSinceEpoch())
                   .arg(QRandomGenerator::global()->bounded(1000000));
    if (!ensureAppRole(&m_error) ||
        !adminExec(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(m_dbName, kAppRole), &m_error))
        return;
    // Host and port stay those of the server address; only the login and the database change.
    QUrl url(serverAddress());
    url.setUserName(kAppRole);
    url.setPath(QLatin1Char('/') + m_dbName);
    m_location = url.toString();
    // The schema goes in through a plain connection: the database has no tables yet.
    const QString name = QStringLiteral("zelmora-test-schema");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setDatabaseName(m_dbName);
        // Connecting as the plain role makes it the owner of the tables as well as of the
        // database.
        db.setUserName(url.userName());
        db.setPassword(serverPassword());
        if (db.open()) {
            QSqlQuery q(db);
            m_ok = true;
            // The first failing statement ends the loop, since later ones may build on it, and its
            // message becomes error().
            for (const QString& stmt : splitStatements(schemaScript(Engine::PostgreSQL))) {
                if (!q.exec(stmt)) {
                    m_error = q.lastError().text();
                    m_ok = false;
                    break;
                }
            }
            db.close();
        } else {
            m_error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

// FORCE ends sessions still connected, which would otherwise make the drop fail. IF EXISTS covers
// a database that was never created. For SQLite the file goes with the temporary folder m_dir,
// destroyed after this body.
ScratchDatabase::~ScratchDatabase()
{
    if (m_pg && !m_dbName.isEmpty()) {
        QString ignored;
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_dbName),
                  &ignored);
    }
}

OpenOptions ScratchDatabase::options(int lockWaitMs) const
{
    OpenOptions o;
    o.lockWaitMs = lockWaitMs;
    if (m_pg)
        o.password = serverPassword();
    return o;
}

// Returns null on failure, after a warning with the reason. The caller owns the connection.
std::unique_ptr<Database> ScratchDatabase::open(int lockWaitMs) const
{
    QString error;
    auto db = Database::open(m_location, options(lockWaitMs), &error);
    if (!db)
        qWarning("ScratchDatabase::open: %s", qPrintable(error));
    return db;
}

BareConnection::BareConnection(const ScratchDatabase& scratch)
{
    static QAtomicInt counter;
    // Every object needs its own registry name, as adding a connection under a used name replaces
    // the older one. The counter is atomic, so threads may create them at once.
    m_name = QStringLiteral("zelmora-test-bare-%1").arg(counter.fetchAndAddRelaxed(1));
    QStringList settings;
    if (scratch.isPostgres()) {
        const QUrl url(scratch.location());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        m_db.setHostName(url.host());
        m_db.setPort(url.port(5432));
        m_db.setDatabaseName(url.path().mid(1));
        m_db.setUserName(url.userName());
        m_db.setPassword(ScratchDatabase::serverPassword());
        // These settings belong to the session, so each new connection must make them again. Both
        // engines wait up to 3000 ms for a lock.
        settings << QStringLiteral("SET lock_timeout = 3000");
    } else {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(scratch.location());
        // A negative cache_size counts KiB rather than pages: 65536 KiB is 64 MiB.
        settings << QStringLiteral("PRAGMA busy_timeout=3000")
                 << QStringLiteral("PRAGMA synchronous=FULL")
                 << QStringLiteral("PRAGMA cache_size=-65536");
    }
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        return;
    }
    QSqlQuery q(m_db);
    for (const QString& sql : std::as_const(settings))
        if (!q.exec(sql)) {
            m_error = q.lastError().text();
            return;
        }
    // Reached only when the connection is open and every setting was accepted.
    m_ok = true;
}

BareConnection::~BareConnection()
{
    m_db.close();
    // The member would outlive this body, so it is replaced by an empty handle to let go of the
    // connection before its name is removed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// Works inside the scratch database, not the maintenance one, but with the login of the server
// address. Statements run one by one up to the first failure; those before it stay in effect
// unless the script opened a transaction itself.
bool ScratchDatabase::runAsServerAdmin(const QString& script, QString* error) const
{
    // The answer for a SQLite database, where the whole block below is skipped.
    QString why = QStringLiteral("not a server database");
    bool ok = false;
    if (m_pg) {
        const ServerRoleLock lock; // the script may create or drop roles
        const QUrl url(serverAddress());
        const QString name = QStringLiteral("zelmora-test-server-admin");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            db.setDatabaseName(m_dbName);
            db.setUserName(url.userName());
            db.setPassword(serverPassword());
            ok = db.open();
            why = db.lastError().text();
            if (ok) {
                QSqlQuery q(db);
                for (const QString& stmt : splitStatements(script)) {
                    if (!q.exec(stmt)) {
                        why = q.lastError().text();
                        ok = false;
                        break;
                    }
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    if (!ok && error)
        *error = why;
    return ok;
}

// The chain of && stops at the first failure and leaves earlier changes in place, with the version
// not yet lowered. The ExpressionList and TableList rows are found through the Reports row, so
// that row must go after them.
bool undoReviewStep(Database& db)
{
    return db.execute(QStringLiteral("DROP VIEW PayOvertime")) &&
           db.execute(QStringLiteral("DROP INDEX ix_hoursworked_review")) &&
           db.execute(QStringLiteral("DROP INDEX ix_userschedule_week")) &&
           db.execute(QStringLiteral("DELETE FROM ExpressionList WHERE ReportId IN (SELECT "
                                     "ReportId FROM Reports WHERE ReportName = 'To Review')")) &&
           db.execute(QStringLiteral("DELETE FROM TableList WHERE ReportId IN (SELECT ReportId "
                                     "FROM Reports WHERE ReportName = 'To Review')")) &&
           db.execute(QStringLiteral("DELETE FROM Reports WHERE ReportName = 'To Review'")) &&
           db.execute(QStringLiteral("ALTER TABLE Config DROP COLUMN OpenRecordHours")) &&
           db.execute(QStringLiteral("ALTER TABLE Config DROP COLUMN OvertimeWeekMinutes")) &&
           db.execute(QStringLiteral("ALTER TABLE Config DROP COLUMN OvertimeDayMinutes")) &&
           db.execute(QStringLiteral("UPDATE SchemaInfo SET Version = ?"),
                      {kReviewSchemaVersion - 1});
}

// Starts by undoing the newer step, so it expects the current schema. Calling two of these
// functions in turn on one database fails, because the second would drop PayOvertime again.
bool undoSiteTimeStep(Database& db)
{
    return undoReviewStep(db) &&
           db.execute(QStringLiteral("ALTER TABLE HoursWorked DROP COLUMN TimeInOffset")) &&
           db.execute(QStringLiteral("ALTER TABLE HoursWorked DROP COLUMN TimeOutOffset")) &&
           db.execute(QStringLiteral("ALTER TABLE Config DROP COLUMN SiteTimeZone")) &&
           db.execute(QStringLiteral("ALTER TABLE Config DROP COLUMN ClockSkewMinutes")) &&
           db.execute(QStringLiteral("ALTER TABLE StationStatus DROP COLUMN ClockOffset")) &&
           db.execute(QStringLiteral("UPDATE SchemaInfo SET Version = ?"),
                      {kSiteTimeSchemaVersion - 1});
}

// Views go before columns here, because both engines refuse a plain DROP COLUMN while a view reads
// that column.
bool undoLunchStep(Database& db)
{
    return undoSiteTimeStep(db) && db.execute(QStringLiteral("DROP VIEW PayHours")) &&
           db.execute(QStringLiteral("ALTER TABLE HoursWorked DROP COLUMN LunchMinutes")) &&
           db.execute(QStringLiteral("UPDATE SchemaInfo SET Version = ?"),
                      {kLunchSchemaVersion - 1});
}

// Indexes go before columns: SQLite refuses to drop an indexed column, while PostgreSQL would
// remove the index along with it and a later DROP INDEX would fail.
bool undoPunchIdStep(Database& db)
{
    return undoLunchStep(db) && db.execute(QStringLiteral("DROP INDEX ux_hoursworked_punchin")) &&
           db.execute(QStringLiteral("DROP INDEX ux_hoursworked_punchout")) &&
           db.execute(QStringLiteral("ALTER TABLE HoursWorked DROP COLUMN PunchInId")) &&
           db.execute(QStringLiteral("ALTER TABLE HoursWorked DROP COLUMN PunchOutId")) &&
           db.execute(QStringLiteral("DROP TABLE StationStatus")) &&
           db.execute(QStringLiteral("UPDATE SchemaInfo SET Version = ?"),
                      {kPunchIdSchemaVersion - 1});
}

bool undoReaderPrintStep(Database& db)
{
    return undoPunchIdStep(db) &&
           db.execute(QStringLiteral("ALTER TABLE Template DROP COLUMN ReaderType")) &&
           db.execute(QStringLiteral("ALTER TABLE Template DROP COLUMN ReaderPrint")) &&
           db.execute(QStringLiteral("UPDATE SchemaInfo SET Version = ?"),
                      {kReaderPrintSchemaVersion - 1});
}

// The longest chain: the calls nest down to undoReviewStep, which changes the schema first, and
// the version is then lowered six times, ending just below kAuditSchemaVersion.
bool undoAuditStep(Database& db)
{
    return undoReaderPrintStep(db) && db.execute(QStringLiteral("DROP TABLE AuditLog")) &&
           db.execute(QStringLiteral("DROP TABLE ClosedPeriod")) &&
           db.execute(QStringLiteral("ALTER TABLE HoursWorked DROP COLUMN NeedsReview")) &&
           db.execute(QStringLiteral("UPDATE SchemaInfo SET Version = ?"),
                      {kAuditSchemaVersion - 1});
}
