#pragma once

#include "Dialogs.h"
#include "Doubles.h"
#include "Schedule.h"
#include "ScheduleGrid.h"
#include "ScheduleReportsTab.h"
#include "Settings.h"
#include "TestSupport.h"
#include "WeekTab.h"
#include "Workplace.h"
#include "frmSchedule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <memory>

// What the scheduler window tests share: the window's remembered place cleared, times as the
// database stores them, the station's reading of a day, and a scratch workplace with the window
// over it.
namespace schedfix {

inline const QString kApp = QStringLiteral("Zelmadm");

inline void resetWindowSettings()
{
    for (const char* key :
         {"Scheduler_Height", "Scheduler_Width", "Scheduler_Top", "Scheduler_Left"})
        Settings::write(kApp, QStringLiteral("Window Position"), QString::fromLatin1(key), {});
    Settings::write(kApp, QStringLiteral("TAB SELECTED"), QStringLiteral("Scheduler_Tab"), {});
}

inline QString t(int h, int m)
{
    return DateTime::fromTime(h, m).toDbString();
}

// The station's view of one employee's day: "in1 out1 in2 out2", "-" for none.
inline QString dayText(Database& db, const QString& id, const DateTime& date)
{
    DaySchedule ds;
    if (!bGetDaySchedule(db, id, date, ds))
        return QStringLiteral("none");
    auto hm = [](const DateTime& d) {
        return d.isNoTime() ? QStringLiteral("-") : DateFormat::hhmm24(d);
    };
    return hm(ds.in1) + QLatin1Char(' ') + hm(ds.out1) + QLatin1Char(' ') + hm(ds.in2) +
           QLatin1Char(' ') + hm(ds.out2);
}

// A template working only Mondays; its ID, or -1 when it could not be stored.
inline int addTemplate(Database& db, const QString& name, const QVariant& monIn,
                       const QVariant& monOut)
{
    if (!db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (TempName, MonIn1, MonOut1) "
                                   "VALUES (?, ?, ?)"),
                    {name, monIn, monOut}))
        return -1;
    return db
        .scalar(QStringLiteral("SELECT SchedTempId FROM ScheduleTemplate WHERE TempName = ?"),
                {name})
        .toInt();
}

// An employee on the template in both weeks (a null template: none).
inline bool addEmployee(Database& db, const QString& id, const QString& name,
                        const QVariant& templateId)
{
    return db.execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, SchTempIdWeek1, "
                                     "SchTempIdWeek2) VALUES (?, ?, ?, ?)"),
                      {id, name, templateId, templateId});
}

// A scratch database with the clock on Monday 12 January 2026 at 09:00, and the scheduler
// window over it once shown.
struct SceneBase
{
    explicit SceneBase(const ScratchDatabase& scratch) : clock(workplace::monday(9, 0))
    {
        resetWindowSettings();
        db = scratch.open();
    }
    // Opens the window and waits until it is on the screen (and, when asked, active).
    frmSchedule* show(bool active)
    {
        w = std::make_unique<frmSchedule>(*db);
        w->show();
        const bool shown =
            active ? QTest::qWaitForWindowActive(w.get()) : QTest::qWaitForWindowExposed(w.get());
        return shown ? w.get() : nullptr;
    }

    workplace::ClockScope clock;
    MessageScript script;
    std::unique_ptr<Database> db;
    std::unique_ptr<frmSchedule> w;
};

} // namespace schedfix
