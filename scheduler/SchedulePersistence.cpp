/*
 * Turns stored schedules into the day grid, week table and template editor, and writes edited ones
 * back. Loading joins employees with their own week rows, resolves each against the week 1 and
 * week 2 templates and hands the result to a view. Saving runs the other way: the edit is applied
 * to the week as it reads now, and a row of its own is kept only where the templates do not
 * already give the same week. Writes pass through guardedWrite, which wraps a work function in one
 * transaction together with its audit rows and may run it again. Inside such work a false return
 * means refusal, with the cause left in m_failure and m_failureText.
 */
#include "SchedulePersistence.h"

#include "Audit.h"
#include "GuardedWrites.h"
#include "MessagePrompter.h"
#include "Schedule.h"
#include "TimeCalc.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace {

const QString kErrorTitle = QStringLiteral("Error!");

// For n = 3 this gives "?, ?, ?". The callers pass 28, which is seven days times two shifts times
// in and out; it has to agree with the columns of shiftColumns() and the values of appendRecord.
QString placeholders(int n)
{
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(QStringLiteral(", "));
}

// A time of day as stored: date part 0 (30 December 1899).
QVariant timeValue(const std::optional<int>& secs)
{
    // No time is bound as a null, not as 0, because 0 seconds is a real time: midnight.
    // shiftValues relies on it reading back as an empty string.
    if (!secs)
        return QVariant(QMetaType(QMetaType::QString));
    // The last storable second is 23:59:59; 86400 would be cut to it, so the hour digits never
    // reach 24.
    const int v = qBound(0, *secs, 86399);
    // The digits are overwritten in place: hours at 11, minutes at 14, seconds at 17. For 30600
    // seconds that is 8, then 510 % 60 = 30, then 0, giving "1899-12-30 08:30:00".
    char text[] = "1899-12-30 00:00:00";
    auto put = [&](int at, int n) {
        text[at] = char('0' + n / 10);
        text[at + 1] = char('0' + n % 10);
    };
    put(11, v / 3600);
    put(14, v / 60 % 60);
    put(17, v % 60);
    // The length leaves out the array's closing null character.
    return QString::fromLatin1(text, 19);
}

// Binds go in the order of r.secs, which must be the column order of shiftColumns(): the insert,
// the update and the audit values pair the two by position alone.
void appendRecord(QVariantList& binds, const ShiftRecord& r)
{
    for (const auto& s : r.secs)
        binds << timeValue(s);
}

// A week's or a template's shift times by column, as the audit log shows them.
QVariantMap shiftValues(const ShiftRecord& r)
{
    // Goes through appendRecord so that the log holds the same text that is bound for the
    // database; absent times become invalid variants.
    QVariantList values;
    appendRecord(values, r);
    // Split once and kept. The separator must be exactly the one shiftColumns() puts between its
    // names.
    static const QStringList cols = shiftColumns().split(QStringLiteral(", "));
    QVariantMap out;
    for (int i = 0; i < cols.size() && i < values.size(); ++i)
        out.insert(cols[i], values[i].toString().isEmpty() ? QVariant() : values[i]);
    return out;
}

// For a matrix with one row per weekday, as the template editor has: row d supplies day d. The day
// view's matrix has one row per employee and is not meant for this.
ShiftRecord recordFromMatrix(const QuarterMatrix& m)
{
    ShiftRecord r;
    for (int d = 0; d < 7; ++d)
        MatrixToHours(m, r, d, d, kHours);
    return r;
}

} // namespace

// The single answer to what an employee's week looks like, used for loading and as the starting
// point of edits. With no row of their own, a null override leaves the decision to the templates.
ShiftRecord displayedWeek(const SchedulePersistence::Loaded& row, const WeekParity& parity,
                          const QHash<int, ShiftRecord>& templates)
{
    return resolveWeek(row.employee.week1, row.employee.week2,
                       row.overrides > 0 ? &row.override : nullptr, parity, templates)
        .shifts;
}

// Tells whether a week can do without its own row. An ordinary week is tested against the one
// template of its parity; a mixed week must equal both the odd and the even one, so differing
// templates always force a row there.
bool bWeekMatchesTemplates(const SchedEmployee& e, const WeekParity& parity,
                           const QHash<int, ShiftRecord>& templates, const ShiftRecord& week)
{
    // The station's day lookup takes each day's own week parity, its week lookup one day's for
    // all seven; in a week that spans 1 January they can differ, and only a week's own row
    // then makes both read what the scheduler shows.
    const std::array<bool, 2> both{false, true};
    for (const bool even : both) {
        if (!parity.mixed && even != parity.even[0])
            continue;
        const ResolvedWeek t =
            resolveWeek(e.week1, e.week2, nullptr, WeekParity::of(even), templates);
        // Without a template for this parity nothing matches, not even an empty week, so an empty
        // result is then stored as a row.
        if (!t.found[0])
            return false;
        // Days are compared as matrix rows, not by stored columns, so records that fill the same
        // quarters count as equal.
        for (int d = 0; d < 7; ++d)
            if (dayRow(t.shifts, d) != dayRow(week, d))
                return false;
    }
    return true;
}

SchedulePersistence::SchedulePersistence(Database& db, QObject* owner) : m_db(db), m_owner(owner)
{
}

// Returns false so that a caller can record the cause and refuse in one statement. guardedWrite
// chooses its dialog from what is recorded here.
bool SchedulePersistence::fail(Conflict c, const QString& text)
{
    m_failure = c;
    m_failureText = text;
    return false;
}

// The pointer stays good until m_statements is cleared, which guardedWrite and storeWeeks do after
// the work is over; it must not be kept beyond that.
Database::Statement* SchedulePersistence::prepare(const QString& sql)
{
    // Kept until the transaction has ended, and prepared at its first run.
    return &m_statements.emplace_back(m_db, sql);
}

// Called within the transaction of the change it describes. If the audit row cannot be written,
// the false return makes the work fail and the change rolls back with it.
bool SchedulePersistence::audited(const QString& table, const QString& key, const QString& action,
                                  const QVariantMap& before, const QVariantMap& after)
{
    if (audit::record(m_db, {table, key, action, before, after}))
        return true;
    return fail(m_db.lastConflict(), m_db.lastErrorText());
}

// The database's last conflict is copied at once, before another call could replace it.
bool SchedulePersistence::run(Database::Statement& q, const QVariantList& binds)
{
    if (m_db.execute(q, binds))
        return true;
    return fail(m_db.lastConflict(), m_db.lastErrorText());
}

// Runs work in a transaction and commits when it returns true. On Retry the whole work runs again,
// so it has to read its data afresh and reset or overwrite what an earlier try left in captured
// variables.
bool SchedulePersistence::guardedWrite(const std::function<bool()>& work)
{
    for (;;) {
        // Cleared on each try, as a cause left from the last one would decide the dialog of this
        // one.
        m_failure = Conflict::None;
        m_failureText.clear();
        bool ok = false;
        {
            WriteTransaction tx(m_db);
            if (!tx.ok()) {
                fail(m_db.lastConflict(), m_db.lastErrorText());
            } else if (!work()) {
                // Work may return false without naming a cause, for instance when a query gives no
                // row. It is then filed as Other, which leads to the plain message below.
                if (m_failure == Conflict::None)
                    fail(Conflict::Other, m_failureText);
            } else if (!tx.commit()) {
                fail(m_db.lastConflict(), m_db.lastErrorText());
            } else {
                ok = true;
            }
            // Anything refused rolls back here, as the transaction ends.
        }
        // Placed after the block so that the statements outlive the transaction, and before a
        // retry, in which work prepares its own.
        m_statements.clear();
        if (ok)
            return true;
        // A lock or another user's change can pass, so these offer Retry. The question is asked
        // after the transaction's block has closed, so it does not stay open while the user
        // decides.
        if (m_failure == Conflict::LockedOnSave || m_failure == Conflict::LockedOnUpdate ||
            m_failure == Conflict::ChangedByOther) {
            if (askUser(guardedMessage(m_failure, false), kErrorTitle, kRetryCancel, m_owner) ==
                kAnswerFirst)
                continue;
            return false;
        }
        // Other failures are shown once, with the recorded text on a further line if there is any,
        // and are not retried.
        QString text = guardedMessage(Conflict::Other, false);
        if (!m_failureText.trimmed().isEmpty())
            text += QLatin1Char('\r') + m_failureText.trimmed();
        askUser(text, kErrorTitle, kInform, m_owner);
        return false;
    }
}

void SchedulePersistence::InitBool(std::vector<char>& changed)
{
    std::fill(changed.begin(), changed.end(), 0);
}

void SchedulePersistence::InitWeekTable(WeekCellTable& table)
{
    table.resize(table.rows());
}

// Reads every template into a map by id. Column 0 is the id, so the shift columns start at 1. An
// assigned id that is missing from the map counts as no template.
bool SchedulePersistence::readTemplates(QHash<int, ShiftRecord>& out)
{
    out.clear();
    QSqlQuery q;
    if (!m_db.query(
            q, QStringLiteral("SELECT SchedTempId, %1 FROM ScheduleTemplate").arg(shiftColumns())))
        return fail(m_db.lastConflict(), m_db.lastErrorText());
    while (q.next())
        out.insert(q.value(0).toInt(), shiftRecordAt(q, 1));
    return true;
}

// Gives one Loaded per employee, with or without a week of their own. sunday must already be a
// week's start, because StartDate is compared for equality. A filter of 0 takes all employees,
// another value those who have that template in either week.
bool SchedulePersistence::readWeek(const DateTime& sunday, int filter, QVector<Loaded>& rows)
{
    rows.clear();
    // The list and the week's own rows in one pass; a week stored twice for one employee comes
    // as two rows, of which the first counts.
    QString sql = QStringLiteral("SELECT u.UserId, u.Name, u.SchTempIdWeek1, u.SchTempIdWeek2, "
                                 "s.UserId, %1 FROM UserInfo u LEFT JOIN UserSchedule s "
                                 "ON s.UserId = u.UserId AND s.StartDate = ?")
                      .arg(shiftColumns(QStringLiteral("s.")));
    // Binds follow the question marks in the text: the date in the join comes first, then the
    // filter twice. The date belongs in the ON clause; in WHERE it would drop employees who have
    // no row for this week.
    QVariantList binds{sunday.toDbString()};
    if (filter != 0) {
        sql += QStringLiteral(" WHERE u.SchTempIdWeek1 = ? OR u.SchTempIdWeek2 = ?");
        binds << filter << filter;
    }
    // UserId is part of the order so that two rows of one employee stay adjacent even when names
    // are shared. The test against rows.last() below depends on it.
    sql += QStringLiteral(" ORDER BY u.Name, u.UserId");
    QSqlQuery q;
    if (!m_db.query(q, sql, binds))
        return fail(m_db.lastConflict(), m_db.lastErrorText());
    while (q.next()) {
        const QString id = q.value(0).toString();
        // Column 4 is the joined UserId, null when the employee has no row for the week. The shift
        // columns follow from 5.
        const bool hasOverride = !q.value(4).isNull();
        if (!rows.isEmpty() && rows.last().employee.userId == id) {
            // A further row only raises the count. A count of 2 later tells storeWeek to rewrite
            // the week as one row even if its times are unchanged.
            if (hasOverride)
                ++rows.last().overrides;
            continue;
        }
        Loaded l;
        l.employee = {id, q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt()};
        if (hasOverride) {
            l.overrides = 1;
            l.override = shiftRecordAt(q, 5);
        }
        rows.append(l);
    }
    return true;
}

// Loads one day, a matrix row per employee in list order. view.employees, view.changed and the
// matrix share the row index, and MatrixToSchedule relies on that when saving.
bool SchedulePersistence::ScheduleToMatrix(DayView& view)
{
    const DateTime date = view.date;
    // Emptied before anything is read, so a missing date or a failed read leaves an empty view and
    // not the rows of another day.
    view.employees.clear();
    view.matrix.resize(0);
    view.changed.clear();
    view.state = Unchanged;
    if (date.isNoTime())
        return true;
    QVector<Loaded> rows;
    QHash<int, ShiftRecord> templates;
    const DateTime sunday = dSundayOfWeek(date);
    if (!readWeek(sunday, filterTemplateId, rows) || !readTemplates(templates))
        return false;
    InitMatrix(view.matrix, kHours + 1, int(rows.size()));
    view.changed.assign(std::size_t(rows.size()), 0);
    // Days are indexed 0 to 6 from Sunday in a ShiftRecord, one less than dayOfWeek().
    const int day = date.dayOfWeek() - 1;
    // Parity is taken from the week's Sunday, not from the date, since it covers all seven days
    // and may change within them.
    const WeekParity parity(sunday);
    for (int r = 0; r < rows.size(); ++r) {
        view.employees.append(rows[r].employee);
        TableToDayMatrix(view.matrix, r, 2, displayedWeek(rows[r], parity, templates), day);
    }
    return true;
}

// The week counterpart of ScheduleToMatrix, with the same clearing first and the same shared row
// index. It also notes in view.own which rows come from a week of their own and not from
// templates.
bool SchedulePersistence::ScheduleToTable(WeekView& view)
{
    view.employees.clear();
    view.cells.resize(0);
    view.changed.clear();
    view.own.clear();
    view.state = Unchanged;
    if (view.sunday.isNoTime())
        return true;
    // Written back into the view, so a caller may pass a date inside the week and finds its first
    // day there afterwards.
    view.sunday = dWeekStartDate(view.sunday);
    QVector<Loaded> rows;
    QHash<int, ShiftRecord> templates;
    if (!readWeek(view.sunday, filterTemplateId, rows) || !readTemplates(templates))
        return false;
    view.cells.resize(int(rows.size()));
    view.changed.assign(std::size_t(rows.size()), 0);
    view.own.assign(std::size_t(rows.size()), 0);
    const WeekParity parity(view.sunday);
    for (int r = 0; r < rows.size(); ++r) {
        view.employees.append(rows[r].employee);
        view.own[std::size_t(r)] = rows[r].overrides > 0;
        TableToWeekMatrix(view.cells, r, 2, displayedWeek(rows[r], parity, templates));
    }
    return true;
}

// Brings one employee's stored week in line with result: no row if the templates give it, no write
// if the single stored row is equal already, otherwise a fresh row. Must run inside a transaction,
// as it deletes before it inserts. bWeekChanges makes the same decision for counting, so the two
// have to be changed together.
bool SchedulePersistence::storeWeek(Database::Statement& del, Database::Statement& ins,
                                    const Loaded& row, const DateTime& sunday,
                                    const WeekParity& parity, const ShiftRecord& result,
                                    const QHash<int, ShiftRecord>& templates)
{
    const QString start = sunday.toDbString();
    // The audit key is the user id, a space and the first ten characters of the start date;
    // assignTemplate builds the same key when it removes a week.
    const QString key = row.employee.userId + QLatin1Char(' ') + start.left(10);
    const QVariantMap before = row.overrides > 0 ? shiftValues(row.override) : QVariantMap();
    const QString table = QStringLiteral("UserSchedule");
    if (bWeekMatchesTemplates(row.employee, parity, templates, result)) {
        // The templates say it all: the week needs no row of its own.
        return row.overrides == 0 || (run(del, {row.employee.userId, start}) &&
                                      audited(table, key, QStringLiteral("delete"), before, {}));
    }
    // Only a single row may be left alone. With two rows the code goes on even if the first equals
    // result, so that the duplicate disappears.
    if (row.overrides == 1 && row.override == result)
        return true;
    // Delete and insert: a week stored twice for one employee becomes one row.
    QVariantList binds{row.employee.userId, start};
    // User and date come first, then the 28 times, as in the column list of the INSERT.
    appendRecord(binds, result);
    return run(del, {row.employee.userId, start}) && run(ins, binds) &&
           audited(table, key,
                   row.overrides > 0 ? QStringLiteral("update") : QStringLiteral("insert"), before,
                   shiftValues(result));
}

// Returns true when the save must stop, after telling the user. A record holds two shifts per day,
// so a third would have no columns. The first count above 2 ends the loop, so one message appears
// however many rows are over.
bool SchedulePersistence::refuseExtraShifts(const QVector<int>& counts)
{
    for (const int n : counts) {
        if (n > 2) {
            askUser(QStringLiteral("There can only be") + QStringLiteral(" 2") +
                        QStringLiteral(" shifts per day"),
                    QStringLiteral("Error"), kInform, m_owner);
            return true;
        }
    }
    return false;
}

// Stores one week for the rows edited in a view. onlyChanges is false here: a row the user touched
// goes to storeWeek even if it reads as before. The index passed to apply is the position in
// userIds, not the row in the view.
bool SchedulePersistence::storeRows(const DateTime& sunday, const QStringList& userIds,
                                    const std::function<void(int, ShiftRecord&)>& apply)
{
    return storeWeeks(
        {sunday}, userIds, [&](int, int i, ShiftRecord& week) { apply(i, week); }, nullptr, {},
        false);
}

// Tells whether storeWeek would write. If the templates give the result, only an existing row is a
// change, namely its removal; otherwise anything but one equal row is. Two equal rows therefore
// count as a change.
bool SchedulePersistence::bWeekChanges(const Loaded& row, const WeekParity& parity,
                                       const ShiftRecord& result,
                                       const QHash<int, ShiftRecord>& templates)
{
    if (bWeekMatchesTemplates(row.employee, parity, templates, result))
        return row.overrides > 0;
    return !(row.overrides == 1 && row.override == result);
}

// The shared route of the view saves, copyWeek and applyTemplate. With count null it writes in a
// guarded transaction; with count set it makes the same decisions but only tallies them, so a
// preview and the later write agree as long as the data stays the same. before runs ahead of the
// other reads, in the same transaction when writing.
bool SchedulePersistence::storeWeeks(const QVector<DateTime>& sundays, const QStringList& userIds,
                                     const WeekEdit& apply, PlanCount* count,
                                     const std::function<bool()>& before, bool onlyChanges)
{
    // May run more than once, so templates, rows and the employee set are local and start empty
    // each time.
    const auto work = [&] {
        if (before && !before())
            return false;
        QHash<int, ShiftRecord> templates;
        // Read again inside the transaction: what is written is decided on what is stored now.
        if (!readTemplates(templates))
            return false;
        Database::Statement* del = nullptr;
        Database::Statement* ins = nullptr;
        // The write statements are prepared once and reused for all weeks and employees; counting
        // needs none.
        if (!count) {
            del = prepare(
                QStringLiteral("DELETE FROM UserSchedule WHERE UserId = ? AND StartDate = ?"));
            ins = prepare(QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, "
                                         "%1) VALUES (?, ?, %2)")
                              .arg(shiftColumns(), placeholders(28)));
            if (!del || !ins)
                return false;
        }
        // A set, as an employee who changes in several weeks counts once. Two employees who both
        // change in three weeks give employees 2, weeks 3 and employeeWeeks 6.
        QSet<QString> employees;
        QVector<Loaded> rows;
        for (int w = 0; w < sundays.size(); ++w) {
            const DateTime& sunday = sundays[w];
            // Filter 0 on purpose of the lookup below: userIds alone decides who is written,
            // whatever template filter the view has.
            if (!readWeek(sunday, 0, rows))
                return false;
            QHash<QString, int> byId;
            for (int i = 0; i < rows.size(); ++i)
                byId.insert(rows[i].employee.userId, i);
            const WeekParity parity(sunday);
            bool weekChanges = false;
            for (int i = 0; i < userIds.size(); ++i) {
                const auto it = byId.constFind(userIds[i]);
                if (it == byId.constEnd())
                    continue; // the employee has been deleted meanwhile
                const Loaded& row = rows[*it];
                const ShiftRecord shown = displayedWeek(row, parity, templates);
                // The edit starts from a copy of the shown week, so days that apply leaves alone
                // keep their times. This matters because a week's own row holds all seven days and
                // not just the edited ones.
                ShiftRecord result = shown;
                apply(w, i, result);
                if (onlyChanges && result == shown)
                    continue; // reads as before: nothing to store, not even an empty week
                if (count) {
                    if (bWeekChanges(row, parity, result, templates)) {
                        weekChanges = true;
                        employees.insert(userIds[i]);
                        ++count->employeeWeeks;
                    }
                } else if (!storeWeek(*del, *ins, row, sunday, parity, result, templates)) {
                    return false;
                }
            }
            if (count && weekChanges)
                ++count->weeks;
        }
        if (count)
            count->employees = int(employees.size());
        return true;
    };
    // Counting runs without a transaction and without dialogs; a failed read only makes the result
    // false.
    if (!count)
        return guardedWrite(work);
    *count = {};
    const bool ok = work();
    m_statements.clear();
    return ok;
}

// Copies one week over the weeks that follow it. With count set nothing is written and only the
// extent of the copy is worked out.
bool SchedulePersistence::copyWeek(const DateTime& from, const QStringList& userIds, int weeks,
                                   PlanCount* count)
{
    // An empty selection is a success with nothing to do, while a missing date or fewer than one
    // week is refused.
    if (from.isNoTime() || weeks < 1 || userIds.isEmpty()) {
        if (count)
            *count = {};
        return !from.isNoTime() && weeks >= 1;
    }
    const DateTime source = dWeekStartDate(from);
    QVector<DateTime> sundays;
    // Starting at 1 keeps the source out of its own targets: two weeks give the Sundays 7 and 14
    // days later.
    for (int w = 1; w <= weeks; ++w)
        sundays << source.addDays(7 * w);
    // The source week as shown, read once (inside the transaction when writing): every
    // target week gets it whole. An employee with no schedule at all in it (no week of their
    // own, no template) has nothing to copy and keeps the target weeks as they are.
    QHash<QString, ShiftRecord> shown;
    const auto readSource = [&] {
        // Needed because a retry runs this again, and an employee who has lost their schedule
        // since must not keep the old entry.
        shown.clear();
        QVector<Loaded> rows;
        QHash<int, ShiftRecord> templates;
        if (!readWeek(source, 0, rows) || !readTemplates(templates))
            return false;
        const WeekParity parity(source);
        for (const Loaded& row : rows) {
            // Calls resolveWeek itself and not displayedWeek, because found is needed to tell an
            // employee without a schedule from one whose week is empty.
            const ResolvedWeek r =
                resolveWeek(row.employee.week1, row.employee.week2,
                            row.overrides > 0 ? &row.override : nullptr, parity, templates);
            if (std::find(r.found.begin(), r.found.end(), true) != r.found.end())
                shown.insert(row.employee.userId, r.shifts);
        }
        return true;
    };
    return storeWeeks(
        sundays, userIds,
        [&](int, int i, ShiftRecord& week) {
            // Without an entry the week stays as shown, and with onlyChanges set storeWeeks then
            // skips it.
            const auto it = shown.constFind(userIds[i]);
            if (it != shown.constEnd())
                week = *it;
        },
        count, readSource, true);
}

// Puts a template's times on the days first to last, both included, and leaves the other days of
// the border weeks as they read now. The template assignments of the employees are not touched.
// Where the result equals the assigned template anyway, storeWeek keeps no row.
bool SchedulePersistence::applyTemplate(const QStringList& userIds, int templateId,
                                        const DateTime& first, const DateTime& last,
                                        PlanCount* count)
{
    if (count)
        *count = {};
    if (first.isNoTime() || last.isNoTime() || last.dayNumber() < first.dayNumber())
        return false;
    QHash<int, ShiftRecord> templates;
    // An unknown template id ends here, before a transaction is opened and without a message.
    if (!readTemplates(templates) || !templates.contains(templateId))
        return false;
    const ShiftRecord chosen = templates.value(templateId);
    QVector<DateTime> sundays;
    // Starts at the week that contains first, which may begin before it. From a Wednesday to the
    // next Monday gives two weeks: days 3 to 6 of the first and 0 to 1 of the second pass the test
    // below.
    for (DateTime s = dWeekStartDate(first); s.dayNumber() <= last.dayNumber(); s = s.addDays(7))
        sundays << s;
    const qint64 a = first.dayNumber(), b = last.dayNumber();
    return storeWeeks(
        sundays, userIds,
        [&](int w, int, ShiftRecord& week) {
            for (int d = 0; d < 7; ++d) {
                const qint64 day = sundays[w].dayNumber() + d;
                if (day < a || day > b)
                    continue;
                // Absent times are copied too, so a day that is free in the template clears the
                // shifts the employee had.
                for (int k = 1; k <= 2; ++k) {
                    week.in(d, k) = chosen.in(d, k);
                    week.out(d, k) = chosen.out(d, k);
                }
            }
        },
        count, {}, true);
}

// Saves the rows flagged in view.changed for the view's day. The lists changedRows, ids and counts
// are filled side by side, so position i in ids leads back to matrix row changedRows[i].
bool SchedulePersistence::MatrixToSchedule(DayView& view)
{
    QVector<int> changedRows;
    QStringList ids;
    QVector<int> counts;
    for (int r = 0; r < view.employees.size(); ++r) {
        // The size test treats a row without a flag as unchanged instead of reading past the end.
        if (r < int(view.changed.size()) && view.changed[std::size_t(r)]) {
            changedRows << r;
            ids << view.employees[r].userId;
            counts << nTimesInRow(view.matrix, r, kHours);
        }
    }
    if (refuseExtraShifts(counts))
        return false;
    // Having nothing to store counts as saved, so the view does not remain marked as edited.
    if (view.date.isNoTime() || ids.isEmpty()) {
        view.state = Saved;
        return true;
    }
    const int day = view.date.dayOfWeek() - 1;
    const bool ok = storeRows(dSundayOfWeek(view.date), ids, [&](int i, ShiftRecord& result) {
        const int r = changedRows[i];
        // A day shown as stored keeps its stored columns.
        if (dayRow(result, day) != view.matrix.row(r))
            MatrixToHours(view.matrix, result, r, day, kHours);
    });
    // The state moves to Saved only after the commit; on failure or Cancel it stays as it was.
    if (ok)
        view.state = Saved;
    return ok;
}

// The week table's counterpart of MatrixToSchedule. All changed rows are checked before the first
// write, so one clash keeps the whole save from starting.
bool SchedulePersistence::WeekMatrixToSchedule(WeekView& view)
{
    QVector<int> changedRows;
    QStringList ids;
    for (int r = 0; r < view.employees.size(); ++r) {
        if (r < int(view.changed.size()) && view.changed[std::size_t(r)]) {
            changedRows << r;
            ids << view.employees[r].userId;
        }
    }
    // Two shifts of a day that overlap or meet are never merged behind the user's back.
    for (const int r : changedRows) {
        for (int d = 0; d < 7; ++d) {
            // Each day has two neighbouring cells: Wednesday, day 3, uses 6 and 7. CheckShifts
            // gets copies, so the view's own cells are not altered by the check.
            QString c1 = view.cells.cell(r, 2 * d);
            QString c2 = view.cells.cell(r, 2 * d + 1);
            QString clash;
            if (!CheckShifts(c1, c2, &clash)) {
                askUser(view.employees[r].name + QStringLiteral(", ") + DateFormat::dayName(d) +
                            QStringLiteral(": ") + clash,
                        QStringLiteral("Error"), kInform, m_owner);
                return false;
            }
        }
    }
    if (view.sunday.isNoTime() || ids.isEmpty()) {
        view.state = Saved;
        return true;
    }
    const bool ok = storeRows(dWeekStartDate(view.sunday), ids, [&](int i, ShiftRecord& result) {
        const int r = changedRows[i];
        for (int d = 0; d < 7; ++d) {
            // In time order, so that the week reloads as it was shown.
            QString c1 = view.cells.cell(r, 2 * d);
            QString c2 = view.cells.cell(r, 2 * d + 1);
            CheckShifts(c1, c2);
            // Compared with the week as stored at this moment, read inside the transaction, not
            // with what was loaded into the view.
            if (dayRow(result, d) == cellsRow(c1, c2))
                continue; // shown as stored: the stored columns stay
            for (int k = 1; k <= 2; ++k) {
                int s = 0, e = 0;
                // Cell times are in minutes, stored ones in seconds. An end of 1440, midnight
                // after the day, is stored as 0: a shift from 1320 to 1440 gets in = 79200 and out
                // = 0. An empty cell or a start not before its end stores no time in either
                // column.
                const bool has = parseCell(k == 1 ? c1 : c2, s, e) && s < e;
                result.in(d, k) = has ? std::optional<int>(s * 60) : std::nullopt;
                result.out(d, k) = has ? std::optional<int>((e % 1440) * 60) : std::nullopt;
            }
        }
    });
    if (ok)
        view.state = Saved;
    return ok;
}

// Ties in the name are ordered by id, so the list keeps a steady order. A failed query returns an
// empty list, the same as when there are no templates.
QVector<TemplateEntry> SchedulePersistence::templates(bool byName)
{
    QVector<TemplateEntry> out;
    QSqlQuery q;
    if (!m_db.query(q, byName ? QStringLiteral("SELECT SchedTempId, TempName FROM "
                                               "ScheduleTemplate ORDER BY TempName, SchedTempId")
                              : QStringLiteral("SELECT SchedTempId, TempName FROM "
                                               "ScheduleTemplate ORDER BY SchedTempId")))
        return out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

// exceptId leaves out the template being renamed, so that "Day" may become "DAY" without clashing
// with itself.
bool SchedulePersistence::bTemplateNameExists(const QString& name, int exceptId)
{
    // "DAY SHIFT" beside "Day Shift" would look like one template in every list.
    for (const TemplateEntry& t : templates(false))
        if (t.id != exceptId && t.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Maps an assignment to what a list can show: with templates 1 and 3, an assigned 2 gives 0, the
// value for no template.
int SchedulePersistence::nShownTemplate(int assigned, const QVector<TemplateEntry>& list)
{
    for (const TemplateEntry& t : list)
        if (t.id == assigned)
            return assigned;
    return 0;
}

// The matrix, id and state are set before the query, so a false return leaves the editor on that
// id with an empty grid. The name is replaced only when the row was found.
bool SchedulePersistence::loadTemplate(TemplateEditor& editor, int id)
{
    InitMatrix(editor.matrix, kHours + 1, 7);
    editor.mode = TemplateMode::Editing;
    editor.state = Unchanged;
    editor.id = id;
    QSqlQuery q;
    if (!m_db.query(
            q,
            QStringLiteral("SELECT TempName, %1 FROM ScheduleTemplate WHERE SchedTempId = ?")
                .arg(shiftColumns()),
            {id}) ||
        !q.next())
        return false; // gone at another workstation: an empty template
    editor.name = q.value(0).toString();
    TableToMatrix(editor.matrix, kHours + 1, 7, 2, shiftRecordAt(q, 1));
    return true;
}

// Nothing is stored yet: Creating with id 0 makes the next MatrixToTable insert the template. The
// name is taken as given, with no check for duplicates here.
void SchedulePersistence::newTemplate(TemplateEditor& editor, const QString& name)
{
    InitMatrix(editor.matrix, kHours + 1, 7);
    editor.mode = TemplateMode::Creating;
    editor.state = Unchanged;
    editor.id = 0;
    editor.name = name;
}

// Saves the editor, by an insert while Creating and an update while Editing. The editor itself
// changes only after the commit, so after a failed save it is still in its mode and can be saved
// again.
bool SchedulePersistence::MatrixToTable(TemplateEditor& editor)
{
    if (editor.mode == TemplateMode::None)
        return false;
    QVector<int> counts;
    for (int d = 0; d < 7; ++d)
        counts << nTimesInRow(editor.matrix, d, kHours);
    if (refuseExtraShifts(counts))
        return false;
    // Built once, before the transaction, so a retry stores the same times.
    const ShiftRecord record = recordFromMatrix(editor.matrix);
    int newId = 0;
    bool gone = false;
    const bool ok = guardedWrite([&] {
        QVariantList binds;
        if (editor.mode == TemplateMode::Creating) {
            binds << editor.name;
            appendRecord(binds, record);
            Database::Statement* q =
                prepare(QStringLiteral("INSERT INTO ScheduleTemplate (TempName, %1) "
                                       "VALUES (?, %2) RETURNING SchedTempId")
                            .arg(shiftColumns(), placeholders(28)));
            // The INSERT returns the new id as a result row, hence the next(). The id is needed at
            // once as the key of the audit row.
            if (!q || !run(*q, binds) || !q->next())
                return false;
            newId = q->value(0).toInt();
            q->finish();
            QVariantMap after = shiftValues(record);
            after.insert(QStringLiteral("TempName"), editor.name);
            return audited(QStringLiteral("ScheduleTemplate"), QString::number(newId),
                           QStringLiteral("insert"), {}, after);
        }
        QHash<int, ShiftRecord> stored;
        // Read before the UPDATE, as the audit row needs the times that are about to be replaced.
        if (!readTemplates(stored))
            return fail(m_db.lastConflict(), m_db.lastErrorText());
        // One "column = ?" per shift column, so the times are bound first and the id for the WHERE
        // last.
        QStringList sets;
        for (const QString& c : shiftColumns().split(QStringLiteral(", ")))
            sets << c + QStringLiteral(" = ?");
        appendRecord(binds, record);
        binds << editor.id;
        Database::Statement* q =
            prepare(QStringLiteral("UPDATE ScheduleTemplate SET %1 WHERE SchedTempId = ?")
                        .arg(sets.join(QStringLiteral(", "))));
        if (!q || !run(*q, binds))
            return false;
        // No row affected means the template no longer exists. The work still returns true, so
        // guardedWrite shows no error of its own and the specific message follows below.
        gone = q->numRowsAffected() == 0;
        return gone || audited(QStringLiteral("ScheduleTemplate"), QString::number(editor.id),
                               QStringLiteral("update"), shiftValues(stored.value(editor.id)),
                               shiftValues(record));
    });
    if (!ok)
        return false;
    if (gone) {
        askUser(QStringLiteral("The template ") + editor.name +
                    QStringLiteral(" was deleted by another user. It was not saved."),
                kErrorTitle, kInform, m_owner);
        return false;
    }
    // From now on the editor refers to the stored row; if it stayed in Creating, the next save
    // would insert a second template.
    if (editor.mode == TemplateMode::Creating) {
        editor.id = newId;
        editor.mode = TemplateMode::Editing;
    }
    editor.state = Saved;
    return true;
}

// Renames a stored template only. An empty, overlong, unchanged or already used name is refused
// without a message, so telling the user is up to the caller.
bool SchedulePersistence::renameTemplate(TemplateEditor& editor, const QString& newName)
{
    if (editor.mode != TemplateMode::Editing || editor.id == 0 || newName.isEmpty() ||
        newName.size() > kTemplateNameLength || newName == editor.name ||
        bTemplateNameExists(newName, editor.id))
        return false;
    int affected = 0;
    const bool ok = guardedWrite([&] {
        Database::Statement* q = prepare(
            QStringLiteral("UPDATE ScheduleTemplate SET TempName = ? WHERE SchedTempId = ?"));
        if (!q || !run(*q, {newName, editor.id}))
            return false;
        affected = q->numRowsAffected();
        // A template that is gone commits nothing and gets no audit row; the test after the
        // transaction turns that into false.
        return affected == 0 ||
               audited(QStringLiteral("ScheduleTemplate"), QString::number(editor.id),
                       QStringLiteral("update"), {{QStringLiteral("TempName"), editor.name}},
                       {{QStringLiteral("TempName"), newName}});
    });
    if (!ok || affected == 0)
        return false;
    editor.name = newName;
    return true;
}

// Takes the same filter and gives the same order as readWeek, without reading any week. A failed
// query gives an empty list.
QVector<SchedEmployee> SchedulePersistence::employeeList(int filter)
{
    QVector<SchedEmployee> out;
    QString sql =
        QStringLiteral("SELECT UserId, Name, SchTempIdWeek1, SchTempIdWeek2 FROM UserInfo");
    QVariantList binds;
    if (filter != 0) {
        sql += QStringLiteral(" WHERE SchTempIdWeek1 = ? OR SchTempIdWeek2 = ?");
        // Bound twice, once for each of the two week columns.
        binds << filter << filter;
    }
    sql += QStringLiteral(" ORDER BY Name, UserId");
    QSqlQuery q;
    if (!m_db.query(q, sql, binds))
        return out;
    while (q.next())
        out.append(
            {q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt()});
    return out;
}

// Counts rows, not assignments: an employee with the template in both weeks counts once.
int SchedulePersistence::nTemplateUsers(int id)
{
    return m_db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo WHERE SchTempIdWeek1 = ? OR "
                               "SchTempIdWeek2 = ?"),
                {id, id})
        .toInt();
}

QString SchedulePersistence::sDeleteQuestion(const QString& name, int users)
{
    QString text = QStringLiteral("Are you sure you want to delete the ") + name +
                   QStringLiteral(" template? ");
    if (users > 0)
        text += QLatin1Char('\r') + QStringLiteral("There will be ") + QLatin1Char(' ') +
                QString::number(users) + QStringLiteral(" employees affected!");
    return text;
}

// Removes a template along with each reference to it in UserInfo and the defaults table, in one
// transaction, so no assignment is left pointing at a missing id. The editor is emptied only after
// the commit.
bool SchedulePersistence::deleteTemplate(TemplateEditor& editor)
{
    if (editor.mode != TemplateMode::Editing)
        return false;
    const int id = editor.id;
    const bool ok = guardedWrite([&] {
        // DEFAULT is an SQL keyword, so as a table name it has to be quoted.
        const QString deflt = Database::quoted(QStringLiteral("Default"));
        // Each statement takes the id as its single bind. The DELETE must stay last, because
        // removed keeps the row count of the last statement run.
        const QStringList statements{
            QStringLiteral("UPDATE UserInfo SET SchTempIdWeek1 = 0 WHERE SchTempIdWeek1 = ?"),
            QStringLiteral("UPDATE UserInfo SET SchTempIdWeek2 = 0 WHERE SchTempIdWeek2 = ?"),
            QStringLiteral("UPDATE %1 SET Week1Template = 0 WHERE Week1Template = ?").arg(deflt),
            QStringLiteral("UPDATE %1 SET Week2Template = 0 WHERE Week2Template = ?").arg(deflt),
            QStringLiteral("DELETE FROM ScheduleTemplate WHERE SchedTempId = ?")};
        // Read ahead of the DELETE to give the audit row the times that are lost.
        QHash<int, ShiftRecord> stored;
        if (!readTemplates(stored))
            return fail(m_db.lastConflict(), m_db.lastErrorText());
        // The assignments that are cleared, read in the transaction that clears them: one
        // audit row for each employee and for the defaults, with the weeks that change. The
        // week 1 column is at `first`; a row with a key has it in column 0.
        QVector<audit::Change> cleared;
        const auto readCleared = [&](Database::Statement* q, const QString& table, int first,
                                     const QString& columnFormat) {
            if (!q || !run(*q, {id, id}))
                return false;
            while (q->next()) {
                audit::Change c{table,
                                first > 0 ? q->value(0).toString() : QString(),
                                QStringLiteral("update"),
                                {},
                                {}};
                // A row is selected if either week holds the id, so each week is tested on its
                // own. With first = 1 the weeks are in columns 1 and 2, with first = 0 in 0 and 1.
                // An employee with the template in week 2 only gets just that column logged, from
                // id to 0.
                for (int week = 1; week <= 2; ++week) {
                    if (q->value(first + week - 1).toInt() != id)
                        continue;
                    const QString column = columnFormat.arg(week);
                    c.before.insert(column, id);
                    c.after.insert(column, 0);
                }
                cleared.append(c);
            }
            q->finish();
            return true;
        };
        if (!readCleared(prepare(QStringLiteral("SELECT UserId, SchTempIdWeek1, SchTempIdWeek2 "
                                                "FROM UserInfo WHERE SchTempIdWeek1 = ? OR "
                                                "SchTempIdWeek2 = ? ORDER BY UserId")),
                         QStringLiteral("UserInfo"), 1, QStringLiteral("SchTempIdWeek%1")) ||
            !readCleared(prepare(QStringLiteral("SELECT Week1Template, Week2Template FROM %1 "
                                                "WHERE Week1Template = ? OR Week2Template = ?")
                                     .arg(deflt)),
                         QStringLiteral("Default"), 0, QStringLiteral("Week%1Template")))
            return false;
        int removed = 0;
        for (const QString& sql : statements) {
            Database::Statement* q = prepare(sql);
            if (!q || !run(*q, {id}))
                return false;
            removed = q->numRowsAffected();
        }
        // Written after the updates from what was read before them, when the old assignments could
        // still be seen.
        for (const audit::Change& c : cleared)
            if (!audited(c.table, c.key, c.action, c.before, c.after))
                return false;
        QVariantMap before = shiftValues(stored.value(id));
        before.insert(QStringLiteral("TempName"), editor.name);
        // If another workstation has already deleted the template, no deletion is logged, but the
        // clearing of assignments is still committed and the method succeeds.
        return removed == 0 || audited(QStringLiteral("ScheduleTemplate"), QString::number(id),
                                       QStringLiteral("delete"), before, {});
    });
    if (!ok)
        return false;
    InitMatrix(editor.matrix, kHours + 1, 7);
    // With mode None, MatrixToTable, renameTemplate and deleteTemplate all refuse until a template
    // is loaded or created.
    editor.mode = TemplateMode::None;
    editor.state = Unchanged;
    editor.id = 0;
    editor.name.clear();
    return true;
}

// Lists, by employee, the weeks with a row of their own from the week containing from onwards. A
// week argument of 1 or 2 keeps only weeks that read that template; another value keeps them all.
QHash<QString, QVector<DateTime>> SchedulePersistence::ownWeeks(const QStringList& userIds,
                                                                const DateTime& from, int week)
{
    QHash<QString, QVector<DateTime>> out;
    const QSet<QString> wanted(userIds.begin(), userIds.end());
    QSqlQuery q;
    if (!m_db.query(q,
                    QStringLiteral("SELECT UserId, StartDate FROM UserSchedule WHERE StartDate "
                                   ">= ? ORDER BY UserId, StartDate"),
                    {dWeekStartDate(from).toDbString()}))
        return out;
    while (q.next()) {
        const QString id = q.value(0).toString();
        // Rows whose date cannot be read are passed over, as are employees outside the selection.
        const auto sunday = DateTime::fromVariant(q.value(1));
        if (!wanted.contains(id) || !sunday)
            continue;
        if (week == 1 || week == 2) {
            // A week spanning 1 January reads both templates.
            const WeekParity parity(*sunday);
            const bool even = week == 2;
            // Week 2 stands for even parity. One day of that parity is enough, so a mixed week is
            // listed for week 1 as well as for week 2.
            if (std::find(parity.even.begin(), parity.even.end(), even) == parity.even.end())
                continue;
        }
        // The entry is created only once a week qualifies, so employees without one are absent
        // from the result; assignTemplate relies on this when it tests reset.isEmpty().
        QVector<DateTime>& list = out[id];
        // The rows come sorted by date, so a week stored twice is recognised by the last entry
        // alone.
        if (list.isEmpty() || list.last() != *sunday)
            list.append(*sunday);
    }
    return out;
}

// Sets one of the two template columns for the given employees and, if resetFrom is a date,
// removes their own weeks from then on that read this template, so that the new one shows. Both
// parts share a transaction: either all of it holds or none.
bool SchedulePersistence::assignTemplate(const QStringList& userIds, int week, int templateId,
                                         const DateTime& resetFrom)
{
    QHash<QString, QVector<DateTime>> reset;
    if (!resetFrom.isNoTime())
        reset = ownWeeks(userIds, resetFrom, week);
    if (week != 1 && week != 2)
        return false;
    // A column name cannot be bound as a parameter, so it is put into the SQL text, chosen from
    // these two literals.
    const QString column =
        week == 1 ? QStringLiteral("SchTempIdWeek1") : QStringLiteral("SchTempIdWeek2");
    return guardedWrite([&] {
        int id = 0;
        // The template may have been deleted since the caller's list was read. The count is taken
        // inside the transaction, and a missing template is assigned as 0, meaning none. A
        // templateId of 0 skips the check.
        if (templateId != 0) {
            Database::Statement* q = prepare(
                QStringLiteral("SELECT COUNT(*) FROM ScheduleTemplate WHERE SchedTempId = ?"));
            if (!q || !run(*q, {templateId}) || !q->next())
                return false;
            id = q->value(0).toInt() > 0 ? templateId : 0;
            q->finish();
        }
        Database::Statement* old =
            prepare(QStringLiteral("SELECT %1 FROM UserInfo WHERE UserId = ?").arg(column));
        Database::Statement* upd =
            prepare(QStringLiteral("UPDATE UserInfo SET %1 = ? WHERE UserId = ?").arg(column));
        if (!old || !upd)
            return false;
        for (const QString& user : userIds) {
            if (!run(*old, {user}))
                return false;
            if (!old->next())
                continue; // the employee has been deleted meanwhile
            // Copied out before finish() ends the result, since the audit row needs it after the
            // update.
            const QVariant before = old->value(0);
            old->finish();
            if (!run(*upd, {id, user}) ||
                !audited(QStringLiteral("UserInfo"), user, QStringLiteral("update"),
                         {{column, before}}, {{column, id}}))
                return false;
        }
        if (reset.isEmpty())
            return true;
        Database::Statement* get =
            prepare(QStringLiteral("SELECT %1 FROM UserSchedule WHERE UserId = ? AND StartDate = ?")
                        .arg(shiftColumns()));
        Database::Statement* del =
            prepare(QStringLiteral("DELETE FROM UserSchedule WHERE UserId = ? AND StartDate = ?"));
        if (!get || !del)
            return false;
        // The list of weeks was read before the transaction, so each row is fetched again here:
        // one that has vanished is skipped, and the audit gets the times as they are at deletion.
        for (auto it = reset.cbegin(); it != reset.cend(); ++it) {
            for (const DateTime& sunday : it.value()) {
                const QString start = sunday.toDbString();
                if (!run(*get, {it.key(), start}))
                    return false;
                if (!get->next())
                    continue; // removed meanwhile
                const ShiftRecord was = shiftRecordAt(*get, 0);
                get->finish();
                if (!run(*del, {it.key(), start}) ||
                    !audited(QStringLiteral("UserSchedule"),
                             it.key() + QLatin1Char(' ') + start.left(10), QStringLiteral("delete"),
                             shiftValues(was), {}))
                    return false;
            }
        }
        return true;
    });
}
