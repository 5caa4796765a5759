#include "TimeCalc.h"

#include <cmath>

DateTime dRoundTime(const DateTime& t, int n)
{
    if (n <= 0)
        return t;
    const int m = t.minute();
    const int r = m % n;
    // r >= n/2 compared in halves so that odd n rounds at the fractional half (7.5 for 15)
    if (2 * r >= n)
        return t.addMinutes(n - r);
    return t.addMinutes(-r);
}

qint32 nWorkedMinutes(const DateTime& timeIn, const DateTime& timeOut, int roundTo)
{
    const DateTime a = dRoundTime(timeIn, roundTo);
    const DateTime b = dRoundTime(timeOut, roundTo);
    auto wholeMinutes = [](const DateTime& x) {
        const qint64 s = x.seconds();
        return s >= 0 ? s / 60 : -((-s + 59) / 60);
    };
    return qint32(wholeMinutes(b) - wholeMinutes(a));
}

bool bLunchApplies(const QVariant& lunchPunchOut, const QVariant& hoursForLunch, qint32 minutes)
{
    if (lunchPunchOut.isNull() || !lunchPunchOut.isValid() || lunchPunchOut.toBool())
        return false;
    if (hoursForLunch.isNull() || !hoursForLunch.isValid())
        return false;
    return qint64(minutes) >= 60LL * hoursForLunch.toLongLong();
}

DateTime dSundayOfWeek(const DateTime& d)
{
    return d.datePart().addDays(-(d.dayOfWeek() - 1));
}

int nWeekNumber(const DateTime& d)
{
    const int j = d.dayOfYear();
    const int o = DateTime::fromDate(d.year(), 1, 1).dayOfWeek() - 1;
    return (j + o - 1) / 7 + 1;
}

bool bEvenWeek(const DateTime& d)
{
    return nWeekNumber(d) % 2 == 0;
}

QString sFormatHours(double minutes)
{
    // Sums of fractional minutes carry binary noise (fifty times 19.8 adds up to
    // 989.9999999999991); a millionth of a minute is far below anything shown, so the noise
    // goes before the hundredths are cut off.
    minutes = std::round(minutes * 1e6) / 1e6;
    const double hours = minutes / 60.0;
    const double h = std::trunc(hours);
    const double c = std::trunc((hours - h) * 100.0);
    const long long hi = static_cast<long long>(h);
    const long long ci = static_cast<long long>(std::fabs(c));
    QString out = QString::number(hi);
    if (hi == 0 && c < 0)
        out.prepend(QLatin1Char('-'));
    return out + QLatin1Char('.') + QStringLiteral("%1").arg(ci, 2, 10, QLatin1Char('0'));
}
