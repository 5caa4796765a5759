/*
 * Carries the settings between the single Config row and a ConfigValues. Reading replaces most
 * Null numbers by 0 but keeps the optional thresholds unset, and writing turns unset back into
 * Null. The writes are split in three, for the password, the ID length and everything else, so a
 * caller that saves them all makes separate writes that can fail one by one. Each goes through the
 * audit helper and reports its outcome as a WriteResult.
 */
#include "ConfigStore.h"

#include "Audit.h"
#include "ConfigRow.h"
#include "Database.h"
#include "Passwords.h"
#include "SiteTime.h"

namespace {
// The empty variant still carries the integer type, so an unset threshold is bound as a typed Null
// and not as 0.
QVariant nullable(const std::optional<int>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}
} // namespace

// An unreadable table and a missing row look the same to the caller.
std::optional<ConfigValues> ConfigStore::load()
{
    const std::optional<ConfigRow> c = readConfig(m_db);
    if (!c || !c->present)
        return std::nullopt;
    ConfigValues v;
    v.verificationThreshold = c->verificationThreshold.value_or(0);
    v.falseFingerThreshold = c->falseFingerThreshold.value_or(0);
    v.highSecurityThreshold = c->highSecurityThreshold.value_or(0);
    v.timeoutInterval = c->timeoutInterval.value_or(0);
    v.validationAttempts = c->validationAttempts.value_or(0);
    v.enrollmentScans = c->enrollmentScans.value_or(0);
    v.displayBitmap = c->displayBitmap;
    v.useAdminPassword = c->useAdminPassword;
    v.userDigits = c->userDigits.value_or(0);
    v.roundTimesTo = c->roundingGrid();
    v.hoursForLunch = c->hoursForLunch.value_or(0);
    v.tardyMinutes = c->tardyMinutes.value_or(0);
    // These stay optional because unset and 0 mean different things: no weekly threshold is no
    // overtime, while 0 is a threshold of its own.
    v.openRecordHours = c->openRecordHours;
    v.overtimeWeekMinutes = c->overtimeWeekMinutes;
    v.overtimeDayMinutes = c->overtimeDayMinutes;
    // A row that names no zone has the one this program took when the database opened.
    v.siteTimeZone =
        c->siteTimeZone.isEmpty() ? QString::fromUtf8(site::zone().id()) : c->siteTimeZone;
    v.clockSkewMinutes = c->clockSkewMinutes;
    return v;
}

// newPassword counts only together with use. Turning the password off, or on without a new one,
// leaves the stored AdminPassword untouched. An empty text is still a given password and is hashed
// like any other.
WriteResult ConfigStore::saveAdminPassword(bool use, const std::optional<QString>& newPassword)
{
    const bool ok =
        use && newPassword
            ? audit::writeSingleRow(
                  m_db, QStringLiteral("Config"),
                  QStringLiteral("UPDATE Config SET UseAdminPassword = ?, AdminPassword = ?"),
                  {true, Passwords::hashAdmin(*newPassword)})
            : audit::writeSingleRow(m_db, QStringLiteral("Config"),
                                    QStringLiteral("UPDATE Config SET UseAdminPassword = ?"),
                                    {use});
    return writeOutcome(m_db, ok);
}

// Keeping -1 apart from 0 matters: only a count of exactly 0 lets the configuration tab change the
// ID length without touching IDs.
int ConfigStore::employeeCount()
{
    const QVariant n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo"));
    return n.isValid() ? n.toInt() : -1;
}

WriteResult ConfigStore::saveUserDigits(int digits)
{
    return writeOutcome(
        m_db, audit::writeSingleRow(m_db, QStringLiteral("Config"),
                                    QStringLiteral("UPDATE Config SET UserDigits = ?"), {digits}));
}

// userDigits and useAdminPassword in v are ignored. The fifteen values are bound by position, so a
// new column must take the same place in both lists. An empty zone is bound as Null, and COALESCE
// then keeps the stored one.
WriteResult ConfigStore::saveSettings(const ConfigValues& v)
{
    return writeOutcome(
        m_db,
        audit::writeSingleRow(
            m_db, QStringLiteral("Config"),
            QStringLiteral("UPDATE Config SET VerificationThreshold = ?, "
                           "FalseFingerThreshold = ?, HighSecurityThreshold = ?, "
                           "TimeoutInterval = ?, ValidationAttempts = ?, "
                           "EnrollmentScans = ?, DisplayBitmap = ?, "
                           "RoundTimesTo = ?, HoursForLunch = ?, TardyMinutes = ?, "
                           "OpenRecordHours = ?, OvertimeWeekMinutes = ?, "
                           "OvertimeDayMinutes = ?, SiteTimeZone = COALESCE(?, SiteTimeZone), "
                           "ClockSkewMinutes = ?"),
            {v.verificationThreshold, v.falseFingerThreshold, v.highSecurityThreshold,
             v.timeoutInterval, v.validationAttempts, v.enrollmentScans, v.displayBitmap,
             v.roundTimesTo, v.hoursForLunch, v.tardyMinutes, nullable(v.openRecordHours),
             nullable(v.overtimeWeekMinutes), nullable(v.overtimeDayMinutes),
             v.siteTimeZone.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                      : QVariant(v.siteTimeZone),
             nullable(v.clockSkewMinutes)}));
}
