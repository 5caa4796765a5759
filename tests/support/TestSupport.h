#pragma once

#include "Database.h"
#include "SiteTime.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A fresh, empty Zelmora database for one test, on SQLite or on the PostgreSQL server named by
// ZELMORA_TEST_PG (a postgresql:// address of a login that may create databases; its password
// in ZELMORA_TEST_PG_PASSWORD). Removed again when the object goes.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(const QString& engine = QStringLiteral("sqlite"));
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString location() const { return m_location; }
    bool isPostgres() const { return m_pg; }
    // A new connection of its own (several make several users).
    std::unique_ptr<Database> open(int lockWaitMs = 3000) const;
    OpenOptions options(int lockWaitMs = 3000) const;
    // Runs a script in this server database as the test server's own (superuser) login.
    bool runAsServerAdmin(const QString& script, QString* error = nullptr) const;

    // "sqlite", and "postgresql" when a server is configured.
    static QStringList engines();
    static bool postgresConfigured();
    static QString serverAddress();
    static QString serverPassword();

private:
    QString m_engine;
    bool m_pg = false;
    bool m_ok = false;
    QString m_error;
    QString m_location;
    QString m_dbName;
    QTemporaryDir m_dir;
};

// A plain Qt connection to a scratch database, with the engine settings the programs use, for
// the benchmarks' bare baseline beside the Database layer. Closed and removed when it goes; its
// queries must go first.
class BareConnection
{
public:
    explicit BareConnection(const ScratchDatabase& scratch);
    ~BareConnection();
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_ok = false;
    QString m_error;
};

// The 16 bytes of a card reader record of employee id: 15 March 1996 08:30:00 to 17:00:00.
QByteArray march15(quint32 id);
// Bytes from numbers 0..255, as a card reader sends them.
QByteArray cardBytes(std::initializer_list<int> values);

// This machine's zone (TZ) and the site's are the named zone while the object lives.
class ZoneScope
{
public:
    explicit ZoneScope(const QByteArray& ianaId)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", ianaId);
        site::setZone(QTimeZone(ianaId));
    }
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        site::setZone(QTimeZone::systemTimeZone());
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// Adds one data row per configured engine to a data-driven test ("engine" column).
void addEngineRows();

// Shorthand for a test body running on the engine of the current data row.
#define ZEL_SCRATCH(var)                                                                           \
    QFETCH(QString, engine);                                                                       \
    ScratchDatabase var(engine);                                                                   \
    QVERIFY2(var.ok(), qPrintable(var.error()))

// Take a database of the current schema back to the version before a step: what the step and
// every later one added goes, and the recorded version steps back.
bool undoSiteTimeStep(Database& db);    // clock time offsets, site zone, station clocks
bool undoReviewStep(Database& db);      // review and overtime thresholds, the overtime split
bool undoLunchStep(Database& db);       // lunch minutes kept with the mark, the rule of pay
bool undoPunchIdStep(Database& db);     // station punch IDs and queue status
bool undoReaderPrintStep(Database& db); // whole reader prints
bool undoAuditStep(Database& db);       // the audit log, closed periods and the review flag
