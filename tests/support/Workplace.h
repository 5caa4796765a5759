#pragma once

#include "Clock.h"
#include "Database.h"
#include "DateTime.h"
#include "Passwords.h"
#include "TestSupport.h"

#include <QHash>
#include <QTest>
#include <optional>

// The rows tests build a workplace from: configuration, employees, templates and clock records.
// Helpers returning bool leave the check to the caller; the others stop the test themselves.
namespace workplace {

// The clock stands still at the given moment while the object lives; set() moves it.
struct ClockScope
{
    SettableClock clock;
    explicit ClockScope(const DateTime& t) : clock(t) { Clock::setInstance(&clock); }
    ~ClockScope() { Clock::setInstance(nullptr); }
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;
};

// --- Clock records: the day most records cases use is noon on 15 March 1996.
inline DateTime today()
{
    return DateTime::fromDate(1996, 3, 15, 12, 0, 0);
}

inline bool addClockEmployee(Database& db, const QString& id, const QString& name,
                             const QVariant& lunchPunchOut = QVariant())
{
    return db.execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, LunchPunchOut) "
                                     "VALUES (?, ?, ?)"),
                      {id, name, lunchPunchOut});
}

inline bool setConfig(Database& db, int digits, int roundTo, const QVariant& hoursForLunch)
{
    return db.execute(QStringLiteral("DELETE FROM Config")) &&
           db.execute(QStringLiteral("INSERT INTO Config (UserDigits, RoundTimesTo, "
                                     "HoursForLunch) VALUES (?, ?, ?)"),
                      {digits, roundTo, hoursForLunch});
}

inline bool addRecord(Database& db, const QString& id, int type, const DateTime& in,
                      std::optional<DateTime> out, const QVariant& total, const QVariant& paid)
{
    return db.execute(
        QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, "
                       "TotalTime, Paid) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {id, type, in.toDbString(), out ? QVariant(out->toDbString()) : QVariant(),
         type != 0 || out.has_value(), total, paid});
}

inline int count(Database& db, const QString& where = QString(), const QVariantList& binds = {})
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked") +
                    (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                binds)
        .toInt();
}

// --- Administration: employees with their related rows, personal fields and templates.
void addEmployee(Database& db, const QString& id, const QString& name, const QString& password = {},
                 bool fingerprint = false);
// One clock record, one personal value, one template and one week schedule for the employee.
void addEmployeeRows(Database& db, const QString& id, int personalFieldId);
int countRows(Database& db, const QString& table, const QString& userId);
int addPersonalField(Database& db, const QString& description);
int addTemplate(Database& db, const QString& name);

// --- The station's workplace. Monday 12 Jan 2026 is the day most cases use.
//   101 "Adams, Ann"   password "1234", day shift 08:00-16:00, restricted, automatic lunch
//   102 "Baker, Bob"   password "abc", 22:00-midnight shift, restricted
//   103 "Adams, Ann"   (same name as 101) password "", shift with no out-time, restricted
//   104 "Cole, Cy"     night shift Mon 22:00-midnight and Tue midnight-06:00, restricted
//   105 "Diaz, Dee"    day shift but not restricted
//   106 "Eng, Eve"     restricted, no schedule at all
//   107 "Fox, Flo"     fingerprint employee, Left Index is the primary finger
//   110 "Gray, Gus"    split shift Mon 08:00-12:00 and 13:00-17:00, restricted
inline DateTime monday(int h, int m, int s = 0)
{
    return DateTime::fromDate(2026, 1, 12, h, m, s);
}

inline DateTime tuesday(int h, int m, int s = 0)
{
    return DateTime::fromDate(2026, 1, 13, h, m, s);
}

// Hashing is slow by design; each test run hashes each fixture password once.
inline QString cachedHash(const QString& plain, bool admin = false)
{
    static QHash<QString, QString> cache;
    const QString key = (admin ? QStringLiteral("A:") : QStringLiteral("E:")) + plain;
    auto it = cache.find(key);
    if (it == cache.end())
        it =
            cache.insert(key, admin ? Passwords::hashAdmin(plain) : Passwords::hashEmployee(plain));
    return *it;
}

inline void fillStation(Database& db, const QVariant& tardyMinutes = 5,
                        bool useAdminPassword = false,
                        const QVariant& adminPassword = cachedHash(QStringLiteral("Boss1"), true))
{
    auto t = [](int h, int m) { return DateTime::fromTime(h, m).toDbString(); };
    QVERIFY(db.execute(QStringLiteral("INSERT INTO Config (UserDigits, UseAdminPassword, "
                                      "AdminPassword, RoundTimesTo, HoursForLunch, TardyMinutes) "
                                      "VALUES (3, ?, ?, 0, 5, ?)"),
                       {useAdminPassword, adminPassword, tardyMinutes}));
    QVERIFY(db.execute(QStringLiteral("INSERT INTO \"Default\" (RestrictMinutes) VALUES (15)")));
    QVERIFY(
        db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                  "MonOut1) VALUES (1, 'Days', ?, ?)"),
                   {t(8, 0), t(16, 0)}));
    QVERIFY(
        db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                  "MonOut1) VALUES (2, 'Late', ?, ?)"),
                   {t(22, 0), t(0, 0)}));
    QVERIFY(
        db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1) "
                                  "VALUES (3, 'No end', ?)"),
                   {t(9, 0)}));
    QVERIFY(
        db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, "
                                  "MonOut1, TueIn1, TueOut1) VALUES (4, 'Night', ?, ?, ?, ?)"),
                   {t(22, 0), t(0, 0), t(0, 0), t(6, 0)}));
    QVERIFY(db.execute(
        QStringLiteral("INSERT INTO ScheduleTemplate (SchedTempId, TempName, MonIn1, MonOut1, "
                       "MonIn2, MonOut2) VALUES (5, 'Split', ?, ?, ?, ?)"),
        {t(8, 0), t(12, 0), t(13, 0), t(17, 0)}));
    struct Person
    {
        const char* id;
        const char* name;
        const char* password;
        int tmpl;
        bool restrict;
        bool finger;
    };
    const Person people[] = {
        {"101", "Adams, Ann", "1234", 1, true, false}, {"102", "Baker, Bob", "abc", 2, true, false},
        {"103", "Adams, Ann", "", 3, true, false},     {"104", "Cole, Cy", "x", 4, true, false},
        {"105", "Diaz, Dee", "5", 1, false, false},    {"106", "Eng, Eve", "6", 0, true, false},
        {"107", "Fox, Flo", "7", 0, false, true},      {"110", "Gray, Gus", "10", 5, true, false},
    };
    for (const Person& p : people) {
        const QVariant tmpl = p.tmpl ? QVariant(p.tmpl) : QVariant(QMetaType(QMetaType::Int));
        QVERIFY(db.execute(
            QStringLiteral("INSERT INTO UserInfo (UserId, Name, Password, UseFingerprint, "
                           "SchTempIdWeek1, SchTempIdWeek2, RestrictToSchedule, LunchPunchOut) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {QString::fromLatin1(p.id), QString::fromLatin1(p.name),
             cachedHash(QString::fromLatin1(p.password)), p.finger, tmpl, tmpl, p.restrict,
             false}));
    }
    // Flo enrolled two fingers; the second is her primary one.
    QVERIFY(db.execute(QStringLiteral("INSERT INTO Template (UserId, FingerId, Template) VALUES "
                                      "('107', 2, 'x'), ('107', 7, 'y')")));
    QVERIFY(db.execute(QStringLiteral("UPDATE UserInfo SET TemplateId = (SELECT TemplateId FROM "
                                      "Template WHERE UserId = '107' AND FingerId = 7) WHERE "
                                      "UserId = '107'")));
}

inline int openRecords(Database& db, const QString& userId)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked WHERE UserId = ? AND "
                               "Type = 0 AND Completed = FALSE"),
                {userId})
        .toInt();
}

} // namespace workplace
