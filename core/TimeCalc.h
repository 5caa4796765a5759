#pragma once

#include "DateTime.h"

#include <QVariant>

// Rounds a punch time to the grid of n minutes that starts again at every full hour.
DateTime dRoundTime(const DateTime& t, int n);
// Worked minutes between two punches after rounding both to the given grid. 32-bit: a record
// left open for weeks still gets its true length, never a wrapped one.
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

// The largest worked minutes a Work record's TotalTime is meant to hold (the range of the Int16
// field it once was). Nothing enforces it yet.
constexpr qint32 kInt16Max = 32767;
