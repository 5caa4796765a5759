#pragma once

#include <QString>
#include <QVariant>
#include <optional>

class Database;

// The site's Config row, typed. A field left Null reads as unset (nullopt, false or empty), as
// every program has always taken a Null there.
struct ConfigRow
{
    bool present = false; // the table holds the row
    std::optional<int> userDigits;
    bool useAdminPassword = false;
    QString adminPassword; // as stored (see Passwords); empty when none
    std::optional<int> roundTimesTo;
    std::optional<int> hoursForLunch;
    std::optional<int> tardyMinutes;
    bool displayBitmap = false;
    std::optional<int> verificationThreshold;
    std::optional<int> falseFingerThreshold;
    std::optional<int> highSecurityThreshold;
    std::optional<int> timeoutInterval;
    std::optional<int> validationAttempts;
    std::optional<int> enrollmentScans;
    // Hours after which a record still open waits for review (a forgotten clock-out).
    std::optional<int> openRecordHours;
    // Paid minutes of work beyond which a week's or a day's minutes are overtime; unset: none.
    std::optional<int> overtimeWeekMinutes;
    std::optional<int> overtimeDayMinutes;
    // The site's time zone (an IANA name; empty: none named) and how many minutes a station's
    // clock may differ from the server's (unset: the default, see StationClock).
    QString siteTimeZone;
    std::optional<int> clockSkewMinutes;

    static constexpr int kDefaultOpenRecordHours = 12;
    int openRecordLimitHours() const
    {
        return openRecordHours && *openRecordHours > 0 ? *openRecordHours : kDefaultOpenRecordHours;
    }
    bool overtimeSet() const { return overtimeWeekMinutes || overtimeDayMinutes; }

    // The rounding grid of worked minutes: 0 (none) when unset.
    int roundingGrid() const { return roundTimesTo.value_or(0); }
    // Hours for lunch as the lunch rule takes them: Null when unset.
    QVariant hoursForLunchValue() const
    {
        return hoursForLunch ? QVariant(*hoursForLunch) : QVariant();
    }
};

// Reads the Config row through db; nullopt when it could not be read (db's last error says
// why). A table without its row reads with present false and every field unset.
std::optional<ConfigRow> readConfig(Database& db);
// The statement readConfig runs, for the benchmarks' bare runs of the same work.
QString configSql();
