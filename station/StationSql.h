#pragma once

#include "SchemaText.h"

#include <QString>

// Every statement the station runs, in one place: what a station may read and write is seen at a
// glance, and the benchmark measures exactly what the station sends. Values are always bound. The
// punch statements use the clock records' indexes (employee and open state, employee and time
// in); none reads all clock records.
namespace StationSql {
// The name list reads only what it shows; the chosen employee's whole row is read on choosing.
inline QString employeeNames()
{
    return QStringLiteral("SELECT UserId, Name FROM UserInfo ORDER BY Name");
}
inline QString employee()
{
    return QStringLiteral("SELECT * FROM UserInfo WHERE UserId = ?");
}
inline QString openRecord()
{
    return QStringLiteral("SELECT HoursWorkedId, TimeIn, TimeInOffset FROM HoursWorked "
                          "WHERE UserId = ? AND Type = 0 AND Completed = FALSE");
}
inline QString insertClockIn()
{
    return QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeInOffset, Completed, "
                          "Tardy, Paid) VALUES (?, 0, ?, ?, FALSE, ?, TRUE) RETURNING "
                          "HoursWorkedId");
}
// After a write whose commit went unanswered: did it land?
inline QString clockInAt()
{
    return QStringLiteral("SELECT HoursWorkedId FROM HoursWorked "
                          "WHERE UserId = ? AND Type = 0 AND TimeIn = ?");
}
inline QString recordCompletion()
{
    return QStringLiteral("SELECT Completed, TimeOut FROM HoursWorked WHERE HoursWorkedId = ?");
}
// The server's clock, read in the transaction that writes a punch: whole seconds since 1970 UTC.
inline QString serverNow()
{
    return QStringLiteral("SELECT CAST(floor(EXTRACT(EPOCH FROM now())) AS bigint)");
}
// Whether the record's clock-in lies in a closed pay period, read in the completing statement
// itself. The dates compare as "YYYY-MM-DD" on both engines.
inline QString clockInInClosedPeriod(Engine engine)
{
    return engine == Engine::SQLite
               ? QStringLiteral("substr(TimeIn, 1, 10) <= "
                                "(SELECT substr(MAX(ClosedThrough), 1, 10) FROM ClosedPeriod)")
               : QStringLiteral("CAST(TimeIn AS date) <= (SELECT MAX(ClosedThrough) FROM "
                                "ClosedPeriod)");
}
// Completes the record found by its key; "IS FALSE" keeps the open-record guard out of the
// partial open-records index, so the server never scans every open record for it. A record
// opened in a pay period closed since is marked for review, and the statement tells. A lunch
// mark keeps the employee's lunch of this moment (bound twice: the mark, then whether to keep).
inline QString completeRecord(Engine engine)
{
    return QStringLiteral(
               "UPDATE HoursWorked SET TimeOut = ?, TimeOutOffset = ?, Completed = TRUE, "
               "TotalTime = ?, Lunch = ?, LunchMinutes = CASE WHEN ? THEN (SELECT LunchDuration "
               "FROM UserInfo WHERE UserInfo.UserId = HoursWorked.UserId) END, "
               "Paid = ?, NeedsReview = CASE WHEN %1 THEN TRUE ELSE NeedsReview END "
               "WHERE HoursWorkedId = ? AND Completed IS FALSE RETURNING %1, "
               "LunchMinutes")
        .arg(clockInInClosedPeriod(engine));
}
inline QString completeRecordWithoutTotal(Engine engine)
{
    return QStringLiteral(
               "UPDATE HoursWorked SET TimeOut = ?, TimeOutOffset = ?, Completed = TRUE, "
               "Paid = ?, NeedsReview = CASE WHEN %1 THEN TRUE ELSE NeedsReview END "
               "WHERE HoursWorkedId = ? AND Completed IS FALSE RETURNING %1")
        .arg(clockInInClosedPeriod(engine));
}
inline QString recordsInWindow()
{
    return QStringLiteral("SELECT COUNT(*) FROM HoursWorked WHERE UserId = ? AND TimeIn >= ? "
                          "AND TimeIn <= ?");
}
// A wrong password counts for the administrator to see, whichever station it was typed at.
inline QString countWrongPassword()
{
    return QStringLiteral("INSERT INTO PasswordFailures (UserId, Failures, LastFailure) "
                          "VALUES (?, 1, ?) ON CONFLICT (UserId) DO UPDATE SET "
                          "Failures = PasswordFailures.Failures + 1, "
                          "LastFailure = excluded.LastFailure RETURNING Failures");
}
inline QString restrictMinutes()
{
    return QStringLiteral("SELECT RestrictMinutes FROM \"Default\"");
}
// --- The station window
inline QString employeeFingers()
{
    return QStringLiteral(
        "SELECT Template.TemplateId, Template.FingerId, FingerType.Description "
        "FROM Template INNER JOIN FingerType ON Template.FingerId = "
        "FingerType.FingerId WHERE Template.UserId = ? ORDER BY Template.FingerId");
}
// --- Review hours
// With the lunch the pay deducts from each record, by the rule the reports read.
inline QString reviewHours()
{
    return QStringLiteral("SELECT HoursWorked.TimeIn, HoursWorked.TimeOut, HoursWorked.TotalTime, "
                          "PayHours.LunchMinutes FROM HoursWorked INNER JOIN PayHours ON "
                          "PayHours.HoursWorkedId = HoursWorked.HoursWorkedId WHERE "
                          "HoursWorked.UserId = ? AND HoursWorked.TimeIn > ? ORDER BY "
                          "HoursWorked.TimeIn DESC");
}
// --- Fingerprint verification
inline QString usesFingerprint()
{
    return QStringLiteral("SELECT UseFingerprint FROM UserInfo WHERE UserId = ?");
}
inline QString enrolledFingers()
{
    return QStringLiteral("SELECT TemplateId, FingerId FROM Template WHERE UserId = ?");
}
inline QString verifyTemplate()
{
    return QStringLiteral("SELECT FingerId, Template, BitmapPicture, ReaderType, ReaderPrint "
                          "FROM Template WHERE UserId = ? AND TemplateId = ?");
}
inline QString fingerName()
{
    return QStringLiteral("SELECT Description FROM FingerType WHERE FingerId = ?");
}
} // namespace StationSql
