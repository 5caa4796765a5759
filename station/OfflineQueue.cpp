#include "OfflineQueue.h"

#include "Database.h"
#include "EmployeeNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kLocalSchema{
    QStringLiteral("CREATE TABLE IF NOT EXISTS Punch (Seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "PunchId TEXT NOT NULL UNIQUE, UserId TEXT NOT NULL, Moment TEXT NOT NULL, "
                   "ClockIn INTEGER NOT NULL, MaybeLanded INTEGER NOT NULL DEFAULT 0)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS Employee (UserId TEXT NOT NULL PRIMARY KEY, "
                   "Name TEXT, Password TEXT, UseFingerprint INTEGER, RestrictToSchedule INTEGER, "
                   "LunchPunchOut INTEGER, OpenSince TEXT, TemplateId INTEGER)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS Finger (TemplateId INTEGER NOT NULL PRIMARY KEY, "
                   "UserId TEXT, FingerId INTEGER, Template TEXT, ReaderType TEXT, "
                   "ReaderPrint BLOB, Description TEXT)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS Setting (Name TEXT NOT NULL PRIMARY KEY, Value)"),
};

// Columns a queue file made by an earlier version of the station lacks: table, column, type.
const QList<std::array<const char*, 3>> kAddedColumns{
    {"Employee", "TemplateId", "INTEGER"},
    {"Finger", "Description", "TEXT"},
};

// Only a hash of ours is ever cached: a value of any other form would be a password in clear.
QVariant cachedHash(const QVariant& stored)
{
    if (stored.isNull() || !stored.toString().startsWith(QLatin1String("$argon2id$")))
        return QVariant(QMetaType(QMetaType::QString));
    return stored.toString();
}

// Creates the file 0600 before the engine writes a byte, or narrows an existing one; the engine
// gives its WAL and shared-memory files the mode of the database file.
bool ownerOnlyFile(const QString& path, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        *why = QString::fromLocal8Bit(::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    for (const char* side : {"-wal", "-shm"}) {
        const QByteArray other = name + side;
        if (::access(other.constData(), F_OK) == 0 && ::chmod(other.constData(), 0600) != 0) {
            *why = QString::fromLocal8Bit(::strerror(errno));
            return false;
        }
    }
    return true;
}

} // namespace

OfflineQueue::~OfflineQueue()
{
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    if (!m_connection.isEmpty())
        QSqlDatabase::removeDatabase(m_connection);
}

QString OfflineQueue::defaultPath(const QString& serverLocation)
{
    // The address without any password it may carry names the server.
    QUrl url(serverLocation);
    url.setPassword(QString());
    const QByteArray key =
        QCryptographicHash::hash(url.toString().toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/offline-") + QString::fromLatin1(key.left(16)) + QStringLiteral(".zmq");
}

std::unique_ptr<OfflineQueue> OfflineQueue::open(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) -> std::unique_ptr<OfflineQueue> {
        if (error)
            *error = QStringLiteral("The station's offline queue %1 cannot be used: %2")
                         .arg(QDir::toNativeSeparators(path), why);
        return nullptr;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("its folder cannot be made."));
    QString why;
    if (!ownerOnlyFile(path, &why))
        return fail(why);

    std::unique_ptr<OfflineQueue> q(new OfflineQueue);
    q->m_path = path;
    q->m_station = QSysInfo::machineHostName();
    q->m_connection = QStringLiteral("offline-queue-") + QUuid::createUuid().toString();
    q->m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), q->m_connection);
    q->m_db.setDatabaseName(path);
    if (!q->m_db.open())
        return fail(q->m_db.lastError().text());
    for (const QString& pragma :
         {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
          QStringLiteral("PRAGMA busy_timeout=3000")}) {
        if (!q->exec(pragma))
            return fail(q->m_error);
    }
    for (const QString& table : kLocalSchema) {
        if (!q->exec(table))
            return fail(q->m_error);
    }
    for (const auto& [table, column, type] : kAddedColumns) {
        QSqlQuery info(q->m_db);
        bool present = false;
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table))))
            return fail(info.lastError().text());
        while (info.next())
            present = present || info.value(1).toString() == QLatin1String(column);
        if (!present &&
            !q->exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                         .arg(QLatin1String(table), QLatin1String(column), QLatin1String(type))))
            return fail(q->m_error);
    }
    return q;
}

bool OfflineQueue::fail(const QString& why)
{
    m_error = why;
    return false;
}

bool OfflineQueue::exec(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        return fail(q.lastError().text());
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        return fail(q.lastError().text());
    return true;
}

bool OfflineQueue::refreshCache(Database& server)
{
    QSqlQuery config, users, open, fingers;
    // The employees in the order the station lists them (the cache's rows keep it).
    if (!server.query(config, QStringLiteral("SELECT UserDigits, AdminPassword FROM Config")) ||
        !config.next() ||
        !server.query(users, QStringLiteral("SELECT UserId, Name, Password, UseFingerprint, "
                                            "RestrictToSchedule, LunchPunchOut, TemplateId FROM "
                                            "UserInfo ORDER BY Name")) ||
        !server.query(open, QStringLiteral("SELECT UserId, TimeIn FROM HoursWorked WHERE "
                                           "Type = 0 AND Completed = FALSE")) ||
        !server.query(fingers, QStringLiteral("SELECT Template.TemplateId, Template.UserId, "
                                              "Template.FingerId, Template.Template, "
                                              "Template.ReaderType, Template.ReaderPrint, "
                                              "FingerType.Description FROM Template LEFT JOIN "
                                              "FingerType ON Template.FingerId = "
                                              "FingerType.FingerId")))
        return fail(server.lastErrorText());

    if (!m_db.transaction())
        return fail(m_db.lastError().text());
    bool ok = exec(QStringLiteral("DELETE FROM Employee")) &&
              exec(QStringLiteral("DELETE FROM Finger")) &&
              exec(QStringLiteral("DELETE FROM Setting")) &&
              exec(QStringLiteral("INSERT INTO Setting (Name, Value) VALUES ('UserDigits', ?), "
                                  "('AdminPassword', ?)"),
                   {config.value(0), cachedHash(config.value(1))});
    while (ok && users.next())
        ok = exec(QStringLiteral("INSERT INTO Employee (UserId, Name, Password, UseFingerprint, "
                                 "RestrictToSchedule, LunchPunchOut, TemplateId) VALUES (?, ?, ?, "
                                 "?, ?, ?, ?)"),
                  {users.value(0), users.value(1), cachedHash(users.value(2)),
                   users.value(3).toBool(), users.value(4).toBool(), users.value(5),
                   users.value(6)});
    while (ok && open.next())
        ok = exec(QStringLiteral("UPDATE Employee SET OpenSince = ? WHERE UserId = ?"),
                  {DateTime::fromVariant(open.value(1)).value_or(DateTime::noTime()).toDbValue(),
                   open.value(0)});
    while (ok && fingers.next())
        ok = exec(QStringLiteral("INSERT INTO Finger (TemplateId, UserId, FingerId, Template, "
                                 "ReaderType, ReaderPrint, Description) VALUES (?, ?, ?, ?, ?, "
                                 "?, ?)"),
                  {fingers.value(0), fingers.value(1), fingers.value(2), fingers.value(3),
                   fingers.value(4), fingers.value(5), fingers.value(6)});
    if (!ok || !m_db.commit()) {
        if (ok)
            m_error = m_db.lastError().text();
        m_db.rollback();
        return false;
    }
    return true;
}

std::optional<CachedEmployee> OfflineQueue::employee(const QString& userId)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Name, Password, UseFingerprint, RestrictToSchedule, "
                             "LunchPunchOut, OpenSince, TemplateId FROM Employee WHERE "
                             "UserId = ?"));
    q.addBindValue(userId);
    if (!q.exec() || !q.next())
        return std::nullopt;
    CachedEmployee e;
    e.userId = userId;
    e.name = q.value(0).toString();
    e.password = q.value(1);
    e.useFingerprint = q.value(2).toBool();
    e.restrictToSchedule = q.value(3).toBool();
    e.lunchPunchOut = q.value(4);
    if (!q.value(5).isNull())
        e.openSince = DateTime::fromVariant(q.value(5));
    e.templateId = q.value(6);
    return e;
}

std::optional<CachedConfig> OfflineQueue::config()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT Name, Value FROM Setting")))
        return std::nullopt;
    std::optional<CachedConfig> c;
    while (q.next()) {
        if (!c)
            c = CachedConfig{};
        if (q.value(0).toString() == QLatin1String("UserDigits"))
            c->userDigits = q.value(1).toInt();
        else if (q.value(0).toString() == QLatin1String("AdminPassword"))
            c->adminPassword = q.value(1);
    }
    return c;
}

bool OfflineQueue::names(std::vector<EmployeeName>& out)
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT UserId, Name FROM Employee ORDER BY rowid")))
        return fail(q.lastError().text());
    out.clear();
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return true;
}

bool OfflineQueue::hasCache(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    const std::unique_ptr<OfflineQueue> q = open(path);
    return q && q->config().has_value();
}

std::optional<bool> OfflineQueue::nextIsClockIn(const QString& userId)
{
    const std::optional<CachedEmployee> e = employee(userId);
    if (!e)
        return std::nullopt;
    // The last punch queued here decides; without one, the state the server last showed.
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT ClockIn FROM Punch WHERE UserId = ? ORDER BY Seq DESC "
                             "LIMIT 1"));
    q.addBindValue(userId);
    if (!q.exec())
        return std::nullopt;
    if (q.next())
        return !q.value(0).toBool();
    return !e->openSince.has_value();
}

QList<StoredFinger> OfflineQueue::fingers(const QString& userId)
{
    QList<StoredFinger> out;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT TemplateId, FingerId, Description, Template, ReaderType, "
                             "ReaderPrint FROM Finger WHERE UserId = ? ORDER BY FingerId"));
    q.addBindValue(userId);
    if (!q.exec()) {
        fail(q.lastError().text());
        return out;
    }
    while (q.next()) {
        StoredFinger f;
        f.templateId = q.value(0).toInt();
        f.fingerId = q.value(1).toInt();
        f.fingerName = q.value(2).toString();
        f.templateText = q.value(3).toString();
        f.readerType = q.value(4).toString();
        f.readerPrint = q.value(5).toByteArray();
        out << f;
    }
    return out;
}

int OfflineQueue::cachedTemplates()
{
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM Finger")) && q.next() ? q.value(0).toInt()
                                                                             : 0;
}

bool OfflineQueue::noteOpenState(const QString& userId, const std::optional<DateTime>& openSince)
{
    return exec(
        QStringLiteral("UPDATE Employee SET OpenSince = ? WHERE UserId = ?"),
        {openSince ? openSince->toDbValue() : QVariant(QMetaType(QMetaType::QString)), userId});
}

bool OfflineQueue::hasQueued(const QString& userId)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM Punch WHERE UserId = ? LIMIT 1"));
    q.addBindValue(userId);
    return q.exec() && q.next();
}

bool OfflineQueue::enqueue(const QString& userId, const DateTime& moment, bool clockIn,
                           bool maybeLanded, QString* punchId)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!exec(QStringLiteral("INSERT INTO Punch (PunchId, UserId, Moment, ClockIn, MaybeLanded) "
                             "VALUES (?, ?, ?, ?, ?)"),
              {id, userId, moment.toDbValue(), clockIn, maybeLanded}))
        return false;
    if (punchId)
        *punchId = id;
    return true;
}

QList<QueuedPunch> OfflineQueue::pending()
{
    QList<QueuedPunch> out;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT Seq, PunchId, UserId, Moment, ClockIn, MaybeLanded FROM "
                               "Punch ORDER BY Seq"))) {
        fail(q.lastError().text());
        return out;
    }
    while (q.next()) {
        QueuedPunch p;
        p.seq = q.value(0).toLongLong();
        p.punchId = q.value(1).toString();
        p.userId = q.value(2).toString();
        p.moment = DateTime::fromVariant(q.value(3)).value_or(DateTime::noTime());
        p.clockIn = q.value(4).toBool();
        p.maybeLanded = q.value(5).toBool();
        out << p;
    }
    return out;
}

bool OfflineQueue::remove(qint64 seq)
{
    return exec(QStringLiteral("DELETE FROM Punch WHERE Seq = ?"), {seq});
}

int OfflineQueue::count()
{
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM Punch")) && q.next() ? q.value(0).toInt()
                                                                            : 0;
}

std::optional<DateTime> OfflineQueue::oldest()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT MIN(Moment) FROM Punch")) || !q.next() ||
        q.value(0).isNull())
        return std::nullopt;
    return DateTime::fromVariant(q.value(0));
}
