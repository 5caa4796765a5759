// The report engine against the bare engine: a one-month Time Card for 100 employees out of
// 1,000,000 clock records, exported to CSV and to PDF, against the same query written as CSV by
// the sqlite3 shell. Prints the times, the CSV ratio and the peak memory. SQLite only.
#include "BenchHelp.h"
#include "Database.h"
#include "DateTime.h"
#include "ReportDefinition.h"
#include "ReportEngine.h"
#include "Schema.h"
#include "StandardReports.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/resource.h>

namespace {

const char* const kHelp = "Usage: bench_reports\n"
                          "The report engine against the bare engine on SQLite: a one-month Time "
                          "Card for 100 employees out\n"
                          "of 1,000,000 clock records exported to CSV and PDF, against the same "
                          "query written as CSV by the\n"
                          "sqlite3 shell. Prints the times, the CSV ratio and the peak memory.\n";

QTextStream out(stdout);

constexpr int kEmployees = 100;
constexpr int kRecords = 1000000;

// The highest resident size of this process so far, in kilobytes on Linux. It never falls, and it
// leaves out the sqlite3 shell, which is a process of its own.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    if (answerBenchHelp(argc, argv, kHelp))
        return 0;
    // The PDF needs fonts, hence a GUI application (offscreen is fine).
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.zmr"));
    QString error;
    if (!createDatabaseFile(path, &error)) {
        out << "create: " << error << "\n";
        return 1;
    }
    auto db = Database::open(path, OpenOptions{}, &error);
    if (!db) {
        out << "open: " << error << "\n";
        return 1;
    }
    // 10,000 records an employee, one a day back from 31 March 2026.
    const DateTime last = DateTime::fromDate(2026, 3, 31);
    // 10,000 days per employee, which reaches back more than 27 years.
    const int perEmployee = kRecords / kEmployees;
    // One transaction holds all the rows. A commit for each of the million would make the fill far
    // slower.
    db->beginWrite();
    {
        // This block ends the life of both prepared statements before the commit.
        Database::Statement emp(
            *db, QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES (?, ?)"));
        Database::Statement rec(
            *db, QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, "
                                "Completed, Tardy, Paid, TotalTime, Lunch) VALUES (?, 0, ?, ?, "
                                "1, 0, 1, ?, ?)"));
        for (int e = 0; e < kEmployees; ++e) {
            const QString id = QStringLiteral("%1").arg(e, 3, 10, QLatin1Char('0'));
            db->execute(emp, {id, QStringLiteral("Employee %1").arg(e, 3, 10, QLatin1Char('0'))});
            for (int d = 0; d < perEmployee; ++d) {
                // The start varies within 15 minutes and the length in steps of five. Employee 2
                // on day 5 starts on 26 March at 08:01:19 and leaves at 16:26:19, which is 8 hours
                // 25 minutes.
                const DateTime in = last.addDays(-d).addSecs(8 * 3600 + (e * 37 + d) % 900);
                const DateTime outAt = in.addSecs(8 * 3600 + (d % 7) * 300);
                // The total must agree with the two times: d % 7 steps of 300 seconds above are
                // the same steps of 5 minutes here, so day 5 gives 505.
                if (!db->execute(rec, {id, in.toDbString(), outAt.toDbString(), 480 + (d % 7) * 5,
                                       d % 3 != 0})) {
                    out << "insert failed\n";
                    return 1;
                }
            }
        }
    }
    db->commit();
    // Days 0 to 30 of the fill lie in this month, so 3,100 of the million records fall in the
    // range.
    if (!installStandardReports(*db, QDate(2026, 3, 1), QDate(2026, 3, 31), &error)) {
        out << "standard reports: " << error << "\n";
        return 1;
    }
    const int id = db->scalar(QStringLiteral("SELECT ReportId FROM Reports WHERE FileName = "
                                             "'TimeCard'"))
                       .toInt();
    // Taken before the report runs, as the base for the last figure. The difference is what the
    // report added to the peak.
    out << "records: " << kRecords << ", employees: " << kEmployees
        << ", peak memory after building: " << peakKb() / 1024 << " MB\n";

    ReportVariables vars = LoadReportVariables(*db, id);
    const QString formula = sBuildSelectionFormula(*db, id, vars, nullptr, &error);

    // Starts after the variables and the formula are ready, so the time covers only the engine's
    // own work.
    QElapsedTimer t;
    t.start();
    ReportEngine engine(*db);
    engine.setReportId(id);
    engine.setReportFileName(QStringLiteral("TimeCard"));
    engine.setSelectionFormula(formula);
    if (!engine.prepare()) {
        out << "report: " << engine.errorText() << "\n";
        return 1;
    }
    // The document is prepared once and serves both exports. This time is added to each, so that
    // either figure reads as if that export had run alone.
    const double prepareMs = t.nsecsElapsed() / 1e6;
    t.restart();
    if (!writeExport(engine.document(), kExportCsv, dir.filePath(QStringLiteral("tc.csv")),
                     &error)) {
        out << "csv: " << error << "\n";
        return 1;
    }
    const double csvMs = prepareMs + t.nsecsElapsed() / 1e6;
    t.restart();
    if (!writeExport(engine.document(), kExportPdf, dir.filePath(QStringLiteral("tc.pdf")),
                     &error)) {
        out << "pdf: " << error << "\n";
        return 1;
    }
    const double pdfMs = prepareMs + t.nsecsElapsed() / 1e6;

    // The same statement with its values written in, through the sqlite3 shell.
    QString bare = engine.lastSql();
    // Each call replaces the first question mark still left, so the order matters: the start date
    // goes in first and the end date second. The dates must match the month given to
    // installStandardReports, or the shell would run a different query.
    bare.replace(bare.indexOf(QLatin1Char('?')), 1, QStringLiteral("'2026-03-01'"));
    bare.replace(bare.indexOf(QLatin1Char('?')), 1, QStringLiteral("'2026-03-31'"));
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // Stays negative when no shell is found, and the output then has no ratio.
    double bareMs = -1;
    if (!shell.isEmpty()) {
        QProcess p;
        // The shell writes straight to a file, as the CSV export does, so no pipe through this
        // process slows it.
        p.setStandardOutputFile(dir.filePath(QStringLiteral("bare.csv")));
        // The bare figure includes starting the shell and opening the database.
        t.restart();
        p.start(shell, {QStringLiteral("-csv"), QStringLiteral("-header"), path, bare});
        // Waits without a limit, since the default of 30 seconds could cut off a slow query.
        p.waitForFinished(-1);
        bareMs = t.nsecsElapsed() / 1e6;
    }
    out << "Time Card rows: " << engine.document().detailCount() << "\n";
    out << "engine query and layout: " << prepareMs << " ms\n";
    out << "CSV export (query included): " << csvMs << " ms\n";
    out << "PDF export (query included): " << pdfMs << " ms\n";
    // An export of 300 ms against 200 ms for the shell gives a ratio of 1.5.
    if (bareMs >= 0)
        out << "bare sqlite3 -csv: " << bareMs << " ms, CSV ratio " << csvMs / bareMs << "\n";
    else
        out << "sqlite3 shell not installed: no bare figure\n";
    out << "peak memory: " << peakKb() / 1024 << " MB\n";
    return 0;
}
