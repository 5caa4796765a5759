#pragma once

#include "DateTime.h"

#include <array>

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
bool bGetWeekSchedule(Database& db, const QString& userId, const DateTime& anyDay,
                      WeekSchedule& out);
