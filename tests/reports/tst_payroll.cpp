// What payroll takes from the reports, checked against figures worked out by hand: lunch
// deducted, every employee apart, records that wait for review kept out of the pay, on both
// engines, through the report engine and through the operators' export.
#include "AuditSupport.h"
#include "ReportDefinition.h"
#include "ReportEngine.h"
#include "ReportsFixture.h"
#include "StandardReports.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace reportfix;

namespace {

const QString kLayouts = QStringLiteral(ZEL_SOURCE_DIR "/reports/layouts");

DateTime on(int month, int day, int h, int m)
{
    return DateTime::fromDate(1996, month, day, h, m, 0);
}

// Two weeks, 1 to 14 April 1996, rounding to 15 minutes and lunch from 5 hours. The minutes
// and lunch marks are what the station writes for these punches, worked out by hand.
bool addEmployee(Database& db, const char* id, const char* name, bool clocksOut, int lunch)
{
    return db.execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, LunchPunchOut, "
                                     "LunchDuration) VALUES (?, ?, ?, ?)"),
                      {QLatin1String(id), QLatin1String(name), clocksOut, lunch});
}

bool addEntry(Database& db, const char* id, int type, const DateTime& in, const QVariant& out,
              const QVariant& total, bool paid, const QVariant& lunchMinutes)
{
    return db.execute(
        QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, "
                       "Tardy, Paid, TotalTime, Lunch, LunchMinutes) VALUES (?, ?, ?, ?, ?, "
                       "FALSE, ?, ?, ?, ?)"),
        {QLatin1String(id), type, in.toDbString(), out, type != 0 || !out.isNull(), paid, total,
         !lunchMinutes.isNull(), lunchMinutes});
}

bool buildPeriod(Database& db)
{
    const auto emp = [&](const char* id, const char* name, bool clocksOut, int lunch) {
        return addEmployee(db, id, name, clocksOut, lunch);
    };
    const auto rec = [&](const char* id, int type, const DateTime& in, const QVariant& out,
                         const QVariant& total, bool paid, const QVariant& lunchMinutes) {
        return addEntry(db, id, type, in, out, total, paid, lunchMinutes);
    };
    const auto work = [&](const char* id, const DateTime& in, const DateTime& out, int total,
                          bool paid, const QVariant& lunch) {
        return rec(id, 0, in, out.toDbString(), total, paid, lunch);
    };
    const QVariant none;
    return db.execute(QStringLiteral("INSERT INTO Config (UserDigits, RoundTimesTo, "
                                     "HoursForLunch) VALUES (3, 15, 5)")) &&
           emp("001", "Ann Baker", false, 30) && emp("002", "Carl Diaz", false, 45) &&
           emp("003", "Ann Baker", true, 0) &&
           // 07:53 and 16:07 round to 08:00 and 16:00.
           work("001", on(4, 1, 7, 53), on(4, 1, 16, 7), 480, true, 30) &&
           // Exactly at the lunch threshold, and just below it (12:52 rounds to 12:45).
           work("001", on(4, 2, 8, 0), on(4, 2, 13, 0), 300, true, 30) &&
           work("001", on(4, 3, 8, 0), on(4, 3, 12, 52), 285, true, none) &&
           // A night shift, counted on the day it began.
           work("001", on(4, 4, 22, 0), on(4, 5, 6, 15), 495, true, 30) &&
           rec("001", 1, on(4, 8, 0, 0), none, 480, true, none) &&
           // Begins on the last day and ends after the period: counted in it.
           work("001", on(4, 14, 22, 0), on(4, 15, 6, 0), 480, true, 30) &&
           work("001", on(4, 15, 8, 0), on(4, 15, 16, 0), 480, true, 30) &&
           // 09:07 rounds to 09:00.
           work("002", on(4, 1, 9, 7), on(4, 1, 17, 0), 480, true, 45) &&
           rec("002", 3, on(4, 2, 0, 0), none, 240, false, none) &&
           // Thirty hours: kept unpaid for review by the station.
           work("002", on(4, 9, 8, 0), on(4, 10, 14, 0), 1800, false, none) &&
           rec("002", 0, on(4, 12, 8, 0), none, none, true, none) &&
           work("003", on(4, 3, 8, 0), on(4, 3, 11, 0), 180, true, none) &&
           // A later change of lunch leaves the period's pay as it was.
           db.execute(QStringLiteral("UPDATE UserInfo SET LunchDuration = 60 WHERE UserId = "
                                     "'001'"));
}

// Per employee (or "total"): lunch, paid, unpaid and to-review hours, as the reports show them.
using Figures = QMap<QString, QStringList>;

const Figures kExpected{
    {QStringLiteral("001"), {"2.00", "40.00", "0.00", "0.00"}},
    {QStringLiteral("002"), {"0.75", "7.25", "4.00", "30.00"}},
    {QStringLiteral("003"), {"0.00", "3.00", "0.00", "0.00"}},
    {QStringLiteral("total"), {"2.75", "50.25", "4.00", "30.00"}},
};

int reportByName(Database& db, const QString& name)
{
    return db.scalar(QStringLiteral("SELECT ReportId FROM Reports WHERE ReportName = ?"), {name})
        .toInt();
}

bool runReport(Database& db, const QString& name, ReportEngine& re,
               const QString& from = QStringLiteral("4/1/1996"),
               const QString& to = QStringLiteral("4/14/1996"))
{
    const int id = reportByName(db, name);
    ReportVariables vars = LoadReportVariables(db, id);
    for (ReportVariable& v : vars)
        v.value = v.name == QLatin1String("Start Date") ? from : to;
    ReportInfo info;
    readReport(db, id, &info);
    re.setReportFolder(kLayouts);
    re.setReportId(id);
    re.setReportFileName(info.fileName);
    re.setSelectionFormula(sBuildSelectionFormula(db, id, vars, nullptr));
    re.setVariables(vars);
    return re.prepare();
}

QStringList pick(const QStringList& cells, const QStringList& headings, const QStringList& want)
{
    QStringList out;
    for (const QString& h : want)
        out << cells.value(int(headings.indexOf(h)));
    return out;
}

// The Hours Summary's rows by employee ID, and its grand total.
Figures summaryFigures(const ReportDocument& hs, const QStringList& sums)
{
    Figures rows;
    for (const ReportLine& l : hs.lines) {
        if (l.kind == ReportLine::Detail)
            rows[l.cells.value(int(hs.headings.indexOf(QStringLiteral("ID"))))] =
                pick(l.cells, hs.headings, sums);
        if (l.kind == ReportLine::GrandTotal)
            rows[QStringLiteral("total")] = pick(l.cells, hs.headings, sums);
    }
    return rows;
}

struct Run
{
    int code = -1;
    QString err;
};

Run zelctl(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), ScratchDatabase::serverPassword());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZELCTL_PATH), args);
    Run r;
    if (!p.waitForFinished(180000))
        return r;
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() == QProcess::NormalExit)
        r.code = p.exitCode();
    return r;
}

// The rows of a CSV file without quoted commas (the fixture's names have none).
QList<QStringList> csvRows(const QString& path)
{
    QFile f(path);
    QList<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")))
        if (!line.isEmpty())
            rows << line.split(QLatin1Char(','));
    return rows;
}

QString hundredths(long long h)
{
    return QStringLiteral("%1.%2").arg(h / 100).arg(h % 100, 2, 10, QLatin1Char('0'));
}

// Overtime over the two weeks of 3 to 16 April 1996 (Wednesday to Tuesday), weeks from Sunday:
// the week of 31 March began before the period, the week of 14 April ends after it. Ann (001)
// has lunch deducted; Bo (002) clocks out for it. Paid minutes, worked less lunch:
//   week of 31 March: Mon 1 and Tue 2 (before the period) 570 each, Wed 3 510, Thu 4 630,
//                     Sat 6 22:00 to Sun 7 08:00 570 (a night shift counted on Saturday)
//   week of 7 April:  Mon 8 to Fri 12 480 each, Sat 13 330
//   week of 14 April: Mon 15 570, Tue 16 450; Wed 17 (after the period) 690
//   Bo: Mon 8 to Fri 12, 480 each.
bool buildOvertimeWeeks(Database& db)
{
    const auto work = [&](const char* id, int month, int day, int h, int minutes, int lunch) {
        const DateTime in = on(month, day, h, 0);
        return addEntry(db, id, 0, in, in.addMinutes(minutes).toDbString(), minutes, true,
                        lunch > 0 ? QVariant(lunch) : QVariant());
    };
    bool ok = db.execute(QStringLiteral("INSERT INTO Config (UserDigits, RoundTimesTo, "
                                        "HoursForLunch) VALUES (3, 0, 5)")) &&
              addEmployee(db, "001", "Ann Baker", false, 30) &&
              addEmployee(db, "002", "Bo Carr", true, 0) && work("001", 4, 1, 7, 600, 30) &&
              work("001", 4, 2, 7, 600, 30) && work("001", 4, 3, 8, 540, 30) &&
              work("001", 4, 4, 7, 660, 30) && work("001", 4, 6, 22, 600, 30) &&
              work("001", 4, 13, 8, 360, 30) && work("001", 4, 15, 7, 600, 30) &&
              work("001", 4, 16, 8, 480, 30) && work("001", 4, 17, 7, 720, 30);
    for (int d = 8; d <= 12; ++d)
        ok = ok && work("001", 4, d, 8, 510, 30) && work("002", 4, d, 9, 480, 0);
    return ok;
}

} // namespace

class TestPayroll : public QObject
{
    Q_OBJECT
private slots:
    void timeCardAndSummaryMatchTheHandFigures_data() { addEngineRows(); }
    void timeCardAndSummaryMatchTheHandFigures()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        QVERIFY(buildPeriod(*db));
        QVERIFY(installStandardReports(*db, QDate(1996, 4, 1), QDate(1996, 4, 14)));
        const QStringList money{"Lunch", "Paid", "Unpaid", "To Review"};

        ReportEngine card(*db);
        QVERIFY2(runReport(*db, QStringLiteral("Time Card"), card), qPrintable(card.errorText()));
        const ReportDocument& tc = card.document();
        QCOMPARE(tc.period, QStringLiteral("Start Date: 04/01/1996   End Date: 04/14/1996"));
        Figures got;
        QStringList reasons, nightOut;
        for (const ReportLine& l : tc.lines) {
            if (l.kind == ReportLine::Subtotal && l.level == 0)
                got[l.cells[0]] = pick(l.cells, tc.headings, money);
            if (l.kind == ReportLine::GrandTotal)
                got[QStringLiteral("total")] = pick(l.cells, tc.headings, money);
            if (l.kind == ReportLine::Detail) {
                reasons << pick(l.cells, tc.headings, {"ID", "Review"}).join(QLatin1Char(' '));
                if (l.cells.value(int(tc.headings.indexOf(QStringLiteral("Date")))) ==
                    QLatin1String("04/04/1996"))
                    nightOut << pick(l.cells, tc.headings, {"In", "Out"});
            }
        }
        // The two employees named alike are two groups, each with its ID.
        QCOMPARE(got.value(QStringLiteral("Total Ann Baker (001)")), kExpected["001"]);
        QCOMPARE(got.value(QStringLiteral("Total Ann Baker (003)")), kExpected["003"]);
        QCOMPARE(got.value(QStringLiteral("Total Carl Diaz (002)")), kExpected["002"]);
        QCOMPARE(got.value(QStringLiteral("total")), kExpected["total"]);
        QCOMPARE(tc.detailCount(), 11);
        QVERIFY2(reasons.contains(QStringLiteral("002 no clock-out")),
                 qPrintable(reasons.join(QLatin1Char('|'))));
        QVERIFY(reasons.contains(QStringLiteral("002 more than 24 hours")));
        QCOMPARE(reasons.filter(QRegularExpression(QStringLiteral(" .+$"))).size(), 2);
        QCOMPARE(nightOut, (QStringList{"10:00 PM", "04/05/1996 06:15 AM"}));

        ReportEngine summary(*db);
        QVERIFY2(runReport(*db, QStringLiteral("Hours Summary"), summary),
                 qPrintable(summary.errorText()));
        const QStringList sums{"Lunch", "Paid Hours", "Unpaid Hours", "To Review"};
        QCOMPARE(summaryFigures(summary.document(), sums), kExpected);

        // The operators' export gives the same figures, from the CSV a payroll script reads.
        QTemporaryDir out;
        const QString reader = auditsupport::adminAddress(s);
        const auto exportCsv = [&](const QString& report, const QString& file) {
            const QString path = out.filePath(file);
            const Run r = zelctl(
                {QStringLiteral("export"), report, QStringLiteral("--database"), reader,
                 QStringLiteral("--reports"), kLayouts, QStringLiteral("--from"),
                 QStringLiteral("1996-04-01"), QStringLiteral("--to"), QStringLiteral("4/14/1996"),
                 QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("-o"), path});
            return r.code == 0 ? csvRows(path) : QList<QStringList>{{r.err}};
        };
        const QList<QStringList> hsCsv =
            exportCsv(QStringLiteral("Hours Summary"), QStringLiteral("summary.csv"));
        QVERIFY2(hsCsv.size() == 4, qPrintable(hsCsv.value(0).join(QLatin1Char(','))));
        Figures fromCsv;
        for (const QStringList& r : hsCsv.mid(1))
            fromCsv[r.value(1)] = pick(r, hsCsv[0], sums);
        fromCsv[QStringLiteral("total")] = kExpected["total"];
        QCOMPARE(fromCsv, kExpected);

        // The Time Card's file has no total lines: its rows add up to the hand figures.
        const QList<QStringList> tcCsv =
            exportCsv(QStringLiteral("Time Card"), QStringLiteral("card.csv"));
        QVERIFY2(tcCsv.size() == 12, qPrintable(tcCsv.value(0).join(QLatin1Char(','))));
        QMap<QString, QVector<long long>> added;
        for (const QStringList& r : tcCsv.mid(1)) {
            QVector<long long>& a = added[r.value(1)];
            a.resize(money.size());
            const QStringList cells = pick(r, tcCsv[0], money);
            for (int i = 0; i < cells.size(); ++i)
                a[i] += qRound64(cells[i].toDouble() * 100);
        }
        for (auto it = added.cbegin(); it != added.cend(); ++it) {
            QStringList shown;
            for (long long h : it.value())
                shown << hundredths(h);
            QCOMPARE(shown, kExpected.value(it.key()));
        }
        QCOMPARE(added.size(), 3);
    }

    // Regular and overtime hours after lunch, by the workplace's week and by the day a record
    // began, against the hand figures; without thresholds the reports are as before.
    void overtimeSplitsByWeekAndDay_data()
    {
        QTest::addColumn<QString>("engineName");
        QTest::addColumn<QVariant>("week");
        QTest::addColumn<QVariant>("day");
        QTest::addColumn<QStringList>("annWeeks"); // paid, regular, overtime of each week
        QTest::addColumn<QStringList>("annSummary");
        const QVariant none;
        for (const QString& e : ScratchDatabase::engines()) {
            // Daily over 9 hours first (Mon 1 30, Tue 2 30, Thu 4 90, Sat 6 30, Mon 15 30
            // minutes), then the week's other minutes over 40 hours: 2130 minutes by Thursday 4,
            // 2670 with Saturday 6, so 270 of Saturday's; exactly 2400 by Friday 12, so all of
            // Saturday 13.
            QTest::newRow(qPrintable(e + QStringLiteral(" weekly and daily")))
                << e << QVariant(2400) << QVariant(540)
                << QStringList{"28.50 22.00 6.50", "45.50 40.00 5.50", "17.00 16.50 0.50"}
                << QStringList{"91.00", "78.50", "12.50"};
            // 2280 minutes by Thursday 4, 2850 with Saturday 6.
            QTest::newRow(qPrintable(e + QStringLiteral(" weekly")))
                << e << QVariant(2400) << none
                << QStringList{"28.50 21.00 7.50", "45.50 40.00 5.50", "17.00 17.00 0.00"}
                << QStringList{"91.00", "78.00", "13.00"};
            QTest::newRow(qPrintable(e + QStringLiteral(" daily")))
                << e << none << QVariant(540)
                << QStringList{"28.50 26.50 2.00", "45.50 45.50 0.00", "17.00 16.50 0.50"}
                << QStringList{"91.00", "88.50", "2.50"};
        }
    }
    void overtimeSplitsByWeekAndDay()
    {
        QFETCH(QString, engineName);
        QFETCH(QVariant, week);
        QFETCH(QVariant, day);
        QFETCH(QStringList, annWeeks);
        QFETCH(QStringList, annSummary);
        ScratchDatabase s(engineName);
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        QVERIFY(buildOvertimeWeeks(*db));
        QVERIFY(installStandardReports(*db, QDate(1996, 4, 3), QDate(1996, 4, 16)));
        const QString from = QStringLiteral("4/3/1996"), to = QStringLiteral("4/16/1996");

        // No threshold: no overtime columns, no week lines.
        ReportEngine plain(*db);
        QVERIFY2(runReport(*db, QStringLiteral("Hours Summary"), plain, from, to),
                 qPrintable(plain.errorText()));
        QCOMPARE(plain.document().headings, (QStringList{"Employee", "ID", "Lunch", "Paid Hours",
                                                         "Unpaid Hours", "To Review"}));
        ReportEngine plainCard(*db);
        QVERIFY2(runReport(*db, QStringLiteral("Time Card"), plainCard, from, to),
                 qPrintable(plainCard.errorText()));
        QVERIFY(!plainCard.document().headings.contains(QStringLiteral("Overtime")));
        for (const ReportLine& l : plainCard.document().lines)
            QVERIFY(!(l.kind == ReportLine::GroupHeader && l.cells[0].startsWith("Week of")));

        QVERIFY(db->execute(QStringLiteral("UPDATE Config SET OvertimeWeekMinutes = ?, "
                                           "OvertimeDayMinutes = ?"),
                            {week, day}));
        const QStringList split{"Paid", "Regular", "Overtime"};
        ReportEngine card(*db);
        QVERIFY2(runReport(*db, QStringLiteral("Time Card"), card, from, to),
                 qPrintable(card.errorText()));
        const ReportDocument& tc = card.document();
        QMap<QString, QStringList> weeks; // employee: the lines of their weeks
        QString employee;
        for (const ReportLine& l : tc.lines) {
            if (l.kind == ReportLine::GroupHeader && l.level == 0)
                employee = l.cells[0];
            if (l.kind == ReportLine::Subtotal && l.level == 1)
                weeks[employee] << l.cells[0] + QLatin1Char(' ') +
                                       pick(l.cells, tc.headings, split).join(QLatin1Char(' '));
        }
        QStringList expectedAnn;
        const QStringList sundays{"03/31/1996", "04/07/1996", "04/14/1996"};
        for (int i = 0; i < 3; ++i)
            expectedAnn << QStringLiteral("Total ") + sundays[i] + QLatin1Char(' ') + annWeeks[i];
        QCOMPARE(weeks.size(), 2);
        QCOMPARE(weeks.first(), expectedAnn);
        QCOMPARE(weeks.last(), QStringList{"Total 04/07/1996 40.00 40.00 0.00"});
        // Sixteen records in the period: Ann's 3, 6 and 2, Bo's 5.
        QCOMPARE(tc.detailCount(), 16);

        const QStringList sums{"Paid Hours", "Regular Hours", "Overtime Hours"};
        ReportEngine summary(*db);
        QVERIFY2(runReport(*db, QStringLiteral("Hours Summary"), summary, from, to),
                 qPrintable(summary.errorText()));
        const Figures figures = summaryFigures(summary.document(), sums);
        QCOMPARE(figures.value(QStringLiteral("001")), annSummary);
        QCOMPARE(figures.value(QStringLiteral("002")), (QStringList{"40.00", "40.00", "0.00"}));

        // The operators' export carries the same columns.
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("summary.csv"));
        const Run r = zelctl({QStringLiteral("export"), QStringLiteral("Hours Summary"),
                              QStringLiteral("--database"), auditsupport::adminAddress(s),
                              QStringLiteral("--reports"), kLayouts, QStringLiteral("--from"),
                              QStringLiteral("1996-04-03"), QStringLiteral("--to"),
                              QStringLiteral("1996-04-16"), QStringLiteral("--format"),
                              QStringLiteral("csv"), QStringLiteral("-o"), path});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QList<QStringList> rows = csvRows(path);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(pick(rows[1], rows[0], sums), annSummary);
    }

    // Absences are hours typed with decimals, stored as fractional minutes; a total adds the
    // minutes and cuts the hundredths once, so it is not the sum of the rows as shown.
    void fractionalAbsencesAddUpBeforeRounding_data() { addEngineRows(); }
    void fractionalAbsencesAddUpBeforeRounding()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        // As the time entry dialog stores them: 0.125 h shows as 0.12, 0.33 h as 0.33.
        const QVariant eighth = 0.125 * 60.0, third = 0.33 * 60.0, none;
        QVERIFY(addEmployee(*db, "001", "Ann Baker", false, 30));
        QVERIFY(addEmployee(*db, "002", "Carl Diaz", false, 45));
        QVERIFY(addEntry(*db, "001", 1, on(4, 1, 0, 0), none, eighth, true, none));
        QVERIFY(addEntry(*db, "001", 2, on(4, 2, 0, 0), none, eighth, true, none));
        QVERIFY(addEntry(*db, "001", 3, on(4, 3, 0, 0), none, eighth, true, none));
        QVERIFY(addEntry(*db, "001", 4, on(4, 4, 0, 0), none, third, true, none));
        QVERIFY(addEntry(*db, "002", 1, on(4, 8, 0, 0), none, eighth, true, none));
        QVERIFY(addEntry(*db, "002", 5, on(4, 9, 0, 0), none, eighth, false, none));
        QVERIFY(addEntry(*db, "002", 5, on(4, 10, 0, 0), none, eighth, false, none));
        QVERIFY(installStandardReports(*db, QDate(1996, 4, 1), QDate(1996, 4, 14)));
        // Paid and unpaid hours per employee and in all: 42.3, 7.5 and 15, 49.8 and 15 minutes.
        // The rows added as shown would give 0.69, 0.12 and 0.24, 0.81 and 0.24.
        const Figures expected{{QStringLiteral("001"), {"0.70", "0.00"}},
                               {QStringLiteral("002"), {"0.12", "0.25"}},
                               {QStringLiteral("total"), {"0.83", "0.25"}}};
        const QStringList sums{"Paid Hours", "Unpaid Hours"};

        // The Absences report adds its rows up in the layout.
        ReportEngine absences(*db);
        QVERIFY2(runReport(*db, QStringLiteral("Absences"), absences),
                 qPrintable(absences.errorText()));
        const ReportDocument& ab = absences.document();
        Figures got;
        QStringList rows;
        for (const ReportLine& l : ab.lines) {
            if (l.kind == ReportLine::Subtotal)
                got[l.cells[0].section(QLatin1Char('('), 1).chopped(1)] =
                    pick(l.cells, ab.headings, sums);
            if (l.kind == ReportLine::GrandTotal)
                got[QStringLiteral("total")] = pick(l.cells, ab.headings, sums);
            if (l.kind == ReportLine::Detail)
                rows << pick(l.cells, ab.headings, sums).join(QLatin1Char(' '));
        }
        QCOMPARE(rows, (QStringList{"0.12 0.00", "0.12 0.00", "0.12 0.00", "0.33 0.00", "0.12 0.00",
                                    "0.00 0.12", "0.00 0.12"}));
        QCOMPARE(got, expected);

        // The Hours Summary adds them up in the query, and its grand total adds those sums.
        ReportEngine summary(*db);
        QVERIFY2(runReport(*db, QStringLiteral("Hours Summary"), summary),
                 qPrintable(summary.errorText()));
        QCOMPARE(summaryFigures(summary.document(), sums), expected);
    }
};

ZEL_TEST_MAIN(TestPayroll)
#include "tst_payroll.moc"
