#pragma once

#include "DateTime.h"

#include <QVariant>

class Database;

// Rounds a punch time to the grid of n minutes that starts again at every full hour.
DateTime dRoundTime(const DateTime& t, int n);
// Worked minutes between two punches after rounding both to the given grid. 32-bit: a record
// left open for weeks still gets its true length, never a wrapped one.
qint32 nWorkedMinutes(const DateTime& timeIn, const DateTime& timeOut, int roundTo);
// The same with the grid read from the Config row (no row or Null: no rounding).
qint32 nWorkedMinutes(Database& db, const DateTime& timeIn, const DateTime& timeOut);
int configRoundTimesTo(Database& db);
// Lunch mark: LunchPunchOut False (not Null), HoursForLunch set, minutes >= 60 * HoursForLunch.
bool bLunchApplies(const QVariant& lunchPunchOut, const QVariant& hoursForLunch, qint32 minutes);
DateTime dSundayOfWeek(const DateTime& d);
bool bEvenWeek(const DateTime& d);
int nWeekNumber(const DateTime& d);

// The largest worked minutes an Int16 field could hold; records beyond it are flagged to the user.
constexpr qint32 kInt16Max = 32767;
