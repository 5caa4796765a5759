// The reports of the audit log: the Corrections report over a range of days, the Time Card's
// mark on corrected records, and both brought to a database by the audit log's migration.
#include "Audit.h"
#include "Clock.h"
#include "ReportDefinition.h"
#include "ReportEngine.h"
#include "ReportsFixture.h"
#include "SchemaVersion.h"
#include "StandardReports.h"
#include "TestMain.h"

#include <QSet>
#include <QSysInfo>

using namespace reportfix;

namespace {

// ZEL_SOURCE_DIR is joined to the path at compile time, so the build has to define it as a string
// literal. The layouts are read from the source tree.
const QString kLayouts = QStringLiteral(ZEL_SOURCE_DIR "/reports/layouts");

// Looks a report up by name and takes one row. Were there two reports of the same name, the result
// would not show it, so the migration test counts the rows separately.
int reportByName(Database& db, const QString& name)
{
    return db.scalar(QStringLiteral("SELECT ReportId FROM Reports WHERE ReportName = ?"), {name})
        .toInt();
}

// Runs a stored report with its two dates answered; the document stays in the engine.
bool runReport(Database& db, ReportEngine& re, const QString& name, const QString& from,
               const QString& to)
{
    // The formula has to be set before prepare(), and the dates reach the engine through it alone.
    // The prompter stands in for the user, its answers queued as first day, then last day, in
    // month/day/year text. A report that cannot be read ends the run before the engine is touched.
    const int id = reportByName(db, name);
    ReportInfo info;
    if (!readReport(db, id, &info))
        return false;
    ReportVariables vars = LoadReportVariables(db, id);
    ScriptedPrompter p;
    p.answers << from << to;
    re.setReportFolder(kLayouts);
    re.setReportId(id);
    re.setReportFileName(info.fileName);
    re.setSelectionFormula(sBuildSelectionFormula(db, id, vars, &p));
    return re.prepare();
}

// Finds a record by its exact start time, so the time passed must belong to one record only. The
// tests use it to get ids they could not know beforehand.
qint64 recordAt(Database& db, const DateTime& in)
{
    return db
        .scalar(QStringLiteral("SELECT HoursWorkedId FROM HoursWorked WHERE TimeIn = ?"),
                {in.toDbString()})
        .toLongLong();
}

// Changes one clock record through a record set, as the programs do.
bool editRecord(Database& db, qint64 id, const QString& field, const QVariant& value)
{
    // The table and key column are named for the set as well as in the SQL. For a change made
    // here, the same table name and the id turn up in the report's Table and Record columns.
    auto rs = db.openSet(QStringLiteral("SELECT * FROM HoursWorked WHERE HoursWorkedId = ?"), {id},
                         QStringLiteral("HoursWorked"), QStringLiteral("HoursWorkedId"));
    if (!rs || rs->isEmpty())
        return false;
    rs->moveFirst();
    if (!rs->edit())
        return false;
    rs->setField(field, value);
    return rs->update();
}

// Adds a completed, paid record without a TimeOut and returns its id, or 0 if a step fails;
// callers therefore test for > 0.
qint64 addThroughSet(Database& db, const QString& userId, int type, const DateTime& in)
{
    // The condition is never true: the set opens without rows but with the table's columns, which
    // is all addNew() needs.
    auto rs = db.openSet(QStringLiteral("SELECT * FROM HoursWorked WHERE 1 = 0"), {},
                         QStringLiteral("HoursWorked"), QStringLiteral("HoursWorkedId"));
    if (!rs || !rs->addNew())
        return 0;
    rs->setField(QStringLiteral("UserId"), userId);
    rs->setField(QStringLiteral("Type"), type);
    rs->setField(QStringLiteral("TimeIn"), in.toDbValue());
    rs->setField(QStringLiteral("Completed"), true);
    rs->setField(QStringLiteral("TotalTime"), 480);
    rs->setField(QStringLiteral("Paid"), true);
    if (!rs->update())
        return 0;
    // The set is not asked for the new key. The record is found again by its TimeIn, which must
    // differ from that of every record already there.
    return recordAt(db, in);
}

// A report's definition as one comparable text per part.
QStringList definitionOf(Database& db, const QString& name)
{
    // The id is used for reading but kept out of the result, so definitions from two databases
    // compare equal even where their ids differ.
    const int id = reportByName(db, name);
    QStringList out;
    // An empty list still gives an entry. A report with only the table UserInfo starts with
    // "TableList:UserInfo" and has a bare "GroupBy:", so a missing part cannot shift the others.
    for (const char* list : {"TableList", "ExpressionList", "GroupBy", "OrderBy"})
        out << QLatin1String(list) + QLatin1Char(':') +
                   readReportList(db, id, QLatin1String(list)).join(QLatin1Char('|'));
    for (const Criterion& c : readCriteria(db, id))
        out << QStringLiteral("Criterion:%1|%2|%3|%4|%5|%6")
                   .arg(c.leftExpression)
                   .arg(c.condition)
                   .arg(c.isVariable)
                   .arg(c.rightExpression)
                   .arg(c.order)
                   .arg(c.andCriteria);
    // Of a variable's value only its being a date is kept. The dates themselves may differ between
    // a new database and a migrated one without making the definitions unequal.
    for (const ReportVariable& v : LoadReportVariables(db, id))
        out << QStringLiteral("Variable:%1|%2|%3")
                   .arg(v.name)
                   .arg(v.type)
                   .arg(parseVariableDate(v.value).isValid());
    return out;
}

} // namespace

// Qt Test calls each method ending in _data first and then runs the test of the same name once per
// row, so every scenario is repeated for each engine row.
class TestCorrections : public QObject
{
    Q_OBJECT
private slots:
    // Changes by the administration over three days: the Corrections report for those days
    // lists exactly them, with who, where and why; the station's punches, a card reader
    // download and a change after the last day are not listed. The Time Card marks exactly the
    // records added or changed by hand, whenever that was.
    void correctionsAndMarks_data() { addEngineRows(); }
    // Two kinds of day are in play: the clock gives the day a change is made, at(...) the day a
    // record is about. The Corrections report goes by the first, the Time Card by the second.
    void correctionsAndMarks()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        QVERIFY(installStandardReports(*db, QDate(1996, 3, 1), QDate(1996, 3, 31)));
        SettableClock clock;
        Clock::setInstance(&clock);
        // Sets the time the next changes are stamped with: when(20, 10) shows up in the report as
        // 03/20/1996 10:00 AM.
        const auto when = [&](int day, int h) { clock.set(at(day, h, 0)); };
        const qint64 edited = recordAt(*db, at(4, 8, 0));
        const qint64 punched = recordAt(*db, at(8, 8, 0));
        const qint64 renumbered = recordAt(*db, at(7, 8, 0));
        const qint64 late = recordAt(*db, at(5, 22, 0));
        qint64 added = 0;
        {
            when(20, 10);
            // The reason holds until the block closes. The later changes are made outside it,
            // which is why their expected rows end with an empty reason.
            const audit::ReasonScope why(QStringLiteral("Forgot to clock out"));
            QVERIFY(editRecord(*db, edited, QStringLiteral("TimeOut"), at(4, 17, 0).toDbValue()));
        }
        when(21, 11);
        // The start is midnight on 11 March; the Time Card line expected for this record has an
        // empty time.
        QVERIFY((added = addThroughSet(*db, QStringLiteral("002"), 1, at(11, 0, 0))) > 0);
        {
            when(21, 12);
            // The day lies inside the reported range, so only the program can keep this change off
            // the list. Outside such a scope, changes are logged as administration.
            const audit::ProgramScope station(audit::Program::Station);
            QVERIFY(editRecord(*db, punched, QStringLiteral("Lunch"), false));
        }
        {
            when(22, 9);
            const audit::ProgramScope reader(audit::Program::CardReader);
            // An insert this time, again within the range: the new record must stay out of the
            // Corrections report and go unmarked on the Time Card.
            QVERIFY(addThroughSet(*db, QStringLiteral("003"), 0, at(13, 9, 0)) > 0);
        }
        when(21, 13);
        // Only the log entry is made here. The key is cast to text, the form in which RecordKey is
        // compared below.
        QVERIFY(audit::recordRenumbering(
            *db, QStringLiteral("HoursWorked"), QStringLiteral("UserId"),
            QStringLiteral("CAST(HoursWorkedId AS TEXT)"), {}, QStringLiteral("UserId"), {}));
        // Keep the renumbering's row of one record only: the others stand for nothing here.
        QVERIFY(db->execute(QStringLiteral("DELETE FROM AuditLog WHERE Action = 'renumber' AND "
                                           "RecordKey <> ?"),
                            {QString::number(renumbered)}));
        {
            when(22, 8);
            // A table other than HoursWorked, with a text key, to show that the report is not tied
            // to clock records. It must not mark the user's time records either.
            auto users = db->openSet(QStringLiteral("SELECT * FROM UserInfo WHERE UserId = '002'"),
                                     {}, QStringLiteral("UserInfo"), QStringLiteral("UserId"));
            users->moveFirst();
            QVERIFY(users->edit());
            users->setField(QStringLiteral("City"), QStringLiteral("Lyon"));
            QVERIFY(users->update());
        }
        when(25, 9);
        // Three days after the last day asked for: absent from the Corrections report, but still
        // marked on the Time Card.
        QVERIFY(editRecord(*db, late, QStringLiteral("Paid"), false));
        Clock::setInstance(nullptr);

        ReportEngine re(*db);
        // The last day counts in full: the change of 22 March at 8:00 is expected although the
        // range is given as bare dates.
        QVERIFY2(runReport(*db, re, QStringLiteral("Corrections"), QStringLiteral("3/20/1996"),
                           QStringLiteral("3/22/1996")),
                 qPrintable(re.errorText()));
        const ReportDocument& doc = re.document();
        QCOMPARE(doc.headings, (QStringList{"When", "Program", "Machine", "User", "Table", "Record",
                                            "Action", "Changes", "Reason"}));
        QStringList rows;
        for (const ReportLine& l : doc.lines) {
            QCOMPARE(int(l.kind), int(ReportLine::Detail));
            // The machine name depends on where the test runs, so it is compared here and left out
            // of the row texts. The Changes column is also left out and checked by itself further
            // down.
            QCOMPARE(l.values.value(2).toString(), QSysInfo::machineHostName());
            rows << QStringList{l.cells[0], l.cells[1], l.cells[4],
                                l.cells[5], l.cells[6], l.cells[8]}
                        .join(QLatin1Char('|'));
        }
        QCOMPARE(rows,
                 (QStringList{QStringLiteral("03/20/1996 10:00 AM|administration|HoursWorked|%1|"
                                             "update|Forgot to clock out")
                                  .arg(edited),
                              QStringLiteral("03/21/1996 11:00 AM|administration|HoursWorked|%1|"
                                             "insert|")
                                  .arg(added),
                              QStringLiteral("03/21/1996 01:00 PM|administration|HoursWorked|%1|"
                                             "renumber|")
                                  .arg(renumbered),
                              QStringLiteral("03/22/1996 08:00 AM|administration|UserInfo|002|"
                                             "update|")}));
        // Changes are stored as JSON, each changed field with its old and new value; here TimeOut
        // goes from 16:30 to 17:00. Indexing the lines is possible because the comparison above
        // has already established that there are four.
        QCOMPARE(doc.lines[0].values.value(7).toString(),
                 QStringLiteral("{\"TimeOut\":[\"1996-03-04 16:30:00\",\"1996-03-04 "
                                "17:00:00\"]}"));
        // A field that was empty before has null as its old value.
        QCOMPARE(doc.lines[3].values.value(7).toString(),
                 QStringLiteral("{\"City\":[null,\"Lyon\"]}"));

        ReportEngine card(*db);
        QVERIFY2(runReport(*db, card, QStringLiteral("Time Card"), QStringLiteral("3/1/1996"),
                           QStringLiteral("3/31/1996")),
                 qPrintable(card.errorText()));
        // The column is found by its heading, not by a fixed position. Requiring more than 0
        // rejects both a missing heading (-1) and the first column, which holds the name.
        const int mark = int(card.document().headings.indexOf(QStringLiteral("Corr.")));
        QVERIFY(mark > 0);
        QSet<QString> marked;
        int details = 0;
        for (const ReportLine& l : card.document().lines) {
            if (l.kind != ReportLine::Detail)
                continue;
            ++details;
            QVERIFY2(l.cells[mark].isEmpty() || l.cells[mark] == QLatin1String("*"),
                     qPrintable(l.cells[mark]));
            // Name, date and start time identify a line, since the Time Card's cells are compared
            // here without record ids.
            if (!l.cells[mark].isEmpty())
                marked << l.cells[0] + QLatin1Char(' ') + l.cells[2] + QLatin1Char(' ') +
                              l.cells[3];
        }
        // Counting all detail lines guards against a report that passes by leaving the unmarked
        // records out.
        QCOMPARE(details, 11);
        // Marked are the edited record, the late one and the added one, whose empty time leaves
        // the trailing space. The records of 7, 8 and 13 March are missing on purpose: renumbered,
        // changed at the station, and read from the card reader.
        QCOMPARE(marked, (QSet<QString>{"Ann Baker 03/04/1996 08:00 AM",
                                        "Ann Baker 03/05/1996 10:00 PM", "Carl Diaz 03/11/1996 "}));
    }

    // A database of the version before the audit log gains the Corrections report and the
    // Time Card's mark as a new one has them, once; a report of its own of that name stays as
    // it is. Until then, the Time Card it has runs without the mark.
    void migrationBringsTheReports_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("ownReport");
        // Two rows per engine: one where the migration has to add the Corrections report, one
        // where the name is already taken.
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::addRow("%s", qPrintable(e)) << e << false;
            QTest::addRow("%s own Corrections", qPrintable(e)) << e << true;
        }
    }
    // Takes the definitions of a newly installed database as the yardstick, puts a second database
    // back to its earlier state, then opens that one twice and compares.
    void migrationBringsTheReports()
    {
        ZEL_SCRATCH(s);
        QFETCH(bool, ownReport);
        QStringList newCard, newCorrections;
        {
            // Only the definition texts leave this block; the fresh database is not needed after
            // it.
            ScratchDatabase fresh(engine);
            QVERIFY2(fresh.ok(), qPrintable(fresh.error()));
            auto db = fresh.open();
            QVERIFY(installStandardReports(*db, QDate(1996, 3, 1), QDate(1996, 3, 31)));
            newCard = definitionOf(*db, QStringLiteral("Time Card"));
            newCorrections = definitionOf(*db, QStringLiteral("Corrections"));
        }
        QStringList ownDefinition;
        {
            auto db = s.open();
            QVERIFY(buildWorkplace(*db));
            QVERIFY(installStandardReports(*db, QDate(1996, 3, 1), QDate(1996, 3, 31)));
            // The reports as the version before had them.
            QVERIFY(deleteReportRows(*db, reportByName(*db, QStringLiteral("Corrections"))));
            // The mark is recognised by its expression, the one that mentions AuditLog. The report
            // id limits the deletion to the Time Card.
            QVERIFY(db->execute(QStringLiteral("DELETE FROM ExpressionList WHERE ReportId = ? AND "
                                               "Expression LIKE '%AuditLog%'"),
                                {reportByName(*db, QStringLiteral("Time Card"))}));
            ReportEngine re(*db);
            QVERIFY2(runReport(*db, re, QStringLiteral("Time Card"), QStringLiteral("3/1/1996"),
                               QStringLiteral("3/10/1996")),
                     qPrintable(re.errorText()));
            QVERIFY(!re.document().headings.contains(QStringLiteral("Corr.")));
            QCOMPARE(re.document().detailCount(), 7);
            if (ownReport) {
                // Added only after the standard report of that name is gone, so that the name
                // still belongs to a single report.
                const int id =
                    addReport(*db, QStringLiteral("Corrections"), QStringLiteral("Mine"));
                QVERIFY(
                    addListRow(*db, id, QStringLiteral("TableList"), QStringLiteral("UserInfo")));
                QVERIFY(addListRow(*db, id, QStringLiteral("ExpressionList"),
                                   QStringLiteral("UserInfo.Name")));
                // Taken before the migration runs, as the state it must leave alone.
                ownDefinition = definitionOf(*db, QStringLiteral("Corrections"));
            }
            // Comes last, once the reports are in their earlier state, so that the next open finds
            // a database to bring up to date. The block then ends and releases its handle before
            // the same location is opened again.
            QVERIFY(undoAuditStep(*db));
        }
        // The first pass migrates, the second opens a database that is already current. Running
        // the same checks twice shows that nothing is added again.
        for (int pass = 0; pass < 2; ++pass) {
            QString error;
            auto db = Database::open(s.location(), s.options(), &error);
            QVERIFY2(db, qPrintable(error));
            QCOMPARE(db->scalar(QStringLiteral("SELECT Version FROM SchemaInfo")).toInt(),
                     kSchemaVersion);
            // A mark added twice would show here as a second entry in the ExpressionList text.
            QCOMPARE(definitionOf(*db, QStringLiteral("Time Card")), newCard);
            // Checked before the definitions, because the lookup by name would hide a second
            // report.
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Reports WHERE ReportName = "
                                               "'Corrections'"))
                         .toInt(),
                     1);
            QCOMPARE(definitionOf(*db, QStringLiteral("Corrections")),
                     ownReport ? ownDefinition : newCorrections);
            ReportEngine re(*db);
            QVERIFY2(runReport(*db, re, QStringLiteral("Time Card"), QStringLiteral("3/1/1996"),
                               QStringLiteral("3/10/1996")),
                     qPrintable(re.errorText()));
            QVERIFY(re.document().headings.contains(QStringLiteral("Corr.")));
            if (!ownReport) {
                ReportEngine corrections(*db);
                QVERIFY2(runReport(*db, corrections, QStringLiteral("Corrections"),
                                   QStringLiteral("3/1/1996"), QStringLiteral("3/10/1996")),
                         qPrintable(corrections.errorText()));
                // The report must run and come out empty: this test never sets the clock to March
                // 1996, so no change can carry a date in the range.
                QCOMPARE(corrections.document().detailCount(), 0);
            }
        }
    }
};

ZEL_TEST_MAIN(TestCorrections)
#include "tst_corrections.moc"
