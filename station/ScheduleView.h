#pragma once

#include "DateTime.h"
#include "Schedule.h"

#include <QRectF>
#include <QStringList>
#include <array>

class Database;

// The schedule viewer's rules, apart from its widgets: which dates a week shows, the text of
// each shift, and the bars of the 24-hour grid (x in hours, y in days).
namespace ScheduleView {

inline const QString kFormatAmPm = QStringLiteral("hh:mm a/p");
inline const QString kFormat24 = QStringLiteral("  hh:mm");

// The seven day names, Sunday first.
QStringList SetDays();
// The seven dates, as short date text, of the week that holds shownWeek.
QStringList SetDates(const DateTime& shownWeek);
// A shift time in the viewer's format: "08:00 a" or "  08:00".
QString formatTime(const DateTime& t, const QString& sTimeFormat);
// Seven texts for shift 1 or 2 ("08:00 a - 04:30 p"; empty where the day has no such shift).
QStringList shiftTexts(const WeekSchedule& week, int shift, const QString& sTimeFormat);
// The same, read for the employee and the week of shownWeek; all empty without a schedule.
QStringList SetHours(Database& db, const QString& userId, const DateTime& shownWeek, int shift,
                     const QString& sTimeFormat);

// Per day: shift 1 start and end, shift 2 start and end, in hours (a shift ending at midnight
// ends at 24). All 0 where the day has no such shift.
using ScheduleMatrix = std::array<std::array<double, 4>, 7>;
ScheduleMatrix matrixOf(const WeekSchedule& week);
ScheduleMatrix SetMatrix(Database& db, const QString& userId, const DateTime& shownWeek);
// The bar of a day's shift on the grid of 24 by 7 units.
QRectF barRect(const ScheduleMatrix& m, int day, int shift);

// The caption above grid line i (0 to 24): 12, 1 .. 11, 12, 1 .. 11, 12.
QString hourCaption(int i);

} // namespace ScheduleView
