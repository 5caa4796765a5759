// Finding an employee's open record and adding a clock record, with 1,000 and with 1,000,000
// clock records in the database. Prints both figures and their ratio; the punch path must not
// grow with history.
#include "BenchHelp.h"
#include "Database.h"
#include "DateTime.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

const char* const kHelp =
    "Usage: bench_core\n"
    "Finding an employee's open record and adding a clock record on SQLite, with 1,000 and with\n"
    "1,000,000 clock records in the database. Prints both figures and their ratio: the punch path\n"
    "must not grow with history.\n";

// With 1,000 records each employee has one, with 1,000,000 each has a thousand, so only the length
// of the history differs between the two runs.
constexpr int kEmployees = 1000;
// Two passes over the employees. Punches 0 to 999 find no open record and insert a clock-in, and
// punches 1000 to 1999 find that record and close it, so both branches of punchMicros run 1,000
// times.
constexpr int kPunches = 2000;

// Pads to four digits, so 7 gives "0007". fill and punchMicros must build ids the same way, or the
// lookup would search for employees without history.
QString id(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// Writes closed records only, in one transaction, and hands them out to the employees in turn. An
// open record here would make the first pass of punchMicros update instead of insert.
bool fill(Database& db, int records)
{
    if (!db.beginWrite())
        return false;
    Database::Statement q(
        db, QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, "
                           "Tardy, Paid, TotalTime, Lunch) VALUES (?, 0, ?, ?, ?, ?, ?, 480, ?)"));
    // Each block of 1,000 records is one day. Record 2,500 falls on day 2, 3 January 2016, and the
    // last of 1,000,000 on day 999, 26 September 2018, long before the date punchMicros uses.
    const DateTime start = DateTime::fromDate(2016, 1, 1, 8, 0);
    for (int i = 0; i < records; ++i) {
        const DateTime in = start.addSecs(qint64(i / kEmployees) * 86400);
        if (!db.execute(q, {id(i % kEmployees), in.toDbString(), in.addSecs(8 * 3600).toDbString(),
                            true, false, true, true}))
            return false;
    }
    q.finish();
    if (!db.commit())
        return false;
    // The bulk fill's log is folded into the file before timing, as it would be long since on a
    // site with years of history.
    return db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// One punch's database work: look up the open record, write the clock-in, later the clock-out.
double punchMicros(Database& db)
{
    QElapsedTimer t;
    t.start();
    const DateTime now = DateTime::fromDate(2026, 12, 13, 8, 0);
    for (int i = 0; i < kPunches; ++i) {
        const QString user = id(i % kEmployees);
        const QVariant open =
            db.scalar(QStringLiteral(
                          "SELECT HoursWorkedId FROM HoursWorked WHERE UserId = ? AND Type = 0 AND "
                          "Completed = FALSE"),
                      {user});
        // An invalid value means that the employee has no open record, so this punch is a
        // clock-in.
        if (open.isValid()) {
            db.execute(
                QStringLiteral("UPDATE HoursWorked SET TimeOut = ?, Completed = ?, TotalTime = 1 "
                               "WHERE HoursWorkedId = ?"),
                {now.toDbString(), true, open});
        } else {
            // Each clock-in commits by itself, so its figure includes the cost of a commit, as a
            // single punch would.
            WriteTransaction tx(db);
            db.execute(
                QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, Completed, Tardy, "
                               "Paid) VALUES (?, 0, ?, ?, ?, ?)"),
                {user, now.toDbString(), false, false, true});
            tx.commit();
        }
    }
    // Nanoseconds to microseconds, then the mean over clock-ins and clock-outs together: 200 ms in
    // total gives 100 us per punch.
    return t.nsecsElapsed() / 1000.0 / kPunches;
}

double run(int records, QTextStream& out)
{
    // Each run gets a new database. The folder is declared before db, so it outlives the
    // connection and is then removed with the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.zmr"));
    QString error;
    if (!createDatabaseFile(path, &error)) {
        out << error << "\n";
        // A negative result marks a failed run, and main leaves out the ratio then.
        return -1;
    }
    auto db = Database::open(path, OpenOptions{}, &error);
    if (!db || !fill(*db, records)) {
        out << "could not fill: " << error << db->lastErrorText() << "\n";
        return -1;
    }
    const double us = punchMicros(*db);
    out << QStringLiteral("%1 clock records: %2 us per punch\n").arg(records, 9).arg(us, 0, 'f', 1);
    // Shows the small figure before the long fill of the large run begins.
    out.flush();
    return us;
}

} // namespace

int main(int argc, char** argv)
{
    if (answerBenchHelp(argc, argv, kHelp))
        return 0;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "SQLite, " << kEmployees << " employees, " << kPunches << " punches each run\n";
    const double small = run(1000, out);
    const double large = run(1000000, out);
    // The bound of 2 is only printed and does not affect the exit status. 50 us and 60 us would
    // give 1.20.
    if (small > 0 && large > 0)
        out << QStringLiteral("ratio 1,000,000 / 1,000: %1 (must stay below 2)\n")
                   .arg(large / small, 0, 'f', 2);
    return 0;
}
