#pragma once

#include "DateTime.h"
#include "SiteTime.h"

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

// Which of two readings of a wall-clock time in the hour an autumn change repeats is meant, for
// Time In and Time Out (unset: the earlier, or the only one).
struct Offsets
{
    std::optional<qint32> in, out;
};

// A checked entry: work times or absence date and minutes.
struct Entry
{
    int type = 0;
    DateTime timeIn;                 // work: date in at time in; absence: the date at midnight
    std::optional<DateTime> timeOut; // work with a Date Out only
    Offsets offsets;                 // work: the reading chosen in a repeated hour
    double absenceMinutes = 0;       // absence: hours missed x 60
    bool paid = true;
};

// A work entry's typed times, when both parse (Time Out only with a Date Out).
struct WorkTimes
{
    std::optional<DateTime> in, out;
};
WorkTimes workTimes(const Input& in);

// roundTo: Config.RoundTimesTo, with which the worked minutes of a work entry are counted, in
// real time. A time in the hour a spring change skips is refused.
Check validate(const Input& in, int roundTo = 0, const Offsets& chosen = {});
// The entry the input stands for; call only after validate() passed.
Entry entryFrom(const Input& in, const Offsets& chosen = {});

// One HoursWorked row to write.
struct Row
{
    QString userId;
    int type = 0;
    DateTime timeIn;
    std::optional<DateTime> timeOut;
    qint32 timeInOffset = 0, timeOutOffset = 0; // minutes east of UTC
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
