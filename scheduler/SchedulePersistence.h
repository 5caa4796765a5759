#pragma once

#include "Database.h"
#include "SchedulerModel.h"

#include <QHash>
#include <deque>
#include <functional>

class QObject;

struct TemplateEntry
{
    int id = 0;
    QString name;
};

// Loads the scheduler's views and templates from the schedule tables and stores them back.
// Every store is one write transaction: all of its rows are written or none. When the engine
// reports another user's lock the user may retry; a refused store leaves the editor's state
// as it was, so nothing the user typed is taken for saved.
class SchedulePersistence
{
public:
    explicit SchedulePersistence(Database& db, QObject* owner = nullptr);

    // The template chosen in the schedule filter; 0 lists every employee.
    int filterTemplateId = 0;

    // Day view for view.date: reads the employee list once, sizes the matrix and the changed
    // flags to it, clears them and fills every row.
    bool ScheduleToMatrix(DayView& view);
    // Stores the changed rows of the day view; state Saved on success.
    bool MatrixToSchedule(DayView& view);
    // Week view for the week of view.sunday (made its Sunday).
    bool ScheduleToTable(WeekView& view);
    bool WeekMatrixToSchedule(WeekView& view);
    static void InitBool(std::vector<char>& changed);
    static void InitWeekTable(WeekCellTable& table);

    // Templates, by name for the template list or by ID for the drop-down lists.
    QVector<TemplateEntry> templates(bool byName);
    // Whether another template (not exceptId) has this name, letter case aside.
    bool bTemplateNameExists(const QString& name, int exceptId = 0);
    // The template a list shows for an assignment: the ID when it still exists, else 0 (blank).
    static int nShownTemplate(int assigned, const QVector<TemplateEntry>& list);
    // Loads a stored template into the editor (mode Editing); one that has gone loads empty.
    bool loadTemplate(TemplateEditor& editor, int id);
    // Starts a new, not yet stored template under the given name (mode Creating).
    static void newTemplate(TemplateEditor& editor, const QString& name);
    // Stores the editor's template: a new row while creating, else its own row.
    bool MatrixToTable(TemplateEditor& editor);
    // Writes a new name for the stored template at once. False, with nothing written, for an
    // empty name, a name in use, or a template that is not stored.
    bool renameTemplate(TemplateEditor& editor, const QString& newName);
    // The employees by name (filter 0: all; else those using the template in either week).
    QVector<SchedEmployee> employeeList(int filter = 0);
    int nTemplateUsers(int id);
    static QString sDeleteQuestion(const QString& name, int users);
    // Deletes the template and sets every reference to it (employees, defaults) to 0, with an
    // audit row for each employee and for the defaults whose reference is cleared.
    bool deleteTemplate(TemplateEditor& editor);
    // Sets the first-week (week 1) or second-week (week 2) template of the employees. An ID
    // that no longer names a template stores 0.
    // With resetFrom set, the employees' weeks of their own from that Sunday on that the
    // assignment's week (odd weeks for 1, even for 2) reads are removed in the same
    // transaction, so that those weeks take the new template.
    bool assignTemplate(const QStringList& userIds, int week, int templateId,
                        const DateTime& resetFrom = DateTime::noTime());
    // The Sundays of the employees' weeks of their own from `from` on, by employee; with week
    // 1 or 2 only those that the first-week or second-week template would read.
    QHash<QString, QVector<DateTime>> ownWeeks(const QStringList& userIds, const DateTime& from,
                                               int week = 0);

    // What a copy or a template applied over a date range changes: the weeks and the
    // employees with at least one week that reads differently afterwards, and the pairs.
    struct PlanCount
    {
        int weeks = 0;
        int employees = 0;
        int employeeWeeks = 0;
    };
    // Copies each employee's week of `from` (the week as shown: its own row or its templates)
    // to the `weeks` weeks that follow it, in one transaction. With count set, nothing is
    // written and count says what would change.
    bool copyWeek(const DateTime& from, const QStringList& userIds, int weeks,
                  PlanCount* count = nullptr);
    // Gives the employees the template's times on every date from first to last (each date
    // takes its weekday's shifts), in one transaction; days outside the range keep theirs.
    // False, with nothing written, for a template that does not exist or an empty range.
    bool applyTemplate(const QStringList& userIds, int templateId, const DateTime& first,
                       const DateTime& last, PlanCount* count = nullptr);

    // The list with each employee's own row for the week, and the templates, as stored.
    struct Loaded
    {
        SchedEmployee employee;
        int overrides = 0; // UserSchedule rows for the week: more than one only in odd data
        ShiftRecord override;
    };
    bool readWeek(const DateTime& sunday, int filter, QVector<Loaded>& rows);
    bool readTemplates(QHash<int, ShiftRecord>& out);

private:
    bool guardedWrite(const std::function<bool()>& work);
    bool fail(Conflict c, const QString& text);
    bool run(Database::Statement& q, const QVariantList& binds);
    Database::Statement* prepare(const QString& sql);
    // The audit row of a change made inside guardedWrite; a failure fails the write.
    bool audited(const QString& table, const QString& key, const QString& action,
                 const QVariantMap& before, const QVariantMap& after);
    // Stores the weeks of the employees: apply(i, week) turns employee i's week as stored into
    // the week to store.
    bool storeRows(const DateTime& sunday, const QStringList& userIds,
                   const std::function<void(int, ShiftRecord&)>& apply);
    // The same over several weeks in one transaction: apply(w, i, week) for week w of sundays.
    // With count set nothing is written; count gets what would change. before, when set,
    // runs first inside the same transaction (reads the edits depend on). With onlyChanges a
    // week that apply leaves as it reads is not stored at all; the editors' saves store every
    // row the user edited.
    using WeekEdit = std::function<void(int, int, ShiftRecord&)>;
    bool storeWeeks(const QVector<DateTime>& sundays, const QStringList& userIds,
                    const WeekEdit& apply, PlanCount* count, const std::function<bool()>& before,
                    bool onlyChanges);
    // Whether storing result would change what the employee's week reads or holds.
    static bool bWeekChanges(const Loaded& row, const WeekParity& parity, const ShiftRecord& result,
                             const QHash<int, ShiftRecord>& templates);
    // Writes or removes one employee's override so that the week reads as result.
    bool storeWeek(Database::Statement& del, Database::Statement& ins, const Loaded& row,
                   const DateTime& sunday, const WeekParity& parity, const ShiftRecord& result,
                   const QHash<int, ShiftRecord>& templates);
    bool refuseExtraShifts(const QVector<int>& counts);

    Database& m_db;
    QObject* m_owner;
    std::deque<Database::Statement> m_statements;
    Conflict m_failure = Conflict::None;
    QString m_failureText;
};

// The schedule shown for an employee's week: the week's own row, else each day from the
// template of that day's week parity.
ShiftRecord displayedWeek(const SchedulePersistence::Loaded& row, const WeekParity& parity,
                          const QHash<int, ShiftRecord>& templates);
// True when the employee's templates give exactly this week, whichever day of the week a
// reader takes its week parity from.
bool bWeekMatchesTemplates(const SchedEmployee& e, const WeekParity& parity,
                           const QHash<int, ShiftRecord>& templates, const ShiftRecord& week);
