#pragma once

#include "DateTime.h"

#include <QHash>
#include <QVariant>
#include <QVector>
#include <array>
#include <optional>

class Database;

// One day's scheduled shifts; times of day, or NoTime where nothing is scheduled.
struct DaySchedule
{
    DateTime in1 = DateTime::noTime();
    DateTime out1 = DateTime::noTime();
    DateTime in2 = DateTime::noTime();
    DateTime out2 = DateTime::noTime();
};

// A week's shifts, index 0 Sunday to 6 Saturday.
struct WeekSchedule
{
    std::array<DateTime, 7> in1, out1, in2, out2;
    WeekSchedule()
    {
        in1.fill(DateTime::noTime());
        out1 = in2 = out2 = in1;
    }
    DaySchedule day(int index) const { return {in1[index], out1[index], in2[index], out2[index]}; }
};

// The 28 shift fields of a template or week row as seconds of the day; empty = Null.
// Index 4·d + 2·(k − 1) + (0 In, 1 Out): SunIn1, SunOut1, SunIn2, SunOut2, MonIn1, ...
struct ShiftRecord
{
    std::array<std::optional<int>, 28> secs;

    static int index(int day, int shift, bool in)
    {
        return 4 * day + 2 * (shift - 1) + (in ? 0 : 1);
    }
    std::optional<int>& in(int day, int shift)
    {
        return secs[std::size_t(index(day, shift, true))];
    }
    std::optional<int>& out(int day, int shift)
    {
        return secs[std::size_t(index(day, shift, false))];
    }
    std::optional<int> in(int day, int shift) const
    {
        return secs[std::size_t(index(day, shift, true))];
    }
    std::optional<int> out(int day, int shift) const
    {
        return secs[std::size_t(index(day, shift, false))];
    }
    // The day's four fields as times of day (NoTime for Null).
    DaySchedule day(int day) const;
    bool operator==(const ShiftRecord&) const = default;
};

// The shift field names of a day: "MonIn1", "MonOut1", "MonIn2", "MonOut2".
QString shiftFieldName(int dayIndex, bool in, int shift);
// "SunIn1, SunOut1, SunIn2, SunOut2, MonIn1, ..." (ShiftRecord order) with an optional prefix
// ("s.", "UserSchedule.").
QString shiftColumns(const QString& prefix = {});
// A stored shift field's time of day in seconds; empty for Null or a value that is no time.
std::optional<int> shiftSecs(const QVariant& stored);
// The 28 shift fields of a row read from its columns first .. first + 27, in shiftColumns order.
template <class Row> ShiftRecord shiftRecordAt(const Row& row, int first)
{
    ShiftRecord r;
    for (int i = 0; i < 28; ++i)
        r.secs[std::size_t(i)] = shiftSecs(row.value(first + i));
    return r;
}

// A shift measured in minutes of the day: start 0 .. 1439, end after it, 1 .. 1440.
struct ShiftMinutes
{
    int start = 0;
    int end = 0;
    bool operator==(const ShiftMinutes&) const = default;
};
// The one measure of a shift, from its in and out times (seconds of the day; seconds below a
// minute are dropped). An out at midnight (00:00) is the midnight that ends the day, 1440.
// Nothing when either time is missing or the out is not after the in: a shift never runs
// across midnight; a night shift is one day's shift to midnight and the next day's from it.
std::optional<ShiftMinutes> shiftMinutes(std::optional<int> inSecs, std::optional<int> outSecs);
// The same for times of day, NoTime being missing.
std::optional<ShiftMinutes> shiftMinutes(const DateTime& in, const DateTime& out);

// The week parity of each day of a week (Sunday first), worked out once per week.
struct WeekParity
{
    explicit WeekParity(const DateTime& sunday);
    // Every day takes the parity of one day (the week form's rule).
    static WeekParity of(bool even);
    std::array<bool, 7> even{};
    bool mixed = false; // the week spans 1 January and holds both parities

private:
    WeekParity() = default;
};

// An employee's week as the schedule rule gives it.
struct ResolvedWeek
{
    ShiftRecord shifts;          // the fields of every day that has a schedule
    std::array<bool, 7> found{}; // day d has a schedule (its fields may all be empty)
};

// The schedule rule, on rows already read: the week's own row (ownWeek, the first one read for
// that employee and week, or null) decides the whole week, even where its days are empty;
// without one, each day takes the template of its week parity, week2Template in even weeks and
// week1Template in odd ones (0 = none), when that template is among templates.
ResolvedWeek resolveWeek(int week1Template, int week2Template, const ShiftRecord* ownWeek,
                         const WeekParity& parity, const QHash<int, ShiftRecord>& templates);

// An employee's shifts for the date's day: the week's own schedule when there is one, else the
// odd/even week template. False when neither gives a schedule.
bool bGetDaySchedule(Database& db, const QString& userId, const DateTime& date, DaySchedule& out);
// The same for the days first, first + 1, ... (at most a week's worth), found in one read of the
// employee's weeks and at most one of the templates: out[i] is empty where day i has no
// schedule. False when a read failed (out is then all empty).
bool bGetDaySchedules(Database& db, const QString& userId, const DateTime& first, int days,
                      QVector<std::optional<DaySchedule>>& out);
// Its statements: the employee's template choice with the own weeks of two Sundays (bound:
// Sunday, Sunday, employee), then the templates of two IDs.
QString daySchedulesWeeksSql();
QString daySchedulesTemplatesSql();
// The week that holds anyDay, every day taking anyDay's week parity. False when no day has a
// schedule.
bool bGetWeekSchedule(Database& db, const QString& userId, const DateTime& anyDay,
                      WeekSchedule& out);
