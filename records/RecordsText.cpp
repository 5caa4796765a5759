/*
 * Turns type codes, dates, times and typed numbers into the forms the record windows share; each
 * function stands alone and keeps no state.
 */
#include "RecordsText.h"

#include <QLocale>
#include <cmath>

namespace RecordsText {

QStringList entryTypes()
{
    return {QStringLiteral("Work"), QStringLiteral("Vacation"), QStringLiteral("Holiday"),
            QStringLiteral("Sick"), QStringLiteral("Personal"), QStringLiteral("Other")};
}

QString entryType(int type)
{
    const QStringList t = entryTypes();
    return type >= 0 && type < t.size() ? t.at(type) : QString();
}

QString shortDate(const DateTime& d)
{
    return DateFormat::shortDate(d);
}

QString formatTime(const DateTime& t, bool twentyFourHour)
{
    return twentyFourHour ? DateFormat::hhmm24(t) : DateFormat::hhmmAmPm(t);
}

std::optional<double> parseNumber(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    double v = s.toDouble(&ok);
    if (!ok)
        v = QLocale::system().toDouble(s, &ok);
    // Qt reads "inf" and "nan" as numbers, hence the finite test.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace RecordsText
