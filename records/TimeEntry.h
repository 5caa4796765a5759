#pragma once

#include "DateTime.h"

#include <QString>
#include <QVector>
#include <optional>

// The rules of the time entry dialog that need no window: checking what was typed, the rows
// that one OK writes, and how far the editor's date range must widen to show them.
namespace TimeEntry {

enum class Field
{
    None,
    DateIn,
    TimeIn,
    DateOut,
    TimeOut,
    Date,
    HoursMissed
};

struct Input
{
    int type = 0; // 0 Work, 1..5 absences
    QString dateIn, timeIn, dateOut, timeOut;
    QString date, hoursMissed;
    bool paid = false;
};

struct Check
{
    bool ok = true;
    QString message; // shown with the title "Error"
    Field field = Field::None;
};

// A checked entry: work times or absence date and minutes.
struct Entry
{
    int type = 0;
    DateTime timeIn;                 // work: date in at time in; absence: the date at midnight
    std::optional<DateTime> timeOut; // work with a Date Out only
    double absenceMinutes = 0;       // absence: hours missed x 60
    bool paid = true;
};

// roundTo: Config.RoundTimesTo, with which the worked minutes of a work entry are counted.
Check validate(const Input& in, int roundTo = 0);
// The entry the input stands for; call only after validate() passed.
Entry entryFrom(const Input& in);

// One HoursWorked row to write.
struct Row
{
    QString userId;
    int type = 0;
    DateTime timeIn;
    std::optional<DateTime> timeOut;
    bool completed = true;
    std::optional<double> totalTime; // unset for an open work entry
    bool paid = true;
};

// Rows for every employee in order and each day offset 0..days, dates ascending.
QVector<Row> rowsFor(const Entry& e, const QStringList& userIds, int days, int roundTo);

// The editor's From and To dates after entries starting at first and repeated for days more.
struct Range
{
    DateTime from, to;
};
Range widened(const Range& r, const DateTime& first, int days, bool work);

} // namespace TimeEntry
