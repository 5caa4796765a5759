#pragma once

#include "DateTime.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

// Texts and parsing shared by the clock record windows.
namespace RecordsText {

// Entry type texts by HoursWorked.Type (0 "Work" .. 5 "Other").
QStringList entryTypes();
QString entryType(int type); // empty for a code outside 0..5

// A date as the windows show it ("Short Date"), and back. A typed date may be the locale's short
// date, the same in numbers ("1/12/2026" where the short date is "1 Dec 2026", "12/1/2026" where
// it is "12/1/26"; "/", "-" or "." between the parts) or an ISO date ("2026-12-01"). A two-digit
// year is read with the same pivot as the card reader's year bytes (see twoDigitYear).
QString shortDate(const DateTime& d);
std::optional<DateTime> parseShortDate(const QString& text,
                                       const QLocale& locale = QLocale::system());
// What to tell someone whose date could not be read, with examples in the forms accepted.
QString unreadableDate(const QString& text, const DateTime& example,
                       const QLocale& locale = QLocale::system());

// 00..69 -> 2000..2069, 70..99 -> 1970..1999: a reader or a typed date is always within a few
// decades of today, and this keeps the next forty years unambiguous.
int twoDigitYear(int yy);

// A time of day typed as "hh:mm" (24-hour) or "hh:mm AM"/"hh:mm PM" (12-hour); the result has
// date part 0. Nothing for a time that is not a real time of day.
std::optional<DateTime> parseTimeOfDay(const QString& text);

// The time of day as "hh:mm" (24-hour) or "hh:mm AM/PM".
QString formatTime(const DateTime& t, bool twentyFourHour);

// A decimal number typed by the user ("7.5", or with the locale's decimal separator).
std::optional<double> parseNumber(const QString& text);

} // namespace RecordsText
