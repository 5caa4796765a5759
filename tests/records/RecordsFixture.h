/*
 * Inline helpers fill a test database and count its clock records, and a guard object installs a
 * settable clock. The helpers that write return whether the database accepted the statements, so a
 * test can wrap each call in QVERIFY. The guard starts its clock from today(), so records built
 * from today() and code that reads the installed clock agree on the moment.
 */
#pragma once

#include "Clock.h"
#include "Database.h"
#include "DateTime.h"
#include "TestSupport.h"

#include <QSqlQuery>
#include <QTest>
#include <optional>

// A small workplace for the records tests: employees, a Config row and clock records, with the
// clock standing still at noon on 15 March 1996.
namespace fixture {

inline DateTime today()
{
    return DateTime::fromDate(1996, 3, 15, 12, 0, 0);
}

inline bool addEmployee(Database& db, const QString& id, const QString& name,
                        const QVariant& lunchPunchOut = QVariant())
{
    return db.execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, LunchPunchOut) "
                                     "VALUES (?, ?, ?)"),
                      {id, name, lunchPunchOut});
}

inline bool setConfig(Database& db, int digits, int roundTo, const QVariant& hoursForLunch)
{
    // Deleting first leaves the table with one row; the && skips the insert when the delete fails.
    return db.execute(QStringLiteral("DELETE FROM Config")) &&
           db.execute(QStringLiteral("INSERT INTO Config (UserDigits, RoundTimesTo, "
                                     "HoursForLunch) VALUES (?, ?, ?)"),
                      {digits, roundTo, hoursForLunch});
}

inline bool addRecord(Database& db, const QString& id, int type, const DateTime& in,
                      std::optional<DateTime> out, const QVariant& total, const QVariant& paid)
{
    // A missing clock-out is stored as Null. Completed is true for any non-zero type, and for type
    // 0 only when there is a clock-out.
    return db.execute(
        QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, "
                       "TotalTime, Paid) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {id, type, in.toDbString(), out ? QVariant(out->toDbString()) : QVariant(),
         type != 0 || out.has_value(), total, paid});
}

inline int count(Database& db, const QString& where = QString(), const QVariantList& binds = {})
{
    // The condition is pasted into the SQL as it stands, so values belong in binds, in the order
    // of their question marks.
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked") +
                    (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                binds)
        .toInt();
}

// The clock stands still at today() while the object lives.
class FixedClock
{
public:
    // Clock is given the address of m_clock, which is why copying is deleted.
    FixedClock() : m_clock(today()) { Clock::setInstance(&m_clock); }
    ~FixedClock() { Clock::setInstance(nullptr); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
    SettableClock& clock() { return m_clock; }

private:
    SettableClock m_clock;
};

} // namespace fixture
