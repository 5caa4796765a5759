/*
 * Builds a complete demo database: a new file is created and opened, filled with settings,
 * schedule templates, employees and three weeks of clock records, and deleted again if any part of
 * the filling fails. The main rows go in as one transaction. Reports, hand corrections,
 * fingerprints and personal details follow after its commit, because they work on the finished
 * rows or open their own transaction. Clock times are laid out relative to the current time, so
 * the demo always looks recent.
 */
#include "DemoData.h"
#include "DemoAdmin.h"
#include "DemoFingerprints.h"

#include "Audit.h"
#include "Clock.h"
#include "Database.h"
#include "Passwords.h"
#include "Schema.h"
#include "StandardReports.h"
#include "TimeCalc.h"

#include <QFile>
#include <QRandomGenerator>

#include <array>

namespace {

// A person has no ID here: fillDemoData derives it from the position in kPeople, the first being
// 101. Inserting or moving an entry therefore changes who the IDs in addDemoWeeks and
// addDemoCorrections refer to.
struct Person
{
    const char* name;
    const char* street;
    const char* city;
    // Template IDs for odd and even weeks, as bEvenWeek decides; they must match the IDs given to
    // addTemplate.
    int templateWeek1; // 1 day shift, 2 evening shift, 4 night shift, 0 none
    int templateWeek2;
    bool restrict;
    // Stored as LunchPunchOut and also passed to bLunchApplies when the clock records are made.
    bool lunchOut;
};

// Every demo employee's lunch, in minutes.
constexpr int kDemoLunch = 30;

const Person kPeople[] = {
    {"Abbott, Mara", "12 Linden Ave", "Fairhaven", 1, 1, true, false},
    {"Baptiste, Leon", "4 Quarry Rd", "Fairhaven", 1, 1, false, false},
    {"Castellanos, Ines", "88 Harbor St", "Westbrook", 2, 2, true, true},
    {"Dunmore, Felix", "301 Elm St", "Fairhaven", 1, 2, false, false},
    {"Eriksen, Tove", "17 Mill Ln", "Westbrook", 1, 1, true, false},
    {"Farrow, Jude", "9 Orchard Ct", "Fairhaven", 2, 1, false, true},
    {"Galloway, Nia", "250 Pine St", "Easton", 1, 1, false, false},
    {"Hartigan, Owen", "6 Bay Rd", "Easton", 4, 4, false, false},
    {"Ibarra, Sol", "73 Cedar Way", "Fairhaven", 1, 1, true, false},
    {"Jablonski, Kit", "21 Ridge Rd", "Westbrook", 2, 2, false, true},
    {"Kowalczyk, Rene", "140 Main St", "Fairhaven", 1, 1, false, false},
    {"Lindqvist, Ada", "3 Ferry Ln", "Easton", 1, 2, true, false},
    {"Mbeki, Thandi", "55 Grove St", "Westbrook", 1, 1, false, false},
    {"Novak, Petra", "8 Chapel Rd", "Fairhaven", 2, 2, false, false},
    {"Okafor, Emeka", "410 Shore Dr", "Easton", 1, 1, true, true},
    {"Pellegrini, Dario", "27 Vine St", "Fairhaven", 1, 1, false, false},
    {"Quinlan, Rose", "92 Beacon St", "Westbrook", 4, 4, false, false},
    {"Rasmussen, Bo", "15 Heath Rd", "Easton", 1, 2, false, false},
    {"Santos, Lia", "60 Willow Ln", "Fairhaven", 2, 1, true, false},
    {"Tanaka, Ren", "7 Canal St", "Westbrook", 1, 1, false, false},
    {"Uribe, Marta", "33 Field Rd", "Easton", 1, 1, false, true},
    {"Vasquez, Tomas", "120 Oak St", "Fairhaven", 2, 2, false, false},
    {"Whitlock, June", "18 Lark Ln", "Westbrook", 1, 1, true, false},
    {"Xu, Mei", "46 River Rd", "Easton", 1, 2, false, false},
    {"Yilmaz, Deniz", "5 Spring St", "Fairhaven", 1, 1, false, false},
};

// A time of day without a date, as the schedule columns hold it. t(0, 0) is a real value,
// midnight, and differs from an empty QVariant, which is stored as NULL and means no time.
QVariant t(int h, int m)
{
    return DateTime::fromTime(h, m).toDbString();
}

// A few employees whose week differs from their templates: this week and the next.
bool addDemoWeeks(Database& db, const DateTime& sunday)
{
    struct Week
    {
        const char* userId;
        // Counted in days, not weeks: 0 is the week of the given Sunday and 7 the one after it.
        int weekOffset;
        // Index into days, with 0 for Sunday.
        int day;
        std::array<QVariant, 4> times; // In1, Out1, In2, Out2
    };
    const QVariant none;
    const Week weeks[] = {
        {"101", 0, 6, {t(9, 0), t(13, 0), none, none}},         // Abbott covers Saturday morning
        {"102", 0, 3, {none, none, none, none}},                // Baptiste off on Wednesday
        {"105", 0, 2, {t(8, 0), t(12, 0), t(13, 0), t(17, 0)}}, // Eriksen split on Tuesday
        {"103", 7, 5, {t(12, 0), t(0, 0), none, none}},         // Castellanos longer Friday
    };
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (const Week& w : weeks) {
        // The week starts as the employee's template shows it, then the day is changed.
        const QString start = sunday.addDays(w.weekOffset).toDbString();
        // Builds the 28 column names from SunIn1 to SatOut2. The same list serves as the target
        // and, with "s." in front of each name, as the source, so the two cannot get out of step.
        QStringList cols;
        for (const char* d : days)
            for (const char* f : {"In1", "Out1", "In2", "Out2"})
                cols << QString::fromLatin1(d) + QString::fromLatin1(f);
        // The same choice as for the clock records in fillDemoData: an even week follows the
        // second template.
        const QString week = bEvenWeek(sunday.addDays(w.weekOffset))
                                 ? QStringLiteral("SchTempIdWeek2")
                                 : QStringLiteral("SchTempIdWeek1");
        // Column names cannot be bound as parameters, so they are put into the text, all from
        // constants. The join yields a row only if the employee's template exists; without one
        // nothing is inserted, and the update below finds no row to change.
        if (!db.execute(QStringLiteral("INSERT INTO UserSchedule (UserId, StartDate, %1) SELECT "
                                       "u.UserId, ?, %2 FROM UserInfo u JOIN ScheduleTemplate s ON "
                                       "s.SchedTempId = u.%3 WHERE u.UserId = ?")
                            .arg(cols.join(QLatin1Char(',')),
                                 QStringLiteral("s.") + cols.join(QStringLiteral(",s.")), week),
                        {start, QString::fromLatin1(w.userId)}))
            return false;
        const QString d = QString::fromLatin1(days[w.day]);
        // The single argument replaces every %1, so "Sat" gives SatIn1 to SatOut2. Empty times
        // overwrite the template's with NULL, which is how a day off is made.
        if (!db.execute(QStringLiteral("UPDATE UserSchedule SET %1In1 = ?, %1Out1 = ?, %1In2 = ?, "
                                       "%1Out2 = ? WHERE UserId = ? AND StartDate = ?")
                            .arg(d),
                        {w.times[0], w.times[1], w.times[2], w.times[3],
                         QString::fromLatin1(w.userId), start}))
            return false;
    }
    return true;
}

// Two clock records corrected by hand, with their reasons, as the manual editor leaves them:
// the Corrections report and the Time Card's marks have something to show.
bool addDemoCorrections(Database& db, int roundTo, QString* error)
{
    // minutes is signed: 45 moves a clock-out later and -30 moves a clock-in earlier, so both
    // corrections lengthen the shift.
    struct Fix
    {
        const char* userId;
        bool moveIn; // else the clock-out moves
        int minutes;
        const char* reason;
    };
    const Fix fixes[] = {{"101", false, 45, "Stayed for the stock count; the station was locked"},
                         {"103", true, -30, "Started early for a delivery"}};
    for (const Fix& f : fixes) {
        // Newest first, so the first row is the employee's latest finished shift. Type 0 leaves
        // out the vacation days, which are stored as type 1, and Completed leaves out anyone still
        // clocked in.
        auto rs = db.openSet(QStringLiteral("SELECT * FROM HoursWorked WHERE UserId = ? AND "
                                            "Type = 0 AND Completed = TRUE ORDER BY TimeIn DESC"),
                             {QLatin1String(f.userId)}, QStringLiteral("HoursWorked"),
                             QStringLiteral("HoursWorkedId"));
        // An employee without a matching record is passed over rather than treated as a failure.
        if (!rs || rs->isEmpty())
            continue;
        rs->moveFirst();
        const auto in = DateTime::fromVariant(rs->field(QStringLiteral("TimeIn")));
        const auto out = DateTime::fromVariant(rs->field(QStringLiteral("TimeOut")));
        if (!in || !out)
            continue;
        const DateTime newIn = f.moveIn ? in->addSecs(f.minutes * 60) : *in;
        const DateTime newOut = f.moveIn ? *out : out->addSecs(f.minutes * 60);
        // Must be alive while the record is updated, so it is declared before edit() and lasts to
        // the end of this pass; each correction gets its own reason.
        const audit::ReasonScope why(QLatin1String(f.reason));
        if (!rs->edit())
            return false;
        rs->setField(QStringLiteral("TimeIn"), newIn.toDbValue());
        rs->setField(QStringLiteral("TimeOut"), newOut.toDbValue());
        // The total has to follow the moved time, with the same rounding the record was first made
        // with.
        rs->setField(QStringLiteral("TotalTime"), nWorkedMinutes(newIn, newOut, roundTo));
        if (!rs->update()) {
            if (error)
                *error = QStringLiteral("correction: ") + rs->lastErrorText();
            return false;
        }
    }
    return true;
}

} // namespace

// Expects a newly created database, since user and template IDs are fixed. The rollback covers
// only the steps up to the commit; a failure after that leaves the committed rows, and
// createDemoDatabase then deletes the whole file.
bool fillDemoData(Database& db, QString* error)
{
    auto fail = [&](const QString& what) {
        if (error)
            *error = what + QStringLiteral(": ") + db.lastErrorText();
        db.rollback();
        return false;
    };
    if (!db.beginWrite())
        return fail(QStringLiteral("begin"));

    // Both values are stored in Config and also used for the records below, so the stored totals
    // and lunches agree with the settings.
    const int roundTo = 15;
    const int hoursForLunch = 5;
    if (!db.execute(
            QStringLiteral("INSERT INTO Config (UserDigits, UseAdminPassword, AdminPassword, "
                           "RoundTimesTo, HoursForLunch, TardyMinutes, DisplayBitmap, "
                           "VerificationThreshold, FalseFingerThreshold, HighSecurityThreshold, "
                           "TimeoutInterval, ValidationAttempts, EnrollmentScans) "
                           "VALUES (3, ?, ?, ?, ?, 5, ?, 90, 0, 0, 15, 3, 4)"),
            {false, Passwords::hashAdmin(QStringLiteral("admin")), roundTo, hoursForLunch, true}))
        return fail(QStringLiteral("Config"));
    // Default is an SQL keyword, so the table name has to be quoted.
    if (!db.execute(
            QStringLiteral("INSERT INTO \"Default\" (LunchClockOut, LunchDuration, "
                           "RestrictToSchedule, RestrictMinutes, UsePassword, FingerId, "
                           "Week1Template, Week2Template) VALUES (?, 30, ?, 15, ?, 2, 1, 1)"),
            {false, false, true}))
        return fail(QStringLiteral("Default"));

    // Templates: 1 day shift Monday to Friday; 2 evening shift to midnight; 3 split shift;
    // 4 night shift from Sunday 22:00 to Saturday 06:00, split at each midnight.
    QStringList cols{QStringLiteral("SchedTempId"), QStringLiteral("TempName")};
    const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (const char* d : days)
        for (const char* f : {"In1", "Out1", "In2", "Out2"})
            cols << QString::fromLatin1(d) + QString::fromLatin1(f);
    // shiftFor is called for days 0 (Sunday) to 6 and returns In1, Out1, In2, Out2. With ID and
    // name that makes 30 values, added in the same order as cols; changing one order without the
    // other would put times under the wrong day.
    auto addTemplate = [&](int id, const QString& name, auto shiftFor) {
        QVariantList v{id, name};
        QStringList marks{QStringLiteral("?"), QStringLiteral("?")};
        for (int d = 0; d < 7; ++d) {
            const auto s = shiftFor(d);
            for (int k = 0; k < 4; ++k) {
                v << s[k];
                marks << QStringLiteral("?");
            }
        }
        return db.execute(QStringLiteral("INSERT INTO ScheduleTemplate (%1) VALUES (%2)")
                              .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                          v);
    };
    const QVariant none;
    if (!addTemplate(1, QStringLiteral("Day Shift"), [&](int d) {
            return (d >= 1 && d <= 5) ? std::array<QVariant, 4>{t(8, 0), t(16, 0), none, none}
                                      : std::array<QVariant, 4>{none, none, none, none};
        }))
        return fail(QStringLiteral("template"));
    if (!addTemplate(2, QStringLiteral("Evening"), [&](int d) {
            return (d >= 1 && d <= 5) ? std::array<QVariant, 4>{t(16, 0), t(0, 0), none, none}
                                      : std::array<QVariant, 4>{none, none, none, none};
        }))
        return fail(QStringLiteral("template"));
    // Nobody in kPeople is assigned this template; it is there to be chosen.
    if (!addTemplate(3, QStringLiteral("Split Weekend"), [&](int d) {
            return (d == 0 || d == 6)
                       ? std::array<QVariant, 4>{t(7, 0), t(11, 0), t(15, 0), t(19, 0)}
                       : std::array<QVariant, 4>{none, none, none, none};
        }))
        return fail(QStringLiteral("template"));
    // A night is stored in two halves on two days. Monday holds 00:00 to 06:00 from Sunday's night
    // and 22:00 to midnight of its own.
    if (!addTemplate(4, QStringLiteral("Night"), [&](int d) {
            const QVariant late = d <= 4 ? t(22, 0) : none;
            const QVariant lateEnd = d <= 4 ? t(0, 0) : none;
            // Sunday has no morning half, as no shift starts on Saturday, so its evening goes into
            // the first pair of columns. Friday, day 5, has only the morning half because late is
            // empty from there on.
            if (d == 0)
                return std::array<QVariant, 4>{late, lateEnd, none, none};
            if (d == 6)
                return std::array<QVariant, 4>{none, none, none, none};
            return std::array<QVariant, 4>{t(0, 0), t(6, 0), late, lateEnd};
        }))
        return fail(QStringLiteral("template"));

    const DateTime now = currentTime();
    // The fixed seed gives the same sequence of numbers on every run. How many are drawn depends
    // on the weekdays covered, so the records repeat exactly only for the same dates.
    QRandomGenerator rng(20261213);
    int index = 0;
    for (const Person& p : kPeople) {
        ++index;
        // Three digits, in line with UserDigits in Config: the first person is 101, the last 125.
        const QString id = QStringLiteral("%1").arg(100 + index, 3, 10, QLatin1Char('0'));
        if (!db.execute(QStringLiteral(
                            "INSERT INTO UserInfo (UserId, Name, Password, UseFingerprint, "
                            "TemplateId, SchTempIdWeek1, SchTempIdWeek2, RestrictToSchedule, "
                            "LunchPunchOut, LunchDuration, Street, City, State, Zip, Phone1, "
                            "Phone2) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 'ME', ?, ?, ?)"),
                        {id, QString::fromLatin1(p.name), Passwords::hashEmployee(id), false,
                         p.templateWeek1, p.templateWeek2, p.restrict, p.lunchOut, kDemoLunch,
                         QString::fromLatin1(p.street), QString::fromLatin1(p.city),
                         QStringLiteral("04%1").arg(100 + index * 7),
                         QStringLiteral("207-555-%1").arg(1000 + index * 37), QString()}))
            return fail(QStringLiteral("employee"));

        // Three weeks of finished work days, then a few employees clocked in right now.
        for (int back = 21; back >= 1; --back) {
            // Runs from the oldest day to yesterday; today gets no finished shift.
            const DateTime day = now.datePart().addDays(-back);
            const int dow = day.dayOfWeek();
            const int shift = bEvenWeek(day) ? p.templateWeek2 : p.templateWeek1;
            // Night shifts start on the evening before the work day: Sunday to Thursday.
            const int firstDay = shift == 4 ? 1 : 2;
            // dayOfWeek counts Sunday as 1, so day and evening shifts use 2 to 6 and nights 1 to
            // 5. On about one working day in twelve the employee is simply missing. The draw comes
            // last, so days off use up no random number.
            if (dow < firstDay || dow > firstDay + 4 || rng.bounded(12) == 0)
                continue;
            const int startHour = shift == 2 ? 16 : shift == 4 ? 22 : 8;
            // From 10 minutes before the start to just under 5 minutes after it: a day shift
            // begins between 07:50:00 and 08:04:59.
            const DateTime in = day.addSecs(startHour * 3600 - 600 + int(rng.bounded(900)));
            // Lasts between 7:55:00 and 8:24:59, so evening and night shifts can end on the
            // following date.
            const DateTime out = in.addSecs(8 * 3600 + int(rng.bounded(1800)) - 300);
            if (out > now)
                continue; // a night shift still running
            const qint32 minutes = nWorkedMinutes(in, out, roundTo);
            const bool tardy = in.secondsOfDay() % 3600 > 5 * 60 && in.minute() < 30;
            // Whether lunch is taken off depends on the rounded minutes, so the total must be
            // worked out first. Without a lunch, LunchMinutes stays NULL.
            const bool lunch = bLunchApplies(p.lunchOut, hoursForLunch, minutes);
            if (!db.execute(
                    QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, "
                                   "Completed, Tardy, Paid, TotalTime, Lunch, LunchMinutes) "
                                   "VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, in.toDbString(), out.toDbString(), true, tardy, true, minutes, lunch,
                     lunch ? QVariant(kDemoLunch) : QVariant()}))
                return fail(QStringLiteral("clock record"));
        }
        // Every fourth employee, 104, 108 and so on, is still at work. The start is three hours
        // ago plus one minute per index, so 104 came in 3:04 ago, and no clock-out or total is
        // stored yet.
        if (index % 4 == 0) {
            if (!db.execute(
                    QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, Completed, "
                                   "Tardy, Paid) VALUES (?, 0, ?, ?, ?, ?)"),
                    {id, now.addSecs(-3 * 3600 - index * 60).toDbString(), false, false, true}))
                return fail(QStringLiteral("open record"));
        }
        // Employees 103 and 111. Five days before a Sunday is a Tuesday, and 480 minutes is a full
        // eight-hour day.
        if (index == 3 || index == 11) {
            // A vacation day last week.
            const DateTime day = dSundayOfWeek(now).addDays(-5);
            if (!db.execute(QStringLiteral(
                                "INSERT INTO HoursWorked (UserId, Type, TimeIn, Completed, "
                                "Tardy, Paid, TotalTime, Lunch) VALUES (?, 1, ?, ?, ?, ?, 480, ?)"),
                            {id, day.toDbString(), true, false, true, false}))
                return fail(QStringLiteral("absence"));
        }
    }
    // Has to come after the templates and employees, because it copies each week from those rows.
    if (!addDemoWeeks(db, dSundayOfWeek(now).datePart()))
        return fail(QStringLiteral("week schedule"));
    // Must happen before addDemoAdmin, which begins a transaction of its own.
    if (!db.commit())
        return fail(QStringLiteral("commit"));
    // The standard reports, their date range over the demo's three weeks.
    const QDate today = now.toQDateTime().date();
    // The 21 days match the span of the clock records above. The corrections need those records to
    // be in place.
    if (!installStandardReports(db, today.addDays(-21), today, error) ||
        !addDemoCorrections(db, roundTo, error))
        return false;
    return addDemoFingerprints(db, error) && addDemoAdmin(db, error);
}

// If the file cannot be created, nothing is removed. Once it has been created, every failure
// deletes it, so a half-filled demo is never left at path.
bool createDemoDatabase(const QString& path, QString* error)
{
    if (!createDatabaseFile(path, error))
        return false;
    QString why;
    auto db = Database::open(path, OpenOptions{}, &why);
    if (!db) {
        if (error)
            *error = why;
        QFile::remove(path);
        return false;
    }
    if (!fillDemoData(*db, error)) {
        // The database is closed before the file is removed; on Windows an open file cannot be
        // deleted.
        db.reset();
        QFile::remove(path);
        return false;
    }
    return true;
}
