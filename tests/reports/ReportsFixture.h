#pragma once

#include "Database.h"
#include "DateTime.h"
#include "ReportDefinition.h"
#include "TestSupport.h"

#include <QQueue>
#include <QTest>

// A small workplace for the report tests: three employees and a week of clock records in
// March 1996, among them a shift across midnight, a lunch mark, an unpaid record, absences
// and one employee still clocked in.
namespace reportfix {

inline DateTime at(int day, int h, int m)
{
    return DateTime::fromDate(1996, 3, day, h, m, 0);
}

inline bool addRecord(Database& db, const QString& id, int type, const DateTime& in,
                      const QVariant& out, const QVariant& total, bool paid, bool lunch,
                      bool tardy = false)
{
    // A lunch mark keeps the employee's lunch, as the station writes it.
    return db.execute(
        QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, "
                       "Tardy, Paid, TotalTime, Lunch, LunchMinutes) VALUES (?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, CASE WHEN ? THEN (SELECT LunchDuration FROM UserInfo WHERE "
                       "UserId = ?) END)"),
        {id, type, in.toDbString(), out, type != 0 || !out.isNull(), tardy, paid, total, lunch,
         lunch, id});
}

inline bool buildWorkplace(Database& db)
{
    const auto emp = [&](const char* id, const char* name, int lunch) {
        return db.execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, LunchPunchOut, "
                                         "LunchDuration) VALUES (?, ?, ?, ?)"),
                          {QLatin1String(id), QString::fromUtf8(name), false, lunch});
    };
    const auto work = [&](const char* id, const DateTime& in, const DateTime& out, int total,
                          bool paid, bool lunch, bool tardy = false) {
        return addRecord(db, QLatin1String(id), 0, in, out.toDbString(), total, paid, lunch, tardy);
    };
    return db.execute(QStringLiteral("INSERT INTO Config (UserDigits, RoundTimesTo, "
                                     "HoursForLunch) VALUES (3, 15, 5)")) &&
           emp("001", "Ann Baker", 30) && emp("002", "Carl Diaz", 45) &&
           emp("003", "Dana O'Neil, Jr.", 0) &&
           work("001", at(4, 8, 0), at(4, 16, 30), 510, true, true) &&
           // Across midnight: counted on the day it began.
           work("001", at(5, 22, 0), at(6, 6, 15), 495, true, false) &&
           addRecord(db, QStringLiteral("001"), 1, at(6, 0, 0), QVariant(), 480, true, false) &&
           work("001", at(7, 8, 0), at(7, 12, 0), 240, false, false) &&
           work("001", at(12, 8, 0), at(12, 16, 0), 480, true, true) &&
           work("002", at(4, 9, 7), at(4, 17, 0), 473, true, true, true) &&
           work("002", at(8, 8, 0), at(8, 13, 20), 320, true, true) &&
           addRecord(db, QStringLiteral("002"), 0, at(15, 8, 0), QVariant(), QVariant(), true,
                     false) &&
           addRecord(db, QStringLiteral("003"), 3, at(5, 0, 0), QVariant(), 240, false, false);
}

// Answers variable prompts from a queue; an empty queue leaves the value as it is and goes on,
// and kClose closes the window instead, which cancels the run. Each answer must suit the type, as
// the window checks.
class ScriptedPrompter : public VariablePrompter
{
public:
    static inline const QString kClose = QStringLiteral("<close>");
    QQueue<QString> answers;
    QStringList asked;
    bool prompt(Database& db, int reportId, ReportVariable& v) override
    {
        asked.append(v.name + QLatin1Char('=') + v.value);
        if (answers.isEmpty())
            return true;
        const QString a = answers.dequeue();
        if (a == kClose)
            return false;
        [&] {
            QVERIFY2(variableValueProblem(v.type, a).isEmpty(), qPrintable(a));
            QVERIFY(acceptVariableValue(db, reportId, v, a));
        }();
        return true;
    }
};

inline int hoursWorkedCount(Database& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked")).toInt();
}

} // namespace reportfix
