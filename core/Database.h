#pragma once

#include "FileInUse.h"
#include "SchemaText.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <unordered_map>

class RecordSet;
struct SchemaCheck;
struct SchemaStep;

// Why a write was refused, told apart by native error codes, never by message text.
enum class Conflict
{
    None,
    LockedOnSave,     // a new row could not be saved: another user holds a lock (3186)
    ChangedByOther,   // the row changed or vanished since it was read (3197)
    LockedOnUpdate,   // an existing row could not be written: another user holds a lock (3260)
    SecondOpenRecord, // the employee already has an open work record
    ConnectionLost,   // the server went away or did not answer in time; reconnected on next use
    ClosedPeriod,     // the clock record lies in a closed pay period
    Other,
};

// Why a database did not open.
enum class OpenFailure
{
    None,
    Missing,
    NotOurs,
    NewerSchema, // written by a newer program
    ReadOnly,
    NetworkShare,
    Account,
    Server
};

struct OpenOptions
{
    QString user;
    QString password;
    bool readOnly = false;
    int lockWaitMs = 3000; // the engine's own wait for a lock before a write is refused
    // Server connections: TLS mode (empty: by host, see ServerConnection.h) and root certificate.
    QString sslMode;
    QString sslRootCert;
    // Server connections: the longest wait for an answer, in milliseconds (0: no limit). The
    // server ends a longer statement itself; when the server or the path to it stops answering,
    // the connection is cut at this time, reported as lost, and made again on the next use.
    int answerTimeoutMs = 0;
    // Server connections: a server that cannot be reached now still gives a connection, marked
    // lost; it is made, and the login and the database checked, at its first use. For a station
    // that keeps punching into its own queue while the server is away.
    bool openUnreachable = false;
    // Server connections: the read-only login the reports' queries run under (runReadOnly),
    // which may neither write nor signal other sessions. Empty: this connection's own login.
    QString reportsUser;
    QString reportsPassword;
};

// One open connection, named by its location: a file path (SQLite) or a
// postgresql://user@host:port/dbname address (PostgreSQL).
class Database
{
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    static std::unique_ptr<Database> open(const QString& location, const OpenOptions& options,
                                          QString* error = nullptr, OpenFailure* failure = nullptr);
    static bool isServerAddress(const QString& location);
    // True when the path lies on a network file system, where SQLite's locking does not hold.
    static bool isOnNetworkShare(const QString& path);
    // True when the path lies on a file system kept in memory (lost at a restart).
    static bool isInMemory(const QString& path);

    // Set at opening when the user should know something about the database (it lies on a
    // memory file system); empty otherwise.
    QString warning() const { return m_warning; }

    Engine engine() const { return m_engine; }
    QString location() const { return m_location; }
    // What it was opened with: a second connection to the same place opens alike.
    const OpenOptions& options() const { return m_options; }

    // Runs one statement with bound values. Sets lastError/lastConflict on failure.
    bool execute(const QString& sql, const QVariantList& binds = {}, int* rowsAffected = nullptr);
    // Runs a query and hands back the prepared, executed query positioned before the first row.
    bool query(QSqlQuery& q, const QString& sql, const QVariantList& binds = {});

    // The rows a run gave, read one by one.
    class Results
    {
    public:
        bool next() { return m_q.next(); }
        QVariant value(int i) const { return m_q.value(i); }
        QVariant value(const QString& name) const { return m_q.value(name); }
        QSqlRecord record() const { return m_q.record(); }
        int numRowsAffected() const { return m_q.numRowsAffected(); }
        void finish() { m_q.finish(); }
        // Set when reading the rows failed part way.
        QSqlError lastError() const { return m_q.lastError(); }

    protected:
        Results() = default;
        ~Results() = default;
        QSqlQuery m_q;
    };
    // The rows of a statement kept prepared on the connection. The statement is lent out while
    // the rows are read, so a second run of the same text meanwhile gets one of its own; when
    // the object goes it is reset, so no read stays open behind the caller's back, and handed
    // back for the next run. Must not outlive its Database.
    class Rows : public Results
    {
    public:
        Rows() = default;
        ~Rows() { release(); }
        Rows(const Rows&) = delete;
        Rows& operator=(const Rows&) = delete;

    private:
        friend class Database;
        void release();
        Database* m_db = nullptr; // set while a kept statement is lent out
        QString m_sql;
        quint64 m_connection = 0;
    };
    bool query(Rows& rows, const QString& sql, const QVariantList& binds = {});
    // The first column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString& sql, const QVariantList& binds = {});

    // One statement run many times with new values, by the caller that holds it (a write
    // repeated for each row of a transaction). It is prepared on its first run and again after
    // a failure or on a new connection; every run goes through execute()'s checks, time-out and
    // error classification. One that failed inside a transaction, or goes while a transaction
    // is open, is freed only once the transaction has ended (see m_afterTransaction). Its rows
    // are read as with Rows; finish() when they are read. Must not outlive its Database.
    class Statement : public Results
    {
    public:
        Statement(Database& db, QString sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        QString text() const { return m_sql; }

    private:
        friend class Database;
        void letGo();
        Database* m_db;
        QString m_sql;
        bool m_prepared = false;
        quint64 m_connection = 0;
    };
    bool execute(Statement& statement, const QVariantList& binds = {}, int* rowsAffected = nullptr);

    // The names of the tables, as the engine spells them.
    QStringList tableNames() const;

    // A query the user wrote (a report definition's) run on a connection of its own that
    // cannot write, stopped by the engine after timeoutMs.
    struct ReadOnlyRun
    {
        enum class Outcome
        {
            Done,
            NotOpened, // the second connection could not be made
            NotStarted,
            NotValid, // the statement did not prepare
            TimedOut,
            TooLarge, // the rows would take more memory than allowed; none are kept
            Failed,
        };
        Outcome outcome = Outcome::NotOpened;
        QString error; // the engine's text
        QStringList columns;
        QVector<QVariantList> rows;
    };
    // The most memory the rows of one read-only run may take (about; values as held in memory).
    static constexpr qint64 kReadOnlyRowBytes = qint64(256) << 20;
    ReadOnlyRun runReadOnly(const QString& sql, const QVariantList& binds, int timeoutMs,
                            qint64 maxBytes = kReadOnlyRowBytes) const;

    // Write transactions. SQLite starts them with BEGIN IMMEDIATE so that a reader that later
    // writes cannot fail half way; nested calls join the outer transaction.
    bool beginWrite();
    bool commit();
    void rollback();

    // Opens the rows of a query. With updateTable set the set can edit, add and delete rows of
    // that table; keyColumn names its primary key (empty: rows are found by all their values).
    std::unique_ptr<RecordSet> openSet(const QString& sql, const QVariantList& binds = {},
                                       const QString& updateTable = {},
                                       const QString& keyColumn = {});

    QStringList fieldNames(const QString& table); // in the table's order, as the engine names them

    QSqlError lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.text(); }
    Conflict lastConflict() const { return m_lastConflict; }
    Conflict classify(const QSqlError& e, bool adding) const;
    void setLastError(const QSqlError& e, bool adding);

    void setLockWait(int ms);

    // Server connections: true once the connection was lost, until it is made again. The next
    // statement outside a transaction tries that by itself; reconnect() does it at once.
    bool connectionLost() const { return m_lost; }
    bool reconnect();
    // Counts failed statements, so a caller can tell whether a run of reads all succeeded.
    quint64 failureCount() const { return m_failures; }
    // Counts the times the connection was lost.
    quint64 connectionLosses() const { return m_losses; }
    // The text shown for a lost connection.
    static QString connectionLostText();

    // One attempt of the user's (a punch, a Retry): a connection lost before it began is made
    // again once, a connection lost during it is not, so the attempt never waits longer than
    // one time-out for a server that does not answer.
    class Attempt
    {
    public:
        explicit Attempt(Database& db) : m_db(db)
        {
            m_db.m_inAttempt = true;
            m_db.m_reconnectAllowance = m_db.m_lost ? 1 : 0;
        }
        ~Attempt() { m_db.m_inAttempt = false; }
        Attempt(const Attempt&) = delete;
        Attempt& operator=(const Attempt&) = delete;

    private:
        Database& m_db;
    };

    // Identifier quoting for table names that are reserved words ("Default", "Order").
    static QString quoted(const QString& ident)
    {
        return QLatin1Char('"') + ident + QLatin1Char('"');
    }
    // SQL text for "a IS b" that treats Null as a value, in this engine's dialect.
    QString nullSafeEquals() const;

private:
    // The connection itself, for the schema runner (whole scripts as the engine takes them) and
    // zelctl migrate (every table copied and digested on both sides); everything else goes
    // through the guarded calls above.
    friend bool createSchema(Database& db, QString* error);
    friend SchemaCheck inspectSchema(Database& db, const QVector<SchemaStep>& steps, int known);
    friend int runMigrate(const QString& file, const QString& url);
    QSqlDatabase& sql() { return m_db; }

    Database() = default;
    QSqlDatabase m_db;
    QString m_connection;
    QString m_location;
    Engine m_engine = Engine::SQLite;
    QString m_warning;
    int m_depth = 0;
    int m_lockWaitMs = 3000;
    QSqlError m_lastError;
    Conflict m_lastConflict = Conflict::None;
    QHash<QString, QStringList> m_fieldCache;
    // Statements that failed inside a transaction, or were let go while one was open. The
    // server refuses everything in a failed transaction, freeing a prepared statement included,
    // so they are let go only once the transaction has ended.
    QList<QSqlQuery> m_afterTransaction;
    void releaseFailedStatements();
    // The callers' Statements, let go before their connection closes.
    QList<Statement*> m_held;
    void dropHeldStatements();
    // Statements prepared on this connection, by their text: a run with new values skips the
    // parsing, and on a server the extra round trips of preparing and freeing. They belong to
    // the connection and go with it.
    struct TextHash
    {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    std::unordered_map<QString, QSqlQuery, TextHash> m_statements;
    quint64 m_connectionNumber = 0; // counts the connections made, for statements lent out
    void keepStatement(QString sql, QSqlQuery&& q, quint64 connection);
    bool run(QSqlQuery& q, const QString& sql, const QVariantList& binds, Rows* kept);
    // One guarded exchange of a statement: prepared (or reused when already) and run with its
    // values, or run as it is; on failure the error is noted and, inside a transaction, the
    // statement kept until it ends.
    QSqlQuery newQuery() const;
    bool exchange(QSqlQuery& q, const QString& sql, const QVariantList& binds, bool prepared,
                  bool reused);

    OpenOptions m_options;
    bool m_lost = false;
    quint64 m_failures = 0;
    quint64 m_losses = 0;
    bool m_inAttempt = false;
    int m_reconnectAllowance = 0;
    std::unique_ptr<class AnswerWatchdog> m_watchdog;
    // The server's login and database not yet checked: opened while the server was away.
    bool m_unchecked = false;
    bool applySessionSettings();
    // SQLite: the file the connection holds, and the log and shared memory it works with.
    QString m_filePath;
    bool m_notedOpen = false;
    JournalFiles m_journal;
    bool prepareFileConnection(QString* why);
    bool journalIntact() const;
    QString journalReplacedText() const;
    bool reopenFile();
    // True when the log is still the one this connection works with, or once the connection
    // was made again on the new one (the user told); false when that failed.
    bool checkJournal();
    // The checks of a new server connection: no superuser, our tables, migrated when older.
    bool checkServer(QString* why, OpenFailure* failure);
    // Makes the site's time zone, as the Config row names it, this program's.
    void takeSiteZone();
    bool ensureConnected();
    // Runs one exchange with the server under the answer time-out; notes a lost connection.
    template <typename F> bool guardedExchange(F&& exchange, QSqlError* error);
};

// The rows of a table or query, kept as a snapshot; an updatable set also writes its table.
class RecordSet
{
public:
    enum class EditMode
    {
        None,
        Editing,
        Adding
    };

    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int position() const { return m_pos; } // -1 before the first row, count() after the last
    bool eof() const { return m_pos >= count() || m_rows.isEmpty(); }
    bool hasRow() const { return m_pos >= 0 && m_pos < count(); }
    void moveFirst() { m_pos = 0; }
    bool setPosition(int row);
    // Moves to the first row whose field equals the value (text compared without letter case
    // when caseInsensitive); stays put and returns false when none does.
    bool findFirst(const QString& field, const QVariant& value, bool caseInsensitive = false);

    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString& name) const; // -1 when the set has no such field
    // The current row's value (or the pending value while editing). Date-times come as
    // "YYYY-MM-DD HH:MM:SS" text on both engines.
    QVariant field(const QString& name) const;
    QVariant value(int row, const QString& name) const;
    bool isNull(const QString& name) const;
    QString text(const QString& name) const { return field(name).toString(); }

    // Writing: edit() or addNew(), setField() for each changed field, then update().
    bool edit();
    bool addNew();
    void setField(const QString& name, const QVariant& value);
    bool update();
    bool remove();
    void cancelUpdate();
    EditMode editMode() const { return m_mode; }
    Conflict lastConflict() const { return m_conflict; }
    QString lastErrorText() const { return m_errorText; }
    // What a write that breaks a unique rule of the table beyond its key means to the caller
    // (Other unless set).
    void setUniqueConflict(Conflict c) { m_uniqueConflict = c; }

    bool requery();
    Database& database() { return m_db; }

private:
    friend class Database;
    explicit RecordSet(Database& db) : m_db(db) {}
    bool load();
    void fail(Conflict c, const QString& text);
    bool writeInsert(QSqlQuery& q);
    bool writeUpdate(QSqlQuery& q);
    void refreshCurrentFromTable();
    QString unchangedCondition(QVariantList& binds) const;
    QVariantList& currentRow() { return m_rows[m_pos]; }
    // Audit and closed pay periods, checked and written inside the write's transaction.
    bool refusedAsClosed(bool adding, bool deleting);
    QVariantMap pendingValues() const;

    Database& m_db;
    QString m_sql;
    QVariantList m_binds;
    QString m_table;
    QString m_key;
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-case name -> column
    QVector<QVariantList> m_rows;
    int m_pos = -1;
    EditMode m_mode = EditMode::None;
    QHash<int, QVariant> m_pending;          // column -> new value
    QHash<QString, QVariant> m_pendingExtra; // fields of the table the query did not select
    Conflict m_conflict = Conflict::None;
    Conflict m_uniqueConflict = Conflict::Other;
    QString m_errorText;
};

// Scoped write transaction: rolled back unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(Database& db) : m_db(db), m_ok(db.beginWrite()) {}
    ~WriteTransaction()
    {
        if (m_ok && !m_done)
            m_db.rollback();
    }
    bool ok() const { return m_ok; }
    bool commit()
    {
        m_done = true;
        return m_ok && m_db.commit();
    }

private:
    Database& m_db;
    bool m_ok;
    bool m_done = false;
};
