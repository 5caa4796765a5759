// Renders the scheduler window over a demo database into the folder given as argument: the
// shift templates with "Day Shift" open over the whole day, a weekday's schedule of the demo
// employees over the whole day, that date's week as text cells with the cell editor open, and
// the template assignment of the employees.
#include "Clock.h"
#include "ShotSupport.h"
#include "VMessage.h"
#include "WeekTab.h"
#include "frmSchedule.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {
void shoot(frmSchedule& w, const QString& name)
{
    QApplication::processEvents();
    Shots::save(w, name);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Shots::begin(argc, argv);
    QTemporaryDir tmp;
    auto db = Shots::openDemo(tmp);
    if (!db)
        return 1;
    qputenv("XDG_CONFIG_HOME", tmp.path().toLocal8Bit()); // keep window sizes out of the user's
    QuietMessages quiet;

    frmSchedule w(*db);
    w.resize(900, 560);
    w.show();
    QApplication::processEvents();

    const auto day = w.lstSchedules->findItems(QStringLiteral("Day Shift"), Qt::MatchExactly);
    if (day.isEmpty())
        return 1;
    w.lstSchedules->setCurrentItem(day.first());
    emit w.lstSchedules->itemClicked(day.first());
    w.lstDays->setCurrentRow(1); // Monday
    w.cboTZoom->setCurrentIndex(2);
    emit w.cboTZoom->activated(2);
    shoot(w, QStringLiteral("frmSchedule_templates"));

    w.tabSchedule->setCurrentIndex(frmSchedule::TabDay);
    QApplication::processEvents();
    DateTime date = currentTime().datePart();
    while (date.dayOfWeek() == 1 || date.dayOfWeek() == 7)
        date = date.addDays(1);
    w.txtDate->setText(DateFormat::shortDate(date));
    w.txtDate->setModified(true);
    emit w.txtDate->editingFinished();
    w.lstNames->setCurrentRow(0);
    w.cboZoom->setCurrentIndex(2);
    emit w.cboZoom->activated(2);
    shoot(w, QStringLiteral("frmSchedule_day"));

    // The week of that date, from Tuesday, where the demo's week overrides show.
    w.tabSchedule->setCurrentIndex(frmSchedule::TabWeek);
    QApplication::processEvents();
    w.tabWeek->hscWeekHours->setValue(2);
    w.tabWeek->openEditor(4, 4);
    shoot(w, QStringLiteral("frmSchedule_week"));

    w.tabSchedule->setCurrentIndex(frmSchedule::TabEmployees);
    QApplication::processEvents();
    w.lstENames->setCurrentRow(0);
    shoot(w, QStringLiteral("frmSchedule_employees"));
    return Shots::failures() == 0 ? 0 : 1;
}
