#pragma once

#include "DateTime.h"
#include "SiteTime.h"

#include <QVariant>

// Rounds a punch time to the grid of n minutes that starts again at every full hour.
DateTime dRoundTime(const DateTime& t, int n);
// Worked minutes between two punches after rounding both to the given grid on the wall clock:
// real elapsed minutes, so a night over a daylight-saving change counts the hours it had. 32-bit:
// a record left open for weeks still gets its true length, never a wrapped one.
qint32 nWorkedMinutes(const Moment& timeIn, const Moment& timeOut, int roundTo);
// The same for two wall-clock times in the site's zone (the earlier where an hour repeats).
qint32 nWorkedMinutes(const DateTime& timeIn, const DateTime& timeOut, int roundTo);
// Lunch mark: LunchPunchOut False (not Null), HoursForLunch set, minutes >= 60 * HoursForLunch.
bool bLunchApplies(const QVariant& lunchPunchOut, const QVariant& hoursForLunch, qint32 minutes);
// Minutes as hours and hundredths of an hour, the true value truncated: 90 -> "1.50",
// 20 -> "0.33", 72 -> "1.20", -72 -> "-1.20". The manual editor's totals and the reports show
// hours through this one rule, so they always agree.
QString sFormatHours(double minutes);
DateTime dSundayOfWeek(const DateTime& d);
bool bEvenWeek(const DateTime& d);
int nWeekNumber(const DateTime& d);

// The largest value a Work record's TotalTime may hold: the Int16 field it once was.
constexpr qint32 kInt16Max = 32767;

// Hours that cannot be right are kept for review, never paid silently. This one rule decides for
// every path that writes clock records (station, time entry dialog, card reader download): a
// Work record's worked minutes lie between 0 and 24 hours, an absence's hours per day too.
constexpr qint32 kMaxWorkMinutes = 24 * 60;
constexpr double kMaxAbsenceHours = 24.0;

enum class HoursFault
{
    None,
    OutBeforeIn, // negative worked minutes
    OverADay,    // more than 24 hours
};
HoursFault workHoursFault(qint64 minutes);
bool bPlausibleAbsenceHours(double hours);
// The reason shown beside a record the rule refused ("clock-out before clock-in", ...).
QString hoursFaultText(HoursFault f);
// TotalTime for a Work record: its worked minutes when they are no less than 0 and fit the
// Int16 field, else Null (an implausible record then waits, unpaid, for a supervisor).
QVariant storedWorkMinutes(qint64 minutes);
