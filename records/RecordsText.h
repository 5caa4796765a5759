#pragma once

#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <optional>

// Texts and parsing shared by the clock record windows.
namespace RecordsText {

// Entry type texts by HoursWorked.Type (0 "Work" .. 5 "Other").
QStringList entryTypes();
QString entryType(int type); // empty for a code outside 0..5

// A date as the windows show it ("Short Date"), and back. Typed dates may carry a two-digit
// year, which is read with the same pivot as the card reader's year bytes (see twoDigitYear).
QString shortDate(const DateTime& d);
std::optional<DateTime> parseShortDate(const QString& text);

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
