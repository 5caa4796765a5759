#include "ConfigStore.h"

#include "Audit.h"
#include "Database.h"
#include "Passwords.h"

#include <QSqlQuery>

std::optional<ConfigValues> ConfigStore::load()
{
    QSqlQuery q;
    if (!m_db.query(q, QStringLiteral("SELECT VerificationThreshold, FalseFingerThreshold, "
                                      "HighSecurityThreshold, TimeoutInterval, ValidationAttempts, "
                                      "EnrollmentScans, DisplayBitmap, UseAdminPassword, "
                                      "UserDigits, RoundTimesTo, HoursForLunch, TardyMinutes "
                                      "FROM Config")) ||
        !q.next())
        return std::nullopt;
    ConfigValues v;
    v.verificationThreshold = q.value(0).toInt();
    v.falseFingerThreshold = q.value(1).toInt();
    v.highSecurityThreshold = q.value(2).toInt();
    v.timeoutInterval = q.value(3).toInt();
    v.validationAttempts = q.value(4).toInt();
    v.enrollmentScans = q.value(5).toInt();
    v.displayBitmap = q.value(6).toBool();
    v.useAdminPassword = q.value(7).toBool();
    v.userDigits = q.value(8).toInt();
    v.roundTimesTo = q.value(9).toInt();
    v.hoursForLunch = q.value(10).toInt();
    v.tardyMinutes = q.value(11).toInt();
    q.finish();
    return v;
}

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

WriteResult ConfigStore::saveSettings(const ConfigValues& v)
{
    return writeOutcome(
        m_db, audit::writeSingleRow(
                  m_db, QStringLiteral("Config"),
                  QStringLiteral("UPDATE Config SET VerificationThreshold = ?, "
                                 "FalseFingerThreshold = ?, HighSecurityThreshold = ?, "
                                 "TimeoutInterval = ?, ValidationAttempts = ?, "
                                 "EnrollmentScans = ?, DisplayBitmap = ?, "
                                 "RoundTimesTo = ?, HoursForLunch = ?, TardyMinutes = ?"),
                  {v.verificationThreshold, v.falseFingerThreshold, v.highSecurityThreshold,
                   v.timeoutInterval, v.validationAttempts, v.enrollmentScans, v.displayBitmap,
                   v.roundTimesTo, v.hoursForLunch, v.tardyMinutes}));
}
