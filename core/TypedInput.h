#pragma once

#include "DateTime.h"

#include <QLocale>
#include <QString>
#include <optional>

// Dates and times of day as users type them, read by one rule in every window and in zelctl.

// 00..69 -> 2000..2069, 70..99 -> 1970..1999: a reader or a typed date is always within a few
// decades of today, and this keeps the next forty years unambiguous.
int twoDigitYear(int yy);

// A typed date: the locale's short date with a four- or two-digit year, the same in numbers in
// the locale's order of day, month and year ("1/12/2026" where the short date is "1 Dec 2026"
// or "01.12.26", "12/1/2026" where it is "12/1/26"; "/", "-" or "." between the parts), or an
// ISO date ("2026-12-01"). Nothing for a date that does not exist or lies before 1900.
std::optional<DateTime> parseTypedDate(const QString& text,
                                       const QLocale& locale = QLocale::system());
// What to tell someone whose date could not be read, with examples in the forms accepted.
QString unreadableDate(const QString& text, const DateTime& example,
                       const QLocale& locale = QLocale::system());

// The clock a time of day is typed on.
enum class ClockForm
{
    Either,     // "hh:mm" or "hh:mm AM"/"hh:mm PM"
    TwentyFour, // "hh:mm", 00:00 to 23:59
    TwelveHour, // "hh:mm AM"/"hh:mm PM", hours 1 to 12
};
// A typed time of day, with date part 0; nothing for a time that is not a real time of day on
// that clock. "A"/"P" alone stand for AM/PM; letter case and spaces do not matter.
std::optional<DateTime> parseTimeOfDay(const QString& text, ClockForm form = ClockForm::Either);

// The end of a shift, in minutes of the day, 1 to 1440. The midnight that ends the day is typed
// and shown "24:00" on the 24-hour clock and "12:00 AM" on the 12-hour one; "00:00" typed as an
// end means that midnight too, since a shift never runs across midnight. Nothing for a text
// that is no time on that clock.
std::optional<int> parseShiftEnd(const QString& text, ClockForm form);
// A time of a shift as shown: "hh:mm" or "hh:mm AM"; minute 1440 (the day's end) as "24:00" or
// "12:00 AM".
QString shiftTimeText(int minutes, bool twentyFour);
