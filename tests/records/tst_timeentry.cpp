/*
 * Exercises manual time entry from the pure checks in TimeEntry up to the rows the frmDateTime
 * dialog writes. The database tests build a scratch database with three employees under a fixed
 * clock, fill the dialog's widgets, click OK, and then read HoursWorked back directly or through
 * stored(). A MessageScript stands in for the message boxes and records what was shown, so a test
 * can demand a given message or none. Where a frmManual editor takes part, it must follow the
 * dialog before OK is clicked, because its list and date range are checked afterwards.
 */
#include "Doubles.h"
#include "GuardedWrites.h"
#include "RecordsText.h"
#include "TestMain.h"
#include "TimeEntry.h"
#include "VMessage.h"
#include "Workplace.h"
#include "frmDateTime.h"
#include "frmManual.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTreeWidget>

using namespace workplace;

namespace {
// Dates are given as bare day numbers within March 1996, so expected values can be computed by
// adding days: day(15 + 4) is the 19th. Leaving out the time gives midnight, which is also how an
// absence is stored.
DateTime day(int d, int h = 0, int m = 0)
{
    return DateTime::fromDate(1996, 3, d, h, m);
}
// Formats through RecordsText, so the text typed into a field and the text expected back from a
// widget have the same form.
QString date(int d)
{
    return RecordsText::shortDate(day(d));
}

// A QVERIFY that fails in a helper returns from the helper only; the calling test is marked failed
// but runs on. The middle number given to setConfig is the rounding step in minutes, here 0 for
// none; totals() calls setConfig again to change it.
void threeEmployees(Database& db)
{
    QVERIFY(addClockEmployee(db, "00101", "Ann"));
    QVERIFY(addClockEmployee(db, "00102", "Bob"));
    QVERIFY(addClockEmployee(db, "00103", "Cy"));
    QVERIFY(setConfig(db, 5, 0, 5));
}

// Type index 0 is the work entry; every other index used in these tests is an absence. The type
// box is enabled only once an employee has been added, so callers add one first. An empty dateOut
// makes the entry open, whatever timeOut says.
void fillWork(frmDateTime& dlg, const QString& dateIn, const QString& timeIn,
              const QString& dateOut, const QString& timeOut)
{
    dlg.cboType->setCurrentIndex(0);
    dlg.txtDateIn->setText(dateIn);
    dlg.mskTimeIn->setText(timeIn);
    dlg.txtDateOut->setText(dateOut);
    dlg.mskTimeOut->setText(timeOut);
}

// One HoursWorked row as read back. The time out, total and paid values stay QVariant so that a
// NULL can be told from a zero: an open entry has a NULL total, while equal times in and out give
// a real 0.
struct Stored
{
    QString userId;
    int type;
    QString timeIn;
    QVariant timeOut;
    bool completed;
    QVariant total;
    QVariant paid;
};

// Sorting by HoursWorkedId makes the order predictable, which the index arithmetic in
// threeEmployeesFourDays relies on. If the query fails the list comes back empty, so callers
// compare the size before they index into it.
QList<Stored> stored(Database& db)
{
    QList<Stored> out;
    auto rs = db.openSet(QStringLiteral("SELECT * FROM HoursWorked ORDER BY HoursWorkedId"));
    for (int i = 0; rs && i < rs->count(); ++i)
        out << Stored{rs->value(i, "UserId").toString(),
                      rs->value(i, "Type").toInt(),
                      rs->value(i, "TimeIn").toString(),
                      rs->value(i, "TimeOut"),
                      rs->value(i, "Completed").toBool(),
                      rs->value(i, "TotalTime"),
                      rs->value(i, "Paid")};
    return out;
}
} // namespace

// Each database test makes its own scratch database and clock, so none depends on what another
// left behind. Locals are declared database first, then editor, then dialog; C++ destroys them in
// reverse, so the dialog goes before the editor and database it refers to.
class TestTimeEntry : public QObject
{
    Q_OBJECT
private slots:
    void validationMessages_data()
    {
        QTest::addColumn<int>("type");
        // Positions 0 to 3 hold the work fields and 4 and 5 the absence fields. Work rows stop
        // after four strings, and absence rows put empty strings in the first four places.
        QTest::addColumn<QStringList>(
            "fields"); // date in, time in, date out, time out / date, hours
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        using F = TimeEntry::Field;
        QTest::newRow("bad date in") << 0 << QStringList{"32 Mar 1996", "08:00", date(15), "16:00"}
                                     << "You have entered an invalid 'Date In'" << int(F::DateIn);
        QTest::newRow("bad time in") << 0 << QStringList{date(15), "25:00", date(15), "16:00"}
                                     << "You have entered an invalid 'Time In'" << int(F::TimeIn);
        // An hour above 12 is refused when AM or PM is given, although 13:00 alone would be a
        // valid 24-hour time.
        QTest::newRow("13 PM") << 0 << QStringList{date(15), "13:00 PM", date(15), "16:00"}
                               << "You have entered an invalid 'Time In'" << int(F::TimeIn);
        QTest::newRow("bad time out")
            << 0 << QStringList{date(15), "08:00", date(15), "16:60"}
            << "You have entered an invalid 'Time Out'" << int(F::TimeOut);
        QTest::newRow("bad date out")
            << 0 << QStringList{date(15), "08:00", "soon", "16:00"}
            << "You have entered an invalid 'Date Out'" << int(F::DateOut);
        QTest::newRow("out before in") << 0 << QStringList{date(15), "08:00", date(14), "16:00"}
                                       << "'Date In' must be before 'Date Out'." << int(F::DateIn);
        // Both dates are the same, so only the times can decide: 20:00 in and 19:59 out is one
        // minute backwards. The error is pinned on Date In, not on the time field.
        QTest::newRow("out a minute early")
            << 0 << QStringList{date(15), "08:00 PM", date(15), "07:59 PM"}
            << "'Date In' must be before 'Date Out'." << int(F::DateIn);
        QTest::newRow("equal is fine")
            << 0 << QStringList{date(15), "08:00", date(15), "08:00"} << "" << int(F::None);
        // An empty Date Out marks the entry as still open, so the blank time mask beside it must
        // not be reported as an invalid Time Out.
        QTest::newRow("open: time out ignored")
            << 0 << QStringList{date(15), "08:00", "", "  :  "} << "" << int(F::None);
        QTest::newRow("bad absence date") << 1 << QStringList{"", "", "", "", "0 Mar 1996", "8"}
                                          << "You have entered an invalid Date" << int(F::Date);
        QTest::newRow("hours not numeric")
            << 2 << QStringList{"", "", "", "", date(15), "eight"}
            << "You have entered an invalid Hours Missed" << int(F::HoursMissed);
        QTest::newRow("hours empty")
            << 3 << QStringList{"", "", "", "", date(15), ""}
            << "You have entered an invalid Hours Missed" << int(F::HoursMissed);
        QTest::newRow("absence fine")
            << 4 << QStringList{"", "", "", "", date(15), "7.5"} << "" << int(F::None);
        // The plausible-hours rule at its edges.
        const QString tooLong = QStringLiteral("A work entry cannot be longer than 24 hours.");
        const QString hoursRange = QStringLiteral("Hours Missed must be between 0 and 24.");
        // The limit itself is allowed: 08:00 to 08:00 the next day is 1440 minutes and passes,
        // while one minute more, 1441, is refused in the next row and points to Date Out.
        QTest::newRow("work 24 h")
            << 0 << QStringList{date(15), "08:00", date(16), "08:00"} << "" << int(F::None);
        QTest::newRow("work 24 h + 1 min")
            << 0 << QStringList{date(15), "08:00", date(16), "08:01"} << tooLong << int(F::DateOut);
        QTest::newRow("work 29 days")
            << 0 << QStringList{date(1), "08:00", date(30), "08:00"} << tooLong << int(F::DateOut);
        // Both ends of the 0 to 24 range are accepted for an absence. The rows after these step
        // just outside it with 24.01, below it with -8, and far beyond it with a huge number.
        QTest::newRow("absence 0 h")
            << 3 << QStringList{"", "", "", "", date(15), "0"} << "" << int(F::None);
        QTest::newRow("absence 24 h")
            << 3 << QStringList{"", "", "", "", date(15), "24"} << "" << int(F::None);
        QTest::newRow("absence 24.01 h") << 3 << QStringList{"", "", "", "", date(15), "24.01"}
                                         << hoursRange << int(F::HoursMissed);
        QTest::newRow("absence -8 h") << 3 << QStringList{"", "", "", "", date(15), "-8"}
                                      << hoursRange << int(F::HoursMissed);
        QTest::newRow("absence 99999999 h")
            << 3 << QStringList{"", "", "", "", date(15), "99999999"} << hoursRange
            << int(F::HoursMissed);
    }
    void validationMessages()
    {
        QFETCH(int, type);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(int, field);
        TimeEntry::Input in;
        in.type = type;
        // QStringList::value returns an empty string for a position past the end instead of
        // asserting, so a four-string work row leaves date and hoursMissed empty.
        in.dateIn = fields.value(0);
        in.timeIn = fields.value(1);
        in.dateOut = fields.value(2);
        in.timeOut = fields.value(3);
        in.date = fields.value(4);
        in.hoursMissed = fields.value(5);
        const TimeEntry::Check c = TimeEntry::validate(in);
        // An empty message column means the input must pass, so ok and message can never disagree.
        // The field is compared as an int because that is how the data column carries it.
        QCOMPARE(c.ok, message.isEmpty());
        QCOMPARE(c.message, message);
        QCOMPARE(int(c.field), field);
    }

    void invalidEntryWritesNothing_data() { addEngineRows(); }
    void invalidEntryWritesNothing()
    {
        ZEL_SCRATCH(s);
        ClockScope clock(today());
        auto db = s.open();
        threeEmployees(*db);
        frmDateTime dlg(*db, nullptr);
        dlg.cmdAddAll->click();
        // Only Date Out is wrong, so the message can come from no other field. All three employees
        // are added, so an entry written for even one of them would show up in the final count.
        fillWork(dlg, date(15), "08:00 AM", "15 Smarch 1996", "04:00 PM");
        MessageScript script;
        dlg.cmdOK->click();
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown.first().text,
                 QStringLiteral("You have entered an invalid 'Date Out'"));
        QCOMPARE(script.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(script.shown.first().style, int(kInform));
        // The focus must land on the offending field so the user can correct it at once, and the
        // result stays 0 because the dialog was not accepted.
        QCOMPARE(dlg.focusWidget(), dlg.txtDateOut);
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(count(*db), 0);
    }

    // Where the clocks change: a time in the hour an autumn change repeats is asked about and
    // counted in real time (half past in summer time to ten past after the change is 40
    // minutes); one in the hour a spring change skips is refused and nothing written.
    void daylightSavingChanges_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("timeIn");
        QTest::addColumn<QString>("timeOut");
        QTest::addColumn<QString>("stored"); // minutes and offsets, or the message shown
        // Builds the full refusal text for a skipped time, so these rows compare the whole
        // message, including which field is blamed.
        const auto skipped = [](const char* field, const char* time, const QDate& d) {
            return QStringLiteral("The '%1' %2 on %3 did not happen: the clocks were put forward "
                                  "an hour then. Enter the time the clock showed.")
                .arg(QLatin1String(field), QLatin1String(time),
                     RecordsText::shortDate(DateTime::fromQDate(d)));
        };
        for (const QString& engine : ScratchDatabase::engines()) {
            // Keeps the UTF-8 bytes alive while addRow formats the row names; a pointer into a
            // temporary would dangle after this statement.
            const QByteArray name = engine.toUtf8();
            const char* e = name.constData();
            // In at 02:30 with offset 120 is 00:30 UTC, and out at 02:10 with offset 60 is 01:10
            // UTC, so 40 minutes passed although the wall clock reads 20 minutes earlier. The New
            // York row works the same way: 05:30 to 06:10 UTC.
            QTest::addRow("Berlin, repeated hour, %s", e)
                << engine << "Europe/Berlin" << QDate(2026, 10, 25) << "02:30 AM"
                << "02:10 AM"
                << "40 120 60";
            QTest::addRow("New York, repeated hour, %s", e)
                << engine << "America/New_York" << QDate(2026, 11, 1) << "01:30 AM"
                << "01:10 AM"
                << "40 -240 -300";
            QTest::addRow("Berlin, skipped hour, %s", e)
                << engine << "Europe/Berlin" << QDate(2026, 3, 29) << "02:30 AM"
                << "04:00 AM" << skipped("Time In", "02:30 AM", QDate(2026, 3, 29));
            // Here Time In is a real time and only Time Out falls in the gap from 02:00 to 03:00,
            // which shows that both fields are checked for a skipped hour.
            QTest::addRow("New York, skipped hour, %s", e)
                << engine << "America/New_York" << QDate(2026, 3, 8) << "01:00 AM"
                << "02:15 AM" << skipped("Time Out", "02:15 AM", QDate(2026, 3, 8));
        }
    }
    void daylightSavingChanges()
    {
        QFETCH(QString, zone);
        QFETCH(QDate, day);
        QFETCH(QString, timeIn);
        QFETCH(QString, timeOut);
        QFETCH(QString, stored);
        // Set before the clock, database and dialog are made, so that all of them are created
        // under the row's time zone.
        const ZoneScope machine(zone.toLatin1());
        ZEL_SCRATCH(s);
        ClockScope clock(DateTime::fromQDate(day).addSecs(12 * 3600));
        auto db = s.open();
        threeEmployees(*db);
        frmDateTime dlg(*db, nullptr);
        dlg.lstName->setCurrentRow(0);
        dlg.cmdAddOne->click();
        const QString d = RecordsText::shortDate(DateTime::fromQDate(day));
        fillWork(dlg, d, timeIn, d, timeOut);
        MessageScript script;
        // Answers are used in the order they are queued, Time In before Time Out. They are queued
        // for the skipped-hour rows too, where the only message expected is the refusal.
        script.answer(kAnswerFirst);  // Time In: the first, in summer time
        script.answer(kAnswerSecond); // Time Out: the second, after the change
        dlg.cmdOK->click();
        // The stored column serves two purposes: text starting with a digit lists minutes and
        // offsets, other text is the refusal expected. In this method the name means that fetched
        // string and hides the stored() helper.
        if (!stored.front().isDigit()) {
            QCOMPARE(script.shown.size(), 1);
            QCOMPARE(script.shown.first().text, stored);
            QCOMPARE(count(*db), 0);
            return;
        }
        // Exactly two questions, one for each ambiguous time. The offsets read below show that the
        // two answers were kept apart, and the total that they were used in the subtraction.
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(script.shown.first().title, QStringLiteral("Which time?"));
        QCOMPARE(script.shown.first().style, int(kYesNo));
        QVERIFY(script.shown.first().text.contains(QStringLiteral("'Time In' ") + timeIn));
        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT TotalTime, TimeInOffset, TimeOutOffset FROM "
                                            "HoursWorked")));
        QVERIFY(q.next());
        QCOMPARE(QStringLiteral("%1 %2 %3")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toInt()),
                 stored);
        QVERIFY(!q.next());
    }

    // One dialog is taken through its states in sequence, so each block starts from what the
    // previous one left. With no employee added, the entry fields are disabled and only adding
    // makes sense.
    void employeesAndEnabling()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        ClockScope clock(today());
        auto db = s.open();
        threeEmployees(*db);
        frmDateTime dlg(*db, nullptr);
        QCOMPARE(dlg.lstName->count(), 3);
        // A list line is the name, four tabs and the clock number. The dialog's employeeId() gets
        // the number back out of that text, so changing the layout means changing both.
        QCOMPARE(dlg.lstName->item(0)->text(), QStringLiteral("Ann\t\t\t\t00101"));
        QVERIFY(!dlg.cboType->isEnabled() && !dlg.txtDateIn->isEnabled() &&
                !dlg.txtDate->isEnabled());
        QVERIFY(!dlg.vsbNoOfDays->isEnabled() && !dlg.cmdAddOne->isEnabled() &&
                !dlg.cmdRemoveAll->isEnabled());
        QVERIFY(dlg.cmdAddAll->isEnabled());
        // The date and time start out from the fixed clock, not from the machine's.
        QCOMPARE(dlg.txtDateIn->text(), date(15));
        QCOMPARE(dlg.mskTimeIn->text(), QStringLiteral("12:00 PM"));

        dlg.lstName->setCurrentRow(1);
        QVERIFY(dlg.cmdAddOne->isEnabled());
        dlg.cmdAddOne->click();
        QCOMPARE(dlg.lstNameAdded->count(), 1);
        QCOMPARE(frmDateTime::employeeId(dlg.lstNameAdded->item(0)->text()),
                 QStringLiteral("00102"));
        QVERIFY(dlg.cboType->isEnabled() && dlg.txtDateIn->isEnabled() &&
                dlg.mskTimeOut->isEnabled());
        QVERIFY(!dlg.txtHoursMissed->isEnabled() && !dlg.chkPaid->isEnabled());
        // Choosing an absence type swaps the enabled group: the work fields go off and the date,
        // calendar and hours fields come on.
        dlg.cboType->setCurrentIndex(3);
        QVERIFY(!dlg.txtDateIn->isEnabled() && dlg.txtHoursMissed->isEnabled() &&
                dlg.cmdDateCalendar->isEnabled());

        // The scroll bar counts additional days, so one employee with 4 further days gives 1 x (4
        // + 1) = 5 entries.
        dlg.vsbNoOfDays->setValue(4);
        QCOMPARE(dlg.txtDays->text(), QStringLiteral("4"));
        QCOMPARE(dlg.txtTotalEntries->text(), QStringLiteral("5"));
        // The Up key (and the upper arrow) counts up.
        QTest::keyClick(dlg.vsbNoOfDays, Qt::Key_Up);
        QCOMPARE(dlg.vsbNoOfDays->value(), 5);

        // Bob is already on the right-hand list, so this moves the remaining two. Removing
        // everyone then disables the entry fields again.
        dlg.cmdAddAll->click();
        QCOMPARE(dlg.lstName->count(), 0);
        QVERIFY(!dlg.cmdAddAll->isEnabled());
        dlg.cmdRemoveAll->click();
        QCOMPARE(dlg.lstName->count(), 3);
        QCOMPARE(dlg.lstNameAdded->count(), 0);
        QVERIFY(!dlg.cboType->isEnabled());
    }

    void threeEmployeesFourDays_data() { addEngineRows(); }
    void threeEmployeesFourDays()
    {
        ZEL_SCRATCH(s);
        ClockScope clock(today());
        auto db = s.open();
        threeEmployees(*db);
        frmManual editor(*db, nullptr);
        frmDateTime dlg(*db, &editor, frmDateTime::Mode::Add, editor.twentyFourHour());
        editor.follow(dlg);
        dlg.cmdAddAll->click();
        fillWork(dlg, date(15), "08:00 AM", date(15), "04:30 PM");
        // Four more days after the 15th for three employees makes 3 x (4 + 1) = 15 rows, with the
        // same times on each day.
        dlg.vsbNoOfDays->setValue(4);
        MessageScript script;
        dlg.cmdOK->click();
        QVERIFY2(script.shown.isEmpty(), qPrintable(script.texts().join('|')));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // An override cursor set while saving must be gone again, or the whole application would
        // keep it.
        QVERIFY(!QApplication::overrideCursor());

        const QList<Stored> rows = stored(*db);
        QCOMPARE(rows.size(), 15);
        const QStringList ids{"00101", "00102", "00103"};
        for (int i = 0; i < 15; ++i) {
            // Rows are grouped by employee, with days running inside each group. Row 7, for
            // example, is employee 7 / 5 = 1, which is 00102, on day 15 + 7 % 5 = 17.
            QCOMPARE(rows[i].userId, ids[i / 5]);
            QCOMPARE(rows[i].timeIn, day(15 + i % 5, 8, 0).toDbString());
            QCOMPARE(DateTime::fromVariant(rows[i].timeOut)->toDbString(),
                     day(15 + i % 5, 16, 30).toDbString());
            QVERIFY(rows[i].completed);
            // 08:00 to 16:30 is 8.5 hours, stored as 510 minutes.
            QCOMPARE(rows[i].total.toDouble(), 510.0);
            QVERIFY(rows[i].paid.toBool());
        }
        // The editor's range widened to the last day and shows every new row.
        QCOMPARE(editor.txtFromDate->text(), date(13));
        QCOMPARE(editor.txtToDate->text(), date(19));
        QCOMPARE(editor.resultCount(), 15);
    }

    void totals_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("roundTo");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<double>("total");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::newRow(qPrintable(e + "/08:00-16:30 no rounding"))
                << e << 0 << 0 << QStringList{"08:00 AM", "04:30 PM"} << 510.0;
            QTest::newRow(qPrintable(e + "/equal in and out"))
                << e << 0 << 0 << QStringList{"09:15 AM", "09:15 AM"} << 0.0;
            // Rounding to 15 minutes applies to each time, not to the total: 07:53 goes to 08:00
            // and 16:07 to 16:00, giving 480. The unrounded 494 minutes would have become 495.
            QTest::newRow(qPrintable(e + "/07:53-16:07 by 15"))
                << e << 0 << 15 << QStringList{"07:53 AM", "04:07 PM"} << 480.0;
            // Absence hours are converted to minutes, 7.5 x 60 = 450.
            QTest::newRow(qPrintable(e + "/vacation 7.5 h"))
                << e << 1 << 15 << QStringList{"7.5"} << 450.0;
            QTest::newRow(qPrintable(e + "/other 0.25 h"))
                << e << 5 << 0 << QStringList{"0.25"} << 15.0;
        }
    }
    void totals()
    {
        ZEL_SCRATCH(s);
        QFETCH(int, type);
        QFETCH(int, roundTo);
        QFETCH(QStringList, fields);
        QFETCH(double, total);
        ClockScope clock(today());
        auto db = s.open();
        threeEmployees(*db);
        // Replaces the rounding of 0 that threeEmployees() set, and does so before the dialog is
        // created.
        QVERIFY(setConfig(*db, 5, roundTo, 5));
        frmDateTime dlg(*db, nullptr);
        dlg.lstName->setCurrentRow(0);
        dlg.cmdAddOne->click();
        dlg.cboType->setCurrentIndex(type);
        if (type == 0) {
            fillWork(dlg, date(15), fields[0], date(15), fields[1]);
        } else {
            dlg.txtDate->setText(date(15));
            dlg.txtHoursMissed->setText(fields[0]);
            // Only an absence needs the box ticked; a work entry is expected to be stored as paid
            // without it.
            dlg.chkPaid->setChecked(true);
        }
        MessageScript script;
        dlg.cmdOK->click();
        QVERIFY2(script.shown.isEmpty(), qPrintable(script.texts().join('|')));
        const QList<Stored> rows = stored(*db);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].type, type);
        QCOMPARE(rows[0].total.toDouble(), total);
        QVERIFY(rows[0].completed);
        QVERIFY(rows[0].paid.toBool());
        if (type != 0) {
            // An absence has no clock times: TimeIn holds midnight of its date and TimeOut stays
            // NULL, while the entry still counts as completed.
            QCOMPARE(rows[0].timeIn, day(15).toDbString());
            QVERIFY(rows[0].timeOut.isNull());
        }
    }

    void openEntry_data() { addEngineRows(); }
    void openEntry()
    {
        ZEL_SCRATCH(s);
        ClockScope clock(today());
        auto db = s.open();
        threeEmployees(*db);
        frmManual editor(*db, nullptr);
        frmDateTime dlg(*db, &editor, frmDateTime::Mode::Add, editor.twentyFourHour());
        editor.follow(dlg);
        dlg.lstName->setCurrentRow(0);
        dlg.cmdAddOne->click();
        // Time Out is filled in on purpose while Date Out is empty. The entry must still be stored
        // open, with no time out and no total, and the editor must show those two columns blank.
        fillWork(dlg, date(15), "07:05 AM", "", "04:30 PM");
        dlg.cmdOK->click();
        const QList<Stored> rows = stored(*db);
        QCOMPARE(rows.size(), 1);
        QVERIFY(!rows[0].completed);
        QVERIFY(rows[0].timeOut.isNull());
        QVERIFY(rows[0].total.isNull());
        QCOMPARE(editor.resultCount(), 1);
        QCOMPARE(editor.lstHoursWorked->topLevelItem(0)->text(3), QString());
        QCOMPARE(editor.lstHoursWorked->topLevelItem(0)->text(4), QString());
    }

    void widening_data()
    {
        QTest::addColumn<bool>("work");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // The starting range is always the 13th to the 15th, and an end moves only when the entry
        // reaches past it. First day 17 plus 2 days pushes To to the 19th, while 10 plus 1 pulls
        // From back to the 10th and leaves To alone.
        QTest::newRow("inside") << true << 14 << 0 << 13 << 15;
        QTest::newRow("after To") << true << 17 << 2 << 13 << 19;
        QTest::newRow("before From") << false << 10 << 1 << 10 << 15;
        QTest::newRow("running past To") << false << 14 << 5 << 13 << 19;
        QTest::newRow("on both ends") << true << 13 << 2 << 13 << 15;
    }
    void widening()
    {
        QFETCH(bool, work);
        QFETCH(int, first);
        QFETCH(int, days);
        QFETCH(int, from);
        QFETCH(int, to);
        // The entry starts at 08:00 but the expected ends are midnights, so the time of day must
        // be dropped when the range grows.
        const TimeEntry::Range r =
            TimeEntry::widened({day(13), day(15)}, day(first, 8, 0), days, work);
        QCOMPARE(r.from, day(from));
        QCOMPARE(r.to, day(to));
    }

    void editRewritesOneEntry_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("alreadyOpen");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::newRow(qPrintable(e + "/re-open")) << e << false;
            QTest::newRow(qPrintable(e + "/re-open while clocked in")) << e << true;
        }
    }
    void editRewritesOneEntry()
    {
        ZEL_SCRATCH(s);
        QFETCH(bool, alreadyOpen);
        ClockScope clock(today());
        auto db = s.open();
        threeEmployees(*db);
        QVERIFY(addRecord(*db, "00101", 0, day(14, 8), day(14, 16), 480, true));
        if (alreadyOpen)
            QVERIFY(addRecord(*db, "00101", 0, day(15, 7), std::nullopt, QVariant(), true));
        frmManual editor(*db, nullptr);
        // The open entry of the 15th is listed above the completed one of the 14th, which
        // therefore moves from row 0 to row 1.
        const int completedRow = alreadyOpen ? 1 : 0;
        editor.lstHoursWorked->setCurrentItem(editor.lstHoursWorked->topLevelItem(completedRow));
        frmDateTime dlg(*db, &editor, frmDateTime::Mode::Edit, editor.twentyFourHour());
        editor.follow(dlg);
        // The entry must be selected in the editor before this call, which copies it into the
        // dialog; the Date Out check below confirms that the 14th arrived.
        editor.preloadEditor(dlg);
        // An edit changes exactly the one entry.
        QVERIFY(!dlg.vsbNoOfDays->isEnabled());
        QVERIFY(!dlg.lstName->isEnabled() && !dlg.lstNameAdded->isEnabled());
        QCOMPARE(dlg.nDays(), 0);
        QCOMPARE(dlg.txtDateOut->text(), date(14));
        // Clearing Date Out turns the completed entry back into an open one, which collides with
        // the other open entry when there is one.
        dlg.txtDateOut->clear();
        MessageScript script; // Retry/Cancel is answered Cancel
        dlg.cmdOK->click();
        QVERIFY(!QApplication::overrideCursor());
        // The count is unchanged in both cases, since an edit rewrites its row and does not add
        // one.
        QCOMPARE(count(*db), alreadyOpen ? 2 : 1);
        auto rs = db->openSet(QStringLiteral("SELECT * FROM HoursWorked WHERE TimeIn = ?"),
                              {day(14, 8).toDbString()});
        QVERIFY(rs && rs->count() == 1);
        if (alreadyOpen) {
            // The one-open-record rule refuses, and the dialog says why.
            QCOMPARE(script.shown.size(), 1);
            QCOMPARE(script.shown.first().text, guardedMessage(Conflict::SecondOpenRecord, false));
            QVERIFY(script.shown.first().text.contains("The employee is already clocked in."));
            // A refused edit leaves the row exactly as it was, still completed with 480 minutes.
            QVERIFY(rs->field("Completed").toBool());
            QCOMPARE(rs->field("TotalTime").toDouble(), 480.0);
        } else {
            QVERIFY2(script.shown.isEmpty(), qPrintable(script.texts().join('|')));
            QVERIFY(!rs->field("Completed").toBool());
            QVERIFY(rs->isNull("TimeOut"));
            QVERIFY(rs->isNull("TotalTime"));
        }
    }

    void editChangesTypeAndDeletedEntry_data() { addEngineRows(); }
    void editChangesTypeAndDeletedEntry()
    {
        ZEL_SCRATCH(s);
        ClockScope clock(today());
        auto db = s.open();
        threeEmployees(*db);
        QVERIFY(addRecord(*db, "00102", 0, day(14, 8), day(14, 16), 480, true));
        frmManual editor(*db, nullptr);
        editor.lstHoursWorked->setCurrentItem(editor.lstHoursWorked->topLevelItem(0));
        {
            // The inner block destroys this dialog before the second one is created and followed
            // by the same editor.
            frmDateTime dlg(*db, &editor, frmDateTime::Mode::Edit, editor.twentyFourHour());
            editor.follow(dlg);
            editor.preloadEditor(dlg);
            dlg.cboType->setCurrentIndex(3);
            dlg.txtDate->setText(date(14));
            dlg.txtHoursMissed->setText("4");
            dlg.cmdOK->click();
        }
        auto rs = db->openSet(QStringLiteral("SELECT * FROM HoursWorked"));
        QCOMPARE(rs->count(), 1);
        QCOMPARE(rs->field("Type").toInt(), 3);
        // The rewritten row keeps nothing of the work entry: 4 hours become 240 minutes, TimeIn
        // drops from 08:00 to midnight and TimeOut becomes NULL.
        QCOMPARE(rs->field("TotalTime").toDouble(), 240.0);
        QCOMPARE(rs->text("TimeIn"), day(14).toDbString());
        QVERIFY(rs->isNull("TimeOut"));
        QVERIFY(!rs->field("Paid").toBool());

        // Someone else deletes the entry while it is being edited: the edit says so.
        editor.lstHoursWorked->setCurrentItem(editor.lstHoursWorked->topLevelItem(0));
        frmDateTime dlg(*db, &editor, frmDateTime::Mode::Edit, editor.twentyFourHour());
        editor.follow(dlg);
        editor.preloadEditor(dlg);
        // Deletes behind the editor's back, after the dialog was loaded, so OK works on an entry
        // that no longer exists. It must give one message and must not insert the entry again.
        QVERIFY(db->execute(QStringLiteral("DELETE FROM HoursWorked")));
        MessageScript script;
        dlg.cmdOK->click();
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(count(*db), 0);
    }
};

ZEL_TEST_MAIN_UI(TestTimeEntry)
#include "tst_timeentry.moc"
