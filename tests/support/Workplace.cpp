/*
 * Fills a database with employees and the rows that hang on them, for tests that need a small
 * workplace to act on. addEmployee makes the person, addEmployeeRows adds one row in each of four
 * tables, and countRows tells how many are left in a table afterwards. The two employee helpers
 * end the test program when an insert fails.
 */
#include "Workplace.h"

namespace workplace {

// The password is stored hashed. Schedule limits and lunch punching are off, so a test that needs
// them must change the row.
void addEmployee(Database& db, const QString& id, const QString& name, const QString& password,
                 bool fingerprint)
{
    const bool ok = db.execute(
        QStringLiteral(
            "INSERT INTO UserInfo (UserId, Name, Password, UseFingerprint, "
            "RestrictToSchedule, LunchPunchOut, LunchDuration) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {id, name, Passwords::hashEmployee(password), fingerprint, false, false, 30});
    if (!ok)
        qFatal("addEmployee: %s", qPrintable(db.lastErrorText()));
}

// Pass a field id from addPersonalField. The mark runs from 08:00 to 16:00, hence 8 * 60 = 480
// minutes.
void addEmployeeRows(Database& db, const QString& id, int personalFieldId)
{
    const bool ok =
        db.execute(
            QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, "
                           "TotalTime) VALUES (?, 0, '2026-03-02 08:00:00', "
                           "'2026-03-02 16:00:00', ?, 480)"),
            {id, true}) &&
        db.execute(QStringLiteral("INSERT INTO CustomPersonalData (UserId, PersonalInfoId, Data) "
                                  "VALUES (?, ?, ?)"),
                   {id, personalFieldId, QStringLiteral("value of ") + id}) &&
        db.execute(
            QStringLiteral("INSERT INTO Template (UserId, FingerId, Template) VALUES (?, 2, 'x')"),
            {id}) &&
        db.execute(QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate) VALUES (?, "
                                  "'2026-03-01 00:00:00')"),
                   {id});
    if (!ok)
        qFatal("addEmployeeRows: %s", qPrintable(db.lastErrorText()));
}

// The table name is put into the text because SQL cannot bind one; it must name a table with a
// UserId column.
int countRows(Database& db, const QString& table, const QString& userId)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UserId = ?").arg(table), {userId})
        .toInt();
}

// Reads the new id back by description, so the description must not be in use already.
int addPersonalField(Database& db, const QString& description)
{
    db.execute(QStringLiteral("INSERT INTO CustomPersonalFields (Description) VALUES (?)"),
               {description});
    return db
        .scalar(QStringLiteral("SELECT PersonalInfoId FROM CustomPersonalFields WHERE "
                               "Description = ?"),
                {description})
        .toInt();
}

// Finds the id by name in the same way, so give each template its own name.
int addTemplate(Database& db, const QString& name)
{
    db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (TempName) VALUES (?)"), {name});
    return db
        .scalar(QStringLiteral("SELECT SchedTempId FROM ScheduleTemplate WHERE TempName = ?"),
                {name})
        .toInt();
}

} // namespace workplace
