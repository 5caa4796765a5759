// The station's database work beside the bare engine running the same statements, with 6,000
// employees over 1,000 and over 1,200,000 clock records, on SQLite and, when ZELMORA_TEST_PG names
// a server, on PostgreSQL.
//
// "station" runs the station's own code as a station runs it: its connection opened with the
// station's answer time-out (5 s), the employee's row and state read as a completed ID does, the
// clock-in decision and write and the clock-out through StationPunch, and on a server the queue
// file's bookkeeping of every punch (the queue asked, the open state noted). The refresh is the
// station's background round on its own connection: the name list and, on a server, the
// catch-up (queue sent, cache taken, queue count reported); "window" is the share the window's
// thread does (taking the result). "bare" runs the same
// statements with the same values and transaction shape, each prepared once on a connection with
// the same engine settings; on SQLite also through the C API. Station and bare runs alternate
// punch by punch, so both meet the same machine load. Each line prints the median, the 99th
// percentile and the ratio of the medians. "offline cache" is the copy of employees, open
// records and fingerprint templates (two fingers for every third employee) that a station on a
// server keeps in its queue file, taken at each refresh. The cost of one fsync on this disk is
// printed with each engine's figures: the queue file and a SQLite database wait for it.
#include "Audit.h"
#include "BenchHelp.h"
#include "Clock.h"
#include "ConfigRow.h"
#include "Database.h"
#include "DateTime.h"
#include "EmployeeNames.h"
#include "OfflineForwarder.h"
#include "OfflineQueue.h"
#include "Passwords.h"
#include "Schedule.h"
#include "StationPunch.h"
#include "StationRefresh.h"
#include "StationSql.h"
#include "TemplateText.h"
#include "TestSupport.h"
#include "TimeCalc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>
#include <unordered_map>

namespace {

const char* const kHelp =
    "Usage: bench_station [--quick]\n"
    "The station's punch and refresh against the bare engine doing the same statements, 6,000\n"
    "employees over 1,000 and 1,200,000 clock records (--quick: 1,000 only). The station runs\n"
    "as it does at a site: its answer time-out, on a server its queue file's bookkeeping and its\n"
    "background refresh with the catch-up. SQLite always; PostgreSQL too when ZELMORA_TEST_PG\n"
    "names a server (password in ZELMORA_TEST_PG_PASSWORD). Prints medians, 99th percentiles,\n"
    "the ratios of the medians with their goals, and the cost of one fsync on this disk.\n";

constexpr int kEmployees = 6000;
constexpr int kRounds = 300; // clock-in and clock-out pairs per runner
constexpr int kWarmRounds = 20;
constexpr int kRefreshes = 40;
constexpr int kCacheRefreshes = 10;

QString employeeId(int n)
{
    return QStringLiteral("%1").arg(n % kEmployees, 4, 10, QLatin1Char('0'));
}

struct Sample
{
    std::vector<double> ms;
    void add(qint64 ns) { ms.push_back(double(ns) / 1e6); }
    double quantile(double q) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, size_t(q * double(s.size())))];
    }
    double median() const { return quantile(0.5); }
    double p99() const { return quantile(0.99); }
};

// The statement of the audit row, as the audit log writes it.
const QString kAuditInsert =
    QStringLiteral("INSERT INTO AuditLog (Moment, Program, Machine, OsUser, TableName, "
                   "RecordKey, Action, Changes, Reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");

QVariantList auditValues(const DateTime& t, const QVariant& key, const QString& action)
{
    return {t.toDbValue(),
            QStringLiteral("Zelpunch"),
            QStringLiteral("bench"),
            QStringLiteral("bench"),
            QStringLiteral("HoursWorked"),
            key.toString(),
            action,
            QStringLiteral("TimeOut: (none) -> %1; Completed: 0 -> 1; Paid: 1 -> 1")
                .arg(t.toDbString()),
            QVariant()};
}

bool fill(Database& db, int records, QString& error)
{
    auto fail = [&](const QString& what) {
        error = what + QStringLiteral(": ") + db.lastErrorText();
        db.rollback();
        return false;
    };
    if (!db.beginWrite())
        return fail(QStringLiteral("begin"));
    if (!db.execute(QStringLiteral("INSERT INTO Config (UserDigits, RoundTimesTo, HoursForLunch, "
                                   "TardyMinutes) VALUES (4, 0, 5, 5)")) ||
        !db.execute(QStringLiteral("INSERT INTO \"Default\" (RestrictMinutes) VALUES (15)")))
        return fail(QStringLiteral("Config"));
    // A day shift every day of the week, so the schedule checks do their full work.
    QStringList cols{QStringLiteral("SchedTempId"), QStringLiteral("TempName")};
    QVariantList vals{1, QStringLiteral("Days")};
    for (int d = 0; d < 7; ++d) {
        cols << shiftFieldName(d, true, 1) << shiftFieldName(d, false, 1);
        vals << DateTime::fromTime(0, 30).toDbString() << DateTime::fromTime(23, 30).toDbString();
    }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    if (!db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (%1) VALUES (%2)")
                        .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                    vals))
        return fail(QStringLiteral("ScheduleTemplate"));
    const QString password = Passwords::hashEmployee(QStringLiteral("1"));
    for (int n = 0; n < kEmployees; ++n)
        if (!db.execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, Password, "
                                       "UseFingerprint, SchTempIdWeek1, SchTempIdWeek2, "
                                       "RestrictToSchedule, LunchPunchOut) VALUES (?, ?, ?, "
                                       "FALSE, 1, 1, TRUE, FALSE)"),
                        {employeeId(n),
                         QStringLiteral("Employee %1").arg(n, 4, 10, QLatin1Char('0')), password}))
            return fail(QStringLiteral("UserInfo"));
    // Two enrolled fingers for every third employee, as big as the reader makes them.
    QVector<qint16> values(kTemplateValues);
    for (int i = 0; i < kTemplateValues; ++i)
        values[i] = qint16((i * 37) % 1000);
    const QString templateText = TemplateToText(values);
    for (int n = 0; n < kEmployees; n += 3)
        for (int finger : {2, 7})
            if (!db.execute(QStringLiteral("INSERT INTO Template (UserId, FingerId, Template) "
                                           "VALUES (?, ?, ?)"),
                            {employeeId(n), finger, templateText}))
                return fail(QStringLiteral("Template"));
    // Completed history reaching back from the benchmark's day, spread over all employees.
    const QString history =
        db.engine() == Engine::SQLite
            ? QStringLiteral(
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < "
                  "%1) "
                  "INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, Tardy, Paid, "
                  "TotalTime, Lunch) SELECT substr('0000' || (i % %2), -4), 0, "
                  "datetime('2026-01-11 08:00:00', '-' || (i / %2 + 1) || ' days'), "
                  "datetime('2026-01-11 16:00:00', '-' || (i / %2 + 1) || ' days'), "
                  "1, 0, 1, 480, 1 FROM n")
            : QStringLiteral(
                  "INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, Tardy, Paid, "
                  "TotalTime, Lunch) SELECT lpad((i % %2)::text, 4, '0'), 0, "
                  "timestamp '2026-01-11 08:00:00' - (i / %2 + 1) * interval '1 day', "
                  "timestamp '2026-01-11 16:00:00' - (i / %2 + 1) * interval '1 day', "
                  "TRUE, FALSE, TRUE, 480, TRUE FROM generate_series(0, %1 - 1) AS i");
    if (!db.execute(history.arg(records).arg(kEmployees)))
        return fail(QStringLiteral("HoursWorked"));
    if (!db.commit())
        return fail(QStringLiteral("commit"));
    // The tables of the punch; the server's own catalogues are not this login's to analyse.
    db.execute(db.engine() == Engine::SQLite
                   ? QStringLiteral("ANALYZE")
                   : QStringLiteral("ANALYZE HoursWorked, UserInfo, UserSchedule, "
                                    "ScheduleTemplate, AuditLog"));
    return true;
}

// One punch's statements with their values, in the station's order: what the bare runners send.
struct Step
{
    QString sql;
    QVariantList values;
    int keyAt = -1; // the value that is the record's key, read by the open-record step
};
struct Sequence
{
    std::vector<Step> beforeWrite; // read at the completed ID and for the decision
    std::vector<Step> inWrite;     // inside the write transaction
};

Sequence clockInSequence(const QString& id, const DateTime& t)
{
    const QString sunday = dSundayOfWeek(t).toDbString();
    const DateTime day = t.datePart();
    return {{{StationSql::employee(), {id}},
             {StationSql::openRecord(), {id}},
             {StationSql::restrictMinutes(), {}},
             {daySchedulesWeeksSql(), {sunday, sunday, id}},
             {daySchedulesTemplatesSql(), {1, 1}},
             {StationSql::recordsInWindow(),
              {id, day.addSecs(15 * 60).toDbValue(), day.addSecs(23 * 3600 + 30 * 60).toDbValue()}},
             {configSql(), {}}},
            {{StationSql::openRecord(), {id}},
             {StationSql::insertClockIn(), {id, t.toDbValue(), 0, false}},
             {kAuditInsert, auditValues(t, QVariant(), QStringLiteral("insert"))}}};
}

// The clock-out's steps; the record's key comes from the open-record read before it.
Sequence clockOutSequence(Engine engine, const QString& id, const DateTime& t)
{
    return {
        {{StationSql::employee(), {id}}, {StationSql::openRecord(), {id}}},
        {{StationSql::openRecord(), {id}},
         {configSql(), {}},
         {StationSql::completeRecord(engine), {t.toDbValue(), 0, 300, false, false, true, 0}, 6},
         {kAuditInsert, auditValues(t, QVariant(), QStringLiteral("update"))}}};
}

// Runs sequences with each statement prepared once, through Qt's driver.
class QtRunner
{
public:
    QtRunner(QSqlDatabase db, Engine engine) : m_db(std::move(db)), m_engine(engine) {}
    bool run(const Sequence& s)
    {
        QVariant key;
        for (const Step& step : s.beforeWrite)
            if (!runStep(step, key))
                return false;
        if (!plain(m_engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                              : QStringLiteral("BEGIN")))
            return false;
        for (const Step& step : s.inWrite)
            if (!runStep(step, key)) {
                plain(QStringLiteral("ROLLBACK"));
                return false;
            }
        return plain(QStringLiteral("COMMIT"));
    }
    QString error;

private:
    bool plain(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql)) {
            error = q.lastError().text();
            return false;
        }
        return true;
    }
    // Reads every value of every row, as the station does; the first value of a row is kept
    // as the key for a later completing statement.
    bool runStep(const Step& step, QVariant& key)
    {
        auto it = m_prepared.find(step.sql);
        // Statements without values run as they are on the server, as the station sends them.
        const bool prepared = !step.values.isEmpty() || m_engine == Engine::SQLite;
        if (it == m_prepared.end()) {
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            if (prepared && !q.prepare(step.sql)) {
                error = q.lastError().text();
                return false;
            }
            it = m_prepared.emplace(step.sql, std::move(q)).first;
        }
        QSqlQuery& q = it->second;
        bool ok = false;
        if (!prepared) {
            ok = q.exec(step.sql);
        } else {
            for (int i = 0; i < step.values.size(); ++i)
                q.bindValue(i, i == step.keyAt ? key : step.values[i]);
            ok = q.exec();
        }
        if (!ok) {
            error = step.sql + QStringLiteral(": ") + q.lastError().text();
            return false;
        }
        if (step.sql == StationSql::openRecord())
            key = QVariant();
        while (q.next()) {
            const int n = q.record().count();
            for (int c = 0; c < n; ++c)
                (void)q.value(c);
            if (step.sql == StationSql::openRecord())
                key = q.value(0);
        }
        q.finish();
        return true;
    }
    QSqlDatabase m_db;
    Engine m_engine;
    struct TextHash
    {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    std::unordered_map<QString, QSqlQuery, TextHash> m_prepared;
};

// The same through SQLite's C API.
class CRunner
{
public:
    explicit CRunner(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return;
        }
        // The station's settings (see Database::open).
        sqlite3_exec(m_db, "PRAGMA synchronous=FULL; PRAGMA cache_size=-65536", nullptr, nullptr,
                     nullptr);
        sqlite3_busy_timeout(m_db, 3000);
    }
    ~CRunner()
    {
        for (sqlite3_stmt* s : std::as_const(m_prepared))
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    CRunner(const CRunner&) = delete;
    CRunner& operator=(const CRunner&) = delete;

    bool run(const Sequence& s)
    {
        QVariant key;
        for (const Step& step : s.beforeWrite)
            if (!runStep(step, key))
                return false;
        if (!plain("BEGIN IMMEDIATE"))
            return false;
        for (const Step& step : s.inWrite)
            if (!runStep(step, key)) {
                plain("ROLLBACK");
                return false;
            }
        return plain("COMMIT");
    }
    // The name list: ID and name of every employee, as text the list can show.
    bool names(std::vector<EmployeeName>& out)
    {
        sqlite3_stmt* st = statement(StationSql::employeeNames());
        if (!st)
            return false;
        out.clear();
        out.reserve(kEmployees);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out.push_back({text(st, 0), text(st, 1)});
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }
    QString error;

private:
    static QString text(sqlite3_stmt* st, int c)
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    }
    bool plain(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    sqlite3_stmt* statement(const QString& sql)
    {
        auto it = m_prepared.find(sql);
        if (it != m_prepared.end())
            return *it;
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                               &st, nullptr) != SQLITE_OK) {
            error = sql + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db));
            return nullptr;
        }
        m_prepared.insert(sql, st);
        return st;
    }
    bool runStep(const Step& step, QVariant& key)
    {
        sqlite3_stmt* st = statement(step.sql);
        if (!st)
            return false;
        for (int i = 0; i < step.values.size(); ++i) {
            const QVariant v = i == step.keyAt ? key : step.values[i];
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::LongLong:
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            default:
                if (v.isNull()) {
                    sqlite3_bind_null(st, i + 1);
                } else {
                    const QByteArray b = v.toString().toUtf8();
                    sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                }
            }
        }
        const bool open = step.sql == StationSql::openRecord();
        if (open)
            key = QVariant();
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c)
                (void)text(st, c);
            if (open)
                key = sqlite3_column_int64(st, 0);
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE) {
            error = step.sql + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        return true;
    }
    sqlite3* m_db = nullptr;
    QHash<QString, sqlite3_stmt*> m_prepared;
};

struct Figures
{
    Sample stationIn, stationOut, qtIn, qtOut, cIn, cOut;
    Sample stationRefresh, qtRefresh, cRefresh;
    Sample windowStep;   // the window thread's share of a refresh
    Sample cacheRefresh; // the offline queue's copy of employees, open records and fingers
    Sample fsync;        // one page written and synced in the queue file's folder
};

// One page written and synced, as a commit with synchronous FULL waits for.
bool measureFsync(const QString& folder, Sample& out)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/fsync.probe"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray page(4096, 'x');
    QElapsedTimer t;
    bool ok = true;
    for (int i = 0; i < 50 && ok; ++i) {
        t.start();
        ok = ::pwrite(fd, page.constData(), size_t(page.size()), 0) == page.size() &&
             ::fdatasync(fd) == 0;
        out.add(t.nsecsElapsed());
    }
    ::close(fd);
    ::unlink(path.constData());
    return ok;
}

// The station's punch as a completed ID and the Clock button run it, through the station's own
// punch class.
bool stationPunch(StationPunch& punch, const QString& id, const DateTime& now, bool& clockedIn,
                  QString& error)
{
    if (punch.decide(id) != StationPunch::Decision::Decided || !punch.row() ||
        punch.row()->isEmpty()) {
        error = QStringLiteral("employee read failed");
        return false;
    }
    clockedIn = punch.nextIsClockIn();
    const StationPunch::Punch p = punch.punch(now);
    if (p.result != StationPunch::Result::Written) {
        error = (clockedIn ? QStringLiteral("clock-in at ") : QStringLiteral("clock-out at ")) +
                now.toDbString() + QStringLiteral(": result ") + QString::number(int(p.result));
        return false;
    }
    return true;
}

bool measure(const QString& engine, int records, Figures& f, QTextStream& out)
{
    ScratchDatabase scratch(engine);
    if (!scratch.ok()) {
        out << "cannot create the database: " << scratch.error() << Qt::endl;
        return false;
    }
    // The station's own connection settings: the answer time-out, and a connection even while
    // the server is away.
    OpenOptions stationOptions = scratch.options();
    stationOptions.answerTimeoutMs = 5000;
    stationOptions.openUnreachable =
        !scratch.location().isEmpty() && Database::isServerAddress(scratch.location());
    QString error;
    {
        // Filled without the station's time-out: a million rows take longer than a punch may.
        auto filler = scratch.open();
        QElapsedTimer fillTime;
        fillTime.start();
        if (!filler || !fill(*filler, records, error)) {
            out << "cannot fill the database: " << error << Qt::endl;
            return false;
        }
        out << "  " << engine << ", " << records << " clock records written in "
            << fillTime.elapsed() / 1000.0 << " s" << Qt::endl;
    }
    QString openError;
    auto db = Database::open(scratch.location(), stationOptions, &openError);
    if (!db)
        out << "cannot open the database: " << openError << Qt::endl;
    BareConnection bare(scratch);
    if (!db || !bare.ok())
        return false;

    const bool sqlite = db->engine() == Engine::SQLite;
    QtRunner qt(bare.db(), db->engine());
    std::unique_ptr<CRunner> c;
    if (sqlite)
        c = std::make_unique<CRunner>(scratch.location());

    SettableClock clock(DateTime::fromDate(2026, 1, 12, 8, 3));
    Clock::setInstance(&clock);
    struct Restore
    {
        ~Restore() { Clock::setInstance(nullptr); }
    } restore;
    // A station on a server keeps its queue file beside every punch, its cache taken first.
    QTemporaryDir folder;
    std::unique_ptr<OfflineQueue> queue;
    if (!sqlite) {
        queue = OfflineQueue::open(folder.filePath(QStringLiteral("bench.zmq")), &error);
        if (!queue || !queue->refreshCache(*db)) {
            out << "queue file: " << (queue ? queue->lastError() : error) << Qt::endl;
            return false;
        }
    }
    if (!measureFsync(folder.path(), f.fsync)) {
        out << "cannot measure an fsync in " << folder.path() << Qt::endl;
        return false;
    }
    StationPunch punch(*db, queue.get());
    // As the window has it: the queue is sent from the refresh's thread (it stays empty here).
    int catchUpRequests = 0;
    if (queue)
        punch.setCatchUpElsewhere([&] { ++catchUpRequests; });
    QElapsedTimer t;
    for (int r = 0; r < kWarmRounds + kRounds; ++r) {
        const bool timed = r >= kWarmRounds;
        const QString a = employeeId(3 * r), b = employeeId(3 * r + 1), cId = employeeId(3 * r + 2);
        for (int half = 0; half < 2; ++half) {
            const DateTime now = clock.now();
            bool in = false;
            t.start();
            if (!stationPunch(punch, a, now, in, error)) {
                out << error << Qt::endl;
                return false;
            }
            if (timed)
                (in ? f.stationIn : f.stationOut).add(t.nsecsElapsed());
            const Sequence qs =
                half == 0 ? clockInSequence(b, now) : clockOutSequence(db->engine(), b, now);
            t.start();
            if (!qt.run(qs)) {
                out << "bare: " << qt.error << Qt::endl;
                return false;
            }
            if (timed)
                (half == 0 ? f.qtIn : f.qtOut).add(t.nsecsElapsed());
            if (c) {
                const Sequence cs = half == 0 ? clockInSequence(cId, now)
                                              : clockOutSequence(db->engine(), cId, now);
                t.start();
                if (!c->run(cs)) {
                    out << "C API: " << c->error << Qt::endl;
                    return false;
                }
                if (timed)
                    (half == 0 ? f.cIn : f.cOut).add(t.nsecsElapsed());
            }
            clock.advanceSecs(37);
        }
    }

    // The refresh: the station's background round (the name list, and on a server the
    // catch-up) against the bare read of the same two columns; the window takes the result.
    EmployeeNameModel model;
    std::vector<EmployeeName> names;
    QSqlQuery bareNames(bare.db());
    bareNames.setForwardOnly(true);
    bareNames.prepare(StationSql::employeeNames());
    StationRefresh refresh(scratch.location(), stationOptions, queue ? queue->path() : QString(),
                           QStringLiteral("bench"));
    bool refreshed = false;
    bool refreshRead = true;
    QElapsedTimer window;
    refresh.setResultHandler([&](StationRefreshResult r) {
        window.start();
        refreshRead = refreshRead && r.namesRead && r.serverAnswered;
        model.update(std::move(r.names));
        f.windowStep.add(window.nsecsElapsed());
        refreshed = true;
    });
    for (int r = 0; r < kRefreshes; ++r) {
        refreshed = false;
        t.start();
        refresh.request(StationRefresh::Names | (queue ? StationRefresh::CatchUp : 0));
        while (!refreshed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        f.stationRefresh.add(t.nsecsElapsed());
        if (!refreshRead) {
            out << "the background refresh failed" << Qt::endl;
            return false;
        }

        t.start();
        if (!bareNames.exec())
            return false;
        names.clear();
        names.reserve(kEmployees);
        while (bareNames.next())
            names.push_back({bareNames.value(0).toString(), bareNames.value(1).toString()});
        bareNames.finish();
        f.qtRefresh.add(t.nsecsElapsed());

        if (c) {
            t.start();
            if (!c->names(names))
                return false;
            f.cRefresh.add(t.nsecsElapsed());
        }
    }
    if (catchUpRequests != 0) {
        out << "a punch found punches queued" << Qt::endl;
        return false;
    }
    if (model.count() != kEmployees || names.size() != size_t(kEmployees)) {
        out << "the name list read " << model.count() << " employees" << Qt::endl;
        return false;
    }

    // The copy a station on a server takes at each refresh for the times the server is away,
    // here into a fresh file (the first refresh writes it whole).
    auto cache = OfflineQueue::open(folder.filePath(QStringLiteral("cache.zmq")), &error);
    if (!cache) {
        out << error << Qt::endl;
        return false;
    }
    for (int r = 0; r < kCacheRefreshes; ++r) {
        t.start();
        if (!cache->refreshCache(*db)) {
            out << "cache refresh: " << cache->lastError() << Qt::endl;
            return false;
        }
        f.cacheRefresh.add(t.nsecsElapsed());
    }
    std::vector<EmployeeName> cached;
    if (!cache->names(cached) || cached.size() != size_t(kEmployees)) {
        out << "the cache holds " << cached.size() << " employees" << Qt::endl;
        return false;
    }
    if (cache->cachedTemplates() != (kEmployees + 2) / 3 * 2) {
        out << "the cache holds " << cache->cachedTemplates() << " templates" << Qt::endl;
        return false;
    }
    return true;
}

void line(QTextStream& out, const char* what, const Sample& ours, const Sample& bare,
          const char* bareName)
{
    if (bare.ms.empty())
        return;
    out << "  " << qSetFieldWidth(16) << Qt::left << what << qSetFieldWidth(0) << "station "
        << ours.median() << " ms (p99 " << ours.p99() << ")  " << bareName << ' ' << bare.median()
        << " ms (p99 " << bare.p99() << ")  ratio " << ours.median() / bare.median() << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    if (answerBenchHelp(argc, argv, kHelp))
        return 0;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    for (const QString& a : args)
        if (a != QLatin1String("--quick")) {
            out << "unknown option " << a << " (see --help)" << Qt::endl;
            return 2;
        }
    const bool quick = args.contains(QStringLiteral("--quick"));
    out << Qt::fixed;
    out.setRealNumberPrecision(3);
    out << "Station database work, " << kEmployees << " employees, " << kRounds
        << " clock-ins and clock-outs and " << kRefreshes << " refreshes per line" << Qt::endl;
    bool ok = true;
    for (const QString& engine : ScratchDatabase::engines()) {
        const std::vector<int> sizes =
            quick ? std::vector<int>{1000} : std::vector<int>{1000, 1200000};
        for (const int records : sizes) {
            Figures f;
            if (!measure(engine, records, f, out)) {
                ok = false;
                continue;
            }
            const bool server = engine != QLatin1String("sqlite");
            out << "  fsync of one page " << f.fsync.median() << " ms (p99 " << f.fsync.p99() << ")"
                << Qt::endl;
            line(out, "clock-in", f.stationIn, f.qtIn, "bare");
            line(out, "clock-in", f.stationIn, f.cIn, "C API");
            line(out, "clock-out", f.stationOut, f.qtOut, "bare");
            line(out, "clock-out", f.stationOut, f.cOut, "C API");
            out << "  goal: clock-in and clock-out at most " << (server ? "1.3" : "1.2")
                << " x bare" << Qt::endl;
            if (server) {
                // The names and the whole catch-up, on the refresh's own thread.
                out << "  " << qSetFieldWidth(16) << Qt::left << "refresh round"
                    << qSetFieldWidth(0) << "station " << f.stationRefresh.median() << " ms (p99 "
                    << f.stationRefresh.p99() << "), its names read bare " << f.qtRefresh.median()
                    << " ms, off the window's thread" << Qt::endl;
            } else {
                line(out, "refresh", f.stationRefresh, f.qtRefresh, "bare");
                line(out, "refresh", f.stationRefresh, f.cRefresh, "C API");
            }
            out << "  " << qSetFieldWidth(16) << Qt::left << "window step" << qSetFieldWidth(0)
                << "median " << f.windowStep.median() << " ms, longest " << f.windowStep.quantile(1)
                << " ms (goal: at most 50 ms)" << Qt::endl;
            out << "  " << qSetFieldWidth(16) << Qt::left << "offline cache" << qSetFieldWidth(0)
                << "first " << (f.cacheRefresh.ms.empty() ? 0.0 : f.cacheRefresh.ms.front())
                << " ms, then median " << f.cacheRefresh.median() << " ms (p99 "
                << f.cacheRefresh.p99() << ")" << Qt::endl;
        }
    }
    return ok ? 0 : 1;
}
