#include "TimeCalc.h"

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
