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

qint32 nWorkedMinutes(const Moment& timeIn, const Moment& timeOut, int roundTo)
{
    // Rounded on the wall clock (to the local quarter hour), then counted in real time.
    auto wholeMinutes = [roundTo](const Moment& m) {
        const qint64 s = dRoundTime(m.local, roundTo).seconds();
        return (s >= 0 ? s / 60 : -((-s + 59) / 60)) - m.offsetMinutes;
    };
    return qint32(wholeMinutes(timeOut) - wholeMinutes(timeIn));
}

qint32 nWorkedMinutes(const DateTime& timeIn, const DateTime& timeOut, int roundTo)
{
    return nWorkedMinutes(site::momentOf(timeIn), site::momentOf(timeOut), roundTo);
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
    // Minutes come as whole minutes or as hours typed with a few decimals times 60, and sums of
    // them carry binary noise (72 / 60 is 1.1999...; fifty times 19.8 adds up to
    // 989.9999999999991). Counted in millionths of a minute the value is exact again, and the
    // hundredths of an hour are then cut off in whole numbers: 600,000 millionths make one.
    constexpr double kScale = 1e6;
    constexpr long long kPerHundredth = 600000;
    long long hundredths;
    if (std::fabs(minutes) < 9e12)
        hundredths = std::llround(minutes * kScale) / kPerHundredth; // truncates towards zero
    else if (std::fabs(minutes) < 1e18)
        hundredths = static_cast<long long>(std::trunc(minutes / 0.6));
    else
        return QString::number(minutes / 60.0, 'f', 2); // no count of hours is ever this large
    const long long whole = hundredths / 100;
    const long long cents = std::llabs(hundredths % 100);
    const QString sign = hundredths < 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(std::llabs(whole)) + QLatin1Char('.') +
           QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

HoursFault workHoursFault(qint64 minutes)
{
    if (minutes < 0)
        return HoursFault::OutBeforeIn;
    if (minutes > kMaxWorkMinutes)
        return HoursFault::OverADay;
    return HoursFault::None;
}

bool bPlausibleAbsenceHours(double hours)
{
    return hours >= 0.0 && hours <= kMaxAbsenceHours; // false for NaN too
}

QString hoursFaultText(HoursFault f)
{
    switch (f) {
    case HoursFault::OutBeforeIn:
        return QStringLiteral("clock-out before clock-in");
    case HoursFault::OverADay:
        return QStringLiteral("longer than 24 hours");
    case HoursFault::None:
        break;
    }
    return QString();
}

QVariant storedWorkMinutes(qint64 minutes)
{
    if (minutes < 0 || minutes > kInt16Max)
        return QVariant(QMetaType(QMetaType::Double));
    return double(minutes);
}
