#pragma once

#include "DateTime.h"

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

// The shift field names of a day: "MonIn1", "MonOut1", "MonIn2", "MonOut2".
QString shiftFieldName(int dayIndex, bool in, int shift);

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
bool bGetWeekSchedule(Database& db, const QString& userId, const DateTime& anyDay,
                      WeekSchedule& out);
