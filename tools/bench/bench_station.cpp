// The station's database work with 1,000 employees, once over 1,000 and once over 1,000,000 clock
// records: one punch (ID complete -> open record found -> schedule checks -> record written, then
// the clock-out) and one station refresh (the employee list). Prints both figures and their
// ratio; neither may grow with the history. The punch over 1,000,000 records is also measured
// with the audit log off, for the log's cost (at most 1.3 times). SQLite only: the server engine
// uses the same statements and indexes.
#include "Audit.h"
#include "Clock.h"
#include "Database.h"
#include "DateTime.h"
#include "Passwords.h"
#include "PunchLogic.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int kEmployees = 1000;
constexpr int kPunches = 500;
constexpr int kRefreshes = 20;

QString employeeId(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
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
    const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (const char* d : days) {
        cols << QString::fromLatin1(d) + QStringLiteral("In1")
             << QString::fromLatin1(d) + QStringLiteral("Out1");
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
    QSqlQuery users(db.sql());
    users.prepare(QStringLiteral("INSERT INTO UserInfo (UserId, Name, Password, UseFingerprint, "
                                 "SchTempIdWeek1, SchTempIdWeek2, RestrictToSchedule, "
                                 "LunchPunchOut) VALUES (?, ?, ?, 0, 1, 1, 1, 0)"));
    for (int n = 0; n < kEmployees; ++n) {
        users.addBindValue(employeeId(n));
        users.addBindValue(QStringLiteral("Employee %1").arg(n));
        users.addBindValue(password);
        if (!users.exec())
            return fail(QStringLiteral("UserInfo"));
    }

    // Completed history reaching back from the benchmark's day, spread over all employees.
    QSqlQuery q(db.sql());
    q.prepare(
        QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, "
                       "Tardy, Paid, TotalTime, Lunch) VALUES (?, 0, ?, ?, 1, 0, 1, 480, 1)"));
    const DateTime first = DateTime::fromDate(2026, 1, 11, 8, 0);
    for (int r = 0; r < records; ++r) {
        const DateTime in = first.addDays(-(r / kEmployees) - 1);
        q.addBindValue(employeeId(r % kEmployees));
        q.addBindValue(in.toDbString());
        q.addBindValue(in.addMinutes(480).toDbString());
        if (!q.exec())
            return fail(QStringLiteral("HoursWorked"));
    }
    if (!db.commit())
        return fail(QStringLiteral("commit"));
    db.execute(QStringLiteral("ANALYZE"));
    return true;
}

struct Figures
{
    double punchMs = 0;
    double unauditedPunchMs = 0; // the same punches with the audit log off
    double refreshMs = 0;
    bool ok = false;
};

Figures measure(int records, QTextStream& out)
{
    Figures f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.zmr"));
    QString error;
    if (!createDatabaseFile(path, &error)) {
        out << "cannot create the database: " << error << Qt::endl;
        return f;
    }
    auto db = Database::open(path, OpenOptions{}, &error);
    if (!db) {
        out << "cannot open the database: " << error << Qt::endl;
        return f;
    }
    QElapsedTimer fillTime;
    fillTime.start();
    if (!fill(*db, records, error)) {
        out << "cannot fill the database: " << error << Qt::endl;
        return f;
    }
    out << "  " << records << " clock records written in " << fillTime.elapsed() << " ms"
        << Qt::endl;

    SettableClock clock(DateTime::fromDate(2026, 1, 12, 8, 3));
    Clock::setInstance(&clock);
    PunchLogic logic(*db);
    QElapsedTimer t;
    // The same punches without the audit log first, then with it: its cost at this size.
    auto punches = [&](bool audited) {
        audit::setEnabled(audited);
        t.start();
        for (int p = 0; p < kPunches; ++p) {
            const QString id = employeeId(((p / 2) * 7) % kEmployees); // in, then out
            PunchEmployee e;
            e.userId = id;
            e.restrictToSchedule = true;
            e.lunchPunchOut = false;
            const DateTime now = clock.now();
            if (logic.openRecord(id)) {
                PunchLogic::ClockOutResult r;
                if (logic.clockOut(e, now, r) != PunchLogic::Outcome::Written) {
                    out << "clock-out failed: " << logic.lastErrorText() << Qt::endl;
                    return false;
                }
            } else {
                int over = 0;
                if (!logic.bAllowClockIn(e, now, over)) {
                    out << "clock-in refused at " << now.toDbString() << Qt::endl;
                    return false;
                }
                const bool tardy = logic.bUserTardy(e, over, now);
                if (logic.clockIn(id, now, tardy) != PunchLogic::Outcome::Written) {
                    out << "clock-in failed: " << logic.lastErrorText() << Qt::endl;
                    return false;
                }
            }
            clock.advanceSecs(37);
        }
        return true;
    };
    const bool unaudited = punches(false);
    f.unauditedPunchMs = double(t.nsecsElapsed()) / 1e6 / kPunches;
    // Back to the same moment, the next day: the same decisions on the same schedule.
    clock.set(DateTime::fromDate(2026, 1, 13, 8, 3));
    if (!unaudited || !punches(true)) {
        audit::setEnabled(true);
        Clock::setInstance(nullptr);
        return f;
    }
    f.punchMs = double(t.nsecsElapsed()) / 1e6 / kPunches;

    t.restart();
    int rows = 0;
    for (int r = 0; r < kRefreshes; ++r) {
        auto set = db->openSet(QStringLiteral("SELECT * FROM UserInfo ORDER BY Name"));
        rows = set ? set->count() : -1;
    }
    f.refreshMs = double(t.nsecsElapsed()) / 1e6 / kRefreshes;
    Clock::setInstance(nullptr);
    if (rows != kEmployees) {
        out << "refresh read " << rows << " employees" << Qt::endl;
        return f;
    }
    f.ok = true;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "Station database work, SQLite, " << kEmployees << " employees" << Qt::endl;
    // A first pass warms the file system and the engine, so the small case is not charged
    // for them.
    QString ignored;
    QTextStream quiet(&ignored);
    measure(1000, quiet);
    const Figures small = measure(1000, out);
    const Figures large = measure(1000000, out);
    if (!small.ok || !large.ok)
        return 1;
    out << Qt::fixed;
    out.setRealNumberPrecision(3);
    out << "one punch     with 1,000 records: " << small.punchMs
        << " ms, with 1,000,000: " << large.punchMs << " ms, ratio "
        << large.punchMs / small.punchMs << Qt::endl;
    out << "one punch     with 1,000,000 records, audit log off: " << large.unauditedPunchMs
        << " ms, on: " << large.punchMs << " ms, ratio " << large.punchMs / large.unauditedPunchMs
        << Qt::endl;
    out << "one refresh   with 1,000 records: " << small.refreshMs
        << " ms, with 1,000,000: " << large.refreshMs << " ms, ratio "
        << large.refreshMs / small.refreshMs << Qt::endl;
    return 0;
}
