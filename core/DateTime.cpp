/*
 * Keeps a moment as whole seconds counted from one fixed day and converts it to and from calendar
 * dates, Qt values, database text and display text. The factories multiply the day distance from
 * kEpoch by 86400 and add the time of day. The readers split the count again with the header's
 * floor division, so a moment before day 0 still has a time of day from 0 to 86399. The DateFormat
 * functions work from those readers and keep no state.
 */
#include "DateTime.h"

#include <QLocale>
#include <cmath>

namespace {
// Day 0. 1 January 1900 is therefore day 2, the value the header's noTime() and isNoTime() use.
const QDate kEpoch(1899, 12, 30);
}

DateTime DateTime::fromDate(int year, int month, int day, int hour, int minute, int second)
{
    // daysTo() gives 0 for an invalid date, so 30 February lands on day 0. The time parts are not
    // range-checked: hour 25 runs into the next day.
    const qint64 days = kEpoch.daysTo(QDate(year, month, day));
    return fromSeconds(days * 86400 + hour * 3600 + minute * 60 + second);
}

DateTime DateTime::fromTime(int hour, int minute, int second)
{
    return fromSeconds(hour * 3600 + minute * 60 + second);
}

DateTime DateTime::fromQDate(const QDate& d)
{
    return fromSeconds(kEpoch.daysTo(d) * 86400);
}

DateTime DateTime::fromQDateTime(const QDateTime& dt)
{
    const QTime t = dt.time();
    // Takes the clock reading as it stands, without converting time zones, and drops the
    // milliseconds.
    return fromSeconds(kEpoch.daysTo(dt.date()) * 86400 + t.hour() * 3600 + t.minute() * 60 +
                       t.second());
}

std::optional<DateTime> DateTime::fromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QDateTime)
        return fromQDateTime(v.toDateTime());
    if (v.typeId() == QMetaType::QDate)
        return fromQDate(v.toDate());
    if (v.canConvert<DateTime>() && v.typeId() == qMetaTypeId<DateTime>())
        return v.value<DateTime>();
    // Other types are read as text; a number such as 5 becomes "5" and fails the length test in
    // parse().
    return parse(v.toString());
}

std::optional<DateTime> DateTime::parse(const QString& text)
{
    const QString s = text.trimmed();
    if (s.size() < 10)
        return std::nullopt;
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    QTime t(0, 0, 0);
    if (s.size() > 10) {
        // Position 10 is skipped unread, so a space and a T both work, and anything after the
        // seconds is ignored. "1996-03-04 08:05" gives nothing because the format needs seconds.
        QString rest = s.mid(11, 8);
        t = QTime::fromString(rest, QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            return std::nullopt;
    }
    return fromSeconds(kEpoch.daysTo(d) * 86400 + t.msecsSinceStartOfDay() / 1000);
}

QDate DateTime::date() const
{
    // dayNumber() rounds down: one second before the epoch is day -1, 29 December 1899, at
    // 23:59:59.
    return kEpoch.addDays(dayNumber());
}

QTime DateTime::time() const
{
    return QTime(0, 0).addSecs(int(secondsOfDay()));
}

QDateTime DateTime::toQDateTime() const
{
    return QDateTime(date(), time());
}

QString DateTime::toDbString() const
{
    const QDate d = date();
    // Zero padding makes text order equal time order for four-digit years.
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(hour(), 2, 10, QLatin1Char('0'))
        .arg(minute(), 2, 10, QLatin1Char('0'))
        .arg(second(), 2, 10, QLatin1Char('0'));
}

int DateTime::dayOfWeek() const
{
    // Day 0 (30 Dec 1899) was a Saturday.
    const qint64 r = ((dayNumber() % 7) + 7) % 7; // 0 Saturday
    // The second modulo above lifts negative remainders: day -1 gives 6, a Friday. Day 2 gives 2,
    // a Monday, and Saturday's 0 becomes 7.
    return int(r == 0 ? 7 : r);
}

namespace DateFormat {

static QString two(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString shortDate(const DateTime& d)
{
    QString fmt = QLocale::system().dateFormat(QLocale::ShortFormat);
    // Without this test the replacement would double an existing "yyyy".
    if (!fmt.contains(QLatin1String("yyyy")))
        fmt.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return QLocale::system().toString(d.date(), fmt);
}

QString hhmmAmPm(const DateTime& d)
{
    // Hours 0 and 12 both leave 0 and show as 12, so 00:05 is "12:05 AM" and 13:05 is "01:05 PM".
    int h = d.hour() % 12;
    if (h == 0)
        h = 12;
    return two(h) + QLatin1Char(':') + two(d.minute()) +
           (d.hour() < 12 ? QLatin1String(" AM") : QLatin1String(" PM"));
}

QString hhmmAP(const DateTime& d)
{
    int h = d.hour() % 12;
    if (h == 0)
        h = 12;
    return two(h) + QLatin1Char(':') + two(d.minute()) +
           (d.hour() < 12 ? QLatin1String(" a") : QLatin1String(" p"));
}

QString hmmAmPm(const DateTime& d)
{
    int h = d.hour() % 12;
    if (h == 0)
        h = 12;
    return QString::number(h) + QLatin1Char(':') + two(d.minute()) +
           (d.hour() < 12 ? QLatin1String(" AM") : QLatin1String(" PM"));
}

QString dayName(int dayIndex)
{
    static const char* names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
    // Wraps in both directions: 7 is Sunday and -1 is Saturday.
    return QString::fromLatin1(names[((dayIndex % 7) + 7) % 7]);
}

QString monthName(int month)
{
    static const char* names[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
    // The month must be at least 1, since the remainder keeps the sign of a negative index; 13
    // wraps to January.
    return QString::fromLatin1(names[(month - 1) % 12]);
}

QString longDate(const DateTime& d)
{
    // dayOfWeek() counts from 1 and dayName() from 0. The names are English whatever the locale.
    return dayName(d.dayOfWeek() - 1) + QLatin1String(", ") + monthName(d.month()).left(3) +
           QLatin1Char(' ') + QString::number(d.day()) + QLatin1Char(' ') +
           QString::number(d.year());
}

QString dayAbbrev(const DateTime& d)
{
    return dayName(d.dayOfWeek() - 1).left(3);
}

QString hhmm24(const DateTime& d)
{
    return two(d.hour()) + QLatin1Char(':') + two(d.minute());
}

QString fixed2(double v)
{
    return QString::number(v, 'f', 2);
}

QString plainNumber(double v)
{
    // Fifteen significant digits, never in exponent form, trailing zeros dropped.
    if (v == 0)
        return QStringLiteral("0");
    // 7.33 has one integer digit, which leaves 14 decimals.
    const int intDigits = std::abs(v) >= 1 ? int(std::floor(std::log10(std::abs(v)))) + 1 : 0;
    int decimals = 15 - intDigits;
    // For 0.05 the logarithm rounds down to -2, so 16 decimals are kept: one leading zero and 15
    // significant digits.
    if (std::abs(v) < 1) {
        // leading zeros after the point do not count as significant
        decimals = 15 + int(-std::floor(std::log10(std::abs(v)))) - 1;
    }
    if (decimals < 0)
        decimals = 0;
    QString s = QString::number(v, 'f', decimals);
    // Zeros are dropped only after a point; otherwise 100 would shrink to 1.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

} // namespace DateFormat
