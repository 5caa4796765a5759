// The card reader download and the manual editor against the bare engine:
//  1. storing a download of 10,000 records (with the duplicate check the window runs first)
//     against a bare insert of the same 10,000 rows in one transaction;
//  2. the editor's filtered load of three days from 1,000,000 clock records against the same
//     load from 10,000.
// Runs on SQLite, and also on PostgreSQL when ZELMORA_TEST_PG (and its password in
// ZELMORA_TEST_PG_PASSWORD) names a server where a scratch database may be created.
#include "Audit.h"
#include "BenchHelp.h"
#include "Database.h"
#include "DateTime.h"
#include "MagswipeStore.h"
#include "RecordsText.h"
#include "Schema.h"
#include "TestSupport.h"
#include "TimeCalc.h"
#include "frmManual.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

const char* const kHelp =
    "Usage: bench_records\n"
    "The card reader download and the manual editor against the bare engine: storing a download "
    "of\n"
    "10,000 records (audit rows included; also with the duplicate check the window runs first)\n"
    "against a bare insert of the same rows in one transaction, and the editor's load of three "
    "days\n"
    "from 1,000,000 clock records against the same load from 10,000. SQLite always; PostgreSQL "
    "too\n"
    "when ZELMORA_TEST_PG names a server (password in ZELMORA_TEST_PG_PASSWORD).\n";

// Shared by all the functions here. It buffers, so the benchmarks flush it after each block of
// results.
QTextStream out(stdout);

constexpr int kDownload = 10000;
// fillHistory has this 100 written into its SQL as well. Change them together, or the last day it
// returns no longer matches the rows.
constexpr int kEmployees = 100;

QString id(int n)
{
    // The five digits must match UserDigits in addPeople and the padding in the SQL of
    // fillHistory.
    return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
}

// Works on its own copy, so the caller's order is kept. Needs at least one value. With the odd
// counts used here, 5 and 21, the index size / 2 is the true middle, 2 and 10.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Runs f even if an earlier step has failed, because f stands first in the condition. A false in
// ok is kept, so one flag can collect the outcome of a whole series.
double timeMs(const std::function<bool()>& f, bool* ok)
{
    QElapsedTimer t;
    t.start();
    *ok = f() && *ok;
    return double(t.nsecsElapsed()) / 1e6;
}

bool addPeople(Database& db)
{
    // The early return below leaves the transaction uncommitted. Employees with an even number get
    // LunchPunchOut, which benchDownload mirrors when it works out its lunch flags.
    WriteTransaction tx(db);
    for (int i = 1; i <= kEmployees; ++i)
        if (!db.execute(
                QStringLiteral("INSERT INTO UserInfo (UserId, Name, LunchPunchOut) "
                               "VALUES (?, ?, ?)"),
                {id(i), QStringLiteral("Employee %1").arg(i, 3, 10, QLatin1Char('0')), i % 2 == 0}))
            return false;
    // RoundTimesTo 15 and HoursForLunch 5 come back in benchDownload as the rounding of 15 and the
    // limit of 300 minutes. Keep the pairs equal, so that the bare rows match the stored ones.
    return db.execute(QStringLiteral("INSERT INTO Config (UserDigits, RoundTimesTo, HoursForLunch) "
                                     "VALUES (5, 15, 5)")) &&
           tx.commit();
}

// Builds one record per employee and day over 100 days, so no employee has two on the same day.
// Record 250 belongs to employee 00051 on 7 January 2026, in at 07:04:10 and out at 15:08:20.
QVector<CardRecord> download()
{
    QVector<CardRecord> recs;
    const DateTime start = DateTime::fromDate(2026, 1, 5, 7, 0, 0);
    for (int i = 0; i < kDownload; ++i) {
        CardRecord r;
        // Numbers start at 1, as in addPeople, so each record belongs to an employee who exists.
        r.id = quint32(1 + i % kEmployees);
        r.idText = id(int(r.id));
        r.timeIn = start.addDays(i / kEmployees).addSecs(i % 3600);
        r.timeOut = r.timeIn.addSecs(8 * 3600 + i % 1800);
        recs << r;
    }
    return recs;
}

// The same rows as a download stores, inserted with nothing else around them.
bool bareInsert(Database& db, const QVector<CardRecord>& recs, const QVector<double>& minutes,
                const QVector<bool>& lunch)
{
    // One prepared statement in one transaction is the baseline. Minutes and lunch flags come in
    // ready-made, so the timing holds no calculation.
    WriteTransaction tx(db);
    Database::Statement q(db, QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, "
                                             "TimeOut, Completed, TotalTime, Lunch, Tardy, "
                                             "Paid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < recs.size(); ++i)
        if (!db.execute(q, {recs[i].idText, 0, recs[i].timeIn.toDbString(),
                            recs[i].timeOut.toDbString(), true, minutes[i], lunch[i], false, true}))
            return false;
    q.finish();
    return tx.commit();
}

bool emptyRecords(Database& db)
{
    return db.execute(QStringLiteral("DELETE FROM HoursWorked"));
}

bool benchDownload(Database& db)
{
    const QVector<CardRecord> recs = download();
    QVector<double> minutes;
    QVector<bool> lunch;
    // Worked out before any timing, so the bare insert is not charged for it.
    for (const CardRecord& r : recs) {
        minutes << nWorkedMinutes(r.timeIn, r.timeOut, 15);
        lunch << (r.id % 2 == 0 && minutes.last() >= 300);
    }
    QVector<double> bare, store, full, unaudited;
    bool ok = true;
    // The four variants take turns within a round instead of running in blocks, so a slow spell of
    // the machine touches them all and the median can drop it.
    for (int round = 0; round < 5 && ok; ++round) {
        // The table is emptied before each variant and outside the timed call, so each one starts
        // from the same state and the delete is not measured.
        ok = emptyRecords(db);
        bare << timeMs([&] { return bareInsert(db, recs, minutes, lunch); }, &ok);
        ok = ok && emptyRecords(db);
        store << timeMs(
            [&] { return MagswipeStore::store(db, recs) == MagswipeStore::Result::Stored; }, &ok);
        ok = ok && emptyRecords(db);
        // The same without the audit rows: what they cost.
        audit::setEnabled(false);
        unaudited << timeMs(
            [&] { return MagswipeStore::store(db, recs) == MagswipeStore::Result::Stored; }, &ok);
        // Has to come back on before the next variant, whose figure includes the audit rows.
        // timeMs returns normally on failure too, so this line is reached then as well.
        audit::setEnabled(true);
        ok = ok && emptyRecords(db);
        full << timeMs(
            [&] {
                // Only the cost of the check counts here, so the list of duplicates is not looked
                // at.
                QVector<int> dup;
                return MagswipeStore::findDuplicates(db, recs, &dup) &&
                       MagswipeStore::store(db, recs) == MagswipeStore::Result::Stored;
            },
            &ok);
    }
    if (!ok) {
        out << "  download: failed: " << db.lastErrorText() << '\n';
        return false;
    }
    const double b = median(bare), s = median(store), f = median(full), u = median(unaudited);
    out << QStringLiteral("  download of %1 records, median of 5:\n").arg(kDownload);
    out << QStringLiteral("    bare insert in one transaction   %1 ms\n").arg(b, 8, 'f', 1);
    out << QStringLiteral("    MagswipeStore::store             %1 ms  (%2 x bare)\n")
               .arg(s, 8, 'f', 1)
               .arg(s / b, 0, 'f', 2);
    out << QStringLiteral("    duplicate check + store          %1 ms  (%2 x bare)\n")
               .arg(f, 8, 'f', 1)
               .arg(f / b, 0, 'f', 2);
    out << QStringLiteral("    store without its audit rows     %1 ms  (%2 x bare)\n")
               .arg(u, 8, 'f', 1)
               .arg(u / b, 0, 'f', 2);
    out << QStringLiteral("    goal: store at most 1.5 x bare, audit rows included\n");
    out.flush();
    return emptyRecords(db);
}

// n clock records, 100 a day from 1 January 1960 on; returns the last day.
bool fillHistory(Database& db, int n, DateTime* lastDay)
{
    // 10,000 records make 100 days, ending on 9 April 1960, and 1,000,000 make 10,000 days, ending
    // on 18 May 1987. n should be a multiple of 100 so that the last day is full.
    const int days = n / kEmployees;
    *lastDay = DateTime::fromDate(1960, 1, 1).addDays(days - 1);
    WriteTransaction tx(db);
    QString sql;
    // Both statements make the same rows, numbered 0 to n - 1. Row 250 is employee 00051 on 3
    // January 1960, from 07:50 to 16:20, which is 510 minutes. In the SQLite text arg() replaces
    // only the lowest marker, %1, and so leaves the %05d for printf. A second arg() would
    // overwrite it.
    if (db.engine() == Engine::SQLite)
        sql = QStringLiteral(
                  "INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, TotalTime, "
                  "Paid) "
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                  "SELECT printf('%05d', 1 + i % 100), 0, "
                  "datetime('1960-01-01 07:00:00', '+' || (i / 100) || ' days', '+' || (i % 100) "
                  "|| ' minutes'), "
                  "datetime('1960-01-01 15:30:00', '+' || (i / 100) || ' days', '+' || (i % 100) "
                  "|| ' minutes'), "
                  "1, 510, 1 FROM n")
                  .arg(n - 1);
    else
        sql = QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, "
                             "TotalTime, Paid) "
                             "SELECT lpad((1 + i % 100)::text, 5, '0'), 0, "
                             "timestamp '1960-01-01 07:00:00' + (i / 100) * interval '1 day' + (i "
                             "% 100) * interval '1 minute', "
                             "timestamp '1960-01-01 15:30:00' + (i / 100) * interval '1 day' + (i "
                             "% 100) * interval '1 minute', "
                             "TRUE, 510, TRUE FROM generate_series(0, %1) AS i")
                  .arg(n - 1);
    if (!db.execute(sql)) {
        out << "  fill failed: " << db.lastErrorText() << '\n';
        return false;
    }
    if (!tx.commit())
        return false;
    // SQLite cannot checkpoint inside an open write transaction, so this follows the commit.
    // ANALYZE then gives the planner statistics for the new size, without which the two loads
    // could be planned on stale figures.
    if (db.engine() == Engine::SQLite)
        return db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) &&
               db.execute(QStringLiteral("ANALYZE"));
    return db.execute(QStringLiteral("ANALYZE HoursWorked"));
}

// Times loading and showing together, through the form itself. The range covers the last day and
// the two before it, 300 records of the history whatever its size.
double editorLoadMs(Database& db, const DateTime& lastDay, int* rows)
{
    frmManual w(db, nullptr);
    w.txtFromDate->setText(RecordsText::shortDate(lastDay.addDays(-2)));
    w.txtToDate->setText(RecordsText::shortDate(lastDay));
    QVector<double> t;
    bool ok = true;
    // The form and range stay the same for all 21 loads, so the median leaves out a slow first
    // load with cold caches.
    for (int i = 0; i < 21; ++i)
        t << timeMs(
            [&] {
                w.LoadEntries();
                w.ShowEntries();
                return true;
            },
            &ok);
    *rows = w.resultCount();
    return median(t);
}

bool benchEditor(Database& db, int small, int large)
{
    DateTime last;
    int rowsSmall = 0, rowsLarge = 0;
    if (!emptyRecords(db) || !fillHistory(db, small, &last))
        return false;
    // Measured before the table is refilled. The second fill sets last anew, so each load looks at
    // the end of its own history.
    const double a = editorLoadMs(db, last, &rowsSmall);
    if (!emptyRecords(db) || !fillHistory(db, large, &last))
        return false;
    const double b = editorLoadMs(db, last, &rowsLarge);
    // The row counts are printed so that a reader can see whether both loads handled the same
    // number of rows. Only then does the ratio speak for the history alone.
    out << QStringLiteral("  editor, three days (%1 and %2 rows), median of 21:\n")
               .arg(rowsSmall)
               .arg(rowsLarge);
    out << QStringLiteral("    from %1 clock records     %2 ms\n").arg(small, 9).arg(a, 8, 'f', 2);
    out << QStringLiteral("    from %1 clock records     %2 ms  (%3 x)\n")
               .arg(large, 9)
               .arg(b, 8, 'f', 2)
               .arg(b / a, 0, 'f', 2);
    out.flush();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (answerBenchHelp(argc, argv, kHelp))
        return 0;
    // Must be set before the application object is made, since Qt picks its platform plugin there.
    // The form then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int status = 0;
    // The scratch databases of the tests: on PostgreSQL they belong to a plain role, since the
    // programs refuse a superuser login.
    for (const QString& e : ScratchDatabase::engines()) {
        ScratchDatabase scratch(e);
        auto db = scratch.ok() ? scratch.open() : nullptr;
        if (!db) {
            out << e << ": cannot open a scratch database: " << scratch.error() << '\n';
            // An engine that cannot be opened marks the whole run as failed, but the next one is
            // still measured.
            status = 1;
            continue;
        }
        out << e << ":\n";
        out.flush();
        // The employees must come first, as the download refers to them. A failed step skips the
        // remaining ones for this engine.
        if (!addPeople(*db) || !benchDownload(*db) || !benchEditor(*db, 10000, 1000000))
            status = 1;
    }
    return status;
}
