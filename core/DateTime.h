#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <compare>
#include <optional>

// A wall-clock moment in whole seconds since 30 December 1899 00:00. A time of day alone has
// date part 0 (so midnight is 0); NoTime (1 January 1900) marks a time that is not set.
class DateTime
{
public:
    constexpr DateTime() = default;
    static constexpr DateTime fromSeconds(qint64 s) { return DateTime(s); }
    static DateTime fromDate(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0);
    static DateTime fromTime(int hour, int minute, int second = 0);
    static DateTime fromQDate(const QDate& d);
    static DateTime fromQDateTime(const QDateTime& dt);
    // Database value: "YYYY-MM-DD HH:MM:SS" text or a QDateTime; Null or bad text gives nothing.
    static std::optional<DateTime> fromVariant(const QVariant& v);
    static std::optional<DateTime> parse(const QString& text);
    static DateTime noTime() { return fromSeconds(2 * 86400); }

    qint64 seconds() const { return m_secs; }
    double serial() const { return double(m_secs) / 86400.0; }
    QDate date() const;
    QTime time() const;
    QDateTime toQDateTime() const;
    QString toDbString() const; // "YYYY-MM-DD HH:MM:SS"
    QVariant toDbValue() const { return toDbString(); }

    int year() const { return date().year(); }
    int month() const { return date().month(); }
    int day() const { return date().day(); }
    int hour() const { return int(secondsOfDay() / 3600); }
    int minute() const { return int(secondsOfDay() / 60 % 60); }
    int second() const { return int(secondsOfDay() % 60); }
    int dayOfWeek() const; // 1 Sunday .. 7 Saturday
    int dayOfYear() const { return date().dayOfYear(); }

    DateTime datePart() const { return fromSeconds(floorDiv(m_secs, 86400) * 86400); }
    DateTime timePart() const { return fromSeconds(secondsOfDay()); }
    qint64 secondsOfDay() const { return m_secs - floorDiv(m_secs, 86400) * 86400; }
    qint64 dayNumber() const { return floorDiv(m_secs, 86400); }
    DateTime addSecs(qint64 s) const { return fromSeconds(m_secs + s); }
    DateTime addMinutes(qint64 m) const { return fromSeconds(m_secs + m * 60); }
    DateTime addDays(qint64 d) const { return fromSeconds(m_secs + d * 86400); }
    bool isNoTime() const { return m_secs == 2 * 86400; }

    auto operator<=>(const DateTime&) const = default;

private:
    constexpr explicit DateTime(qint64 s) : m_secs(s) {}
    static constexpr qint64 floorDiv(qint64 a, qint64 b)
    {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
    }
    qint64 m_secs = 0;
};

Q_DECLARE_METATYPE(DateTime)

// The display formats the windows and reports use.
namespace DateFormat {
QString shortDate(const DateTime& d); // the locale's short date, four-digit year
QString hhmmAmPm(const DateTime& d);  // "08:05 AM"
QString hhmmAP(const DateTime& d);    // "08:05 a"
QString hmmAmPm(const DateTime& d);   // "8:05 AM"
QString longDate(const DateTime& d);  // "Monday, Mar 4 1996"
QString dayAbbrev(const DateTime& d); // "Mon"
QString hhmm24(const DateTime& d);    // "13:30"
QString fixed2(double v);             // "0.00"
// Text of a number as a plain decimal of up to 15 significant digits ("7.33333333333333").
QString plainNumber(double v);
QString dayName(int dayIndex); // 0 Sunday .. 6 Saturday: "Sunday"
QString monthName(int month);  // 1 .. 12: "January"
} // namespace DateFormat
