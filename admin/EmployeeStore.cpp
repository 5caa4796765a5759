/*
 * Runs the queries that feed the employees tab. The two open methods hand over record sets that
 * the caller then owns and moves about in. details() reads the row on which the given set stands
 * and adds what lies in other tables: template names, the enrolled finger and the count of wrong
 * passwords. The set must therefore be positioned before details() is called.
 */
#include "EmployeeStore.h"

#include "Database.h"
#include "DateTime.h"

#include <QSqlQuery>

std::unique_ptr<RecordSet> EmployeeStore::openEmployees()
{
    return m_db.openSet(QStringLiteral("SELECT * FROM UserInfo ORDER BY Name ASC"), {},
                        QStringLiteral("UserInfo"), QStringLiteral("UserId"));
}

std::unique_ptr<RecordSet> EmployeeStore::openPersonalFields()
{
    return m_db.openSet(
        QStringLiteral("SELECT * FROM CustomPersonalFields ORDER BY Description ASC"), {},
        QStringLiteral("CustomPersonalFields"), QStringLiteral("PersonalInfoId"));
}

// Null and 0 both mean that no template is assigned, so neither costs a query.
QString EmployeeStore::templateName(const QVariant& id)
{
    if (id.isNull() || id.toInt() == 0)
        return {};
    return m_db
        .scalar(QStringLiteral("SELECT TempName FROM ScheduleTemplate WHERE SchedTempId = ?"),
                {id.toInt()})
        .toString();
}

// Takes the set as const, so it reads the current row without moving it. Fields that do not apply
// keep the defaults of EmployeeDetails, such as an empty lunchDuration for someone who clocks out.
EmployeeDetails EmployeeStore::details(const RecordSet& u)
{
    EmployeeDetails d;
    d.userId = u.text(QStringLiteral("UserId"));
    // A Null in either flag means the usual: clocks out for lunch, verifies by finger.
    const QVariant lunchOut = u.field(QStringLiteral("LunchPunchOut"));
    // The Null test has to come first: toBool() gives false for Null, and an unset flag would then
    // read as lunch being subtracted.
    d.subtractsLunch = !lunchOut.isNull() && !lunchOut.toBool();
    if (d.subtractsLunch)
        d.lunchDuration = u.text(QStringLiteral("LunchDuration"));
    const QVariant finger = u.field(QStringLiteral("UseFingerprint"));
    d.verifiesByPassword = !finger.isNull() && !finger.toBool();
    const QVariant tid = u.field(QStringLiteral("TemplateId"));
    // Someone who verifies by password gets no finger name, even when a template ID is still
    // stored.
    if (!d.verifiesByPassword && !tid.isNull())
        d.primaryFinger = m_db.scalar(QStringLiteral("SELECT f.Description FROM Template t "
                                                     "JOIN FingerType f ON f.FingerId = t.FingerId "
                                                     "WHERE t.TemplateId = ?"),
                                      {tid.toInt()})
                              .toString();
    d.week1Schedule = templateName(u.field(QStringLiteral("SchTempIdWeek1")));
    d.week2Schedule = templateName(u.field(QStringLiteral("SchTempIdWeek2")));
    d.restrictToSchedule = u.field(QStringLiteral("RestrictToSchedule")).toBool();
    d.street = u.text(QStringLiteral("Street"));
    d.city = u.text(QStringLiteral("City"));
    d.state = u.text(QStringLiteral("State"));
    d.zip = u.text(QStringLiteral("Zip"));
    d.phone1 = u.text(QStringLiteral("Phone1"));
    d.phone2 = u.text(QStringLiteral("Phone2"));
    QSqlQuery q;
    // next() runs only if the query succeeded. Without a row wrongPasswords stays 0, and the tab
    // hides its warning at 0.
    if (m_db.query(q,
                   QStringLiteral("SELECT Failures, LastFailure FROM PasswordFailures WHERE "
                                  "UserId = ?"),
                   {d.userId}) &&
        q.next()) {
        d.wrongPasswords = q.value(0).toInt();
        // When the value gives no moment the count is still kept and only the text stays empty.
        if (const auto last = DateTime::fromVariant(q.value(1)))
            d.lastWrongPassword =
                DateFormat::shortDate(*last) + QLatin1Char(' ') + DateFormat::hmmAmPm(*last);
    }
    return d;
}

// A value belongs to an employee and a field together, so both keys are needed to find it.
QString EmployeeStore::personalValue(const QString& userId, const QVariant& personalInfoId)
{
    return m_db
        .scalar(QStringLiteral("SELECT Data FROM CustomPersonalData "
                               "WHERE UserId = ? AND PersonalInfoId = ?"),
                {userId, personalInfoId})
        .toString();
}
