#pragma once

#include "DateTime.h"
#include "SiteTime.h"
#include "StoredFinger.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class Database;
struct EmployeeName;

// A punch made at this station that the server has not confirmed yet.
struct QueuedPunch
{
    qint64 seq = 0;
    QString punchId; // made at this station, stored with the record on the server
    QString userId;
    DateTime moment;
    // Its UTC offset as the station's clock read it; none in a file of an earlier station, whose
    // punches take the site's zone (the earlier reading in an hour an autumn change repeats).
    std::optional<qint32> offsetMinutes;
    bool clockIn = true;
    // The server was asked to write this punch and its answer never came: it may hold it
    // already, without its punch ID.
    bool maybeLanded = false;

    Moment at() const
    {
        return offsetMinutes ? Moment{moment, *offsetMinutes} : site::momentOf(moment);
    }
};

// An employee as the station last saw them on the server.
struct CachedEmployee
{
    QString userId;
    QString name;
    QVariant password; // the stored hash, Null when there is none
    bool useFingerprint = false;
    bool restrictToSchedule = false;
    QVariant lunchPunchOut;
    QVariant templateId;               // the finger offered first, Null when none is chosen
    std::optional<DateTime> openSince; // the open Work record's clock-in, if any
};

// What the station needs of the server's configuration to start without it.
struct CachedConfig
{
    int userDigits = 0;
    QVariant adminPassword; // the stored hash, Null when there is none
};

// The station's own file for the times its server cannot be reached: the punches made
// meanwhile, in order, and what the station knew of every employee at its last good refresh.
// A SQLite file in the user's data folder, WAL with synchronous FULL (a punch announced as
// recorded survives a crash), readable by the station's user only: it holds password hashes and
// fingerprint templates.
class OfflineQueue
{
public:
    ~OfflineQueue();
    OfflineQueue(const OfflineQueue&) = delete;
    OfflineQueue& operator=(const OfflineQueue&) = delete;

    // The file for a server address, in the per-user data folder: one per server, so a station
    // moved to another server never sends it the punches of the first.
    static QString defaultPath(const QString& serverLocation);
    static std::unique_ptr<OfflineQueue> open(const QString& path, QString* error = nullptr);
    // True when the file exists and holds a cache taken from its server.
    static bool hasCache(const QString& path);

    QString path() const { return m_path; }
    QString lastError() const { return m_error; }
    // The name the station reports its queue under on the server (the machine's name unless set).
    QString stationName() const { return m_station; }
    void setStationName(const QString& name) { m_station = name; }

    // Brings the cached configuration, employees, open records and fingerprint templates up to
    // what the server holds now, in one local transaction that writes only the rows that
    // changed (none, on most refreshes). A server sends digests of its fingers, and the whole
    // finger only when it is new or changed. False: the old cache stays.
    bool refreshCache(Database& server);
    // The rows the last refresh wrote or removed.
    int lastRefreshWrites() const { return m_refreshWrites; }
    std::optional<CachedEmployee> employee(const QString& userId);
    // The cached configuration; nullopt before the first refresh.
    std::optional<CachedConfig> config();
    // The cached names, in the order the server listed them. False when none could be read.
    bool names(std::vector<EmployeeName>& out);
    // What the employee's next punch is, from the cache and this station's queued punches:
    // true for a clock-in; nullopt for an employee the cache does not know.
    std::optional<bool> nextIsClockIn(const QString& userId);
    // The same for an employee already read from the cache; nullopt when the queue cannot be read.
    std::optional<bool> nextIsClockIn(const CachedEmployee& e);
    // The employee's enrolled fingers, in finger order, without their enrolment pictures.
    QList<StoredFinger> fingers(const QString& userId);
    int cachedTemplates();
    // What the station learnt of one employee between refreshes (a punch of its own, a read).
    bool noteOpenState(const QString& userId, const std::optional<DateTime>& openSince);
    bool hasQueued(const QString& userId);

    // Appends a punch; false when it could not be written (nothing then was recorded).
    bool enqueue(const QString& userId, const Moment& moment, bool clockIn,
                 bool maybeLanded = false, QString* punchId = nullptr);
    QList<QueuedPunch> pending();
    bool remove(qint64 seq);
    int count();
    std::optional<DateTime> oldest();

private:
    OfflineQueue() = default;
    // Runs a statement on the queue file, q positioned before its first row.
    bool select(QSqlQuery& q, const QString& sql, const QVariantList& binds = {});
    bool exec(const QString& sql, const QVariantList& binds = {});
    // A statement of the punch's own path, prepared once on the file; run() binds and runs it,
    // the caller finishes it once read.
    QSqlQuery& kept(const QString& sql);
    bool run(QSqlQuery& q, const QVariantList& binds);
    bool fail(const QString& why);
    struct TextHash
    {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    std::unordered_map<QString, QSqlQuery, TextHash> m_kept;
    QString m_connection;
    QSqlDatabase m_db;
    QString m_path;
    QString m_station;
    QString m_error;
    int m_refreshWrites = 0;
};
