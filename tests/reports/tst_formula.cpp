/*
 * Checks selection formulas from their text to the rows they select. The first tests drive
 * SelectionFormula alone: text goes through parse(), and toSql() then gives SQL with a question
 * mark for each value and the values as a separate list. The last one runs formulas through
 * ReportEngine against a scratch database. Each test slot has a partner ending in _data that fills
 * a table, and Qt Test runs the slot once per row of it.
 */
#include "ReportDefinition.h"
#include "ReportEngine.h"
#include "ReportsFixture.h"
#include "SelectionFormula.h"
#include "TestMain.h"

#include <QTemporaryDir>

using namespace reportfix;

class TestFormula : public QObject
{
    Q_OBJECT
private slots:
    void parsesIntoBoundValues_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        // Blanks alone parse without error and give no SQL and no values.
        QTest::newRow("empty selects all") << "  "
                                           << "" << QVariantList();
        // The And pair is joined first and gets its own brackets in the SQL. The values 1, 2 and 3
        // stand in the order of their question marks.
        QTest::newRow("And binds tighter than Or")
            << "{A.X} = 1 Or {A.Y} <> 2 And {A.Z} >= 3"
            << "(A.X = ? OR (A.Y <> ? AND A.Z >= ?))"
            << QVariantList{qlonglong(1), qlonglong(2), qlonglong(3)};
        // Brackets turn the usual order round, so the Or pair is kept together. The row also
        // covers a lower case "and", a negative number and a decimal without a leading zero.
        QTest::newRow("brackets") << "({A.X} < 1 Or {A.Y} <= -2.5) and {A.Z} > .5"
                                  << "((A.X < ? OR A.Y <= ?) AND A.Z > ?)"
                                  << QVariantList{qlonglong(1), -2.5, 0.5};
        // Two quotes inside a text stand for one, so 'it''s late' binds as it's late.
        QTest::newRow("text with doubled quotes")
            << "{A.N} = 'it''s late'"
            << "A.N = ?" << QVariantList{QStringLiteral("it's late")};
        QTest::newRow("date with the trailing space")
            << "{HoursWorked.TimeIn} >= Date(1996, 1, 2) "
            << "HoursWorked.TimeIn >= ?" << QVariantList{QDate(1996, 1, 2)};
    }
    void parsesIntoBoundValues()
    {
        QFETCH(QString, formula);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        SelectionFormula f;
        QVERIFY2(f.parse(formula), qPrintable(f.errorText()));
        QString out, error;
        QVariantList binds;
        // The callback accepts every field name, so only the translation is tested here. Which
        // names are refused is tested through the engine in selectsRows.
        QVERIFY(f.toSql([](const QString&) { return true; }, &out, &binds, &error));
        QCOMPARE(out, sql);
        QCOMPARE(binds, values);
    }

    void malformedIsRefused_data()
    {
        QTest::addColumn<QString>("formula");
        // Each text breaks one rule, such as a missing value, an open quote, month 13, a second
        // operator or an unknown joining word. It also names its row, so a failure shows the
        // formula.
        for (const char* f :
             {"{A.X} =", "{A.X} = 'open", "{A.X} 5", "= 5", "{A.X} = 5 And", "{A.X = 5",
              "{A.X} = Date(1996, 13, 1)", "{A.X} = Date(1996, 1)", "{A.X} = 5 5", "{A.X} = 5)",
              "({A.X} = 5", "{A.X} == 5", "{A.X} = 1.2.3", "{A.X} = B", "{} = 1",
              "{A.X} = 1; DELETE FROM UserInfo", "{A.X} = 1 Xor {A.Y} = 2"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void malformedIsRefused()
    {
        QFETCH(QString, formula);
        SelectionFormula f;
        QVERIFY(!f.parse(formula));
        QVERIFY(f.errorText().contains(QLatin1String("selection formula")));
    }

    // A formula nested or chained past the limits is refused with a message, not read until the
    // stack runs out; one just inside them is read whole.
    void depthIsBounded_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("ok");
        // nested(2) gives (({A.X} = 1)).
        auto nested = [](int brackets) {
            return QString(brackets, QLatin1Char('(')) + QStringLiteral("{A.X} = 1") +
                   QString(brackets, QLatin1Char(')'));
        };
        // chained(3) gives three comparisons joined by two Ands.
        auto chained = [](int comparisons) {
            QStringList parts(comparisons, QStringLiteral("{A.X} = 1"));
            return parts.join(QStringLiteral(" And "));
        };
        // The limits come from the class, so these rows follow when a limit changes.
        const int brackets = SelectionFormula::kMaxBrackets;
        const int comparisons = SelectionFormula::kMaxComparisons;
        QTest::newRow("brackets at the limit") << nested(brackets) << true;
        QTest::newRow("one bracket more") << nested(brackets + 1) << false;
        QTest::newRow("a hundred thousand brackets") << nested(100000) << false;
        QTest::newRow("comparisons at the limit") << chained(comparisons) << true;
        QTest::newRow("one comparison more") << chained(comparisons + 1) << false;
        QTest::newRow("a hundred thousand comparisons") << chained(100000) << false;
    }
    void depthIsBounded()
    {
        QFETCH(QString, formula);
        QFETCH(bool, ok);
        SelectionFormula f;
        QCOMPARE(f.parse(formula), ok);
        if (!ok) {
            QVERIFY2(f.errorText().startsWith(QLatin1String("More than ")),
                     qPrintable(f.errorText()));
            return;
        }
        QString sql, error;
        QVariantList binds;
        QVERIFY(f.toSql([](const QString&) { return true; }, &sql, &binds, &error));
        // Each comparison adds one field and one value. The chained formula repeats A.X, so
        // fields() has to count uses and not distinct names.
        QCOMPARE(f.fields().size(), int(binds.size()));
        // Without this, two empty lists would pass the comparison above.
        QVERIFY(!binds.isEmpty());
    }

    void selectsRows_data() { addEngineRows(); }
    void selectsRows()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        QVERIFY(buildWorkplace(*db));
        const int id = addReport(*db, QStringLiteral("Records"), QString());
        for (const char* e : {"UserInfo.Name", "HoursWorked.TotalTime"})
            QVERIFY(addListRow(*db, id, QStringLiteral("ExpressionList"), QLatin1String(e)));
        for (const char* t : {"UserInfo", "HoursWorked"})
            QVERIFY(addListRow(*db, id, QStringLiteral("TableList"), QLatin1String(t)));
        QVERIFY(addCriterion(*db, id,
                             {QStringLiteral("HoursWorked.UserId"), 0, false,
                              QStringLiteral("UserInfo.UserId"), 0, true}));
        // The left side of this criterion is what lets {date(HoursWorked.TimeIn)} through in the
        // cases below, as it is no plain field name.
        QVERIFY(addCriterion(
            *db, id,
            {QStringLiteral("date(HoursWorked.TimeIn)"), 3, true, QStringLiteral("To"), 0, true}));
        QTemporaryDir none;
        // Counted before the formulas run and again after them, to show that none of them deleted
        // a record.
        const int before = hoursWorkedCount(*db);
        struct Case
        {
            const char* formula;
            int rows; // -1: the run fails
        };
        // The empty formula gives the unrestricted count, 9. Zero rows and -1 differ: with 0 the
        // run succeeds and nothing matches, with -1 prepare() has to fail. The date pair takes in
        // 5 March and stops before 6 March, so every time of that day counts. In the Or case, And
        // binds first: all records of 002, and those of 003 with type 3.
        const Case cases[] = {
            {"", 9},
            {"{HoursWorked.TotalTime} >= 480", 4},
            {"{UserInfo.Name} = 'Dana O''Neil, Jr.'", 1},
            {"{HoursWorked.TimeIn} >= Date(1996, 3, 5) And {HoursWorked.TimeIn} < Date(1996, 3, "
             "6)",
             2},
            {"{UserInfo.UserId} = '002' Or {UserInfo.UserId} = '003' And {HoursWorked.Type} = 3",
             4},
            // A design's own left expression may stand in the braces.
            {"{date(HoursWorked.TimeIn)} <= Date(1996, 3, 5)", 4},
            // Injection attempts are values, and select nothing.
            {"{UserInfo.Name} = 'x'' Or ''1''=''1'", 0},
            {"{UserInfo.Name} = 'a''; DELETE FROM HoursWorked; --'", 0},
            {"{UserInfo.Name} = '%'", 0},
            // A field that is no plain name and not the design's own is refused.
            {"{UserInfo.Name); DELETE FROM HoursWorked; --} = 1", -1},
            {"{1=1 OR UserInfo.Name} = 'x'", -1},
            {"{UserInfo.Name} = ", -1},
        };
        for (const Case& c : cases) {
            // A new engine for each case, so that no formula or error is carried over from the one
            // before.
            ReportEngine re(*db);
            re.setReportFolder(none.path());
            re.setReportId(id);
            re.setSelectionFormula(QLatin1String(c.formula));
            const bool ok = re.prepare();
            QVERIFY2(ok == (c.rows >= 0),
                     qPrintable(QLatin1String(c.formula) + QLatin1String(": ") + re.errorText()));
            if (ok)
                QVERIFY2(re.document().detailCount() == c.rows,
                         qPrintable(QStringLiteral("%1: %2 rows")
                                        .arg(QLatin1String(c.formula))
                                        .arg(re.document().detailCount())));
        }
        QCOMPARE(hoursWorkedCount(*db), before);
    }
};

// The class uses Q_OBJECT inside a source file, so the generated moc code is included below, after
// the class definition.
ZEL_TEST_MAIN_UI(TestFormula)
#include "tst_formula.moc"
