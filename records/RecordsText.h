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

// A date as the windows show it ("Short Date"); typed dates are read by parseTypedDate
// (TypedInput.h).
QString shortDate(const DateTime& d);

// The time of day as "hh:mm" (24-hour) or "hh:mm AM/PM".
QString formatTime(const DateTime& t, bool twentyFourHour);

// A decimal number typed by the user ("7.5", or with the locale's decimal separator).
std::optional<double> parseNumber(const QString& text);

} // namespace RecordsText
