// Loading and storing the scheduler's views and templates, checked against what the punch
// station reads back, on every configured engine.
#include "AuditSupport.h"
#include "GuardedWrites.h"
#include "MessagePrompter.h"
#include "Schedule.h"
#include "SchedulePersistence.h"
#include "TestSupport.h"
#include "TimeCalc.h"

#include <QSqlQuery>
#include <QTest>
#include <functional>

namespace {

// Answers the store's questions: records each one, runs an action first, then answers.
class ScriptedPrompter : public MessagePrompter
{
public:
    ScriptedPrompter() { MessagePrompter::setInstance(this); }
    ~ScriptedPrompter() override { MessagePrompter::setInstance(nullptr); }
    int showMessage(const QString& text, const QString&, int style, QObject*, int) override
    {
        texts << text;
        styles << style;
        if (beforeAnswer)
            beforeAnswer();
        return answers.isEmpty() ? kAnswerSecond : answers.takeFirst();
    }
    QStringList texts;
    QList<int> styles;
    QList<int> answers;
    std::function<void()> beforeAnswer;
};

QString t(int h, int m)
{
    return DateTime::fromTime(h, m).toDbString();
}

void addEmployee(Database& db, const QString& id, const QString& name, const QVariant& week1,
                 const QVariant& week2)
{
    auto value = [](const QVariant& v) {
        return v.isValid() ? v : QVariant(QMetaType(QMetaType::Int));
    };
    QVERIFY2(db.execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, SchTempIdWeek1, "
                                       "SchTempIdWeek2) VALUES (?, ?, ?, ?)"),
                        {id, name, value(week1), value(week2)}),
             qPrintable(db.lastErrorText()));
}

// A template through the editor: each entry "d hh:mm-hh:mm" sets one shift on weekday d.
int makeTemplate(SchedulePersistence& store, const QString& name, const QStringList& shifts)
{
    TemplateEditor editor;
    SchedulePersistence::newTemplate(editor, name);
    for (const QString& s : shifts) {
        const int d = s.left(1).toInt();
        const auto from = DateTime::fromTime(s.mid(2, 2).toInt(), s.mid(5, 2).toInt());
        const auto to = DateTime::fromTime(s.mid(8, 2).toInt(), s.mid(11, 2).toInt());
        TimeFields f = PutTimeInTextField(editor.matrix, d, kHours);
        if (f.from1.isNoTime()) {
            f.from1 = from;
            f.to1 = to;
        } else {
            f.from2 = from;
            f.to2 = to;
        }
        if (!TextToMatrix(d, editor.matrix, f))
            return -1;
    }
    if (!store.MatrixToTable(editor) || editor.mode != TemplateMode::Editing)
        return -1;
    return editor.id;
}

// A day as the week cells show it: "08:00 - 16:00|" with "24:00" for a midnight end.
QString readerDay(const DaySchedule& s)
{
    auto cell = [](const DateTime& in, const DateTime& out) {
        if (in.isNoTime())
            return QString();
        const int end = out.secondsOfDay() == 0 ? 1440 : int(out.secondsOfDay() / 60);
        return cellText(int(in.secondsOfDay() / 60), end);
    };
    return cell(s.in1, s.out1) + QLatin1Char('|') + cell(s.in2, s.out2);
}

QString viewDay(const WeekView& v, int row, int d)
{
    return v.cells.cell(row, 2 * d) + QLatin1Char('|') + v.cells.cell(row, 2 * d + 1);
}

// The scheduler's week view, its day view of every day and the station's day and week
// lookups all read the same shifts for every employee of the week; returns the week view.
WeekView checkReadersAgree(Database& db, SchedulePersistence& store, const DateTime& sunday,
                           const QStringList& only = {})
{
    WeekView week;
    week.sunday = sunday;
    [&] { QVERIFY(store.ScheduleToTable(week)); }();
    for (int d = 0; d < 7; ++d) {
        const DateTime day = sunday.addDays(d);
        DayView dv;
        dv.date = day;
        [&] { QVERIFY(store.ScheduleToMatrix(dv)); }();
        [&] { QCOMPARE(dv.employees.size(), week.employees.size()); }();
        for (int r = 0; r < week.employees.size(); ++r) {
            const QString id = week.employees[r].userId;
            if (!only.isEmpty() && !only.contains(id))
                continue;
            DaySchedule ds;
            bGetDaySchedule(db, id, day, ds);
            WeekSchedule ws;
            bGetWeekSchedule(db, id, sunday, ws);
            const QString what = id + QLatin1Char(' ') + DateFormat::shortDate(day);
            [&] {
                QVERIFY2(viewDay(week, r, d) == readerDay(ds),
                         qPrintable(what + QStringLiteral(": week view ") + viewDay(week, r, d) +
                                    QStringLiteral(", station day ") + readerDay(ds)));
                QVERIFY2(readerDay(ws.day(d)) == readerDay(ds),
                         qPrintable(what + QStringLiteral(": station week ") +
                                    readerDay(ws.day(d)) + QStringLiteral(", station day ") +
                                    readerDay(ds)));
                const int dr = dv.rowOf(id);
                QVERIFY(dr >= 0);
                QCOMPARE(dv.matrix.row(dr),
                         cellsRow(week.cells.cell(r, 2 * d), week.cells.cell(r, 2 * d + 1)));
            }();
        }
    }
    return week;
}

// The station's reading of one day: "in1 out1 in2 out2", "-" for none; "none" without one.
QString stationDay(Database& db, const QString& id, const DateTime& date)
{
    DaySchedule ds;
    if (!bGetDaySchedule(db, id, date, ds))
        return QStringLiteral("none");
    auto hm = [](const DateTime& d) {
        return d.isNoTime() ? QStringLiteral("-") : DateFormat::hhmm24(d);
    };
    return QStringList{hm(ds.in1), hm(ds.out1), hm(ds.in2), hm(ds.out2)}.join(QLatin1Char(' '));
}

int count(Database& db, const QString& sql, const QVariantList& binds = {})
{
    return db.scalar(sql, binds).toInt();
}

void setCells(WeekView& v, const QString& id, int d, const QString& c1, const QString& c2 = {})
{
    const int r = v.rowOf(id);
    QVERIFY(r >= 0);
    v.cells.cell(r, 2 * d) = c1;
    v.cells.cell(r, 2 * d + 1) = c2;
    v.changed[std::size_t(r)] = 1;
    v.state = Changed;
}

void setDayRow(DayView& v, const QString& id, const TimeFields& f)
{
    const int r = v.rowOf(id);
    QVERIFY(r >= 0);
    QVERIFY(TextToMatrix(r, v.matrix, f));
    v.changed[std::size_t(r)] = 1;
    v.state = Changed;
}

TimeFields fields(int h1, int m1, int h2, int m2)
{
    return {DateTime::fromTime(h1, m1), DateTime::fromTime(h2, m2), DateTime::noTime(),
            DateTime::noTime()};
}

} // namespace

class TestSchedPersist : public QObject
{
    Q_OBJECT
private slots:
    // Templates, day overrides and week overrides, including a night shift across midnight,
    // read back by the station exactly as the scheduler shows them.
    void roundTrip_data() { addEngineRows(); }
    void roundTrip()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        SchedulePersistence store(*db);
        const int day = makeTemplate(store, QStringLiteral("Day"),
                                     {"1 08:00-16:00", "2 08:00-16:00", "3 08:00-12:00",
                                      "3 13:00-17:00", "4 08:00-16:00", "5 08:00-16:00"});
        const int night =
            makeTemplate(store, QStringLiteral("Night"), {"1 22:00-00:00", "2 00:00-06:00"});
        QVERIFY(day > 0 && night > 0 && day != night);
        addEmployee(*db, "001", "Alice", day, night);
        addEmployee(*db, "002", "Bob", QVariant(), QVariant());
        addEmployee(*db, "003", "Carol", night, 0);

        // Sunday 11 Jan 2026 begins week 3 (odd), 18 Jan week 4 (even).
        const DateTime odd = DateTime::fromDate(2026, 1, 11);
        const DateTime even = DateTime::fromDate(2026, 1, 18);
        WeekView w = checkReadersAgree(*db, store, odd);
        QCOMPARE(viewDay(w, w.rowOf("001"), 3), QStringLiteral("08:00 - 12:00|13:00 - 17:00"));
        QCOMPARE(viewDay(w, w.rowOf("003"), 1), QStringLiteral("22:00 - 24:00|"));
        QCOMPARE(viewDay(w, w.rowOf("003"), 2), QStringLiteral("00:00 - 06:00|"));
        w = checkReadersAgree(*db, store, even);
        QCOMPARE(viewDay(w, w.rowOf("001"), 1), QStringLiteral("22:00 - 24:00|"));
        QCOMPARE(viewDay(w, w.rowOf("003"), 1), QStringLiteral("|"));

        // Day override for an employee without templates, and one for a night worker.
        DayView dv;
        dv.date = DateTime::fromDate(2026, 1, 14); // Wednesday, odd week
        QVERIFY(store.ScheduleToMatrix(dv));
        setDayRow(dv, "002", fields(9, 0, 17, 0));
        setDayRow(dv, "003", fields(21, 0, 0, 0));
        QVERIFY(store.MatrixToSchedule(dv));
        QCOMPARE(dv.state, Saved);
        w = checkReadersAgree(*db, store, odd);
        QCOMPARE(viewDay(w, w.rowOf("002"), 3), QStringLiteral("09:00 - 17:00|"));
        QCOMPARE(viewDay(w, w.rowOf("002"), 1), QStringLiteral("|"));
        QCOMPARE(viewDay(w, w.rowOf("003"), 3), QStringLiteral("21:00 - 24:00|"));
        // The night worker's other days are still the template's.
        QCOMPARE(viewDay(w, w.rowOf("003"), 1), QStringLiteral("22:00 - 24:00|"));
        QCOMPARE(viewDay(w, w.rowOf("003"), 2), QStringLiteral("00:00 - 06:00|"));

        // Week override typed in the week cells: Monday night into Tuesday morning.
        w.state = Unchanged;
        setCells(w, "001", 1, "22:00 - 00:00");
        setCells(w, "001", 2, "00:00 - 06:00", "18:00 - 20:00");
        setCells(w, "001", 5, "");
        QVERIFY(store.WeekMatrixToSchedule(w));
        QCOMPARE(w.state, Saved);
        w = checkReadersAgree(*db, store, odd);
        QCOMPARE(viewDay(w, w.rowOf("001"), 1), QStringLiteral("22:00 - 24:00|"));
        QCOMPARE(viewDay(w, w.rowOf("001"), 2), QStringLiteral("00:00 - 06:00|18:00 - 20:00"));
        QCOMPARE(viewDay(w, w.rowOf("001"), 3), QStringLiteral("08:00 - 12:00|13:00 - 17:00"));
        QCOMPARE(viewDay(w, w.rowOf("001"), 5), QStringLiteral("|"));
        DaySchedule ds;
        QVERIFY(bGetDaySchedule(*db, "001", DateTime::fromDate(2026, 1, 12), ds));
        QCOMPARE(ds.in1, DateTime::fromTime(22, 0));
        QCOMPARE(ds.out1, DateTime::fromTime(0, 0));
        // Stored as the station matches it: the week's Sunday, time-of-day shift values.
        QCOMPARE(count(*db, "SELECT COUNT(*) FROM UserSchedule WHERE UserId = ? AND StartDate = ?",
                       {"001", odd.toDbString()}),
                 1);
        // The even week was never touched.
        checkReadersAgree(*db, store, even);
        QCOMPARE(count(*db, "SELECT COUNT(*) FROM UserSchedule"), 3);
    }

    // Week 53 of 2026 runs into week 1 of 2027, both odd; in 2028 week 54 (even) is followed
    // by week 1 (odd) within one Sunday-to-Saturday week, where the station's day lookup and
    // its week lookup take different templates until the week is saved.
    void newYearWeek_data() { addEngineRows(); }
    void newYearWeek()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        SchedulePersistence store(*db);
        const int early = makeTemplate(store, QStringLiteral("Early"),
                                       {"1 06:00-14:00", "4 06:00-14:00", "5 06:00-14:00"});
        const int late = makeTemplate(store, QStringLiteral("Late"),
                                      {"0 10:00-18:00", "1 14:00-22:00", "5 14:00-22:00"});
        addEmployee(*db, "001", "Alice", early, late);

        WeekView w = checkReadersAgree(*db, store, DateTime::fromDate(2026, 12, 27));
        QCOMPARE(viewDay(w, 0, 1), QStringLiteral("06:00 - 14:00|"));      // 28 Dec, week 53
        QCOMPARE(viewDay(w, 0, 5), QStringLiteral("06:00 - 14:00|"));      // 1 Jan, week 1
        w = checkReadersAgree(*db, store, DateTime::fromDate(2027, 1, 3)); // week 2, even
        QCOMPARE(viewDay(w, 0, 1), QStringLiteral("14:00 - 22:00|"));
        w = checkReadersAgree(*db, store, DateTime::fromDate(2026, 12, 20)); // week 52, even
        QCOMPARE(viewDay(w, 0, 1), QStringLiteral("14:00 - 22:00|"));

        // Sunday 31 Dec 2028 is in week 54, Monday 1 Jan 2029 in week 1.
        const DateTime sunday = DateTime::fromDate(2028, 12, 31);
        QVERIFY(bEvenWeek(sunday));
        QVERIFY(!bEvenWeek(sunday.addDays(1)));
        WeekView split;
        split.sunday = sunday;
        QVERIFY(store.ScheduleToTable(split));
        // Each day shows what the station enforces at a punch: that day's own parity.
        QCOMPARE(viewDay(split, 0, 0), QStringLiteral("10:00 - 18:00|"));
        QCOMPARE(viewDay(split, 0, 1), QStringLiteral("06:00 - 14:00|"));
        DaySchedule ds;
        QVERIFY(bGetDaySchedule(*db, "001", sunday.addDays(1), ds));
        QCOMPARE(readerDay(ds), viewDay(split, 0, 1));
        // Saved as shown, the week gets its own row and every lookup reads the view.
        split.changed[0] = 1;
        split.state = Changed;
        QVERIFY(store.WeekMatrixToSchedule(split));
        const WeekView after = checkReadersAgree(*db, store, sunday);
        for (int d = 0; d < 7; ++d)
            QCOMPARE(viewDay(after, 0, d), viewDay(split, 0, d));
    }

    void emptyEmployeeTable_data() { addEngineRows(); }
    void emptyEmployeeTable()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        SchedulePersistence store(*db);
        QVERIFY(makeTemplate(store, QStringLiteral("Day"), {"1 08:00-16:00"}) > 0);
        DayView dv;
        dv.date = DateTime::fromDate(2026, 3, 4);
        QVERIFY(store.ScheduleToMatrix(dv));
        QCOMPARE(dv.employees.size(), 0);
        QCOMPARE(dv.matrix.rows(), 0);
        QVERIFY(dv.changed.empty());
        WeekView wv;
        wv.sunday = DateTime::fromDate(2026, 3, 4);
        QVERIFY(store.ScheduleToTable(wv));
        QCOMPARE(wv.sunday, DateTime::fromDate(2026, 3, 1));
        QCOMPARE(wv.cells.rows(), 0);
        QVERIFY(store.MatrixToSchedule(dv));
        QVERIFY(store.WeekMatrixToSchedule(wv));
        QCOMPARE(count(*db, "SELECT COUNT(*) FROM UserSchedule"), 0);
    }

    // Rows are employees: two people of one name keep their own schedules, also when the list
    // changes between loading and saving.
    void sameNameEmployees_data() { addEngineRows(); }
    void sameNameEmployees()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        auto other = scratch.open();
        SchedulePersistence store(*db);
        addEmployee(*db, "011", "Pat Smith", 0, 0);
        addEmployee(*db, "010", "Pat Smith", 0, 0);
        addEmployee(*db, "020", "Zoe", 0, 0);
        const DateTime date = DateTime::fromDate(2026, 5, 6);

        DayView dv;
        dv.date = date;
        QVERIFY(store.ScheduleToMatrix(dv));
        QCOMPARE(dv.employees[0].userId, QStringLiteral("010"));
        QCOMPARE(dv.employees[1].userId, QStringLiteral("011"));
        setDayRow(dv, "011", fields(6, 0, 10, 0));
        setDayRow(dv, "010", fields(14, 0, 18, 0));
        // Someone sorting first arrives before the save.
        addEmployee(*other, "005", "Aaron", 0, 0);
        QVERIFY(store.MatrixToSchedule(dv));

        WeekView w = checkReadersAgree(*db, store, dSundayOfWeek(date));
        QCOMPARE(w.employees.size(), 4);
        QCOMPARE(viewDay(w, w.rowOf("010"), 3), QStringLiteral("14:00 - 18:00|"));
        QCOMPARE(viewDay(w, w.rowOf("011"), 3), QStringLiteral("06:00 - 10:00|"));
        QCOMPARE(viewDay(w, w.rowOf("005"), 3), QStringLiteral("|"));
        QCOMPARE(count(*db, "SELECT COUNT(*) FROM UserSchedule WHERE UserId IN ('005', '020')"), 0);

        w.state = Unchanged;
        setCells(w, "010", 4, "07:00 - 11:00");
        QVERIFY(other->execute(QStringLiteral("DELETE FROM UserInfo WHERE UserId = '005'")));
        QVERIFY(store.WeekMatrixToSchedule(w));
        w = checkReadersAgree(*db, store, dSundayOfWeek(date));
        QCOMPARE(viewDay(w, w.rowOf("010"), 4), QStringLiteral("07:00 - 11:00|"));
        QCOMPARE(viewDay(w, w.rowOf("011"), 4), QStringLiteral("|"));
        QCOMPARE(viewDay(w, w.rowOf("011"), 3), QStringLiteral("06:00 - 10:00|"));
    }

    // A save that meets another user's lock writes nothing, stays Changed after Cancel, and
    // writes everything after Retry once the lock is gone.
    void lockedSave_data() { addEngineRows(); }
    void lockedSave()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open(300);
        auto other = scratch.open(300);
        SchedulePersistence store(*db);
        addEmployee(*db, "001", "Alice", 0, 0);
        addEmployee(*db, "002", "Bob", 0, 0);
        const DateTime date = DateTime::fromDate(2026, 5, 6);
        const DateTime sunday = dSundayOfWeek(date);
        QVERIFY(db->execute(QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, WedIn1, "
                                           "WedOut1) VALUES ('002', ?, ?, ?)"),
                            {sunday.toDbString(), t(8, 0), t(9, 0)}));

        DayView dv;
        dv.date = date;
        QVERIFY(store.ScheduleToMatrix(dv));
        setDayRow(dv, "001", fields(6, 0, 10, 0));
        setDayRow(dv, "002", fields(12, 0, 16, 0));

        // SQLite: a writer's lock on the file. PostgreSQL: a lock on Bob's row only, so that
        // Alice's row is written before the lock is met and must be undone.
        auto lock = [&] {
            QVERIFY(other->beginWrite());
            if (scratch.isPostgres())
                QVERIFY(other->execute(
                    QStringLiteral("SELECT * FROM UserSchedule WHERE UserId = '002' FOR UPDATE")));
            else
                QVERIFY(other->execute(QStringLiteral("UPDATE Config SET UserDigits = 3")));
        };
        lock();
        {
            ScriptedPrompter prompter;
            prompter.answers << kAnswerSecond; // Cancel
            QVERIFY(!store.MatrixToSchedule(dv));
            QCOMPARE(prompter.texts, QStringList{guardedMessage(Conflict::LockedOnUpdate, false)});
            QCOMPARE(prompter.styles, QList<int>{kRetryCancel});
        }
        QCOMPARE(dv.state, Changed);
        other->rollback();
        QCOMPARE(count(*db, "SELECT COUNT(*) FROM UserSchedule"), 1);
        QCOMPARE(count(*db,
                       "SELECT COUNT(*) FROM UserSchedule WHERE UserId = '002' AND "
                       "WedOut1 = ?",
                       {t(9, 0)}),
                 1);

        lock();
        {
            ScriptedPrompter prompter;
            prompter.answers << kAnswerFirst; // Retry, once the other user has finished
            prompter.beforeAnswer = [&] { other->rollback(); };
            QVERIFY(store.MatrixToSchedule(dv));
            QCOMPARE(prompter.texts.size(), 1);
        }
        QCOMPARE(dv.state, Saved);
        const WeekView w = checkReadersAgree(*db, store, sunday);
        QCOMPARE(viewDay(w, w.rowOf("001"), 3), QStringLiteral("06:00 - 10:00|"));
        QCOMPARE(viewDay(w, w.rowOf("002"), 3), QStringLiteral("12:00 - 16:00|"));
    }

    // The override rules: a day or week equal to the template needs no row of its own; a
    // different one is stored whole, keeping the template's other days.
    void overrideRules_data() { addEngineRows(); }
    void overrideRules()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        SchedulePersistence store(*db);
        const int day = makeTemplate(store, QStringLiteral("Day"),
                                     {"1 08:00-16:00", "2 08:00-16:00", "3 08:00-16:00"});
        addEmployee(*db, "001", "Alice", day, day);
        const DateTime wed = DateTime::fromDate(2026, 5, 6);
        const DateTime sunday = dSundayOfWeek(wed);
        auto overrides = [&] { return count(*db, "SELECT COUNT(*) FROM UserSchedule"); };

        // Equal to the template, no row: nothing written.
        DayView dv;
        dv.date = wed;
        QVERIFY(store.ScheduleToMatrix(dv));
        setDayRow(dv, "001", fields(8, 0, 16, 0));
        QVERIFY(store.MatrixToSchedule(dv));
        QCOMPARE(overrides(), 0);

        // Different: a row whose other days are the template's.
        QVERIFY(store.ScheduleToMatrix(dv));
        setDayRow(dv, "001", fields(9, 0, 12, 0));
        QVERIFY(store.MatrixToSchedule(dv));
        QCOMPARE(overrides(), 1);
        WeekView w = checkReadersAgree(*db, store, sunday);
        QCOMPARE(viewDay(w, 0, 1), QStringLiteral("08:00 - 16:00|"));
        QCOMPARE(viewDay(w, 0, 3), QStringLiteral("09:00 - 12:00|"));

        // The template's times typed back into the week: the row goes.
        w.state = Unchanged;
        setCells(w, "001", 3, "08:00 - 16:00");
        QVERIFY(store.WeekMatrixToSchedule(w));
        QCOMPARE(overrides(), 0);

        // One cell emptied where the template has a shift: a row with that day empty.
        QVERIFY(store.ScheduleToTable(w));
        setCells(w, "001", 2, "");
        QVERIFY(store.WeekMatrixToSchedule(w));
        QCOMPARE(overrides(), 1);
        DaySchedule ds;
        QVERIFY(bGetDaySchedule(*db, "001", sunday.addDays(2), ds));
        QVERIFY(ds.in1.isNoTime());
        QVERIFY(bGetDaySchedule(*db, "001", sunday.addDays(1), ds));
        QCOMPARE(ds.in1, DateTime::fromTime(8, 0));

        // The day set back to the template's: the whole week equals it again, the row goes.
        dv.date = sunday.addDays(2);
        QVERIFY(store.ScheduleToMatrix(dv));
        setDayRow(dv, "001", fields(8, 0, 16, 0));
        QVERIFY(store.MatrixToSchedule(dv));
        QCOMPARE(overrides(), 0);
        checkReadersAgree(*db, store, sunday);

        // Every day emptied: a week of the employee's own with no shift at all, so the station
        // finds no shift on the template's days either.
        QVERIFY(store.ScheduleToTable(w));
        for (int d = 0; d < 7; ++d)
            setCells(w, "001", d, "");
        QVERIFY(store.WeekMatrixToSchedule(w));
        QCOMPARE(overrides(), 1);
        for (int d = 1; d <= 3; ++d) {
            QVERIFY(bGetDaySchedule(*db, "001", sunday.addDays(d), ds));
            QVERIFY(ds.in1.isNoTime() && ds.in2.isNoTime());
        }
        checkReadersAgree(*db, store, sunday);
    }

    // Copying a week forward and applying a template over dates: one transaction each, the
    // count asked first says what the store then changes, the station reads the result, and a
    // week that ends up as the templates give it keeps no row of its own.
    void planWeeks_data() { addEngineRows(); }
    void planWeeks()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        SchedulePersistence store(*db);
        const int day = makeTemplate(store, QStringLiteral("Day"), {"1 08:00-16:00"});
        const int late = makeTemplate(store, QStringLiteral("Late"), {"2 14:00-22:00"});
        addEmployee(*db, "001", "Alice", day, day);
        addEmployee(*db, "002", "Bob", day, day);
        addEmployee(*db, "003", "Carol", QVariant(), QVariant()); // no schedule: nothing to copy
        const DateTime sunday = DateTime::fromDate(2026, 5, 3);
        auto rows = [&] { return count(*db, "SELECT COUNT(*) FROM UserSchedule"); };

        // Alice's week of her own: Monday 09:00 - 12:00. Bob keeps the template.
        WeekView w;
        w.sunday = sunday;
        QVERIFY(store.ScheduleToTable(w));
        setCells(w, "001", 1, "09:00 - 12:00");
        QVERIFY(store.WeekMatrixToSchedule(w));
        QCOMPARE(rows(), 1);
        const QStringList everyone{"001", "002", "003"};

        SchedulePersistence::PlanCount plan;
        QVERIFY(store.copyWeek(sunday.addDays(3), everyone, 3, &plan));
        QCOMPARE(plan.weeks, 3);
        QCOMPARE(plan.employees, 1);
        QCOMPARE(plan.employeeWeeks, 3);
        QCOMPARE(rows(), 1); // counting writes nothing
        const int logged = auditsupport::auditLines(*db).size();
        QVERIFY(store.copyWeek(sunday.addDays(3), everyone, 3));
        QCOMPARE(rows(), 4);
        for (int wk = 1; wk <= 3; ++wk) {
            const DateTime mon = sunday.addDays(7 * wk + 1);
            QCOMPARE(stationDay(*db, "001", mon), QStringLiteral("09:00 12:00 - -"));
            QCOMPARE(stationDay(*db, "002", mon), QStringLiteral("08:00 16:00 - -"));
            QCOMPARE(stationDay(*db, "003", mon), QStringLiteral("none"));
        }
        QCOMPARE(stationDay(*db, "001", sunday.addDays(29)), QStringLiteral("08:00 16:00 - -"));
        const QStringList audited = auditsupport::auditLines(*db).mid(logged);
        QCOMPARE(audited.size(), 3);
        for (const QString& line : audited)
            QVERIFY2(line.startsWith(QStringLiteral("UserSchedule|001 ")), qPrintable(line));
        // The same copy again changes nothing.
        QVERIFY(store.copyWeek(sunday, everyone, 3, &plan));
        QCOMPARE(plan.employeeWeeks, 0);

        // Alice's week set back to the template and copied forward takes her own weeks away.
        QVERIFY(store.ScheduleToTable(w));
        setCells(w, "001", 1, "08:00 - 16:00");
        QVERIFY(store.WeekMatrixToSchedule(w));
        QVERIFY(store.copyWeek(sunday, {"001"}, 3));
        QCOMPARE(rows(), 0);

        // Late from Wednesday 6 May to Tuesday 12 May for Bob: the first week keeps its
        // Monday, the second takes Late's Tuesday and loses the template's Monday.
        QVERIFY(store.applyTemplate({"002"}, late, sunday.addDays(3), sunday.addDays(9), &plan));
        QCOMPARE(plan.weeks, 1);
        QCOMPARE(plan.employees, 1);
        QVERIFY(store.applyTemplate({"002"}, late, sunday.addDays(3), sunday.addDays(9)));
        QCOMPARE(stationDay(*db, "002", sunday.addDays(1)), QStringLiteral("08:00 16:00 - -"));
        QCOMPARE(stationDay(*db, "002", sunday.addDays(8)), QStringLiteral("- - - -"));
        QCOMPARE(stationDay(*db, "002", sunday.addDays(9)), QStringLiteral("14:00 22:00 - -"));
        QCOMPARE(stationDay(*db, "002", sunday.addDays(10)), QStringLiteral("- - - -"));
        QCOMPARE(rows(), 1);
        // A template that does not exist and a range that ends before it starts are refused.
        QVERIFY(!store.applyTemplate({"002"}, late + day + 100, sunday, sunday.addDays(6)));
        QVERIFY(!store.applyTemplate({"002"}, late, sunday.addDays(6), sunday));
        QCOMPARE(rows(), 1);
    }

    // Weeks of an employee's own, listed from a week on and by the template week that reads
    // them; re-assigning a template with a reset removes those of that template's weeks from
    // then on, audited, and keeps the earlier ones and those of the other template's weeks.
    void resetOwnWeeks_data() { addEngineRows(); }
    void resetOwnWeeks()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        SchedulePersistence store(*db);
        const int day = makeTemplate(store, QStringLiteral("Day"), {"1 08:00-16:00"});
        const int late = makeTemplate(store, QStringLiteral("Late"), {"1 14:00-22:00"});
        addEmployee(*db, "001", "Alice", day, day);
        addEmployee(*db, "002", "Bob", day, day);
        const DateTime first = DateTime::fromDate(2026, 5, 3);
        // Alice has weeks of her own from two weeks before `from` to three weeks after it.
        WeekView w;
        w.sunday = first;
        QVERIFY(store.ScheduleToTable(w));
        setCells(w, "001", 1, "09:00 - 12:00");
        QVERIFY(store.WeekMatrixToSchedule(w));
        QVERIFY(store.copyWeek(first, {"001"}, 5));
        const DateTime from = first.addDays(14);
        QCOMPARE(store.ownWeeks({"001", "002"}, from).value("001").size(), 4);
        QVERIFY(!store.ownWeeks({"001", "002"}, from).contains("002"));
        const QVector<DateTime> odd = store.ownWeeks({"001"}, from, 1).value("001");
        const QVector<DateTime> even = store.ownWeeks({"001"}, from, 2).value("001");
        QCOMPARE(odd.size() + even.size(), 4);
        QCOMPARE(odd.size(), 2);
        for (const DateTime& s : odd)
            QVERIFY(!WeekParity(s).even[3]);

        const int logged = auditsupport::auditLines(*db).size();
        QVERIFY(store.assignTemplate({"001"}, 1, late, from));
        QCOMPARE(store.ownWeeks({"001"}, from, 1).value("001").size(), 0);
        QCOMPARE(store.ownWeeks({"001"}, from, 2).value("001"), even);
        QCOMPARE(store.ownWeeks({"001"}, first).value("001").size(), 4); // two before `from`
        for (const DateTime& s : odd)
            QCOMPARE(stationDay(*db, "001", s.addDays(1)), QStringLiteral("14:00 22:00 - -"));
        const QStringList audited = auditsupport::auditLines(*db).mid(logged);
        QCOMPARE(audited.size(), 3);
        QVERIFY(audited[0].startsWith(QStringLiteral("UserInfo|001|update|")));
        for (int i = 1; i < 3; ++i)
            QVERIFY2(audited[i].startsWith(QStringLiteral("UserSchedule|001 ") +
                                           odd[i - 1].toDbString().left(10) +
                                           QStringLiteral("|delete|")),
                     qPrintable(audited[i]));
        // Without a reset the weeks of her own stay.
        QVERIFY(store.assignTemplate({"001"}, 2, late));
        QCOMPARE(store.ownWeeks({"001"}, from, 2).value("001"), even);
    }

    // Stored rows the model cannot hold load rounded, a week stored twice shows one of its
    // rows, and nothing is written back for an employee who was not edited.
    void oddStoredData_data() { addEngineRows(); }
    void oddStoredData()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        SchedulePersistence store(*db);
        addEmployee(*db, "001", "Alice", 0, 0);
        addEmployee(*db, "002", "Bob", 0, 0);
        const DateTime sunday = DateTime::fromDate(2026, 5, 3);
        const QString insert = QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, "
                                              "MonIn1, MonOut1, TueIn1, TueOut1) "
                                              "VALUES (?, ?, ?, ?, ?, ?)");
        QVERIFY(db->execute(insert,
                            {"001", sunday.toDbString(), t(8, 7), t(16, 0), t(16, 0), t(8, 0)}));
        const QVariant none(QMetaType(QMetaType::QString));
        QVERIFY(db->execute(insert, {"002", sunday.toDbString(), t(6, 0), t(7, 0), none, none}));
        QVERIFY(db->execute(insert, {"002", sunday.toDbString(), t(9, 0), t(10, 0), none, none}));

        WeekView w;
        w.sunday = sunday;
        QVERIFY(store.ScheduleToTable(w));
        QCOMPARE(viewDay(w, w.rowOf("001"), 1), QStringLiteral("08:00 - 16:00|"));
        QCOMPARE(viewDay(w, w.rowOf("001"), 2), QStringLiteral("|"));
        const QString bobMonday = viewDay(w, w.rowOf("002"), 1);
        QVERIFY2(bobMonday == QLatin1String("06:00 - 07:00|") ||
                     bobMonday == QLatin1String("09:00 - 10:00|"),
                 qPrintable(bobMonday));

        // Bob edited: his week becomes one row. Alice untouched keeps her stored times.
        setCells(w, "002", 4, "12:00 - 13:00");
        QVERIFY(store.WeekMatrixToSchedule(w));
        QCOMPARE(count(*db, "SELECT COUNT(*) FROM UserSchedule WHERE UserId = '002'"), 1);
        QCOMPARE(count(*db,
                       "SELECT COUNT(*) FROM UserSchedule WHERE UserId = '001' AND "
                       "MonIn1 = ? AND TueIn1 = ?",
                       {t(8, 7), t(16, 0)}),
                 1);
        // The station reads Alice's odd row as stored; Bob's week reads as the scheduler shows.
        const WeekView after = checkReadersAgree(*db, store, sunday, {"002"});
        QCOMPARE(viewDay(after, after.rowOf("002"), 1), bobMonday);
        QCOMPARE(viewDay(after, after.rowOf("002"), 4), QStringLiteral("12:00 - 13:00|"));

        // Alice edited on another day: her stored Monday is kept as stored.
        DayView dv;
        dv.date = sunday.addDays(3);
        QVERIFY(store.ScheduleToMatrix(dv));
        setDayRow(dv, "001", fields(10, 0, 11, 0));
        QVERIFY(store.MatrixToSchedule(dv));
        QCOMPARE(count(*db,
                       "SELECT COUNT(*) FROM UserSchedule WHERE UserId = '001' AND "
                       "MonIn1 = ? AND WedIn1 = ?",
                       {t(8, 7), t(10, 0)}),
                 1);
    }

    // Deleting a template zeroes exactly the references to it, in employees and defaults.
    void deleteTemplate_data() { addEngineRows(); }
    void deleteTemplate()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        SchedulePersistence store(*db);
        const int gone = makeTemplate(store, QStringLiteral("Day"), {"1 08:00-16:00"});
        const int kept = makeTemplate(store, QStringLiteral("Day Shift"), {"1 09:00-17:00"});
        addEmployee(*db, "001", "A", gone, kept);
        addEmployee(*db, "002", "B", kept, gone);
        addEmployee(*db, "003", "C", gone, gone);
        addEmployee(*db, "004", "D", kept, kept);
        addEmployee(*db, "005", "E", QVariant(), QVariant());
        QVERIFY(db->execute(QStringLiteral("INSERT INTO \"Default\" (Week1Template, "
                                           "Week2Template) VALUES (?, ?)"),
                            {gone, kept}));

        QCOMPARE(store.nTemplateUsers(gone), 3);
        QCOMPARE(SchedulePersistence::sDeleteQuestion(QStringLiteral("Day"), 3),
                 QStringLiteral("Are you sure you want to delete the Day template? \rThere will "
                                "be  3 employees affected!"));
        QCOMPARE(SchedulePersistence::sDeleteQuestion(QStringLiteral("Day"), 0),
                 QStringLiteral("Are you sure you want to delete the Day template? "));

        TemplateEditor editor;
        QVERIFY(store.loadTemplate(editor, gone));
        const int logged = auditsupport::auditLines(*db).size();
        {
            // Another user holds an employee: the deletion is refused and logs nothing.
            auto other = scratch.open();
            QVERIFY(other->beginWrite());
            QVERIFY(other->execute(QStringLiteral("UPDATE UserInfo SET Name = Name WHERE "
                                                  "UserId = '003'")));
            ScriptedPrompter prompter; // Cancel
            auto mine = scratch.open(200);
            SchedulePersistence blocked(*mine);
            QVERIFY(!blocked.deleteTemplate(editor));
            other->rollback();
            QCOMPARE(auditsupport::auditLines(*db).size(), logged);
            QCOMPARE(count(*db, "SELECT COUNT(*) FROM ScheduleTemplate"), 2);
        }
        QVERIFY(store.deleteTemplate(editor));
        // One row for each employee and for the defaults that lose the template, with the
        // weeks cleared, then the template's own.
        const QString g = QString::number(gone);
        QStringList audited = auditsupport::auditLines(*db).mid(logged);
        QCOMPARE(audited.size(), 5);
        const QString last = audited.takeLast();
        QVERIFY2(last.startsWith(QStringLiteral("ScheduleTemplate|%1|delete|").arg(g)),
                 qPrintable(last));
        QCOMPARE(
            audited,
            (QStringList{QStringLiteral("UserInfo|001|update|{\"SchTempIdWeek1\":[%1,0]}").arg(g),
                         QStringLiteral("UserInfo|002|update|{\"SchTempIdWeek2\":[%1,0]}").arg(g),
                         QStringLiteral("UserInfo|003|update|{\"SchTempIdWeek1\":[%1,0],"
                                        "\"SchTempIdWeek2\":[%1,0]}")
                             .arg(g),
                         QStringLiteral("Default||update|{\"Week1Template\":[%1,0]}").arg(g)}));
        QCOMPARE(editor.mode, TemplateMode::None);
        QCOMPARE(editor.state, Unchanged);

        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT UserId, SchTempIdWeek1, SchTempIdWeek2 FROM "
                                            "UserInfo ORDER BY UserId")));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1:%2:%3")
                        .arg(q.value(0).toString(),
                             q.value(1).isNull() ? QStringLiteral("-") : q.value(1).toString(),
                             q.value(2).isNull() ? QStringLiteral("-") : q.value(2).toString());
        const QString k = QString::number(kept);
        QCOMPARE(rows, (QStringList{"001:0:" + k, "002:" + k + ":0", "003:0:0",
                                    "004:" + k + ":" + k, "005:-:-"}));
        QCOMPARE(count(*db, "SELECT Week1Template FROM \"Default\""), 0);
        QCOMPARE(count(*db, "SELECT Week2Template FROM \"Default\""), kept);
        QCOMPARE(count(*db, "SELECT COUNT(*) FROM ScheduleTemplate"), 1);

        // An assignment to the deleted ID stores 0 and a list shows it blank.
        QVERIFY(store.assignTemplate({"004"}, 1, gone));
        QCOMPARE(count(*db, "SELECT SchTempIdWeek1 FROM UserInfo WHERE UserId = '004'"), 0);
        QCOMPARE(SchedulePersistence::nShownTemplate(gone, store.templates(false)), 0);
        QCOMPARE(SchedulePersistence::nShownTemplate(kept, store.templates(false)), kept);
    }

    // Templates are named, renamed and assigned by their ID: "Day" never stands for
    // "Day Shift".
    void templatesById_data() { addEngineRows(); }
    void templatesById()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        SchedulePersistence store(*db);
        const int shift = makeTemplate(store, QStringLiteral("Day Shift"), {"2 09:00-17:00"});
        const int day = makeTemplate(store, QStringLiteral("Day"), {"1 22:00-00:00"});
        addEmployee(*db, "001", "A", 0, 0);
        addEmployee(*db, "002", "B", 0, 0);
        addEmployee(*db, "003", "C", 0, 0);

        const auto byName = store.templates(true);
        QCOMPARE(byName.size(), 2);
        QCOMPARE(byName[0].id, day);
        QCOMPARE(byName[1].id, shift);

        QVERIFY(store.assignTemplate({"001", "003"}, 1, shift));
        QVERIFY(store.assignTemplate({"003"}, 2, day));
        QCOMPARE(count(*db, "SELECT COUNT(*) FROM UserInfo WHERE SchTempIdWeek1 = ?", {shift}), 2);
        QCOMPARE(count(*db, "SELECT SchTempIdWeek2 FROM UserInfo WHERE UserId = '003'"), day);
        QVERIFY(store.assignTemplate({"001"}, 1, 0));
        QCOMPARE(count(*db, "SELECT SchTempIdWeek1 FROM UserInfo WHERE UserId = '001'"), 0);

        // The filter lists the users of one template in either week.
        store.filterTemplateId = day;
        DayView dv;
        dv.date = DateTime::fromDate(2026, 5, 4);
        QVERIFY(store.ScheduleToMatrix(dv));
        QCOMPARE(dv.employees.size(), 1);
        QCOMPARE(dv.employees[0].userId, QStringLiteral("003"));
        store.filterTemplateId = 0;

        // Loading and storing a template keeps its midnight end.
        TemplateEditor editor;
        QVERIFY(store.loadTemplate(editor, day));
        QCOMPARE(editor.name, QStringLiteral("Day"));
        QCOMPARE(int(editor.matrix.at(23, 1)), 15);
        QCOMPARE(int(editor.matrix.at(kHours, 1)), 0);
        QVERIFY(TextToMatrix(3, editor.matrix, fields(7, 0, 8, 0)));
        QVERIFY(store.MatrixToTable(editor));
        QCOMPARE(editor.state, Saved);
        TemplateEditor again;
        QVERIFY(store.loadTemplate(again, day));
        QCOMPARE(again.matrix.row(1), editor.matrix.row(1));
        QCOMPARE(again.matrix.row(3), editor.matrix.row(3));

        // Renaming: never to a name in use or to nothing, and not before the template is stored.
        QVERIFY(!store.renameTemplate(editor, QStringLiteral("Day Shift")));
        QVERIFY(!store.renameTemplate(editor, QStringLiteral("DAY SHIFT")));
        QVERIFY(!store.renameTemplate(editor, QString()));
        QVERIFY(!store.renameTemplate(editor, QString(kTemplateNameLength + 1, QLatin1Char('x'))));
        QCOMPARE(editor.name, QStringLiteral("Day"));
        // Its own name in other letters is no other template's.
        QVERIFY(store.renameTemplate(editor, QStringLiteral("DAY")));
        QVERIFY(store.renameTemplate(editor, QStringLiteral("Days")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT TempName FROM ScheduleTemplate WHERE "
                                           "SchedTempId = ?"),
                            {day})
                     .toString(),
                 QStringLiteral("Days"));
        TemplateEditor fresh;
        SchedulePersistence::newTemplate(fresh, QStringLiteral("New"));
        QVERIFY(!store.renameTemplate(fresh, QStringLiteral("Newer")));
        QVERIFY(!store.bTemplateNameExists(QStringLiteral("Newer")));

        // A template deleted at another workstation loads empty and is not saved over.
        QVERIFY(db->execute(QStringLiteral("DELETE FROM ScheduleTemplate WHERE SchedTempId = ?"),
                            {shift}));
        TemplateEditor stale;
        QVERIFY(!store.loadTemplate(stale, shift));
        QCOMPARE(nTimesInRow(stale.matrix, 2, kHours), 0);
        ScriptedPrompter prompter;
        QVERIFY(TextToMatrix(2, stale.matrix, fields(7, 0, 8, 0)));
        QVERIFY(!store.MatrixToTable(stale));
        QCOMPARE(prompter.texts.size(), 1);
        QCOMPARE(count(*db, "SELECT COUNT(*) FROM ScheduleTemplate"), 1);
    }

    // Every schedule save leaves its audit rows in its own transaction: a template made,
    // renamed and deleted, an assignment, and a week's override stored and dropped.
    void savesAudited_data() { addEngineRows(); }
    void savesAudited()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        SchedulePersistence store(*db);
        const int id = makeTemplate(store, QStringLiteral("Day"), {"1 08:00-16:00"});
        QVERIFY(id > 0);
        const QString key = QString::number(id);
        addEmployee(*db, "001", "Alice", QVariant(), QVariant());
        QVERIFY(store.assignTemplate({QStringLiteral("001")}, 1, id));
        TemplateEditor editor;
        QVERIFY(store.loadTemplate(editor, id));
        QVERIFY(store.renameTemplate(editor, QStringLiteral("Days")));

        const DateTime mon = DateTime::fromDate(2026, 5, 4);
        DayView dv;
        dv.date = mon;
        QVERIFY(store.ScheduleToMatrix(dv));
        setDayRow(dv, "001", fields(9, 0, 12, 0));
        QVERIFY(store.MatrixToSchedule(dv));
        QVERIFY(store.ScheduleToMatrix(dv));
        setDayRow(dv, "001", fields(8, 0, 16, 0)); // the template's again: the row goes
        QVERIFY(store.MatrixToSchedule(dv));
        QVERIFY(store.deleteTemplate(editor));

        const QStringList lines = auditsupport::auditLines(*db);
        const QString week = QStringLiteral("UserSchedule|001 ") +
                             dSundayOfWeek(mon).toDbString().left(10) + QLatin1Char('|');
        const QStringList expected{
            QStringLiteral("ScheduleTemplate|%1|insert|").arg(key),
            QStringLiteral("UserInfo|001|update|{\"SchTempIdWeek1\":[null,%1]}").arg(key),
            QStringLiteral("ScheduleTemplate|%1|update|{\"TempName\":[\"Day\",\"Days\"]}").arg(key),
            week + QStringLiteral("insert|"),
            week + QStringLiteral("delete|"),
            QStringLiteral("UserInfo|001|update|{\"SchTempIdWeek1\":[%1,0]}").arg(key),
            QStringLiteral("ScheduleTemplate|%1|delete|").arg(key)};
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i]));
        QVERIFY2(lines[0].contains(QStringLiteral("\"MonIn1\":[null,\"1899-12-30 08:00:00\"]")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[3].contains(QStringLiteral("\"MonIn1\":[null,\"1899-12-30 09:00:00\"]")),
                 qPrintable(lines[3]));
    }
};

QTEST_GUILESS_MAIN(TestSchedPersist)
#include "tst_schedpersist.moc"
