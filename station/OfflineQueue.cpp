/*
 * Keeps a local SQLite file with two kinds of content: punches still owed to the server, and a
 * copy of the server's employees, fingers and settings to work from meanwhile. open() prepares the
 * file and its tables before anything else can run; refreshCache() then compares the server with
 * the copy and writes the differences. Punches enter through enqueue(), are listed by pending() in
 * Seq order and leave through remove(). nextIsClockIn() joins both kinds, a queued punch
 * outweighing the copied state. Statements run either through select(), prepared anew each time,
 * or through kept() and run(), which share one prepared statement that must be finished after use.
 */
#include "OfflineQueue.h"

#include "ConfigRow.h"
#include "Database.h"
#include "EmployeeNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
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
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Run at every open, where IF NOT EXISTS leaves existing tables as they are; a column added here
// therefore also needs an entry in kAddedColumns. AUTOINCREMENT keeps a Seq from being used again
// after its row is deleted, so Seq order stays the order of arrival even after the queue has been
// emptied.
const QStringList kLocalSchema{
    QStringLiteral("CREATE TABLE IF NOT EXISTS Punch (Seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "PunchId TEXT NOT NULL UNIQUE, UserId TEXT NOT NULL, Moment TEXT NOT NULL, "
                   "ClockIn INTEGER NOT NULL, MaybeLanded INTEGER NOT NULL DEFAULT 0, "
                   "MomentOffset INTEGER)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS Employee (UserId TEXT NOT NULL PRIMARY KEY, "
                   "Name TEXT, Password TEXT, UseFingerprint INTEGER, RestrictToSchedule INTEGER, "
                   "LunchPunchOut INTEGER, OpenSince TEXT, TemplateId INTEGER, "
                   "ListOrder INTEGER)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS Finger (TemplateId INTEGER NOT NULL PRIMARY KEY, "
                   "UserId TEXT, FingerId INTEGER, Template TEXT, ReaderType TEXT, "
                   "ReaderPrint BLOB, Description TEXT, Digest TEXT)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS Setting (Name TEXT NOT NULL PRIMARY KEY, Value)"),
};

// Columns a queue file made by an earlier version of the station lacks: table, column, type.
const QList<std::array<const char*, 3>> kAddedColumns{
    {"Employee", "TemplateId", "INTEGER"}, {"Finger", "Description", "TEXT"},
    {"Finger", "Digest", "TEXT"},          {"Employee", "ListOrder", "INTEGER"},
    {"Punch", "MomentOffset", "INTEGER"},
};

// Only a hash of ours is ever cached: a value of any other form would be a password in clear.
QVariant cachedHash(const QVariant& stored)
{
    // Anything else becomes a typed Null, which is stored as NULL and which rowText() writes the
    // same way on both sides of the comparison.
    if (stored.isNull() || !stored.toString().startsWith(QLatin1String("$argon2id$")))
        return QVariant(QMetaType(QMetaType::QString));
    return stored.toString();
}

// Creates the file 0600 before the engine writes a byte, or narrows an existing one; the engine
// gives its WAL and shared-memory files the mode of the database file.
bool ownerOnlyFile(const QString& path, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    // An existing file is narrowed by its name, never opened: closing a descriptor of a file
    // the engine has open elsewhere in this process would drop the engine's locks on it.
    if (::access(name.constData(), F_OK) == 0) {
        if (::chmod(name.constData(), 0600) != 0) {
            *why = QString::fromLocal8Bit(::strerror(errno));
            return false;
        }
    } else {
        // O_EXCL makes this fail if the file has appeared since the check above. The umask can
        // take bits away from the mode given to open(), so fchmod() sets exactly 0600 afterwards.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::fchmod(fd, 0600) != 0) {
            *why = QString::fromLocal8Bit(::strerror(errno));
            // The error text was taken before this close(), which could change errno.
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        ::close(fd);
    }
    // Side files left by an earlier run may still have a wider mode; a missing one is no error.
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
    // The order matters: the prepared statements go first, then the connection is closed and this
    // handle dropped, because removeDatabase() expects no query or handle to be using the
    // connection any more. The checks cover an object that open() gave up on halfway.
    m_kept.clear();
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
    // A changed password therefore keeps the same file, while a changed user, host, port or path
    // leads to another one, with an empty queue.
    url.setPassword(QString());
    const QByteArray key =
        QCryptographicHash::hash(url.toString().toUtf8(), QCryptographicHash::Sha256).toHex();
    // The first 16 of the 64 hex digits, 64 bits of the hash, keep the file name short and free of
    // characters from the address.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/offline-") + QString::fromLatin1(key.left(16)) + QStringLiteral(".zmq");
}

std::unique_ptr<OfflineQueue> OfflineQueue::open(const QString& path, QString* error)
{
    // Returning from here also destroys a half-built queue, whose destructor closes and removes
    // its connection.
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
    // This has to come before the engine opens the path, or the engine would create the file with
    // its own default mode.
    if (!ownerOnlyFile(path, &why))
        return fail(why);

    std::unique_ptr<OfflineQueue> q(new OfflineQueue);
    q->m_path = path;
    q->m_station = QSysInfo::machineHostName();
    // A unique name lets several queues be open in one process, as when hasCache() looks at a file
    // already in use; addDatabase() with a repeated name would replace the other's connection.
    q->m_connection = QStringLiteral("offline-queue-") + QUuid::createUuid().toString();
    q->m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), q->m_connection);
    q->m_db.setDatabaseName(path);
    if (!q->m_db.open())
        return fail(q->m_db.lastError().text());
    // These settings belong to the connection or must be confirmed on it, so they run at every
    // open. With the timeout, a statement that meets another connection's lock waits up to 3
    // seconds before it fails.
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
    // SQLite cannot add a column only if it is missing, so the columns are listed first. Old rows
    // get NULL in a new one, and the rest of the code copes: a Finger without a Digest differs
    // from the server's and is fetched again, and a Punch without a MomentOffset is read back with
    // no offset.
    for (const auto& [table, column, type] : kAddedColumns) {
        QSqlQuery info(q->m_db);
        bool present = false;
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table))))
            return fail(info.lastError().text());
        // table_info gives one row for each column, with its name in field 1.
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
    // The text is not cleared by a later success, so it means something only right after a
    // failure.
    m_error = why;
    return false;
}

bool OfflineQueue::select(QSqlQuery& q, const QString& sql, const QVariantList& binds)
{
    // A default-made QSqlQuery belongs to the default connection; this ties it to the queue's own
    // and drops whatever it held before.
    q = QSqlQuery(m_db);
    if (!q.prepare(sql))
        return fail(q.lastError().text());
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        return fail(q.lastError().text());
    return true;
}

QSqlQuery& OfflineQueue::kept(const QString& sql)
{
    // The SQL text is the key, so the same text always yields the same statement object.
    // References into an unordered_map survive later insertions, which noteOpenState() needs, as
    // it holds three at once.
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        it = m_kept.emplace(sql, std::move(q)).first;
        if (!it->second.prepare(sql))
            m_error = it->second.lastError().text();
    }
    return it->second;
}

bool OfflineQueue::run(QSqlQuery& q, const QVariantList& binds)
{
    // Binding by position overwrites the values of the previous run. A caller must pass one for
    // every placeholder, or an old value could remain in a reused statement.
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    if (!q.exec()) {
        m_error = q.lastError().text();
        // A failed statement is reset at once, so it is ready for the next run and holds nothing
        // open.
        q.finish();
        return false;
    }
    return true;
}

bool OfflineQueue::exec(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q;
    return select(q, sql, binds);
}

namespace {

// A row's values as one text, the same whichever engine or driver read them: a changed row is
// one whose text changed.
QString rowText(const QVariantList& values)
{
    QStringList parts;
    for (const QVariant& v : values) {
        // Null gets a mark of its own, so it differs from an empty text. Booleans become 1 or 0
        // because SQLite hands back integers: true from the server and a cached 1 both give "1".
        if (v.isNull())
            parts << QStringLiteral("\x01");
        else if (v.typeId() == QMetaType::Bool)
            parts << (v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        else if (v.typeId() == QMetaType::QByteArray)
            parts << QString::fromLatin1(v.toByteArray().toHex());
        else
            parts << v.toString();
    }
    // The separator keeps column borders visible: "ab", "c" and "a", "bc" would otherwise both
    // read "abc".
    return parts.join(QChar(0x1f));
}

// Fingers as they travel: TemplateId, UserId, FingerId, Template, ReaderType, ReaderPrint,
// Description.
const QString kServerFingers = QStringLiteral(
    "SELECT t.TemplateId, t.UserId, t.FingerId, t.Template, t.ReaderType, t.ReaderPrint, "
    "f.Description FROM Template t LEFT JOIN FingerType f ON t.FingerId = f.FingerId");
// A server digests its fingers itself, so an unchanged finger never travels again.
const QString kServerFingerDigests =
    QStringLiteral("SELECT t.TemplateId, md5(ROW(t.UserId, t.FingerId, t.Template, t.ReaderType, "
                   "t.ReaderPrint, f.Description)::text) FROM Template t LEFT JOIN FingerType f ON "
                   "t.FingerId = f.FingerId");
// Beyond this many changed fingers, one read of them all beats a read for each.
constexpr int kFingersReadOneByOne = 64;

// Reads every row of a statement before anything else runs on the connection: a server
// connection reading row by row loses the rest of a read when another statement starts.
bool readAll(Database& db, const QString& sql, const QVariantList& binds,
             const std::function<void(const QSqlQuery&)>& take)
{
    QSqlQuery q;
    if (!db.query(q, sql, binds))
        return false;
    while (q.next())
        take(q);
    // next() returns false at the end and on an error alike; only lastError() tells them apart. A
    // read cut short and taken as whole would make refreshCache() delete the rows it did not see.
    // Rows already handed to take must be dropped by the caller when this returns false.
    const bool whole = q.lastError().type() == QSqlError::NoError;
    q.finish();
    return whole;
}

QVariantList columns(const QSqlQuery& q, int n)
{
    QVariantList row;
    for (int i = 0; i < n; ++i)
        row << q.value(i);
    return row;
}

} // namespace

bool OfflineQueue::refreshCache(Database& server)
{
    // Cleared first, so that a refresh that fails reports no writes.
    m_refreshWrites = 0;
    // What the server holds now, each read taken whole.
    std::optional<ConfigRow> serverConfig;
    QList<QVariantList> users;
    QHash<QString, QString> openSince;
    QHash<qint64, QString> serverDigests;
    QList<QVariantList> fetched;
    const bool digestsOnServer = server.engine() == Engine::PostgreSQL;
    // The chain stops at the first read that fails, and nothing has been written locally by then.
    bool ok =
        (serverConfig = readConfig(server)).has_value() &&
        readAll(server,
                QStringLiteral("SELECT UserId, Name, Password, UseFingerprint, "
                               "RestrictToSchedule, LunchPunchOut, TemplateId FROM UserInfo "
                               "ORDER BY Name"),
                {}, [&](const QSqlQuery& q) { users << columns(q, 7); }) &&
        readAll(
            server,
            QStringLiteral("SELECT UserId, TimeIn FROM HoursWorked WHERE Type = 0 AND "
                           "Completed = FALSE"),
            {}, [&](const QSqlQuery& q) {
                // An open record whose time cannot be read still enters the map with noTime(), so
                // the employee counts as clocked in.
                openSince.insert(
                    q.value(0).toString(),
                    DateTime::fromVariant(q.value(1)).value_or(DateTime::noTime()).toDbString());
            });
    if (ok && digestsOnServer)
        ok = readAll(server, kServerFingerDigests, {}, [&](const QSqlQuery& q) {
            serverDigests.insert(q.value(0).toLongLong(), q.value(1).toString());
        });
    else if (ok)
        ok = readAll(server, kServerFingers, {}, [&](const QSqlQuery& q) {
            // Other engines send every finger whole and the digest is made here. It need not equal
            // PostgreSQL's digest of the same finger: a mismatch only causes the finger to be
            // written again.
            const QVariantList row = columns(q, 7);
            serverDigests.insert(
                row[0].toLongLong(),
                QString::fromLatin1(
                    QCryptographicHash::hash(rowText(row).toUtf8(), QCryptographicHash::Md5)
                        .toHex()));
            fetched << row;
        });
    // A missing configuration counts as a failure even when every read worked, so the old cache is
    // kept.
    if (!ok || !serverConfig->present)
        return fail(ok ? QStringLiteral("The server's configuration is missing.")
                       : server.lastErrorText());

    // What the cache holds.
    QHash<QString, QString> cachedUsers;
    QHash<qint64, QString> cachedDigests;
    QSqlQuery local;
    if (!select(local, QStringLiteral("SELECT UserId, Name, Password, UseFingerprint, "
                                      "RestrictToSchedule, LunchPunchOut, TemplateId, OpenSince, "
                                      "ListOrder FROM Employee")))
        return false;
    // mid(1) drops UserId, which is the key. The eight values left must stay in the same order as
    // the list built for each employee below, or every row would look changed.
    while (local.next())
        cachedUsers.insert(local.value(0).toString(), rowText(columns(local, 9).mid(1)));
    if (!select(local, QStringLiteral("SELECT TemplateId, Digest FROM Finger")))
        return false;
    while (local.next())
        cachedDigests.insert(local.value(0).toLongLong(), local.value(1).toString());
    // Ends the read before the transaction below starts.
    local.finish();
    const std::optional<CachedConfig> cachedConfig = config();

    // The fingers new or changed since; a server sends only those.
    QSet<qint64> changedFingers;
    // A finger not cached yet yields an empty digest, which differs from any MD5 text, so new and
    // changed fingers are found by one test.
    for (auto it = serverDigests.cbegin(); it != serverDigests.cend(); ++it)
        if (cachedDigests.value(it.key()) != it.value())
            changedFingers.insert(it.key());
    if (digestsOnServer && !changedFingers.isEmpty()) {
        auto keep = [&](const QSqlQuery& q) {
            if (changedFingers.contains(q.value(0).toLongLong()))
                fetched << columns(q, 7);
        };
        // With 64 changed fingers there are 64 single reads; with 65 there is one read of the
        // whole table, from which keep() picks the changed ones.
        if (changedFingers.size() > kFingersReadOneByOne)
            ok = readAll(server, kServerFingers, {}, keep);
        for (auto it = changedFingers.cbegin();
             ok && changedFingers.size() <= kFingersReadOneByOne && it != changedFingers.cend();
             ++it)
            ok = readAll(server, kServerFingers + QStringLiteral(" WHERE t.TemplateId = ?"), {*it},
                         keep);
        if (!ok)
            return fail(server.lastErrorText());
    }

    // Only what changed is written: most refreshes write nothing at all.
    QList<std::pair<QString, QVariantList>> writes;
    // An unset digit count is stored as NULL but compared as 0, the same value config() reads back
    // from NULL, so it does not cause a write each time.
    const QVariant digits =
        serverConfig->userDigits ? QVariant(*serverConfig->userDigits) : QVariant();
    const QVariant adminHash = cachedHash(
        serverConfig->adminPassword.isEmpty() ? QVariant() : QVariant(serverConfig->adminPassword));
    // Both settings are written together, even when Null, so config() finds rows after the first
    // refresh and hasCache() becomes true.
    if (!cachedConfig || cachedConfig->userDigits != digits.toInt() ||
        rowText({cachedConfig->adminPassword}) != rowText({adminHash}))
        writes.append({QStringLiteral("INSERT OR REPLACE INTO Setting (Name, Value) VALUES "
                                      "('UserDigits', ?), ('AdminPassword', ?)"),
                       {digits, adminHash}});
    QSet<QString> onServer;
    for (int i = 0; i < users.size(); ++i) {
        const QVariantList& u = users[i];
        const QString userId = u[0].toString();
        onServer.insert(userId);
        const QVariant open = openSince.contains(userId) ? QVariant(openSince.value(userId))
                                                         : QVariant(QMetaType(QMetaType::QString));
        // The last value, i, is the place in the server's order by name. A new name shifts those
        // after it: inserted at 1 in a list of three, it turns places 1 and 2 into 2 and 3, and
        // three rows are written.
        const QVariantList values{
            u[1], cachedHash(u[2]), u[3].toBool(), u[4].toBool(), u[5], u[6], open, i};
        // An employee not cached yields an empty text, which never equals a row's text with its
        // separators.
        if (cachedUsers.value(userId) != rowText(values))
            writes.append({QStringLiteral("INSERT OR REPLACE INTO Employee (UserId, Name, "
                                          "Password, UseFingerprint, RestrictToSchedule, "
                                          "LunchPunchOut, TemplateId, OpenSince, ListOrder) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           QVariantList{userId} + values});
    }
    // Only the cached employee goes; punches queued under that UserId stay in the Punch table.
    for (auto it = cachedUsers.cbegin(); it != cachedUsers.cend(); ++it)
        if (!onServer.contains(it.key()))
            writes.append({QStringLiteral("DELETE FROM Employee WHERE UserId = ?"), {it.key()}});
    // On engines without server digests, fetched holds every finger, hence the test. The digest
    // stored is the one read earlier: if the finger changed between the two reads, the next
    // refresh sees a mismatch and fetches it again.
    for (const QVariantList& f : std::as_const(fetched))
        if (changedFingers.contains(f[0].toLongLong()))
            writes.append({QStringLiteral("INSERT OR REPLACE INTO Finger (TemplateId, UserId, "
                                          "FingerId, Template, ReaderType, ReaderPrint, "
                                          "Description, Digest) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                           f + QVariantList{serverDigests.value(f[0].toLongLong())}});
    for (auto it = cachedDigests.cbegin(); it != cachedDigests.cend(); ++it)
        if (!serverDigests.contains(it.key()))
            writes.append({QStringLiteral("DELETE FROM Finger WHERE TemplateId = ?"), {it.key()}});
    m_refreshWrites = int(writes.size());
    if (writes.isEmpty())
        return true;

    // All writes succeed together or not at all, so readers never find new employees beside old
    // fingers from a refresh that stopped halfway.
    if (!m_db.transaction())
        return fail(m_db.lastError().text());
    for (auto it = writes.cbegin(); ok && it != writes.cend(); ++it)
        ok = exec(it->first, it->second);
    // If a write failed, exec() has already set m_error; only a failed commit needs its text taken
    // here, before rollback() can replace it.
    if (!ok || !m_db.commit()) {
        if (ok)
            m_error = m_db.lastError().text();
        m_db.rollback();
        m_refreshWrites = 0;
        return false;
    }
    return true;
}

std::optional<CachedEmployee> OfflineQueue::employee(const QString& userId)
{
    QSqlQuery q;
    // An unknown employee and a failed read both end as nullopt.
    if (!select(q,
                QStringLiteral("SELECT Name, Password, UseFingerprint, RestrictToSchedule, "
                               "LunchPunchOut, OpenSince, TemplateId FROM Employee WHERE "
                               "UserId = ?"),
                {userId}) ||
        !q.next())
        return std::nullopt;
    CachedEmployee e;
    e.userId = userId;
    e.name = q.value(0).toString();
    e.password = q.value(1);
    e.useFingerprint = q.value(2).toBool();
    e.restrictToSchedule = q.value(3).toBool();
    e.lunchPunchOut = q.value(4);
    // openSince stays empty for NULL, and nextIsClockIn() tests just whether it has a value.
    if (!q.value(5).isNull())
        e.openSince = DateTime::fromVariant(q.value(5));
    e.templateId = q.value(6);
    return e;
}

std::optional<CachedConfig> OfflineQueue::config()
{
    QSqlQuery q;
    if (!select(q, QStringLiteral("SELECT Name, Value FROM Setting")))
        return std::nullopt;
    // The value is made by the first row found, so an empty table gives nullopt, the sign that no
    // refresh has succeeded yet.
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
    QSqlQuery q;
    if (!select(q, QStringLiteral("SELECT UserId, Name FROM Employee ORDER BY ListOrder, UserId")))
        return false;
    // The caller's list is cleared only after the read has worked; on failure it keeps its old
    // names.
    out.clear();
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return true;
}

bool OfflineQueue::hasCache(const QString& path)
{
    // open() would create a missing file, so existence is tested first.
    if (!QFileInfo::exists(path))
        return false;
    const std::unique_ptr<OfflineQueue> q = open(path);
    return q && q->config().has_value();
}

std::optional<bool> OfflineQueue::nextIsClockIn(const QString& userId)
{
    const std::optional<CachedEmployee> e = employee(userId);
    return e ? nextIsClockIn(*e) : std::nullopt;
}

std::optional<bool> OfflineQueue::nextIsClockIn(const CachedEmployee& e)
{
    // The last punch queued here decides; without one, the state the server last showed.
    QSqlQuery q;
    // A read that fails gives nullopt, not the cached state, since a queued punch might contradict
    // it.
    if (!select(q,
                QStringLiteral("SELECT ClockIn FROM Punch WHERE UserId = ? ORDER BY Seq DESC "
                               "LIMIT 1"),
                {e.userId}))
        return std::nullopt;
    // The next punch is the opposite of the last one queued: after a queued clock-in the answer is
    // false, a clock-out, even if the cache shows no open record.
    if (q.next())
        return !q.value(0).toBool();
    return !e.openSince.has_value();
}

QList<StoredFinger> OfflineQueue::fingers(const QString& userId)
{
    QList<StoredFinger> out;
    QSqlQuery q;
    if (!select(q,
                QStringLiteral("SELECT TemplateId, FingerId, Description, Template, ReaderType, "
                               "ReaderPrint FROM Finger WHERE UserId = ? ORDER BY FingerId"),
                {userId}))
        return out;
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
    QSqlQuery q;
    return select(q, QStringLiteral("SELECT COUNT(*) FROM Finger")) && q.next() ? q.value(0).toInt()
                                                                                : 0;
}

bool OfflineQueue::noteOpenState(const QString& userId, const std::optional<DateTime>& openSince)
{
    // Most punches find the state the cache holds already, and then nothing is written. A note
    // is a hint until the next refresh, not a punch: it is written without waiting for the
    // disk (a crash of the program keeps it, a power cut may lose it, and the forward then marks
    // a punch decided on the older state for review); the next punch queued makes it durable.
    const QVariant open =
        openSince ? openSince->toDbValue() : QVariant(QMetaType(QMetaType::QString));
    // The level applies to the whole connection, so it must be back at FULL before enqueue() runs.
    // IS NOT also compares NULL properly, where <> would never match it; that is why open is bound
    // twice.
    QSqlQuery& lazy = kept(QStringLiteral("PRAGMA synchronous=NORMAL"));
    QSqlQuery& note = kept(QStringLiteral("UPDATE Employee SET OpenSince = ? WHERE UserId = ? AND "
                                          "OpenSince IS NOT ?"));
    QSqlQuery& full = kept(QStringLiteral("PRAGMA synchronous=FULL"));
    const bool ok = run(lazy, {}) && run(note, {open, userId, open});
    note.finish();
    // Whatever happened, punches are written with the full wait again.
    return run(full, {}) && ok;
}

bool OfflineQueue::hasQueued(const QString& userId)
{
    QSqlQuery& q = kept(QStringLiteral("SELECT 1 FROM Punch WHERE UserId = ? LIMIT 1"));
    const bool found = run(q, {userId}) && q.next();
    // LIMIT 1 leaves the statement standing on its row; without finish() it would keep a read open
    // on the file.
    q.finish();
    return found;
}

bool OfflineQueue::enqueue(const QString& userId, const Moment& moment, bool clockIn,
                           bool maybeLanded, QString* punchId)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlQuery& q = kept(QStringLiteral("INSERT INTO Punch (PunchId, UserId, Moment, ClockIn, "
                                       "MaybeLanded, MomentOffset) VALUES (?, ?, ?, ?, ?, ?)"));
    // Outside a transaction this single INSERT commits by itself, so success means the punch is on
    // disk. The offset is stored beside the local time because that time alone can occur twice
    // when clocks go back.
    const bool ok =
        run(q, {id, userId, moment.local.toDbValue(), clockIn, maybeLanded, moment.offsetMinutes});
    q.finish();
    if (!ok)
        return false;
    // The ID is handed out only once the row exists, so on failure the caller's string is
    // untouched.
    if (punchId)
        *punchId = id;
    return true;
}

QList<QueuedPunch> OfflineQueue::pending()
{
    QList<QueuedPunch> out;
    QSqlQuery q;
    // A failed read returns an empty list, just as an empty queue does.
    if (!select(q, QStringLiteral("SELECT Seq, PunchId, UserId, Moment, ClockIn, MaybeLanded, "
                                  "MomentOffset FROM Punch ORDER BY Seq")))
        return out;
    while (q.next()) {
        QueuedPunch p;
        p.seq = q.value(0).toLongLong();
        p.punchId = q.value(1).toString();
        p.userId = q.value(2).toString();
        // A moment that cannot be read becomes noTime(), so the punch is still listed and not
        // silently dropped.
        p.moment = DateTime::fromVariant(q.value(3)).value_or(DateTime::noTime());
        p.clockIn = q.value(4).toBool();
        p.maybeLanded = q.value(5).toBool();
        // NULL must stay unset: read as 0 it would claim an offset of zero, and at() would no
        // longer turn to the site's zone.
        if (!q.value(6).isNull())
            p.offsetMinutes = q.value(6).toInt();
        out << p;
    }
    return out;
}

bool OfflineQueue::remove(qint64 seq)
{
    // Deleting a Seq that is already gone also succeeds.
    return exec(QStringLiteral("DELETE FROM Punch WHERE Seq = ?"), {seq});
}

int OfflineQueue::count()
{
    QSqlQuery& q = kept(QStringLiteral("SELECT COUNT(*) FROM Punch"));
    // A failed read counts as 0, so 0 does not prove that the queue is empty.
    const int n = run(q, {}) && q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

std::optional<DateTime> OfflineQueue::oldest()
{
    QSqlQuery q;
    // MIN over an empty table still returns one row, holding NULL, hence the last test. It finds
    // the earliest stored moment, which need not be the lowest Seq if the clock was set back
    // between punches.
    if (!select(q, QStringLiteral("SELECT MIN(Moment) FROM Punch")) || !q.next() ||
        q.value(0).isNull())
        return std::nullopt;
    return DateTime::fromVariant(q.value(0));
}
