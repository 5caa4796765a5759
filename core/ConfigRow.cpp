/*
 * Loads the site's settings with one SELECT and turns its first row into typed fields, keeping a
 * Null number apart from a stored 0.
 */
#include "ConfigRow.h"

#include "Database.h"

namespace {
// A Null would become 0 through toInt, so it is caught first: Null gives nullopt, a stored 0 gives
// 0. Text that is no number also gives 0.
std::optional<int> number(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}
} // namespace

QString configSql()
{
    // The column order is a contract with readConfig, which reads by position: SiteTimeZone is
    // value(16), so a column inserted before it shifts that index.
    return QStringLiteral(
        "SELECT UserDigits, UseAdminPassword, AdminPassword, RoundTimesTo, "
        "HoursForLunch, TardyMinutes, DisplayBitmap, VerificationThreshold, "
        "FalseFingerThreshold, HighSecurityThreshold, TimeoutInterval, "
        "ValidationAttempts, EnrollmentScans, OpenRecordHours, OvertimeWeekMinutes, "
        "OvertimeDayMinutes, SiteTimeZone, ClockSkewMinutes FROM Config");
}

std::optional<ConfigRow> readConfig(Database& db)
{
    Database::Rows q;
    if (!db.query(q, configSql()))
        return std::nullopt;
    ConfigRow c;
    // next() returns false both for an empty table and for a failed fetch; only the error tells
    // them apart.
    if (!q.next())
        return q.lastError().isValid() ? std::nullopt : std::optional<ConfigRow>(c);
    c.present = true;
    c.userDigits = number(q.value(0));
    c.useAdminPassword = q.value(1).toBool();
    c.adminPassword = q.value(2).toString();
    c.roundTimesTo = number(q.value(3));
    c.hoursForLunch = number(q.value(4));
    c.tardyMinutes = number(q.value(5));
    c.displayBitmap = q.value(6).toBool();
    c.verificationThreshold = number(q.value(7));
    c.falseFingerThreshold = number(q.value(8));
    c.highSecurityThreshold = number(q.value(9));
    c.timeoutInterval = number(q.value(10));
    c.validationAttempts = number(q.value(11));
    c.enrollmentScans = number(q.value(12));
    c.openRecordHours = number(q.value(13));
    c.overtimeWeekMinutes = number(q.value(14));
    c.overtimeDayMinutes = number(q.value(15));
    c.siteTimeZone = q.value(16).toString();
    c.clockSkewMinutes = number(q.value(17));
    return c;
}
