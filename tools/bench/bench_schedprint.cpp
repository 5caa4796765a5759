// Schedule printing with 500 employees on a SQLite scratch database: redrawing the Reports
// tab's preview after a change of zoom, format, type or date, and writing every page of the
// week report as a PDF. Prints the median of several runs beside the goal.
#include "BenchHelp.h"
#include "Database.h"
#include "Dialogs.h"
#include "ScheduleReportsTab.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "frmSchedule.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

// The run fills a scratch database, opens the scheduler window on it, and drives the Reports tab
// through its own controls, setting values and sending signals by hand where Qt would send them
// only for a user. A round changes zoom, format, type and date, writes the PDF, then puts date and
// type back for the next round. The window is looked up by object name, so renaming a control
// breaks the lookup. A failed fill or an empty report ends the run with 1, while a missed goal
// only shows in the printed figures.
const char* const kHelp = "Usage: bench_schedprint\n"
                          "Schedule printing with 500 employees on SQLite: redrawing the preview "
                          "after a change of zoom,\n"
                          "format, type or date, and writing every page of the week report as a "
                          "PDF. Prints the median of\n"
                          "several runs beside the goal.\n";

QTextStream out(stdout);

constexpr int kRounds = 7; // the first warms the caches and is not counted

// Two templates taken in turns, and every fifth employee with a week of their own in the
// week printed, so the report reads both kinds of schedule.
bool fill(Database& db, const DateTime& sunday)
{
    // Hour 0 serves as the end of the Late shift, which runs from 16:00 to midnight.
    auto t = [](int h) { return DateTime::fromTime(h, 0).toDbString(); };
    WriteTransaction tx(db);
    if (!db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                   "MonOut1, TueIn1, TueOut1, WedIn1, WedOut1, ThuIn1, ThuOut1, "
                                   "FriIn1, FriOut1) VALUES (1, 'Early', ?, ?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?), (2, 'Late', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {t(6),  t(14), t(6),  t(14), t(6),  t(14), t(6),  t(14), t(6),  t(14),
                     t(16), t(0),  t(16), t(0),  t(16), t(0),  t(16), t(0),  t(16), t(0)}))
        return false;
    Database::Statement user(db, QStringLiteral("INSERT INTO UserInfo (UserId, Name, "
                                                "SchTempIdWeek1, SchTempIdWeek2) VALUES (?, ?, "
                                                "?, ?)"));
    Database::Statement week(db, QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, "
                                                "SunIn1, SunOut1, SatIn1, SatOut1) VALUES (?, ?, "
                                                "?, ?, ?, ?)"));
    // IDs are padded to four digits, so 7 becomes 0007. The template pair swaps with parity:
    // employee 1 gets templates 2 and 1, employee 2 gets 1 and 2.
    for (int i = 1; i <= frmSchedule::kMaxEmployees; ++i) {
        const QString id = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        if (!db.execute(user, {id, QStringLiteral("Worker %1").arg(i), 1 + i % 2, 2 - i % 2}))
            return false;
        if (i % 5 != 0)
            continue;
        // The own week fills Sunday and Saturday, the two days for which neither template has a
        // shift.
        if (!db.execute(week, {id, sunday.toDbString(), t(9), t(13), t(10), t(18)}))
            return false;
    }
    user.finish();
    week.finish();
    return tx.commit();
}

// Measures what runs before the call returns; events that the work posts for later are not waited
// for.
double timed(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes the vector by value, so sorting leaves the caller's samples in round order. The six
// counted rounds give index 3, the upper of the two middle values; an empty vector is not allowed.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (answerBenchHelp(argc, argv, kHelp))
        return 0;
    QApplication app(argc, argv);
    // Holds the settings and the PDF, and is deleted with its contents when main ends.
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", tmp.path().toLocal8Bit()); // window sizes stay here
    QuietMessages quiet;
    ScratchDatabase scratch;
    const DateTime monday = DateTime::fromDate(2026, 1, 12);
    // Declared after the scratch database and before the window, so destruction runs window first,
    // then connection, then database.
    auto db = scratch.ok() ? scratch.open() : nullptr;
    if (!db || !fill(*db, monday.addDays(-1))) {
        out << "could not fill the scratch database " << scratch.error() << '\n';
        return 1;
    }

    frmSchedule w(*db);
    w.show();
    part<QTabWidget>(&w, "tabSchedule")->setCurrentIndex(frmSchedule::TabReports);
    // Lets the pending show and paint events run now, so they do not fall into the first timing.
    QApplication::processEvents();
    ScheduleReportsTab& r = *part<ScheduleReportsTab>(&w, "tabReports");
    // setText does not send editingFinished, so the signal is emitted by hand to make the tab take
    // the new date.
    auto setDate = [&r](const DateTime& d) {
        r.txtPrintDate->setText(DateFormat::shortDate(d));
        emit r.txtPrintDate->editingFinished();
    };
    setDate(monday);
    if (r.data().names.size() != frmSchedule::kMaxEmployees) {
        out << "the report did not read its employees\n";
        return 1;
    }

    QVector<double> zoom, format, type, date, pdf;
    const QString file = tmp.filePath(QStringLiteral("week.pdf"));
    int weekPages = 0;
    for (int round = 0; round < kRounds; ++round) {
        const int z = round % 2 == 0 ? 0 : 3; // 100% and 25% in turns
        const double zoomed = timed([&] {
            // setCurrentIndex does not send activated, which Qt keeps for a choice made by the
            // user, hence the emit after it.
            r.cboPrev->setCurrentIndex(z);
            emit r.cboPrev->activated(z);
        });
        const double formatted = timed([&] { r.optFormat[round % 2]->click(); });
        const double typed = timed([&] { r.optType[2]->click(); });
        const double dated = timed([&] { setDate(monday.addDays(round % 2 == 0 ? 7 : 0)); });
        // Back to the week of January 12, the one in which every fifth employee has their own
        // rows, before the pages are counted and written.
        setDate(monday);
        weekPages = r.pageCount();
        const double written = timed([&] { r.saveAsPdf(file); });
        // Comes after the PDF, which is written with type 2 selected. Going back to type 1 makes
        // the next round's click on type 2 a real change.
        r.optType[1]->click();
        if (round > 0) {
            zoom << zoomed;
            format << formatted;
            type << typed;
            date << dated;
            pdf << written;
        }
    }
    out << QStringLiteral("preview redraw, zoom change:   %1 ms (goal < 100 ms)\n")
               .arg(median(zoom), 0, 'f', 1);
    out << QStringLiteral("preview redraw, format change: %1 ms (goal < 100 ms)\n")
               .arg(median(format), 0, 'f', 1);
    out << QStringLiteral("preview redraw, type change:   %1 ms (goal < 100 ms)\n")
               .arg(median(type), 0, 'f', 1);
    out << QStringLiteral("date change (reads the week and loads the day tab): %1 ms\n")
               .arg(median(date), 0, 'f', 1);
    // The size is that of the file the last round left, as each round writes to the same path; the
    // division drops any part of a kB.
    out << QStringLiteral("week report to PDF, %1 pages, %2 kB: %3 ms\n")
               .arg(weekPages)
               .arg(QFileInfo(file).size() / 1024)
               .arg(median(pdf), 0, 'f', 1);
    return 0;
}
