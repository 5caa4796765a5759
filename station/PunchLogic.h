#pragma once

#include "Database.h"
#include "DateTime.h"
#include "Schedule.h"
#include "SiteTime.h"
#include "StationSql.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// What the station knows of the employee being served (a row of the employees set).
struct PunchEmployee
{
    QString userId;
    QString name;
    bool restrictToSchedule = false;
    QVariant lunchPunchOut;
};

// The punch's part of an employee's UserInfo row (Name, RestrictToSchedule, LunchPunchOut), read
// by column name from whatever holds the row: a record set, a query on its row.
PunchEmployee punchEmployee(const QString& userId,
                            const std::function<QVariant(const QString& column)>& column);

// An employee's open Work record, as the database holds it now.
struct OpenRecord
{
    qint64 id = 0;
    DateTime timeIn;
    qint32 timeInOffset = 0;
    Moment in() const { return Moment{timeIn, timeInOffset}; }
};

// A shift's moments around today.
struct ShiftWindow
{
    DateTime in = DateTime::noTime();
    DateTime out = DateTime::noTime();
};

// The decisions and writes of the clock transaction, without any window: whether a clock-in is
// allowed and tardy, which shift a moment belongs to, and the clock records written. The window
// announces the outcomes.
class PunchLogic
{
public:
    explicit PunchLogic(Database& db) : m_db(db) {}

    // A punch made online at a server site takes its moment from the server's clock, read in
    // the transaction that writes it, not from the station's. Punches forwarded from a queue
    // keep the moment they were made.
    void setServerMoment(bool fromServer) { m_serverMoment = fromServer; }
    // Whether an online punch on db takes the server's moment: on PostgreSQL, unless the clock
    // in use stands for the server too (a set clock).
    static bool serverDecides(Database& db);
    // The moment the last clock-in or clock-out was written at.
    Moment writtenMoment() const { return m_written; }

    // The open Work record of the employee, asked of the database now (never a cached set).
    // False when the read failed: the employee's state is then unknown and nothing may be
    // decided on it.
    bool readOpenRecord(const QString& userId, std::optional<OpenRecord>& out);
    // Adds one to the employee's count of wrong passwords; false when it could not be written.
    bool countWrongPassword(const QString& userId, const DateTime& when);
    // The same for tools that only look: a failed read counts as no open record.
    std::optional<OpenRecord> openRecord(const QString& userId);

    // Default.RestrictMinutes; 0 without a row or with Null.
    int restrictMinutes();

    // Allowed, with the whole minutes of t past the scheduled in-time (negative when early).
    bool bAllowClockIn(const PunchEmployee& e, const DateTime& t, int& minutesOver);
    bool bUserTardy(const PunchEmployee& e, int minutesOver, const DateTime& t);
    // Shift k (1 or 2) of the date's schedule, placed on today's date, with night shifts that
    // begin yesterday or go on until tomorrow.
    bool bGetShift(const PunchEmployee& e, const DateTime& d, int shift, ShiftWindow& out);

    // bAllowClockIn and bUserTardy in one go, on one read of the restriction minutes and of the
    // employee's schedules for the day before, the day and the day after.
    struct ClockInDecision
    {
        bool allowed = true;
        int minutesOver = 0;
        bool tardy = false;
    };
    ClockInDecision decideClockIn(const PunchEmployee& e, const DateTime& t);

    enum class Outcome
    {
        Written,
        AlreadyIn,  // another station clocked the employee in meanwhile; nothing written
        AlreadyOut, // the open record was completed elsewhere meanwhile; nothing written
        PunchAgain, // the open record is not the one decided on, or the punch is before its
                    // clock-in; nothing written
        Locked,     // the engine kept a lock past its wait; the user may retry
        Lost,       // the connection to the server was lost: the write may or may not have
                    // landed; a retry with the same punch finds out before writing again
        Failed,     // anything else; nothing written
    };

    struct ClockOutResult
    {
        qint32 minutes = 0;
        bool lunch = false;
        bool totalWritten = false;
        // The hours cannot be right (open longer than 24 hours): stored unpaid for a supervisor.
        bool review = false;
        // The record was opened in a pay period closed since: stored all the same, flagged.
        bool closedPeriod = false;
        DateTime timeIn;
    };

    // Re-checks inside one write transaction that the employee has no open Work record and adds
    // one; the unique open-record index stays the last guard.
    Outcome clockIn(const QString& userId, const Moment& t, bool tardy);
    // Completes the employee's open Work record with the worked minutes and the lunch mark, in
    // one write, after reading it again: only when it is still the record decided on (decidedId,
    // 0 for whichever is open) and t is not before its clock-in.
    Outcome clockOut(const PunchEmployee& e, const Moment& t, ClockOutResult& result,
                     qint64 decidedId = 0);
    // The same at wall-clock times of the site (the earlier one where an hour repeats).
    Outcome clockIn(const QString& userId, const DateTime& t, bool tardy)
    {
        return clockIn(userId, site::momentOf(t), tardy);
    }
    Outcome clockOut(const PunchEmployee& e, const DateTime& t, ClockOutResult& result,
                     qint64 decidedId = 0)
    {
        return clockOut(e, site::momentOf(t), result, decidedId);
    }

    Conflict lastConflict() const { return m_conflict; }
    QString lastErrorText() const { return m_errorText; }

    // "Clocked OUT Successfully!", a carriage return, and the hours as a plain number.
    static QString clockOutText(qint32 minutes);
    // The clock-out of a record whose hours cannot be right.
    static QString reviewText(const DateTime& timeIn);

private:
    // The employee's day schedules around a date (empty where a day has none).
    struct DaysAround
    {
        std::optional<DaySchedule> before, day, after;
    };
    DaysAround daysAround(const QString& userId, const DateTime& d);
    static bool allowedBy(int restriction, const std::optional<DaySchedule>& day, const DateTime& t,
                          int& minutesOver);
    bool tardyBy(const QString& userId, int restriction, const DaysAround& days, int minutesOver,
                 const DateTime& t);
    // Shift k placed on the given day (the day before and after for night shifts).
    static bool shiftOf(const DaysAround& days, int shift, const DateTime& today, ShiftWindow& out);
    Outcome failed(bool adding);
    // A punch whose commit went unanswered. A retry of the same punch looks for it first, so it
    // is never written twice.
    struct Unanswered
    {
        bool clockIn = true;
        QString userId;
        Moment t;
        qint64 recordId = 0;
        ClockOutResult result;
        Moment written; // the moment the write carried (the server's, when it decides)
    };
    std::optional<Unanswered> m_unanswered;
    bool isUnanswered(bool clockIn, const QString& userId, const Moment& t) const;
    // The moment a punch at t is written at, read in the open write transaction.
    bool momentToWrite(const Moment& t, Moment& out);
    Database& m_db;
    bool m_serverMoment = false;
    Moment m_written;
    Conflict m_conflict = Conflict::None;
    QString m_errorText;
};
