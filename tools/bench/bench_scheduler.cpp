// The scheduler's loading and storing against the bare engine, with 500 employees and ten
// years of week schedules (260,000 UserSchedule rows):
//  1. loading the day view and the week view, against the same statements run and read bare;
//  2. saving 500 changed rows of the day view, against the same reads, deletes and inserts
//     run bare in one transaction;
//  3. copying the week of every employee to the next 12 weeks (6,000 weeks written, each
//     audited), which must take less than a second on SQLite.
// Runs on SQLite, and also on PostgreSQL when ZELMORA_TEST_PG (and its password in
// ZELMORA_TEST_PG_PASSWORD) names a server where a scratch database may be created.
#include "BenchHelp.h"
#include "Database.h"
#include "Schedule.h"
#include "SchedulePersistence.h"
#include "TestSupport.h"
#include "TimeCalc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

// Each engine gets its own scratch database, filled in bulk and then worked on in rounds that
// alternate bare statements with the SchedulePersistence calls they are compared to. A round loads
// the views, saves the week bare, saves it again through the store, and copies it onward, so later
// steps depend on what earlier ones left in the tables. One flag collects failures across all
// steps and stops the rounds. The exit code is 1 when an engine fails a step or when the copy on
// SQLite misses its limit.
const char* const kHelp =
    "Usage: bench_scheduler\n"
    "The scheduler's loading and storing against the bare engine, 500 employees and ten years of "
    "week\n"
    "schedules: loading the day and week views, and saving 500 changed rows of the day view. "
    "SQLite\n"
    "always; PostgreSQL too when ZELMORA_TEST_PG names a server (password in\n"
    "ZELMORA_TEST_PG_PASSWORD).\n";

QTextStream out(stdout);

constexpr int kEmployees = 500;
constexpr int kWeeks = 520;
constexpr int kRounds = 9; // the first warms the caches and is not counted
constexpr int kCopyWeeks = 12;
constexpr double kCopyLimitMs = 1000.0; // SQLite
// StartDate holds the Sunday of a week, so this must be a Sunday. The 520th week starts 519 * 7 =
// 3633 days later, on December 14, 2025.
const DateTime kFirstSunday = DateTime::fromDate(2016, 1, 3);

// Sorts its own copy. Eight counted rounds give index 4, the upper of the two middle values; the
// vector must not be empty.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Runs f even when *ok is already false, and leaves *ok false once anything has failed. A round
// therefore finishes its timed steps after a failure, and the caller's loop stops before the next
// one.
double timeMs(const std::function<bool()>& f, bool* ok)
{
    QElapsedTimer t;
    t.start();
    *ok = f() && *ok;
    return double(t.nsecsElapsed()) / 1e6;
}

QString t(int h, int m)
{
    return DateTime::fromTime(h, m).toDbString();
}

bool fill(Database& db)
{
    // One transaction covers the templates, the employees and all week rows, so the engine commits
    // once instead of once per statement.
    WriteTransaction tx(db);
    if (!db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                   "MonOut1, TueIn1, TueOut1) VALUES (1, 'Day', ?, ?, ?, ?)"),
                    {t(8, 0), t(16, 0), t(8, 0), t(16, 0)}) ||
        !db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                   "MonOut1) VALUES (2, 'Night', ?, ?)"),
                    {t(22, 0), t(0, 0)}))
        return false;
    Database::Statement q(db, QStringLiteral("INSERT INTO UserInfo (UserId, Name, SchTempIdWeek1, "
                                             "SchTempIdWeek2) VALUES (?, ?, 1, 2)"));
    // 7919 shares no factor with 1000, so the 500 names are all different and not in ID order:
    // employee 1 is 919, employee 2 is 838. Reads ordered by name thus have real sorting to do.
    for (int i = 1; i <= kEmployees; ++i)
        if (!db.execute(
                q, {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                    QStringLiteral("Employee %1").arg((i * 7919) % 1000, 3, 10, QLatin1Char('0'))}))
            return false;
    q.finish();
    // Every employee has a week of their own in each of the ten years' weeks.
    QString sql;
    // Both forms number the weeks from 0 to 519 and cross them with every employee. They differ in
    // how each engine makes a number series and adds days to a date; on PostgreSQL the casts give
    // the bound texts the timestamp type.
    if (db.engine() == Engine::SQLite)
        sql = QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, MonIn1, MonOut1, "
                             "WedIn1, WedOut1, WedIn2, WedOut2) "
                             "WITH RECURSIVE w(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM w "
                             "WHERE n < %1) "
                             "SELECT u.UserId, datetime('%2', '+' || (w.n * 7) || ' days'), "
                             "?, ?, ?, ?, ?, ? FROM UserInfo u, w")
                  .arg(kWeeks - 1)
                  .arg(kFirstSunday.toDbString());
    else
        sql = QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, MonIn1, MonOut1, "
                             "WedIn1, WedOut1, WedIn2, WedOut2) "
                             "SELECT u.UserId, timestamp '%2' + g * interval '7 days', "
                             "CAST(? AS timestamp), CAST(? AS timestamp), CAST(? AS timestamp), "
                             "CAST(? AS timestamp), CAST(? AS timestamp), CAST(? AS timestamp) "
                             "FROM UserInfo u CROSS JOIN generate_series(0, %1) g")
                  .arg(kWeeks - 1)
                  .arg(kFirstSunday.toDbString());
    // The values follow the column list: Monday 7:00 to 15:00, then Wednesday 6:00 to 10:00 and
    // 12:00 to 14:00.
    if (!db.execute(sql, {t(7, 0), t(15, 0), t(6, 0), t(10, 0), t(12, 0), t(14, 0)}))
        return false;
    if (!tx.commit())
        return false;
    // Gives the planner row statistics for the freshly loaded tables, so the timed queries are not
    // planned on guesses. A failure here fails the fill.
    return db.execute(QStringLiteral("ANALYZE"));
}

// The view's two reads, every value taken from the driver.
bool bareLoad(Database& db, const DateTime& sunday, qint64* sink)
{
    QSqlQuery q;
    // The left join keeps employees without a row for this week; their shift columns come back
    // null.
    if (!db.query(q,
                  QStringLiteral("SELECT u.UserId, u.Name, u.SchTempIdWeek1, u.SchTempIdWeek2, "
                                 "s.UserId, %1 FROM UserInfo u LEFT JOIN UserSchedule s "
                                 "ON s.UserId = u.UserId AND s.StartDate = ? "
                                 "ORDER BY u.Name, u.UserId")
                      .arg(shiftColumns(QStringLiteral("s."))),
                  {sunday.toDbString()}))
        return false;
    // 33 columns are four from UserInfo, the joined UserId and 28 shift columns: seven days with
    // two shifts, each with an in and an out time. Adding up the null flags makes use of every
    // value fetched.
    while (q.next())
        for (int i = 0; i < 33; ++i)
            *sink += q.value(i).isNull();
    if (!db.query(
            q, QStringLiteral("SELECT SchedTempId, %1 FROM ScheduleTemplate").arg(shiftColumns())))
        return false;
    // 29 columns are the template's key and the same 28 shift columns.
    while (q.next())
        for (int i = 0; i < 29; ++i)
            *sink += q.value(i).isNull();
    return true;
}

// The save's statements bare: the two reads, then one delete and one insert per employee.
bool bareSave(Database& db, const DateTime& sunday, const QStringList& ids, int variant,
              qint64* sink)
{
    WriteTransaction tx(db);
    // The reads run inside the write transaction, so their cost counts towards the bare save.
    if (!tx.ok() || !bareLoad(db, sunday, sink))
        return false;
    Database::Statement del(
        db, QStringLiteral("DELETE FROM UserSchedule WHERE UserId = ? AND StartDate = ?"));
    Database::Statement ins(
        db, QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, %1) VALUES (?, ?, ?, ?, "
                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?)")
                .arg(shiftColumns()));
    // A null that still has the string type, bound for each shift column without a time.
    const QVariant none(QMetaType(QMetaType::QString));
    for (const QString& id : ids) {
        if (!db.execute(del, {id, sunday.toDbString()}))
            return false;
        QVariantList values{id, sunday.toDbString()};
        for (int c = 0; c < 28; ++c)
            values << none;
        // Two leading values, then four columns per day from Sunday on: Wednesday is day 3, so
        // index 2 + 12 = 14 is its first in time and 15 its first out time. Variant 0 starts at
        // 9:00, variant 1 at 10:00.
        values[2 + 4 * 3] = t(9 + variant, 0);
        values[3 + 4 * 3] = t(17, 0);
        if (!db.execute(ins, values))
            return false;
    }
    del.finish();
    ins.finish();
    return tx.commit();
}

// A bare time of 0 marks a line that has nothing to be compared with, and leaves out the ratio.
void line(const QString& what, double ms, double bare)
{
    out << QStringLiteral("    %1 %2 ms").arg(what, -34).arg(ms, 8, 'f', 1);
    if (bare > 0)
        out << QStringLiteral("  (%1 x bare)").arg(ms / bare, 0, 'f', 2);
    out << '\n';
}

bool bench(const QString& engine)
{
    ScratchDatabase scratch(engine);
    if (!scratch.ok()) {
        out << engine << ": no scratch database: " << scratch.error() << '\n';
        return false;
    }
    auto db = scratch.open();
    if (!db) {
        out << engine << ": cannot open the scratch database\n";
        return false;
    }
    out << engine << ":\n";
    out.flush();
    QElapsedTimer setup;
    setup.start();
    if (!fill(*db)) {
        out << "  filling failed: " << db->lastErrorText() << '\n';
        return false;
    }
    // The row count is read back from the table, and should show 500 * 520 = 260000.
    out << QStringLiteral("  %1 employees, %2 week rows, filled in %3 s\n")
               .arg(kEmployees)
               .arg(db->scalar(QStringLiteral("SELECT COUNT(*) FROM UserSchedule")).toInt())
               .arg(double(setup.elapsed()) / 1000.0, 0, 'f', 1);

    // Wednesday of a week in the middle of the ten years.
    const DateTime wed = kFirstSunday.addDays(7 * 260 + 3);
    // Day 1823 after the first Sunday is Wednesday, December 30, 2020, so this is December 27. The
    // 12 weeks after it lie inside the filled range, so the copy meets existing rows.
    const DateTime sunday = dSundayOfWeek(wed);
    SchedulePersistence store(*db);
    qint64 sink = 0;
    bool ok = true;
    QVector<double> bareLoads, dayLoads, weekLoads, bareSaves, saves, copies;
    for (int round = 0; round < kRounds && ok; ++round) {
        bareLoads << timeMs([&] { return bareLoad(*db, sunday, &sink); }, &ok);
        // A new view each round, so the load starts from an empty one.
        DayView dv;
        dv.date = wed;
        dayLoads << timeMs([&] { return store.ScheduleToMatrix(dv); }, &ok);
        WeekView wv;
        wv.sunday = sunday;
        weekLoads << timeMs([&] { return store.ScheduleToTable(wv); }, &ok);
        // A view with fewer employees would make the comparison with the bare reads meaningless.
        ok = ok && dv.employees.size() == kEmployees && wv.employees.size() == kEmployees;

        QStringList ids;
        for (const SchedEmployee& e : dv.employees)
            ids << e.userId;
        // Runs between the load and the store's save. The store must write last, because the copy
        // and the spot check after the loop expect its times.
        bareSaves << timeMs([&] { return bareSave(*db, sunday, ids, round % 2, &sink); }, &ok);
        // Every row edited to a time it does not hold yet, so each save writes all 500.
        for (int r = 0; r < dv.employees.size(); ++r) {
            // Rounds start at 10:00, 11:00 and 12:00 in turn. In round 3 both this and bareSave
            // start at 10:00, but the end at 18:00 still differs from bareSave's 17:00.
            const TimeFields f{DateTime::fromTime(10 + round % 3, 0), DateTime::fromTime(18, 0),
                               DateTime::noTime(), DateTime::noTime()};
            // TextToMatrix is handed just the matrix, so the row's changed mark and the view's
            // state are set here by hand.
            ok = ok && TextToMatrix(r, dv.matrix, f);
            dv.changed[std::size_t(r)] = 1;
        }
        dv.state = Changed;
        saves << timeMs([&] { return store.MatrixToSchedule(dv); }, &ok);
        ok = ok && dv.state == Saved;
        // The week just saved differs from the last round's, so every copy writes all weeks.
        SchedulePersistence::PlanCount plan;
        // This untimed call must count 500 * 12 = 6000 employee weeks; the timed call below takes
        // no plan.
        ok = ok && store.copyWeek(sunday, ids, kCopyWeeks, &plan) &&
             plan.employeeWeeks == kEmployees * kCopyWeeks;
        copies << timeMs([&] { return store.copyWeek(sunday, ids, kCopyWeeks); }, &ok);
        // The first round is cleared after its work rather than skipped, so its writes stay in the
        // tables for the next round.
        if (round == 0) {
            for (QVector<double>* v :
                 {&bareLoads, &dayLoads, &weekLoads, &bareSaves, &saves, &copies})
                v->clear();
        }
    }
    // Spot check: what was saved is what the station reads.
    DaySchedule ds;
    // The last round is 8, and 8 % 3 = 2, so the expected start is 12:00. Employee 0001 is checked
    // in the saved week and 0500 in the twelfth copied week, 84 days later.
    ok = ok && bGetDaySchedule(*db, QStringLiteral("0001"), wed, ds) &&
         ds.in1 == DateTime::fromTime(10 + (kRounds - 1) % 3, 0) &&
         bGetDaySchedule(*db, QStringLiteral("0500"), wed.addDays(7 * kCopyWeeks), ds) &&
         ds.in1 == DateTime::fromTime(10 + (kRounds - 1) % 3, 0);
    // Must come before the medians, since a failure in the first rounds can leave the vectors
    // empty.
    if (!ok) {
        out << "  failed: " << db->lastErrorText() << '\n';
        return false;
    }
    const double bl = median(bareLoads), bs = median(bareSaves);
    out << QStringLiteral("  median of %1 rounds:\n").arg(kRounds - 1);
    line(QStringLiteral("bare reads of a view"), bl, 0);
    line(QStringLiteral("day view load (ScheduleToMatrix)"), median(dayLoads), bl);
    line(QStringLiteral("week view load (ScheduleToTable)"), median(weekLoads), bl);
    line(QStringLiteral("bare save of 500 rows"), bs, 0);
    line(QStringLiteral("day save of 500 rows"), median(saves), bs);
    const double copy = median(copies);
    line(QStringLiteral("week copied to 12 weeks, all 500"), copy, 0);
    // Printing the sum gives the values read by the bare loads a visible use.
    out << QStringLiteral("  (checksum %1)\n").arg(sink % 1000);
    // The one timing that can fail the run, and only on SQLite; on PostgreSQL the copy time is
    // just printed.
    if (db->engine() == Engine::SQLite && copy >= kCopyLimitMs) {
        out << QStringLiteral("  FAILED: the copy took %1 ms, the limit is %2 ms\n")
                   .arg(copy, 0, 'f', 1)
                   .arg(kCopyLimitMs, 0, 'f', 0);
        out.flush();
        return false;
    }
    out.flush();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (answerBenchHelp(argc, argv, kHelp))
        return 0;
    // Qt loads its SQL drivers as plugins and needs an application object for that.
    QCoreApplication app(argc, argv);
    bool ok = true;
    for (const QString& engine : ScratchDatabase::engines())
        ok = bench(engine) && ok;
    return ok ? 0 : 1;
}
