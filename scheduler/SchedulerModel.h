#pragma once

#include "DateTime.h"
#include "Schedule.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>
#include <vector>

// The visual scheduler's data in memory: quarter-hour matrices, the week cell table, the edit
// states, and the rules that turn typed or stored times into shifts. No database, no widgets.

// Edit states of the template, day and week editors.
enum EditState
{
    ShiftError = 10, // a row holds more than two shifts
    Unchanged = 97,
    Changed = 98,
    Saved = 99
};

enum class TemplateMode
{
    None = 0,
    Creating = 1,
    Editing = 2
};

constexpr int kHours = 24;               // the hour count every matrix operation is called with
constexpr int kQuarters = 96;            // quarter hours in a day; 96 is the midnight that ends it
constexpr int kWeekColumns = 14;         // week cells per employee: two shifts of seven days
constexpr int kTemplateNameLength = 255; // characters, as ScheduleTemplate.TempName holds them

// Hours 0..24 by row; each byte of hours 0..23 holds the quarter flags 8 (:00-:15), 4, 2, 1.
// Hour 24 exists so that a shift ending at midnight has a cell; it always holds 0.
class QuarterMatrix
{
public:
    using Row = std::array<quint8, kHours + 1>;
    explicit QuarterMatrix(int rows = 0) : m_rows(std::size_t(qMax(0, rows)), Row{}) {}

    int rows() const { return int(m_rows.size()); }
    bool hasRow(int row) const { return row >= 0 && row < rows(); }
    quint8 at(int hour, int row) const { return m_rows[std::size_t(row)][std::size_t(hour)]; }
    quint8& at(int hour, int row) { return m_rows[std::size_t(row)][std::size_t(hour)]; }
    const Row& row(int r) const { return m_rows[std::size_t(r)]; }
    void resize(int rows) { m_rows.assign(std::size_t(qMax(0, rows)), Row{}); }
    void clearRow(int r) { m_rows[std::size_t(r)].fill(0); }

private:
    std::vector<Row> m_rows;
};

// One shift as quarter-hour indexes: start 0..95, end 1..96 (96 = midnight ending the day).
struct Shift
{
    int start = 0;
    int end = 0;
    bool operator==(const Shift&) const = default;
};

// The four time fields of the template and day editors; NoTime = unset.
struct TimeFields
{
    DateTime from1 = DateTime::noTime();
    DateTime to1 = DateTime::noTime();
    DateTime from2 = DateTime::noTime();
    DateTime to2 = DateTime::noTime();
    bool operator==(const TimeFields&) const = default;
};

// Text cells of the week view: two per weekday, "08:00 - 16:30" or empty.
class WeekCellTable
{
public:
    explicit WeekCellTable(int rows = 0) { resize(rows); }
    int rows() const { return int(m_cells.size()); }
    void resize(int rows) { m_cells.assign(std::size_t(qMax(0, rows)), Cells{}); }
    QString& cell(int row, int column) { return m_cells[std::size_t(row)][std::size_t(column)]; }
    const QString& cell(int row, int column) const
    {
        return m_cells[std::size_t(row)][std::size_t(column)];
    }

private:
    using Cells = std::array<QString, kWeekColumns>;
    std::vector<Cells> m_cells;
};

// An employee as the scheduler lists them. Template IDs: 0 = none (Null reads as 0).
struct SchedEmployee
{
    QString userId;
    QString name;
    int week1 = 0;
    int week2 = 0;
};

// The row of an employee in a view's list, or -1.
int nEmployeeRow(const QVector<SchedEmployee>& employees, const QString& userId);

// The day view: one row per employee of the list read when the view was loaded.
struct DayView
{
    DateTime date = DateTime::noTime();
    QVector<SchedEmployee> employees;
    QuarterMatrix matrix;
    std::vector<char> changed;
    EditState state = Unchanged;
    int rowOf(const QString& userId) const { return nEmployeeRow(employees, userId); }
};

// The week view: 14 cells per employee for the week beginning on a Sunday.
struct WeekView
{
    DateTime sunday = DateTime::noTime();
    QVector<SchedEmployee> employees;
    WeekCellTable cells;
    std::vector<char> changed;
    std::vector<char> own; // the employee has a week of their own (as loaded)
    EditState state = Unchanged;
    int rowOf(const QString& userId) const { return nEmployeeRow(employees, userId); }
};

// The template being edited: seven weekday rows.
struct TemplateEditor
{
    QuarterMatrix matrix{7};
    TemplateMode mode = TemplateMode::None;
    EditState state = Unchanged;
    int id = 0; // SchedTempId of the stored template; 0 while creating
    QString name;
};

// --- Matrix operations ---------------------------------------------------------------------

void InitMatrix(QuarterMatrix& m, int hours, int rows);
// Rounds to the quarter hour (0-7 down, 8-22 to :15, ..., 53-59 up); hour 24 becomes 0.
DateTime dAdjustMinutes(int minutes, int hours);
// Ors the flags of a range into the row. An end of 00:00 after a start in another hour is 24:00.
void HourToMatrix(QuarterMatrix& m, int row, int startHour, int startMinute, int endHour,
                  int endMinute);
// Sets or clears one grid slot of 1, 2 or 4 slots per hour.
void SetBit(QuarterMatrix& m, int slot, int row, int slotsPerHour, bool set);
int nTimesInRow(const QuarterMatrix& m, int row, int hours);
// Rebuilds a row from the four fields. False (row untouched) when neither pair is a shift.
bool TextToMatrix(int row, QuarterMatrix& m, const TimeFields& fields);
// The row's first shift and its last later shift, as the four fields show them.
TimeFields PutTimeInTextField(const QuarterMatrix& m, int row, int hours);
// Writes a row as one weekday's four columns (first two shifts).
void MatrixToHours(const QuarterMatrix& m, ShiftRecord& record, int row, int weekday, int hours);
void TableToMatrix(QuarterMatrix& m, int hours, int days, int shifts, const ShiftRecord& record);
void TableToDayMatrix(QuarterMatrix& m, int row, int shifts, const ShiftRecord& record,
                      int weekday);
void TableToWeekMatrix(WeekCellTable& table, int row, int shifts, const ShiftRecord& record);
DateTime dWeekStartDate(const DateTime& date);
// Orders the two cells of a day: a lone second shift moves to the first cell, an earlier
// second shift changes places with the first. False when the two overlap or meet; they are
// never merged (clash then says why).
bool CheckShifts(QString& cell1, QString& cell2, QString* clash = nullptr);

// --- Rules shared by the operations --------------------------------------------------------

// The shifts of a row, read hour by hour, quarter by quarter.
QVector<Shift> shiftsInRow(const QuarterMatrix& m, int row);
// A stored or typed pair as a shift (measured by shiftMinutes), both ends rounded to the quarter
// hour. Nothing when it is no shift, the start rounds to midnight at the end of the day, or the
// rounded end is not after the rounded start.
std::optional<Shift> roundedShift(std::optional<int> inSecs, std::optional<int> outSecs);
// A day of a record as the matrix would hold it.
QuarterMatrix::Row dayRow(const ShiftRecord& record, int weekday);
// The two cells of a day of a record, as the week view shows them ("24:00" at midnight).
std::array<QString, 2> dayCells(const ShiftRecord& record, int weekday);
// A cell's start and end in minutes of the day; false for an empty or unreadable cell. An end
// of "24:00" or "00:00" is midnight, 1440.
bool parseCell(const QString& cell, int& startMinutes, int& endMinutes);
// Two cells as a row of the matrix, for comparing a typed week with a stored one.
QuarterMatrix::Row cellsRow(const QString& cell1, const QString& cell2);
// A typed week cell entry "hh:mm - hh:mm" checked and rounded into cell text ("24:00" at
// midnight). False for an entry that cannot be a shift; problem then says why.
bool bWeekCellEntry(const QString& typed, QString& cell, QString* problem = nullptr);
// "08:00 - 16:30"; an end of 1440 minutes (the day's end) reads "24:00".
QString cellText(int startMinutes, int endMinutes);

// --- Shifts as they are typed ----------------------------------------------------------------

// A typed shift in minutes of the day (start 0..1439, end 1..1440 as parseShiftEnd reads it),
// rounded to the quarter hour; or, when it cannot be one, why, in words for the message line.
struct TypedShift
{
    std::optional<Shift> shift;
    QString problem;
};
TypedShift typedShift(int startMinutes, int endMinutes, bool twentyFour);
// "08:00 - 16:30" or "08:00 AM - 04:30 PM", the day's end as "24:00" or "12:00 AM".
QString sShiftText(const Shift& s, bool twentyFour);
// Why two shifts of one day cannot both stand (they overlap or meet), or empty.
QString sShiftsClash(const Shift& a, const Shift& b, bool twentyFour);
// What to tell someone whose time could not be read.
QString sNotATime(const QString& typed, bool twentyFour);

// The four time fields of the template and day editors as typed (From 1, To 1, From 2, To 2; a
// field without digits is empty), read as the day's shifts in time order. Nothing is applied
// while a field is no time, a pair has only one of its times, a pair is no shift or the two
// overlap or meet: problem says why and field is the field to look at.
struct TypedDay
{
    bool ok = false;
    QVector<Shift> shifts;
    QString problem;
    int field = -1;
};
TypedDay typedFields(const std::array<QString, 4>& texts, bool twentyFour);
// A row holding exactly these shifts.
QuarterMatrix::Row shiftsRow(const QVector<Shift>& shifts);

// A typed date, read as every window reads one (parseTypedDate, TypedInput.h).
std::optional<DateTime> typedDate(const QString& text);

// The column name stems "SunIn", "SunOut", ... by [in/out][day], and "Sunday" ... "Saturday".
std::array<std::array<QString, 7>, 2> SetWeekDays();
QStringList SetDays();
