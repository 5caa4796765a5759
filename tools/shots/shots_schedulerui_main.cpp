// Renders the scheduler window over a demo database into the folder given as argument: the
// shift templates with "Day Shift" open over the whole day, a weekday's schedule of the demo
// employees over the whole day, that date's week as text cells with the cell editor open, the
// template assignment of the employees, the week copied to the next 12 weeks and a template
// given to employees over four weeks (the dialogs with their counts), the Reports tab's preview of
// each report type, and one printed page of each report as the printer gets it.
#include "Clock.h"
#include "ScheduleGrid.h"
#include "ScheduleReportsTab.h"
#include "ShotSupport.h"
#include "VMessage.h"
#include "WeekTab.h"
#include "frmPlanWeeks.h"
#include "frmSchedule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {
// A control of the window by its objectName.
template <typename T> T* part(QObject* window, const char* name)
{
    T* c = window->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("No %s named %s", T::staticMetaObject.className(), name);
    return c;
}

void shoot(frmSchedule& w, const QString& name)
{
    QApplication::processEvents();
    Shots::save(w, name);
}

// A page at 100%, the sheet at 96 dots per inch with the printer's point size.
void savePage(ScheduleReportsTab& tab, const QString& name)
{
    int page = 0;
    const QString file = QDir(Shots::outDir()).filePath(name + QStringLiteral(".png"));
    if (!previewImage(tab.settings(), tab.data(), 1.0, page).save(file)) {
        QTextStream(stderr) << "could not write " << file << "\n";
        ++Shots::failures();
    }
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

    const auto day = part<QListWidget>(&w, "lstSchedules")
                         ->findItems(QStringLiteral("Day Shift"), Qt::MatchExactly);
    if (day.isEmpty())
        return 1;
    part<QListWidget>(&w, "lstSchedules")->setCurrentItem(day.first());
    emit part<QListWidget>(&w, "lstSchedules")->itemClicked(day.first());
    part<QListWidget>(&w, "lstDays")->setCurrentRow(1); // Monday
    part<QComboBox>(&w, "cboTZoom")->setCurrentIndex(2);
    emit part<QComboBox>(&w, "cboTZoom")->activated(2);
    shoot(w, QStringLiteral("frmSchedule_templates"));

    part<QTabWidget>(&w, "tabSchedule")->setCurrentIndex(frmSchedule::TabDay);
    QApplication::processEvents();
    DateTime date = currentTime().datePart();
    while (date.dayOfWeek() == 1 || date.dayOfWeek() == 7)
        date = date.addDays(1);
    part<QLineEdit>(&w, "txtDate")->setText(DateFormat::shortDate(date));
    part<QLineEdit>(&w, "txtDate")->setModified(true);
    emit part<QLineEdit>(&w, "txtDate")->editingFinished();
    part<QListWidget>(&w, "lstNames")->setCurrentRow(0);
    part<QComboBox>(&w, "cboZoom")->setCurrentIndex(2);
    emit part<QComboBox>(&w, "cboZoom")->activated(2);
    shoot(w, QStringLiteral("frmSchedule_day"));

    // The week of that date, from Tuesday, where the demo's week overrides show.
    part<QTabWidget>(&w, "tabSchedule")->setCurrentIndex(frmSchedule::TabWeek);
    QApplication::processEvents();
    part<WeekTab>(&w, "tabWeek")->hscWeekHours->setValue(2);
    part<WeekTab>(&w, "tabWeek")->openEditor(4, 4);
    shoot(w, QStringLiteral("frmSchedule_week"));
    {
        const WeekView& view = part<WeekTab>(&w, "tabWeek")->view();
        QStringList ids;
        for (const SchedEmployee& e : view.employees)
            ids << e.userId;
        SchedulePersistence store(*db);
        const SchedEmployee& edited = view.employees.at(4); // the row the editor is in
        frmPlanWeeks copy(store, view.sunday, ids, edited.userId, edited.name, &w);
        copy.spnWeeks->setValue(12);
        copy.show();
        QApplication::processEvents();
        Shots::save(copy, QStringLiteral("frmCopyWeek"));
        frmPlanWeeks apply(store, ids.mid(0, 3), view.sunday, &w);
        apply.show();
        QApplication::processEvents();
        Shots::save(apply, QStringLiteral("frmApplyTemplate"));
    }

    part<QTabWidget>(&w, "tabSchedule")->setCurrentIndex(frmSchedule::TabEmployees);
    QApplication::processEvents();
    part<QListWidget>(&w, "lstENames")->setCurrentRow(0);
    shoot(w, QStringLiteral("frmSchedule_employees"));

    part<QTabWidget>(&w, "tabSchedule")->setCurrentIndex(frmSchedule::TabReports);
    ScheduleReportsTab& r = *part<ScheduleReportsTab>(&w, "tabReports");
    r.cboPrev->setCurrentIndex(2); // 50%
    emit r.cboPrev->activated(2);
    shoot(w, QStringLiteral("frmSchedule_reports_day"));
    savePage(r, QStringLiteral("print_day_graphical"));
    r.optFormat[1]->click();
    savePage(r, QStringLiteral("print_day_text"));
    r.optType[2]->click();
    shoot(w, QStringLiteral("frmSchedule_reports_week"));
    savePage(r, QStringLiteral("print_week_text"));
    const int tmpl = part<QComboBox>(&w, "cboSchedules")->findText(QStringLiteral("Day Shift"));
    part<QComboBox>(&w, "cboSchedules")->setCurrentIndex(tmpl);
    emit part<QComboBox>(&w, "cboSchedules")->activated(tmpl);
    r.optType[0]->click();
    savePage(r, QStringLiteral("print_template_text"));
    r.optFormat[0]->click();
    shoot(w, QStringLiteral("frmSchedule_reports_template"));
    savePage(r, QStringLiteral("print_template_graphical"));
    return Shots::failures() == 0 ? 0 : 1;
}
