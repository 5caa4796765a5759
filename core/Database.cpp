// The database layer in one file: opening (with the file and schema checks that must run before
// anything is written), statements, transactions and the record sets with their optimistic
// writes. They share the connection's error and transaction state closely, which is why they
// stay together although the file runs past 800 lines.
#include "Database.h"

#include "Audit.h"

#include "SchemaVersion.h"
#include "ServerConnection.h"

#include "DateTime.h"
#include "FileInUse.h"
#include "InstallCheck.h"
#include "MessagePrompter.h"
#include "SiteTime.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlField>
#include <QUrl>
#include <QUrlQuery>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Qt keeps its connections in one register for the whole process, keyed by name, so two live
// connections must not share one. The counter is atomic for openings on several threads; relaxed
// order is enough because only the uniqueness of the number matters.
QAtomicInt g_connectionCounter;

// Enough for every statement of the punch path and the station's reads; beyond it the kept
// statements are let go and prepared again as they are used.
constexpr size_t kKeptStatements = 64;

QString olderSchemaText(int version)
{
    return QStringLiteral("The database has schema version %1 and must be upgraded to version "
                          "%2 before it can be read: open it once with the administration "
                          "program.")
        .arg(version)
        .arg(kSchemaVersion);
}

// The permissions as four octal digits for the refusal text. The mask drops the file type bits, so
// a plain file with st_mode 0100644 gives "0644". Empty when the file cannot be examined.
QString modeText(const QFileInfo& fi)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(fi.absoluteFilePath()).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// Why this account may not write the database file, naming the file and what is missing; empty
// when it may. The permission bits count even for an administrator, whom the engine would let
// write.
QString writeRefusal(const QFileInfo& fi)
{
    const QString file = QDir::toNativeSeparators(fi.absoluteFilePath());
    const bool ownerMayWrite = fi.permissions() & QFileDevice::WriteOwner;
    // Two tests, because isWritable() asks for this account and is true for root even on a file
    // with mode 0444. The missing owner write bit then still leads to a refusal.
    if (!fi.isWritable() || !ownerMayWrite) {
        const QString owned = QStringLiteral("It belongs to the user %1 and the group %2, with "
                                             "the permissions %3.")
                                  .arg(fi.owner(), fi.group(), modeText(fi));
        QString missing;
        // The order of the cases picks the most specific reason. With mode 0640, another owner and
        // this account in the file's group, the first case does not apply and the second names the
        // group; an account outside the group reaches the last one.
        if (fi.ownerId() == ::geteuid() || !ownerMayWrite)
            missing = QStringLiteral("The file is read only: not even its owner may write it.");
        else if (processInGroup(fi.groupId()))
            missing = QStringLiteral("The account %1 is in the group %2, but the group may not "
                                     "write the file.")
                          .arg(processAccountName(), fi.group());
        else
            missing = QStringLiteral("The account %1 is neither its owner nor in the group %2, "
                                     "and other accounts may not write the file.")
                          .arg(processAccountName(), fi.group());
        return QStringLiteral("The database file %1 cannot be written by this program.  %2  %3")
            .arg(file, missing, owned);
    }
    const QFileInfo folder(fi.absolutePath());
    // A writable file alone is not enough: in WAL mode the engine creates its log and shared
    // memory files in the same folder.
    if (!folder.isWritable())
        return QStringLiteral("The database file %1 cannot be written by this program: the "
                              "account %2 may not write in its folder %3, where the database "
                              "keeps its journal beside the file.")
            .arg(file, processAccountName(), QDir::toNativeSeparators(folder.absoluteFilePath()));
    return QString();
}

QString nextConnectionName()
{
    return QStringLiteral("zelmora-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
}

// Table names that are reserved words in SQL are always written quoted.
QString tableRef(const QString& table)
{
    // A name that already carries quotes passes through, so applying this twice does no harm. The
    // reserved names go through canonicalName first, because a quoted name is case-sensitive on
    // PostgreSQL.
    if (table.startsWith(QLatin1Char('"')))
        return table;
    if (table.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 ||
        table.compare(QLatin1String("Order"), Qt::CaseInsensitive) == 0)
        return Database::quoted(canonicalName(table));
    return table;
}

// Date-times are handed out as text on both engines, so that a value read can be bound again
// unchanged and compared in the optimistic check.
QVariant normalised(const QVariant& v)
{
    // A Null of whatever type becomes the plain invalid QVariant, so Nulls from the two engines
    // look alike to the comparisons made later.
    if (v.isNull())
        return QVariant();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // A pure date gets midnight appended, which gives it the same text form as a date-time and
    // makes the two comparable as strings.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    return v;
}

// The counterpart of normalised() for values going in: the program's own DateTime is turned into
// its database text, which the Qt drivers could not do for a type they do not know. Other values
// pass unchanged.
QVariant bindable(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<DateTime>())
        return v.value<DateTime>().toDbString();
    return v;
}

} // namespace

// Takes the connection down in a fixed order: end an open transaction, free the statements, close,
// drop the last handle, then remove the name from Qt's register. A statement freed after its
// connection closed, or a handle still alive at the removal, would break the rules Qt sets for
// connections.
Database::~Database()
{
    // A log that is no longer the one on disk holds pages older than the file's: closing must
    // not copy them back over it.
    if (m_engine == Engine::SQLite && m_db.isOpen() && !journalIntact())
        skipCheckpointOnClose(m_db);
    if (m_db.isOpen()) {
        // On a lost connection there is nobody to send the ROLLBACK to; the server discards the
        // transaction itself.
        if (m_depth > 0 && !m_lost) {
            QSqlError ignored;
            guardedExchange([&] { return QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK")); },
                            &ignored);
        }
        releaseFailedStatements();
        m_statements.clear();
        dropHeldStatements();
        m_db.close();
    }
    dropHeldStatements();
    // A Statement may outlive its Database. With its pointer cleared, its destructor returns at
    // once instead of reaching into a destroyed object.
    for (Statement* st : std::as_const(m_held))
        st->m_db = nullptr;
    m_held.clear();
    m_statements.clear();
    m_afterTransaction.clear();
    // Our own handle counts as a use of the connection, so it is replaced by an empty one before
    // removeDatabase() is called.
    m_db = QSqlDatabase();
    if (!m_connection.isEmpty())
        QSqlDatabase::removeDatabase(m_connection);
    // Balances the note made in open(). A Database whose opening failed before that point must not
    // count down a file that another connection in this process still uses.
    if (m_notedOpen)
        noteDatabaseClosed(m_filePath);
}

bool Database::prepareFileConnection(QString* why)
{
    QSqlQuery q(m_db);
    // WAL with full sync: a punch announced as saved survives a crash or power loss.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
        *why = q.lastError().text();
        return false;
    }
    q.finish();
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // Enough page cache for the indexes of years of clock records.
    q.exec(QStringLiteral("PRAGMA cache_size=-65536"));
    // The log is kept, not deleted, when this connection closes last; with a size limit set
    // the engine empties it then, so no stale pages stay beside the file.
    q.exec(QStringLiteral("PRAGMA journal_size_limit=67108864"));
    keepJournalOnClose(m_db);
    // A first read opens the log and its shared memory, whose identity is then noted.
    q.exec(QStringLiteral("PRAGMA schema_version"));
    q.finish();
    // Noted last, once the log exists. Taken before the first read, the log's own creation would
    // later look like a replacement by another program.
    m_journal = journalFiles(m_filePath);
    return true;
}

// Compares the journal files now on disk with those noted when the connection was prepared. It
// answers true where there is nothing to compare: on a server, on a read-only connection, which
// noted nothing, and when no log was present at the time.
bool Database::journalIntact() const
{
    if (m_engine != Engine::SQLite || m_options.readOnly || !m_journal.present)
        return true;
    return journalFiles(m_filePath) == m_journal;
}

QString Database::journalReplacedText() const
{
    return QStringLiteral("The journal file %1 of this database was deleted or replaced by "
                          "another program while this program had the database open.  Nothing "
                          "more was written through it: the database has been opened again.")
        .arg(QDir::toNativeSeparators(m_filePath + QStringLiteral("-wal")));
}

// Replaces the SQLite connection by a fresh one on the same file. Must not run inside a
// transaction worth keeping: the depth is simply set to 0. Statements go before the close, and the
// field names are forgotten because the path may now lead to a different file.
bool Database::reopenFile()
{
    // The pages of the old log must not reach the file when its connection closes.
    skipCheckpointOnClose(m_db);
    m_afterTransaction.clear();
    m_statements.clear();
    dropHeldStatements();
    m_fieldCache.clear();
    // Marks what was prepared before as stale. Rows still lent out carry the old number, so
    // keepStatement() refuses their statement when they come back, and execute() prepares a held
    // Statement again.
    ++m_connectionNumber;
    m_db.close();
    m_depth = 0;
    QString why;
    // The order matters: the busy wait must be set before prepareFileConnection() touches the
    // journal, and that call notes the identity of the new log, so that journalIntact() is true
    // again.
    if (!m_db.open() || !applySessionSettings() || !prepareFileConnection(&why)) {
        // Only prepareFileConnection() fills the reason; for the two steps before it the text
        // comes from the connection.
        if (why.isEmpty())
            why = m_db.lastError().text();
        m_lastError = QSqlError(why, QString(), QSqlError::ConnectionError);
        m_lastConflict = Conflict::Other;
        ++m_failures;
        return false;
    }
    return true;
}

// Run before a transaction begins and after a broken one was rolled back. A successful reopening
// counts as success, so beginWrite() carries on with the new connection. The user is told in both
// cases.
bool Database::checkJournal()
{
    if (journalIntact())
        return true;
    const QString text = journalReplacedText();
    qWarning("%s", qPrintable(text));
    const bool reopened = reopenFile();
    askUser(reopened
                ? text
                : text + QStringLiteral("\n\nIt could not be opened again: ") + m_lastError.text(),
            QStringLiteral("Error!"), kInform, nullptr);
    return reopened;
}

// The scheme alone decides the engine: whatever does not start with one of these two prefixes is
// taken as the path of a SQLite file.
bool Database::isServerAddress(const QString& location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// Looks at the folder rather than the file, so the answer does not depend on the file existing.
// When the file system cannot be examined the path counts as local.
bool Database::isOnNetworkShare(const QString& path)
{
    struct statfs s
    {
    };
    const QByteArray dir = QFileInfo(path).absolutePath().toLocal8Bit();
    if (statfs(dir.constData(), &s) != 0)
        return false;
    // The unsigned cast lets constants with the top bit set, such as 0xFF534D42, match where the
    // field is a signed 32-bit number. A FUSE mount does not tell what is behind it, so a local
    // one is refused as well.
    switch (static_cast<unsigned long>(s.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x564C:       // NCP
    case 0x6B414653UL: // AFS
    case 0x65735546UL: // FUSE (sshfs and friends)
    case 0x01021997UL: // 9P
        return true;
    default:
        return false;
    }
}

bool Database::isInMemory(const QString& path)
{
    struct statfs s
    {
    };
    const QByteArray dir = QFileInfo(path).absolutePath().toLocal8Bit();
    if (statfs(dir.constData(), &s) != 0)
        return false;
    const auto type = static_cast<unsigned long>(s.f_type);
    return type == 0x01021994UL /* tmpfs */ || type == 0x858458F6UL /* ramfs */;
}

std::unique_ptr<Database> Database::open(const QString& location, const OpenOptions& options,
                                         QString* error, OpenFailure* failure)
{
    auto fail = [&](OpenFailure f, const QString& text) -> std::unique_ptr<Database> {
        if (error)
            *error = text;
        if (failure)
            *failure = f;
        return nullptr;
    };
    if (failure)
        *failure = OpenFailure::None;

    std::unique_ptr<Database> db(new Database);
    db->m_location = location;
    db->m_lockWaitMs = options.lockWaitMs;
    db->m_options = options;
    db->m_connection = nextConnectionName();

    if (isServerAddress(location)) {
        db->m_engine = Engine::PostgreSQL;
        const QUrl url(location);
        if (!url.isValid() || url.host().isEmpty() || url.path().size() < 2)
            return fail(OpenFailure::Server, QStringLiteral("Not a valid server address: %1")
                                                 .arg(url.toDisplayString(QUrl::RemovePassword)));
        db->m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), db->m_connection);
        db->m_db.setHostName(url.host());
        db->m_db.setPort(url.port(5432));
        db->m_db.setDatabaseName(url.path().mid(1));
        const QString user = !url.userName().isEmpty() ? url.userName() : options.user;
        db->m_db.setUserName(user);
        // An empty password leaves libpq to its own password file.
        if (!options.password.isEmpty())
            db->m_db.setPassword(options.password);
        db->m_db.setConnectOptions(serverConnectOptions(
            url.host(), options.sslMode, options.sslRootCert, options.answerTimeoutMs));
        if (options.answerTimeoutMs > 0)
            db->m_watchdog = std::make_unique<AnswerWatchdog>();
        if (!db->m_db.open()) {
            if (!options.openUnreachable)
                return fail(OpenFailure::Server, db->m_db.lastError().text());
            db->m_lost = true;
            db->m_unchecked = true;
            db->m_lastError = db->m_db.lastError();
            db->m_lastConflict = Conflict::ConnectionLost;
            return db;
        }
        QString why;
        OpenFailure f = OpenFailure::None;
        if (!db->checkServer(&why, &f))
            return fail(f, why);
        return db;
    }

    db->m_engine = Engine::SQLite;
    const QFileInfo fi(location);
    if (location.isEmpty() || !fi.exists() || !fi.isFile())
        return fail(OpenFailure::Missing, QStringLiteral("The file does not exist."));
    if (!options.readOnly) {
        const QString refusal = writeRefusal(fi);
        if (!refusal.isEmpty())
            return fail(OpenFailure::ReadOnly, refusal);
    }
    if (isOnNetworkShare(location))
        return fail(OpenFailure::NetworkShare,
                    QStringLiteral("The file lies on a network drive. A database shared between "
                                   "machines must be served by PostgreSQL."));
    // Look at the header before the engine touches the file: nothing is ever written to a file
    // that is not one of ours. A file this process already has open was looked at then, and
    // must not be opened again beside the engine: closing the descriptor would drop its locks.
    if (!databaseOpenHere(fi.absoluteFilePath())) {
        QFile f(location);
        if (!f.open(QIODevice::ReadOnly))
            return fail(OpenFailure::ReadOnly,
                        QStringLiteral("The database file %1 cannot be read by this program: %2")
                            .arg(QDir::toNativeSeparators(fi.absoluteFilePath()), f.errorString()));
        if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            return fail(OpenFailure::NotOurs, QStringLiteral("Not a Zelmora database."));
    }
    // The schema is read before anything is written, the journal mode included: a file that is
    // not ours, or is newer than this program, is left byte for byte as it was. Without a
    // write-ahead log beside it the file is read as immutable, so the engine creates no files
    // next to it either.
    SchemaCheck schema;
    {
        const QString probeName = nextConnectionName();
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), probeName);
            QString uri = QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                          QStringLiteral("?mode=ro");
            if (!QFileInfo::exists(fi.absoluteFilePath() + QStringLiteral("-wal")))
                uri += QStringLiteral("&immutable=1");
            probe.setDatabaseName(uri);
            probe.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
            if (probe.open()) {
                schema = inspectSchema(probe, Engine::SQLite);
                probe.close();
            } else {
                schema.reason = QStringLiteral("Not a Zelmora database.");
            }
        }
        QSqlDatabase::removeDatabase(probeName);
    }
    if (schema.verdict == SchemaCheck::Verdict::Foreign)
        return fail(OpenFailure::NotOurs, schema.reason);
    if (schema.verdict == SchemaCheck::Verdict::Newer)
        return fail(OpenFailure::NewerSchema, schema.reason);
    if (schema.verdict == SchemaCheck::Verdict::Older && options.readOnly)
        return fail(OpenFailure::NotOurs, olderSchemaText(schema.version));
    db->m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->m_connection);
    db->m_db.setDatabaseName(fi.absoluteFilePath());
    db->m_filePath = fi.absoluteFilePath();
    if (options.readOnly)
        db->m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db->m_db.open())
        return fail(OpenFailure::NotOurs, db->m_db.lastError().text());
    noteDatabaseOpened(db->m_filePath);
    db->m_notedOpen = true;
    db->setLockWait(options.lockWaitMs);
    if (!options.readOnly) {
        QString why;
        if (!db->prepareFileConnection(&why))
            return fail(OpenFailure::ReadOnly, why);
        if (schema.verdict == SchemaCheck::Verdict::Older) {
            QString why;
            if (!migrateSchema(*db, schema.version, schemaSteps(), &why))
                return fail(OpenFailure::ReadOnly, why);
            db->m_statements.clear(); // prepared before the tables changed
        }
    }
    db->takeSiteZone();
    if (isInMemory(location))
        db->m_warning = QStringLiteral("The database file %1 lies on a file system kept in "
                                       "memory: it will not survive a restart of this computer. "
                                       "Move it to a disk.")
                            .arg(QDir::toNativeSeparators(fi.absoluteFilePath()));
    return db;
}

void Database::setLockWait(int ms)
{
    m_lockWaitMs = ms;
    applySessionSettings();
}

// These settings belong to the connection, not to the database, so they have to be sent again
// after each new connection. SQLite needs just its busy wait; the server gets a list of
// statements, and the first one that fails ends the call.
bool Database::applySessionSettings()
{
    QSqlQuery q(m_db);
    if (m_engine == Engine::SQLite)
        return q.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(m_lockWaitMs));
    QStringList statements;
    int lockMs = m_lockWaitMs;
    const int answerMs = m_options.answerTimeoutMs;
    // Example: with a lock wait of 15000 ms and an answer time-out of 20000 ms, the lock wait
    // becomes min(15000, 10000) = 10000, a statement is ended at 15000, and the watchdog would cut
    // the connection at 20000. An answer time-out of 0 leaves the lock wait as it is and sets no
    // statement limit.
    if (answerMs > 0) {
        // The server ends a slow statement itself, and a lock wait before that, each with its
        // own clear error, well before the connection would be cut.
        lockMs = qMin(lockMs, answerMs / 2);
        statements << QStringLiteral("SET statement_timeout = %1").arg(answerMs * 3 / 4);
    }
    statements.prepend(QStringLiteral("SET lock_timeout = %1").arg(lockMs));
    if (m_options.readOnly)
        statements << QStringLiteral("SET default_transaction_read_only = on");
    QSqlError error;
    for (const QString& sql : statements) {
        const bool ok = guardedExchange(
            [&] {
                const bool done = q.exec(sql);
                error = q.lastError();
                return done;
            },
            &error);
        if (!ok) {
            setLastError(error, false);
            return false;
        }
    }
    return true;
}

QString Database::connectionLostText()
{
    return QStringLiteral("Lost the connection to the database server, or it did not answer in "
                          "time.");
}

namespace {
// Codes of a connection the server ended or refused: connection exceptions, and shut-downs.
bool isLostConnectionCode(const QString& code)
{
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
           code == QLatin1String("57P02") || code == QLatin1String("57P03");
}
} // namespace

// Runs one exchange with the engine and judges the connection afterwards. The exchange must store
// its error in *error before it returns, since the server's code is read from there. Failures are
// counted for both engines; the watchdog and the loss of a connection concern the server only.
template <typename F> bool Database::guardedExchange(F&& exchange, QSqlError* error)
{
    const bool server = m_engine == Engine::PostgreSQL;
    const bool watched = server && m_watchdog;
    if (watched)
        m_watchdog->arm(serverSocket(m_db), m_options.answerTimeoutMs);
    const bool ok = exchange();
    // Disarmed straight after the exchange, so the watchdog cannot cut a connection that is merely
    // idle. The result tells whether it had already cut this one.
    const bool cut = watched && m_watchdog->disarm();
    if (!ok)
        ++m_failures;
    // A cut counts as a loss even if the exchange itself succeeded, because the socket is gone for
    // the next one. Testing m_lost first keeps one broken connection from being counted again by
    // the exchanges that follow on it.
    if (server && !m_lost &&
        (cut || (!ok && (serverConnectionBroken(m_db) ||
                         isLostConnectionCode(error->nativeErrorCode()))))) {
        m_lost = true;
        ++m_losses;
    }
    return ok;
}

// The gate in front of statements and transactions. It costs nothing while the connection stands;
// after a loss it either reconnects or refuses with ConnectionLost. It must refuse inside a
// transaction: a new connection would carry out the remaining statements without the earlier ones.
bool Database::ensureConnected()
{
    if (!m_lost)
        return true;
    if (m_depth > 0 || (m_inAttempt && m_reconnectAllowance <= 0)) {
        // The transaction died with the connection; only its end may run now. Within one
        // attempt the server had its one chance.
        ++m_failures;
        ++m_losses;
        m_lastError = QSqlError(connectionLostText(), QString(), QSqlError::ConnectionError);
        m_lastConflict = Conflict::ConnectionLost;
        return false;
    }
    // Counted down outside an attempt too, where the condition above does not look at it.
    --m_reconnectAllowance;
    return reconnect();
}

// Builds a new server connection and leaves m_lost set unless the connection ends up usable, so
// the next statement tries again. Statements are dropped before the close, while their own
// connection still exists.
bool Database::reconnect()
{
    if (m_engine != Engine::PostgreSQL)
        return true;
    // A statement prepared on the old connection names nothing on the new one.
    m_afterTransaction.clear();
    m_statements.clear();
    dropHeldStatements();
    ++m_connectionNumber;
    m_db.close();
    m_depth = 0;
    // Cleared before the first exchange on the new connection: while it is set, guardedExchange()
    // records no new loss and classify() reports each server error as a lost connection.
    m_lost = false;
    if (!m_db.open()) {
        m_lost = true;
        ++m_failures;
        ++m_losses;
        m_lastError = m_db.lastError();
        m_lastConflict = Conflict::ConnectionLost;
        return false;
    }
    if (m_unchecked) {
        // Opened while the server was away: the checks of an opening are made now. A server
        // that refuses this login or holds no database of ours is not one to write to.
        QString why;
        OpenFailure failure = OpenFailure::None;
        if (!checkServer(&why, &failure)) {
            m_db.close();
            m_lost = true;
            ++m_failures;
            ++m_losses;
            m_lastError = QSqlError(why, QString(), QSqlError::ConnectionError);
            m_lastConflict = Conflict::ConnectionLost;
            qWarning("%s", qPrintable(why));
            return false;
        }
        return true;
    }
    // A connection without its time-outs or its read-only setting must not be used, so it is
    // treated as lost. If guardedExchange() already noticed a loss here it has counted it, hence
    // the test before counting.
    if (!applySessionSettings()) {
        if (!m_lost)
            ++m_losses;
        m_lost = true;
        m_lastConflict = Conflict::ConnectionLost;
        return false;
    }
    return true;
}

bool Database::checkServer(QString* why, OpenFailure* failure)
{
    auto refuse = [&](OpenFailure f, const QString& text) {
        *why = text;
        *failure = f;
        return false;
    };
    QSqlQuery q(m_db);
    // A superuser login could do anything on the whole server: each program gets a login
    // with only the rights it needs.
    if (!q.exec(QStringLiteral("SELECT current_setting('is_superuser')")) || !q.next() ||
        q.value(0).toString() != QLatin1String("off"))
        return refuse(OpenFailure::Server,
                      QStringLiteral("The server login %1 is a superuser. Zelmora refuses it: "
                                     "give each program a login of its own with only the "
                                     "rights it needs.")
                          .arg(m_db.userName()));
    q.finish();
    const SchemaCheck schema = inspectSchema(m_db, Engine::PostgreSQL);
    if (schema.verdict == SchemaCheck::Verdict::Foreign)
        return refuse(OpenFailure::NotOurs, schema.reason);
    if (schema.verdict == SchemaCheck::Verdict::Newer)
        return refuse(OpenFailure::NewerSchema, schema.reason);
    if (!applySessionSettings())
        return refuse(OpenFailure::Server, lastErrorText());
    if (schema.verdict == SchemaCheck::Verdict::Older) {
        QString migrationError;
        if (m_options.readOnly)
            return refuse(OpenFailure::NotOurs, olderSchemaText(schema.version));
        if (!migrateSchema(*this, schema.version, schemaSteps(), &migrationError))
            return refuse(OpenFailure::Server, migrationError);
        m_statements.clear(); // prepared before the tables changed
    }
    takeSiteZone();
    m_unchecked = false;
    return true;
}

void Database::takeSiteZone()
{
    // Read past the statement cache and the failure counts: a database without its Config row
    // (or, read only, of an older schema) keeps this machine's zone.
    QSqlQuery q(m_db);
    site::setZoneName(q.exec(QStringLiteral("SELECT SiteTimeZone FROM Config")) && q.next()
                          ? q.value(0).toString()
                          : QString());
}

// A plain "=" yields unknown when either side is Null, so a record with one Null column would fail
// to match itself, and the optimistic check would report a change by another user that never
// happened.
QString Database::nullSafeEquals() const
{
    return m_engine == Engine::SQLite ? QStringLiteral(" IS ")
                                      : QStringLiteral(" IS NOT DISTINCT FROM ");
}

// Translates an engine's error into what the caller can act on. The caller says whether it was
// adding, which picks between the two lock conflicts. Unique violations come out as Other here;
// classifyWrite() sorts those.
Conflict Database::classify(const QSqlError& e, bool adding) const
{
    if (e.type() == QSqlError::NoError)
        return Conflict::None;
    const QString code = e.nativeErrorCode();
    // A loss outranks the code: the error of an exchange that was cut may carry no code, or a
    // misleading one.
    if (m_engine == Engine::PostgreSQL && m_lost)
        return Conflict::ConnectionLost;
    if (m_engine == Engine::SQLite) {
        bool ok = false;
        const int n = code.toInt(&ok);
        if (!ok)
            return Conflict::Other;
        // The low byte of an extended SQLite code is its primary code: 517, a busy snapshot, gives
        // 517 & 0xFF = 5 and counts as a lock like plain 5.
        const int primary = n & 0xFF;
        if (primary == 5 || primary == 6) // SQLITE_BUSY, SQLITE_LOCKED
            return adding ? Conflict::LockedOnSave : Conflict::LockedOnUpdate;
        return Conflict::Other;
    }
    // PostgreSQL's codes for a lock that was not available and for a deadlock; both pass when the
    // other transaction ends. 40001 below is a serialization failure, meaning that another
    // transaction changed the same data.
    if (code == QLatin1String("55P03") || code == QLatin1String("40P01"))
        return adding ? Conflict::LockedOnSave : Conflict::LockedOnUpdate;
    if (code == QLatin1String("40001"))
        return Conflict::ChangedByOther;
    return Conflict::Other;
}

void Database::setLastError(const QSqlError& e, bool adding)
{
    m_lastError = e;
    m_lastConflict = classify(e, adding);
}

bool Database::query(QSqlQuery& q, const QString& sql, const QVariantList& binds)
{
    return run(q, sql, binds, nullptr);
}

bool Database::query(Rows& rows, const QString& sql, const QVariantList& binds)
{
    // Given back first, so that a loop reusing one Rows for the same SQL finds its own statement
    // among the kept ones.
    rows.release();
    return run(rows.m_q, sql, binds, &rows);
}

// Hands the statement back for the next run of the same SQL. It is finished first, because a kept
// statement with unread rows would go on holding its read lock in SQLite. Clearing m_db makes a
// second call harmless.
void Database::Rows::release()
{
    m_q.finish();
    if (m_db)
        m_db->keepStatement(std::move(m_sql), std::move(m_q), m_connection);
    m_db = nullptr;
    m_q = QSqlQuery();
}

// Takes over the statement only if it can be used again; in the two refused cases it stays with
// the caller, where Rows::release() frees it by overwriting it.
void Database::keepStatement(QString sql, QSqlQuery&& q, quint64 connection)
{
    // One of the old connection names nothing on the new one; a second one of the same text
    // (run while the first was lent out) is let go.
    if (connection != m_connectionNumber || m_statements.count(sql))
        return;
    // No order of use is recorded, so the full map is emptied as a whole instead of picking one
    // statement to give up.
    if (m_statements.size() >= kKeptStatements)
        m_statements.clear();
    m_statements.emplace(std::move(sql), std::move(q));
}

// The common path of the query() calls. A caller with Rows borrows a kept statement and returns it
// on release; a caller with its own QSqlQuery keeps the statement and nothing is stored. On
// failure Rows stays without a Database, so the failed statement does not come back into the map.
bool Database::run(QSqlQuery& q, const QString& sql, const QVariantList& binds, Rows* kept)
{
    if (!ensureConnected()) {
        q = QSqlQuery();
        return false;
    }
    // Statements without values run as they are on the server: some (LOCK, SET) cannot be
    // prepared there, and the plain protocol takes a single round trip anyway.
    const bool prepared = !binds.isEmpty() || (kept && m_engine == Engine::SQLite);
    const bool keep = kept && prepared;
    bool reused = false;
    if (keep) {
        // Taken out of the map while it is in use. If the same SQL runs again while these rows are
        // being read, it finds no entry and prepares a second statement instead of resetting the
        // first.
        const auto it = m_statements.find(sql);
        if (it != m_statements.end()) {
            q = std::move(it->second);
            m_statements.erase(it);
            reused = true;
        }
    }
    if (!reused)
        q = newQuery();
    if (!exchange(q, sql, binds, prepared, reused))
        return false;
    if (keep) {
        kept->m_db = this;
        kept->m_sql = sql;
        kept->m_connection = m_connectionNumber;
    }
    return true;
}

QSqlQuery Database::newQuery() const
{
    QSqlQuery q(m_db);
    // Forward-only rows are streamed from the server as they are read, outside the answer
    // time-out; a connection that must answer in time takes each result whole.
    q.setForwardOnly(m_engine == Engine::SQLite || m_options.answerTimeoutMs <= 0);
    return q;
}

// Prepares if necessary, binds and runs one statement, then records the outcome. A reused
// statement skips the preparation. Success clears the last error, so lastError() speaks of the
// latest statement and not of an earlier failure.
bool Database::exchange(QSqlQuery& q, const QString& sql, const QVariantList& binds, bool prepared,
                        bool reused)
{
    QSqlError error;
    const bool ok = guardedExchange(
        [&] {
            bool done = false;
            if (!prepared) {
                done = q.exec(sql);
            } else if (reused || q.prepare(sql)) {
                // Bound by position, which overwrites the values of the previous run; appending
                // them would not fit a statement that is used repeatedly.
                for (int i = 0; i < binds.size(); ++i)
                    q.bindValue(i, bindable(binds[i]));
                done = q.exec();
            }
            error = q.lastError();
            return done;
        },
        &error);
    if (!ok) {
        setLastError(error, false);
        if (m_depth > 0) {
            // Finished now, so SQLite can roll back; freed after the rollback (see the member).
            q.finish();
            // The query is moved away, so the caller's variable gets a fresh empty one and its
            // destructor has nothing to send to the server.
            m_afterTransaction.append(std::move(q));
            q = QSqlQuery();
        }
        return false;
    }
    m_lastError = QSqlError();
    m_lastConflict = Conflict::None;
    return true;
}

// Registers the object's own address, so that a reconnection or the end of the Database can reach
// the statement. The object must therefore stay in place until its destructor removes the entry.
// Nothing is prepared before the first execute().
Database::Statement::Statement(Database& db, QString sql) : m_db(&db), m_sql(std::move(sql))
{
    db.m_held.append(this);
}

Database::Statement::~Statement()
{
    if (!m_db)
        return;
    m_db->m_held.removeOne(this);
    letGo();
}

// Inside a transaction a prepared statement is set aside until the transaction ends. Freeing it
// sends a command on PostgreSQL, and after an error the server rejects commands until the
// rollback.
void Database::Statement::letGo()
{
    m_q.finish();
    if (m_db && m_db->m_depth > 0 && m_prepared)
        m_db->m_afterTransaction.append(std::move(m_q));
    m_q = QSqlQuery();
    m_prepared = false;
}

// Resets the statements without forgetting their owners: each stays registered, and with
// m_prepared false its next execute() prepares it on the connection then in use.
void Database::dropHeldStatements()
{
    // Freed while the old connection is still there, so nothing is sent on the new one.
    for (Statement* st : std::as_const(m_held)) {
        st->m_q = QSqlQuery();
        st->m_prepared = false;
    }
}

bool Database::execute(Statement& st, const QVariantList& binds, int* rowsAffected)
{
    Q_ASSERT(st.m_db == this);
    if (!ensureConnected())
        return false;
    // Both conditions are needed: the flag alone would still be true for a statement whose
    // connection has since been replaced.
    const bool reused = st.m_prepared && st.m_connection == m_connectionNumber;
    if (!reused) {
        st.letGo();
        st.m_q = newQuery();
        st.m_connection = m_connectionNumber;
    }
    st.m_prepared = true;
    if (!exchange(st.m_q, st.m_sql, binds, true, reused)) {
        // Prepared afresh on the next run; one that failed in a transaction is already kept
        // until it ends.
        st.m_prepared = false;
        if (m_depth == 0)
            st.m_q = QSqlQuery();
        return false;
    }
    if (rowsAffected)
        *rowsAffected = st.m_q.numRowsAffected();
    return true;
}

// Goes through Rows, so the statement can be kept for the next run. The count of rows is read
// before Rows goes out of scope, since the release finishes the query.
bool Database::execute(const QString& sql, const QVariantList& binds, int* rowsAffected)
{
    Rows rows;
    if (!query(rows, sql, binds))
        return false;
    if (rowsAffected)
        *rowsAffected = rows.numRowsAffected();
    return true;
}

// A failed query, an empty result and a Null all come back as an invalid QVariant. A caller that
// has to tell them apart must look at the last error.
QVariant Database::scalar(const QString& sql, const QVariantList& binds)
{
    Rows rows;
    if (!query(rows, sql, binds) || !rows.next())
        return QVariant();
    return normalised(rows.value(0));
}

QStringList Database::tableNames() const
{
    return m_db.tables();
}

namespace {
// SQLite has no statement time-out of its own: the engine calls this every few thousand steps
// of the query, and a non-zero answer interrupts it (SQLITE_INTERRUPT).
int pastDeadline(void* deadline)
{
    return static_cast<QDeadlineTimer*>(deadline)->hasExpired() ? 1 : 0;
}

bool isInterrupted(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xFF) == SQLITE_INTERRUPT;
}
} // namespace

namespace {
// What a value read from a query holds in memory, near enough to bound a run's rows.
qint64 heldBytes(const QVariant& v)
{
    constexpr qint64 kCell = 32;
    switch (v.typeId()) {
    case QMetaType::QString:
        return kCell + 2 * qint64(v.toString().size());
    case QMetaType::QByteArray:
        return kCell + qint64(v.toByteArray().size());
    default:
        return kCell;
    }
}
} // namespace

Database::ReadOnlyRun Database::runReadOnly(const QString& sql, const QVariantList& binds,
                                            int timeoutMs, qint64 maxBytes) const
{
    using Outcome = ReadOnlyRun::Outcome;
    ReadOnlyRun out;
    const int limitMs = qMax(1, timeoutMs);
    const QString name = nextConnectionName();
    {
        QSqlDatabase ro = QSqlDatabase::cloneDatabase(m_db, name);
        const bool pg = m_engine == Engine::PostgreSQL;
        if (pg && !m_options.reportsUser.isEmpty()) {
            ro.setUserName(m_options.reportsUser);
            ro.setPassword(m_options.reportsPassword);
        }
        if (!pg)
            ro.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!ro.open()) {
            out.error = ro.lastError().text();
        } else {
            QDeadlineTimer deadline(limitMs);
            if (!pg) {
                const QVariant h = ro.driver()->handle();
                if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                    if (sqlite3* handle = *static_cast<sqlite3* const*>(h.data()))
                        sqlite3_progress_handler(handle, 10000, pastDeadline, &deadline);
            }
            // The statement is freed before its connection closes.
            {
                QSqlQuery q(ro);
                if (pg &&
                    (!q.exec(QStringLiteral("BEGIN READ ONLY")) ||
                     !q.exec(QStringLiteral("SET LOCAL statement_timeout = %1").arg(limitMs)))) {
                    out.outcome = Outcome::NotStarted;
                    out.error = q.lastError().text();
                } else if (pg && !m_options.reportsUser.isEmpty() &&
                           (!q.exec(QStringLiteral(
                                "SELECT pg_has_role('zelmora_admin', 'USAGE') OR "
                                "pg_has_role('zelmora_station', 'USAGE') OR "
                                "pg_has_role('pg_signal_backend', 'USAGE') OR rolsuper FROM "
                                "pg_roles WHERE rolname = current_user")) ||
                            !q.next() || q.value(0).toBool())) {
                    // A reports login that may write or signal is no reports login.
                    out.outcome = Outcome::NotStarted;
                    out.error = q.lastError().isValid()
                                    ? q.lastError().text()
                                    : QStringLiteral("The reports' login %1 may do more than "
                                                     "read: use a login of the role "
                                                     "zelmora_reports only")
                                          .arg(m_options.reportsUser);
                } else {
                    q.setForwardOnly(true);
                    if (!q.prepare(sql)) {
                        out.outcome = Outcome::NotValid;
                        out.error = q.lastError().text();
                    } else {
                        for (const QVariant& v : binds)
                            q.addBindValue(v);
                        if (!q.exec()) {
                            const QSqlError e = q.lastError();
                            const bool stopped = pg ? e.nativeErrorCode() == QLatin1String("57014")
                                                    : isInterrupted(e);
                            out.outcome = stopped ? Outcome::TimedOut : Outcome::Failed;
                            out.error = e.text();
                        } else {
                            const QSqlRecord rec = q.record();
                            for (int i = 0; i < rec.count(); ++i)
                                out.columns.append(rec.fieldName(i));
                            qint64 held = 0;
                            bool tooLarge = false;
                            while (!tooLarge && q.next()) {
                                QVariantList r;
                                r.reserve(rec.count());
                                held += 64;
                                for (int i = 0; i < rec.count(); ++i) {
                                    r.append(q.value(i));
                                    held += heldBytes(r.last());
                                }
                                tooLarge = held > maxBytes;
                                out.rows.append(r);
                            }
                            if (tooLarge) {
                                // Given up at once: nothing half read is passed on.
                                out.rows.clear();
                                out.rows.squeeze();
                                out.outcome = Outcome::TooLarge;
                            } else {
                                out.outcome =
                                    q.lastError().isValid() ? Outcome::Failed : Outcome::Done;
                                out.error = q.lastError().text();
                            }
                        }
                    }
                }
                q.finish();
                if (pg)
                    q.exec(QStringLiteral("ROLLBACK"));
            }
            ro.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// Starts a transaction, or joins the one already open by raising the depth. A success must be
// matched by one commit() or by a rollback(). The connection and the journal are looked at for the
// outermost call only, since neither can be replaced in the middle of a transaction.
bool Database::beginWrite()
{
    if (m_depth > 0) {
        ++m_depth;
        return true;
    }
    if (!ensureConnected())
        return false;
    // Before anything is written: a log deleted or replaced under this connection is left for
    // a fresh connection, so the write lands in the file every other program reads.
    if (m_engine == Engine::SQLite && !checkJournal())
        return false;
    QSqlQuery q(m_db);
    // SQLite takes the write lock right at the start. With a plain BEGIN two programs could both
    // read first, and one would then fail at its first write, after part of the work was done.
    const QString begin =
        m_engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    QSqlError error;
    if (!guardedExchange(
            [&] {
                const bool done = q.exec(begin);
                error = q.lastError();
                return done;
            },
            &error)) {
        setLastError(error, false);
        return false;
    }
    // Raised only once the BEGIN succeeded, so after a failure a rollback() does nothing and the
    // next beginWrite() starts over.
    m_depth = 1;
    return true;
}

// Only the outermost commit writes: from depth 2 the first call goes down to 1 and returns true
// with nothing yet durable. After an inner rollback() the depth is 0, so the outer commit()
// returns false and its caller learns that the work was abandoned.
bool Database::commit()
{
    if (m_depth == 0)
        return false;
    if (--m_depth > 0)
        return true;
    if (m_engine == Engine::SQLite && !journalIntact()) {
        // The log went while the transaction was made: its writes would go into a file no
        // other program reads. They are abandoned, and the caller told they were not saved.
        QSqlError ignored;
        guardedExchange([&] { return QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK")); }, &ignored);
        releaseFailedStatements();
        const QString text = journalReplacedText();
        // Called once the transaction is closed and its statements are freed, because it may
        // replace the connection. The error is set afterwards, since the reopening can leave an
        // error of its own.
        checkJournal();
        m_lastError = QSqlError(text + QStringLiteral("  The last change was not saved."),
                                QString(), QSqlError::TransactionError);
        m_lastConflict = Conflict::Other;
        ++m_failures;
        return false;
    }
    QSqlQuery q(m_db);
    QSqlError error;
    // Without a connection the transaction is already gone; a COMMIT sent now could not tell.
    if (m_lost || !guardedExchange(
                      [&] {
                          const bool done = q.exec(QStringLiteral("COMMIT"));
                          error = q.lastError();
                          return done;
                      },
                      &error)) {
        // When the connection was lost earlier the COMMIT was not sent and there is no error to
        // report, so one is supplied here.
        if (m_lost && error.type() == QSqlError::NoError)
            error = QSqlError(connectionLostText(), QString(), QSqlError::ConnectionError);
        setLastError(error, false);
        // A failed COMMIT can leave the transaction open, as SQLite does when it is busy. Without
        // this rollback the next BEGIN would fail, although the depth already says 0.
        if (!m_lost) {
            QSqlError ignored;
            guardedExchange([&] { return QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK")); },
                            &ignored);
        }
        releaseFailedStatements();
        return false;
    }
    releaseFailedStatements();
    return true;
}

// Does nothing without a transaction, so it may follow a failure that already ended it. Failed
// statements are freed after the ROLLBACK, when the server accepts commands again.
void Database::rollback()
{
    if (m_depth == 0)
        return;
    // An inner failure abandons the whole outer transaction.
    m_depth = 0;
    if (!m_lost) {
        QSqlError ignored;
        guardedExchange([&] { return QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK")); }, &ignored);
    }
    releaseFailedStatements();
}

void Database::releaseFailedStatements()
{
    m_afterTransaction.clear();
}

// The columns of a table, in its own order and in the program's spelling. They come from a query
// that selects no row and are remembered under the lower-case name. A failure returns an empty
// list and is not remembered, so the next call asks again.
QStringList Database::fieldNames(const QString& table)
{
    const QString key = table.toLower();
    auto it = m_fieldCache.constFind(key);
    if (it != m_fieldCache.constEnd())
        return *it;
    QStringList names;
    if (!ensureConnected())
        return names;
    QSqlQuery q(m_db);
    QSqlError error;
    if (guardedExchange(
            [&] {
                const bool done =
                    q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(tableRef(table)));
                error = q.lastError();
                return done;
            },
            &error)) {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            names << canonicalName(r.fieldName(i));
    }
    q.finish();
    if (!names.isEmpty())
        m_fieldCache.insert(key, names);
    return names;
}

// Runs the SELECT and loads its rows. An empty updateTable gives a set that edit(), addNew() and
// remove() refuse to change. On failure the result is null and the reason is in this Database's
// last error. The set refers to this Database, which has to outlive it.
std::unique_ptr<RecordSet> Database::openSet(const QString& sql, const QVariantList& binds,
                                             const QString& updateTable, const QString& keyColumn)
{
    std::unique_ptr<RecordSet> rs(new RecordSet(*this));
    rs->m_sql = sql;
    rs->m_binds = binds;
    rs->m_table = updateTable;
    rs->m_key = keyColumn;
    if (!rs->load())
        return nullptr;
    return rs;
}

// ---------------------------------------------------------------------------------------------

bool RecordSet::load()
{
    Database::Rows q;
    // A failure returns before anything is cleared, so after a failed requery() the old rows, the
    // position and an edit in progress are still there.
    if (!m_db.query(q, m_sql, m_binds)) {
        m_errorText = m_db.lastErrorText();
        return false;
    }
    const QSqlRecord rec = q.record();
    m_fields.clear();
    m_index.clear();
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = canonicalName(rec.fieldName(i));
        m_fields << name;
        // A join can return two columns of the same name; by name the first one is found, the
        // other keeps its place in the row.
        if (!m_index.contains(name.toLower()))
            m_index.insert(name.toLower(), i);
    }
    m_rows.clear();
    // The rows are copied into memory, so the set holds no statement and no lock while the user
    // looks at it. The values kept here are also what update() and remove() later compare with the
    // table.
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << normalised(q.value(i));
        m_rows << row;
    }
    q.finish();
    m_pos = 0;
    m_mode = EditMode::None;
    m_pending.clear();
    m_pendingExtra.clear();
    return true;
}

// Runs the same SQL with the same values again. On success the first row becomes current and
// pending values are dropped.
bool RecordSet::requery()
{
    return load();
}

bool RecordSet::setPosition(int row)
{
    if (row < 0 || row >= count())
        return false;
    m_pos = row;
    return true;
}

int RecordSet::fieldIndex(const QString& name) const
{
    return m_index.value(name.toLower(), -1);
}

// Searches from the first row, not from the current one, and looks at stored values, not pending
// ones. When nothing matches the position stays where it was.
bool RecordSet::findFirst(const QString& field, const QVariant& value, bool caseInsensitive)
{
    const int c = fieldIndex(field);
    if (c < 0)
        return false;
    // Given the same form as the stored values, so a DateTime or a QDateTime is compared as the
    // text load() made of it.
    const QVariant want = normalised(bindable(value));
    for (int i = 0; i < count(); ++i) {
        const QVariant& v = m_rows[i][c];
        bool eq;
        // Unlike in SQL, a Null sought finds a Null stored. If either side is text both are
        // compared as text, so a stored number 7 is found by "7".
        if (v.isNull() || want.isNull())
            eq = v.isNull() && want.isNull();
        else if (caseInsensitive)
            eq = v.toString().compare(want.toString(), Qt::CaseInsensitive) == 0;
        else if (v.typeId() == QMetaType::QString || want.typeId() == QMetaType::QString)
            eq = v.toString() == want.toString();
        else
            eq = v == want;
        if (eq) {
            m_pos = i;
            return true;
        }
    }
    return false;
}

// During an edit a pending value hides the stored one, even when the pending value is Null, which
// is why contains() is asked first. A new record has no stored row behind it, so fields not yet
// set are Null and not those of the current row.
QVariant RecordSet::field(const QString& name) const
{
    const int c = fieldIndex(name);
    if (m_mode != EditMode::None) {
        if (c >= 0 && m_pending.contains(c))
            return m_pending.value(c);
        if (m_pendingExtra.contains(name.toLower()))
            return m_pendingExtra.value(name.toLower());
        if (m_mode == EditMode::Adding)
            return QVariant();
    }
    if (c < 0 || !hasRow())
        return QVariant();
    return m_rows[m_pos][c];
}

QVariant RecordSet::value(int row, const QString& name) const
{
    const int c = fieldIndex(name);
    if (c < 0 || row < 0 || row >= count())
        return QVariant();
    return m_rows[row][c];
}

bool RecordSet::isNull(const QString& name) const
{
    return field(name).isNull();
}

void RecordSet::fail(Conflict c, const QString& text)
{
    m_conflict = c;
    m_errorText = text;
}

// Begins changing the current row and discards pending values of an earlier edit. The stored row
// stays as it was read; it is the base of the comparison in unchangedCondition().
bool RecordSet::edit()
{
    m_conflict = Conflict::None;
    if (m_table.isEmpty()) {
        fail(Conflict::Other, QStringLiteral("The set is read-only."));
        return false;
    }
    if (!hasRow()) {
        fail(Conflict::Other, QStringLiteral("No current record."));
        return false;
    }
    m_pending.clear();
    m_pendingExtra.clear();
    m_mode = EditMode::Editing;
    return true;
}

// Needs no current row, so it works on an empty set. The position does not move until the record
// is written.
bool RecordSet::addNew()
{
    m_conflict = Conflict::None;
    if (m_table.isEmpty()) {
        fail(Conflict::Other, QStringLiteral("The set is read-only."));
        return false;
    }
    m_pending.clear();
    m_pendingExtra.clear();
    m_mode = EditMode::Adding;
    return true;
}

// Holds the value until update(). Call it after edit() or addNew(), since both empty the pending
// values. A column of the table that the SELECT left out is kept by its lower-case name and is
// written all the same.
void RecordSet::setField(const QString& name, const QVariant& value)
{
    const QVariant v = bindable(value);
    const int c = fieldIndex(name);
    if (c >= 0)
        m_pending.insert(c, v);
    else
        m_pendingExtra.insert(name.toLower(), v);
}

void RecordSet::cancelUpdate()
{
    m_mode = EditMode::None;
    m_pending.clear();
    m_pendingExtra.clear();
}

// Writes the pending edit and its audit entry in one transaction, so neither exists without the
// other. On failure the mode and the pending values stay, and the caller can try again or call
// cancelUpdate().
bool RecordSet::update()
{
    m_conflict = Conflict::None;
    if (m_mode == EditMode::None) {
        fail(Conflict::Other, QStringLiteral("No edit in progress."));
        return false;
    }
    const bool adding = m_mode == EditMode::Adding;
    if (!m_db.beginWrite()) {
        fail(m_db.classify(m_db.lastError(), adding), m_db.lastErrorText());
        return false;
    }
    // Asked within the transaction: on SQLite its write lock keeps another program from closing
    // the period between this check and the save.
    if (refusedAsClosed(adding, false)) {
        m_db.rollback();
        return false;
    }
    // Copied now, because writeUpdate() replaces the row with what the table returns. The audit
    // needs the earlier values, and so does the restoring of the row when the audit fails.
    const QVariantList before = adding ? QVariantList() : m_rows[m_pos];
    const QVariantMap pending = pendingValues();
    QSqlQuery q; // outlives the rollback, so the server frees the statement cleanly
    bool ok = adding ? writeInsert(q) : writeUpdate(q);
    if (ok && audit::isAudited(m_table)) {
        QVariantMap was;
        const QString action = adding ? QStringLiteral("insert") : QStringLiteral("update");
        // The old values are noted for the changed fields only. A field outside the set was not
        // read, so its old value is recorded as Null.
        if (!adding)
            for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
                const int c = fieldIndex(it.key());
                was.insert(it.key(), c >= 0 ? before.value(c) : QVariant());
            }
        QVariantMap now = pending;
        const int k = fieldIndex(m_key);
        // After an insert the current row is the one the table returned, so a key generated by the
        // database is known here and is added to the audited values.
        const QString key = k >= 0 ? m_rows[m_pos].value(k).toString() : QString();
        if (adding && k >= 0 && !now.contains(m_key))
            now.insert(m_key, m_rows[m_pos].value(k));
        ok = audit::record(m_db, {m_table, key, action, was, now});
        if (!ok) {
            fail(Conflict::Other, m_db.lastErrorText());
            // The database is about to be rolled back, so the set must follow: the appended row is
            // taken out again, or the changed one restored, and the position is brought back
            // within the rows.
            if (adding)
                m_rows.removeLast();
            else
                m_rows[m_pos] = before;
            m_pos = qMin(m_pos, count() - 1);
        }
    }
    if (!ok) {
        m_db.rollback();
        return false;
    }
    if (!m_db.commit()) {
        fail(m_db.classify(m_db.lastError(), adding), m_db.lastErrorText());
        return false;
    }
    m_mode = EditMode::None;
    m_pending.clear();
    m_pendingExtra.clear();
    return true;
}

namespace {
// Engines' codes for a broken unique rule: PostgreSQL, SQLite's unique and primary key.
bool isUniqueViolation(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("23505") || code == QLatin1String("2067") ||
           code == QLatin1String("1555");
}

// Replaces Other alone, so a lock or a lost connection keeps its own meaning. What a duplicate key
// means is decided by the set, through the conflict it passes in.
Conflict classifyWrite(Database& db, const QSqlError& e, bool adding, Conflict uniqueConflict)
{
    Conflict c = db.classify(e, adding);
    if (c == Conflict::Other && isUniqueViolation(e))
        c = uniqueConflict;
    return c;
}
} // namespace

// Goes through the table's columns, not the pending values, so names the table does not know are
// left out. Columns that were not set are not mentioned, which lets their defaults apply. Pending
// Name alone gives INSERT INTO t (Name) VALUES (?) RETURNING *.
bool RecordSet::writeInsert(QSqlQuery& q)
{
    const QStringList tableFields = m_db.fieldNames(m_table);
    QStringList cols;
    QStringList marks;
    QVariantList binds;
    for (const QString& f : tableFields) {
        const int c = fieldIndex(f);
        QVariant v;
        bool have = false;
        if (c >= 0 && m_pending.contains(c)) {
            v = m_pending.value(c);
            have = true;
        } else if (m_pendingExtra.contains(f.toLower())) {
            v = m_pendingExtra.value(f.toLower());
            have = true;
        }
        if (!have)
            continue;
        cols << f;
        marks << QStringLiteral("?");
        binds << v;
    }
    // An insert with no column set needs its own form, because neither engine accepts an empty
    // column list.
    QString sql =
        cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(tableRef(m_table))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
                  .arg(tableRef(m_table), cols.join(QStringLiteral(", ")),
                       marks.join(QStringLiteral(", ")));
    if (!m_db.query(q, sql, binds)) {
        fail(classifyWrite(m_db, m_db.lastError(), true, m_uniqueConflict), m_db.lastErrorText());
        return false;
    }
    // Starts with a Null for each column of the set; those that come from another table of a join
    // stay Null, as the insert returns the columns of its own table only.
    QVariantList row;
    for (int i = 0; i < m_fields.size(); ++i)
        row << QVariant();
    if (q.next()) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            const int c = fieldIndex(rec.fieldName(i));
            if (c >= 0)
                row[c] = normalised(q.value(i));
        }
    }
    q.finish();
    // Appended at the end whatever the set's sorting, and made current; requery() would put it in
    // its proper place.
    m_rows << row;
    m_pos = count() - 1;
    return true;
}

bool RecordSet::writeUpdate(QSqlQuery& q)
{
    const QStringList tableFields = m_db.fieldNames(m_table);
    QStringList sets;
    QVariantList binds;
    for (const QString& f : tableFields) {
        const int c = fieldIndex(f);
        if (c >= 0 && m_pending.contains(c)) {
            sets << f + QStringLiteral(" = ?");
            binds << m_pending.value(c);
        } else if (m_pendingExtra.contains(f.toLower())) {
            sets << f + QStringLiteral(" = ?");
            binds << m_pendingExtra.value(f.toLower());
        }
    }
    // With nothing to change no statement is sent, so another user's change is not noticed either.
    if (sets.isEmpty())
        return true;
    // The values must stand in the order of the question marks: those of SET are in binds already,
    // and unchangedCondition() appends those of WHERE. Calling it earlier would bind old values as
    // new ones.
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING *")
            .arg(tableRef(m_table), sets.join(QStringLiteral(", ")), unchangedCondition(binds));
    if (!m_db.query(q, sql, binds)) {
        fail(classifyWrite(m_db, m_db.lastError(), false, m_uniqueConflict), m_db.lastErrorText());
        return false;
    }
    // No returned row means that the condition matched nothing: the record was changed or deleted
    // since it was read. The conflict is stored first, then the row is read anew.
    if (!q.next()) {
        q.finish();
        fail(Conflict::ChangedByOther, QStringLiteral("The record was changed by another user."));
        refreshCurrentFromTable();
        return false;
    }
    // Starts from the row as held, so columns joined from other tables keep their values; the
    // table's own columns take what was really stored, including changes made by the database
    // itself.
    QVariantList row = m_rows[m_pos];
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const int c = fieldIndex(rec.fieldName(i));
        if (c >= 0)
            row[c] = normalised(q.value(i));
    }
    q.finish();
    m_rows[m_pos] = row;
    return true;
}

// The row must still be as it was read: every column of the table that the set holds is compared
// with the value read, Null included. Appends the values to binds.
QString RecordSet::unchangedCondition(QVariantList& binds) const
{
    QStringList where;
    const QVariantList& orig = m_rows[m_pos];
    for (const QString& f : m_db.fieldNames(m_table)) {
        const int c = fieldIndex(f);
        if (c < 0)
            continue;
        where << f + m_db.nullSafeEquals() + QStringLiteral("?");
        binds << orig[c];
    }
    return where.join(QStringLiteral(" AND "));
}

// After a refused save, take the row as it now stands as the base of the next attempt, so that a
// Retry the user chose knowingly writes the pending values over the other user's change.
void RecordSet::refreshCurrentFromTable()
{
    // Needs the key, as the old values no longer find the row. If the set has no key column, the
    // query fails or the record is gone, the row stays as it was and a further attempt meets the
    // same conflict.
    const int k = fieldIndex(m_key);
    if (m_key.isEmpty() || k < 0 || !hasRow())
        return;
    QSqlQuery q;
    if (!m_db.query(q,
                    QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(tableRef(m_table), m_key),
                    {m_rows[m_pos][k]}))
        return;
    if (q.next()) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            const int c = fieldIndex(rec.fieldName(i));
            if (c >= 0)
                m_rows[m_pos][c] = normalised(q.value(i));
        }
    }
    q.finish();
}

// Deletes the current record if it is still as it was read, and records the deletion in the same
// transaction. The row leaves the set only after the commit, so a failure leaves the set as long
// as it was.
bool RecordSet::remove()
{
    m_conflict = Conflict::None;
    if (m_table.isEmpty() || !hasRow()) {
        fail(Conflict::Other, QStringLiteral("No current record."));
        return false;
    }
    QVariantList binds;
    const QString where = unchangedCondition(binds);
    if (!m_db.beginWrite()) {
        fail(m_db.classify(m_db.lastError(), false), m_db.lastErrorText());
        return false;
    }
    if (refusedAsClosed(false, true)) {
        m_db.rollback();
        return false;
    }
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(tableRef(m_table), where);
    QSqlQuery q;
    if (!m_db.query(q, sql, binds)) {
        fail(classifyWrite(m_db, m_db.lastError(), false, m_uniqueConflict), m_db.lastErrorText());
        m_db.rollback();
        return false;
    }
    // Read before finish(), which ends the result. Zero rows means that the record no longer
    // matches what was read.
    const int affected = q.numRowsAffected();
    q.finish();
    if (affected == 0) {
        m_db.rollback();
        fail(Conflict::ChangedByOther, QStringLiteral("The record was changed by another user."));
        refreshCurrentFromTable();
        return false;
    }
    if (audit::isAudited(m_table)) {
        QVariantMap was;
        // The whole row is recorded, joined columns included, since nothing of it can be looked up
        // later.
        for (int c = 0; c < m_fields.size(); ++c)
            was.insert(m_fields[c], m_rows[m_pos][c]);
        const int k = fieldIndex(m_key);
        if (!audit::record(m_db, {m_table,
                                  k >= 0 ? m_rows[m_pos][k].toString() : QString(),
                                  QStringLiteral("delete"),
                                  was,
                                  {}})) {
            fail(Conflict::Other, m_db.lastErrorText());
            m_db.rollback();
            return false;
        }
    }
    if (!m_db.commit()) {
        fail(m_db.classify(m_db.lastError(), false), m_db.lastErrorText());
        return false;
    }
    m_rows.removeAt(m_pos);
    // The position stays and now points to the following record. Of three rows, removing row 1
    // makes the former row 2 current; removing the last leaves the position at count(), past the
    // end.
    if (m_pos >= count())
        m_pos = count();
    m_mode = EditMode::None;
    return true;
}

// Brings both kinds of pending values together by name: columns of the set in the set's spelling,
// the others in lower case, as setField() stored them.
QVariantMap RecordSet::pendingValues() const
{
    QVariantMap out;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        out.insert(m_fields.value(it.key()), it.value());
    for (auto it = m_pendingExtra.cbegin(); it != m_pendingExtra.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// Clock records in a closed pay period are kept as they are, whatever the program asks: the
// record as it was read and as it would be written must both lie outside it.
bool RecordSet::refusedAsClosed(bool adding, bool deleting)
{
    if (m_table.compare(QLatin1String("HoursWorked"), Qt::CaseInsensitive) != 0)
        return false;
    const std::optional<QDate> through = periods::closedThrough(m_db);
    if (!through)
        return false;
    const int t = fieldIndex(QStringLiteral("TimeIn"));
    // The stored time counts for a change and a deletion; a new record has none. So a record
    // cannot be moved out of a closed period by giving it a later time.
    bool closed = !adding && hasRow() && t >= 0 && periods::isClosed(through, m_rows[m_pos][t]);
    // A deletion writes no new values, so pending ones do not matter for it.
    if (!deleting) {
        const QVariantMap pending = pendingValues();
        // Compared without regard to case, because TimeIn arrives as "timein" when the set did not
        // select that column.
        for (auto it = pending.cbegin(); it != pending.cend(); ++it)
            if (it.key().compare(QLatin1String("TimeIn"), Qt::CaseInsensitive) == 0)
                closed = closed || periods::isClosed(through, it.value());
    }
    if (closed)
        fail(Conflict::ClosedPeriod, periods::refusalText(*through));
    return closed;
}
