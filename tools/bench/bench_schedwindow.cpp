// The scheduler window with 500 employees on a SQLite scratch database: opening it to a painted
// day schedule, one mouse move of a drag on the day grid (with its repaint), one change of
// the zoom, and loading the week tab (on entering it and on a change of week). Prints the
// median of several runs beside the goals.
#include "BenchHelp.h"
#include "Database.h"
#include "Dialogs.h"
#include "ScheduleGrid.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "WeekTab.h"
#include "frmSchedule.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace {

// Every round builds a new scheduler window on the same filled database and takes it through one
// fixed session: open on the day tab, drag in the grid, zoom, cancel, enter the week tab, go to
// the next week. Input is sent straight to the widgets and followed by a forced repaint, so a
// timing ends with the picture drawn. Checks between the timings end the run with 1 if a step had
// no effect, as its figure would then mean nothing. The goals are printed for comparison and do
// not affect the exit code.
const char* const kHelp =
    "Usage: bench_schedwindow\n"
    "The scheduler window with 500 employees on SQLite: opening it to a painted day schedule, one\n"
    "mouse move of a drag with its repaint, one change of zoom, and loading the week tab. Prints "
    "the\n"
    "median of several runs beside the goals.\n";

QTextStream out(stdout);

constexpr int kRounds = 7; // the first warms the caches and is not counted

// Sorts its own copy and needs at least one value; six counted rounds give index 3, the upper of
// the two middle values.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

bool fill(Database& db)
{
    const QString in = DateTime::fromTime(8, 0).toDbString();
    const QString outT = DateTime::fromTime(16, 0).toDbString();
    WriteTransaction tx(db);
    QString cols = QStringLiteral("SchedTempId, TempName");
    QString marks = QStringLiteral("1, 'Day'");
    const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QVariantList values;
    // Columns, marks and values grow together, two per day, and must stay in step. The key and the
    // name are literals in the marks, so 16 columns go with 14 bound values.
    for (const char* d : days) {
        cols += QStringLiteral(", %1In1, %1Out1").arg(QString::fromLatin1(d));
        marks += QStringLiteral(", ?, ?");
        values << in << outT;
    }
    if (!db.execute(
            QStringLiteral("INSERT INTO ScheduleTemplate (%1) VALUES (%2)").arg(cols, marks),
            values))
        return false;
    // Both week templates are template 1, so every employee has the same shift on all seven days.
    Database::Statement q(db, QStringLiteral("INSERT INTO UserInfo (UserId, Name, SchTempIdWeek1, "
                                             "SchTempIdWeek2) VALUES (?, ?, 1, 1)"));
    for (int i = 1; i <= frmSchedule::kMaxEmployees; ++i)
        if (!db.execute(q, {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                            QStringLiteral("Employee %1").arg(i, 3, 10, QLatin1Char('0'))}))
            return false;
    q.finish();
    return tx.commit();
}

void mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    // Qt's convention for mouse events: a move names no button of its own but reports the left one
    // as held, while a release names the left button and reports none held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the handler's work falls inside the
    // caller's timing and the event can live on the stack.
    QApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char** argv)
{
    if (answerBenchHelp(argc, argv, kHelp))
        return 0;
    QApplication app(argc, argv);
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit()); // window sizes stay here
    QuietMessages quiet;
    ScratchDatabase scratch;
    if (!scratch.ok()) {
        out << "no scratch database: " << scratch.error() << '\n';
        return 1;
    }
    auto db = scratch.open();
    if (!db || !fill(*db)) {
        out << "could not fill the scratch database\n";
        return 1;
    }

    QVector<double> open, move, zoom, week, nextWeek;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        // Local to the round, so the window is destroyed before the next one opens, and the
        // connection outlives them all.
        frmSchedule w(*db);
        w.show();
        part<QTabWidget>(&w, "tabSchedule")->setCurrentIndex(frmSchedule::TabDay);
        // repaint draws at once, where update would only queue a paint; processEvents then handles
        // what showing the window has left pending.
        w.repaint();
        QApplication::processEvents();
        const double opened = msSince(t);
        // The time is already taken, so this check costs the figure nothing.
        if (!w.dayLoaded() || w.dayView().employees.size() != frmSchedule::kMaxEmployees) {
            out << "the day schedule did not load its employees\n";
            return 1;
        }

        ScheduleGrid* grid = part<ScheduleGrid>(&w, "picTable");
        // The press comes before the timer restarts, so the figure covers one move and its
        // repaint. The second coordinate stays at 0.5 throughout the drag.
        mouse(grid, QEvent::MouseButtonPress, grid->pointAt(2.5, 0.5));
        t.restart();
        mouse(grid, QEvent::MouseMove, grid->pointAt(20.5, 0.5));
        grid->repaint();
        const double moved = msSince(t);
        // A move that missed the shift would be fast but would measure nothing; the state proves
        // that it edited the day view.
        if (w.dayView().state != Changed) {
            out << "the drag changed nothing\n";
            return 1;
        }
        mouse(grid, QEvent::MouseButtonRelease, grid->pointAt(20.5, 0.5));

        t.restart();
        part<QComboBox>(&w, "cboZoom")->setCurrentIndex(2);
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user,
        // so it is emitted here.
        emit part<QComboBox>(&w, "cboZoom")->activated(2);
        grid->repaint();
        const double zoomed = msSince(t);

        // The drag has left an edit in the day view; cancelling comes before the change of tab and
        // outside both timings.
        w.cmdCancel_Click();

        t.restart();
        part<QTabWidget>(&w, "tabSchedule")->setCurrentIndex(frmSchedule::TabWeek);
        w.repaint();
        QApplication::processEvents();
        const double weekLoaded = msSince(t);
        if (!part<WeekTab>(&w, "tabWeek")->loaded() ||
            part<WeekTab>(&w, "tabWeek")->view().employees.size() != frmSchedule::kMaxEmployees) {
            out << "the week schedule did not load its employees\n";
            return 1;
        }
        t.restart();
        // click runs the directly connected slots before it returns; the repaint and the event
        // round then complete the new week's picture.
        part<WeekTab>(&w, "tabWeek")->cmdNextWeek->click();
        w.repaint();
        QApplication::processEvents();
        const double weekChanged = msSince(t);

        if (round > 0) {
            open << opened;
            move << moved;
            zoom << zoomed;
            week << weekLoaded;
            nextWeek << weekChanged;
        }
    }
    out << QStringLiteral("open to the day schedule: %1 ms (goal < 300 ms)\n")
               .arg(median(open), 0, 'f', 1);
    // Two decimals here, because the goal is a few milliseconds.
    out << QStringLiteral("one drag move:            %1 ms (goal < 5 ms)\n")
               .arg(median(move), 0, 'f', 2);
    out << QStringLiteral("one zoom change:          %1 ms\n").arg(median(zoom), 0, 'f', 1);
    out << QStringLiteral("week tab load:            %1 ms (goal < 200 ms)\n")
               .arg(median(week), 0, 'f', 1);
    out << QStringLiteral("change of week:           %1 ms (goal < 200 ms)\n")
               .arg(median(nextWeek), 0, 'f', 1);
    return 0;
}
