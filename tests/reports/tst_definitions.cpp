/*
 * Checks how a stored report definition becomes a SQL statement and a selection formula, how
 * variable values are asked for and validated, and how criteria and whole reports are deleted. The
 * tests add a report and its rows to a scratch database, and most then load its variables and pass
 * them to the builders or to the prompt window. Those loaded variables are shared state: an
 * accepted answer changes the value in memory and the stored default, so a later builder call or
 * load starts from it. The tests that take engine rows do the same work on different engines,
 * where literals and trigger syntax differ.
 */
#include "Doubles.h"
#include "OpenDatabase.h"
#include "ReportDefinition.h"
#include "ReportsFixture.h"
#include "TestMain.h"
#include "VMessage.h"
#include "frmGetVariable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace reportfix;

namespace {
// "Left|condition|variable|Right|and;..." and "Name|type|default;...".
void addDefinition(Database& db, int id, const QStringList& exprs, const QStringList& tables,
                   const QString& criteria, const QString& vars)
{
    // The check macros return from this helper alone when they fail: the calling test is marked
    // failed but runs on with a partial definition.
    for (const QString& e : exprs)
        QVERIFY(addListRow(db, id, QStringLiteral("ExpressionList"), e));
    for (const QString& t : tables)
        QVERIFY(addListRow(db, id, QStringLiteral("TableList"), t));
    // Empty entries are dropped, so an empty text adds no criteria and a trailing semicolon does
    // no harm. Empty fields inside an entry are kept by the inner split, which lets the size check
    // catch an entry with a field missing.
    for (const QString& c : criteria.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = c.split(QLatin1Char('|'));
        QCOMPARE(p.size(), 5);
        // "T.A|4|0|N|1" becomes left side T.A, condition code 4, not a variable, right side N,
        // joined by And. The order numbers 1, 2, 3 that are read back later do not come from here,
        // since 0 is passed for each criterion.
        QVERIFY(addCriterion(db, id, {p[0], p[1].toInt(), p[2] == "1", p[3], 0, p[4] == "1"}));
    }
    for (const QString& v : vars.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Blanks survive the split: "N|0| 2.50 " stores " 2.50 " as the default, which the C
        // locale row relies on.
        const QStringList p = v.split(QLatin1Char('|'));
        QVERIFY(addVariable(db, id, p[0], p[1].toInt(), p[2]));
    }
}
} // namespace

// Qt Test calls the private slots one by one and repeats a slot for each row of its _data slot.
// Every test opens a scratch database of its own, so report ids and rows do not carry over from
// one to the next.
class TestDefinitions : public QObject
{
    Q_OBJECT
private slots:
    void sqlText_data()
    {
        QTest::addColumn<QStringList>("exprs");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QStringList>("groupOrder");
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("vars");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("formula");
        QTest::newRow("no expressions: two spaces")
            << QStringList() << QStringList{"UserInfo"} << QStringList() << ""
            << ""
            << "Select  From UserInfo"
            << "";
        QTest::newRow("no tables")
            << QStringList{"UserInfo.Name"} << QStringList() << QStringList() << ""
            << ""
            << "Select UserInfo.Name From "
            << "";
        // The empty first entry of groupOrder means no Group By, while the second still gives the
        // Order By. The And flag of the first criterion is not written, because nothing stands
        // before it to join.
        QTest::newRow("the worked example")
            << QStringList{"UserInfo.Name", "HoursWorked.TimeIn"}
            << QStringList{"UserInfo", "HoursWorked"} << QStringList{"", "UserInfo.Name"}
            << "HoursWorked.UserId|0|0|UserInfo.UserId|1;HoursWorked.Type|0|0|0|1"
            << ""
            << "Select UserInfo.Name, HoursWorked.TimeIn From UserInfo, HoursWorked Where "
               "HoursWorked.UserId = UserInfo.UserId And HoursWorked.Type = 0 Order By "
               "UserInfo.Name"
            << "";
        // B has flag 0 and is joined by Or, C has flag 1 and is joined by And. The criteria stay
        // in their stored order, so SQL's own precedence decides how they bind: A, or else B
        // together with C.
        QTest::newRow("first, Or, And: no brackets added")
            << QStringList{"A"} << QStringList{"T"} << QStringList{"G", "O"}
            << "A|0|0|1|1;B|0|0|2|0;C|0|0|3|1"
            << ""
            << "Select A From T Where A = 1 Or B = 2 And C = 3 Group By G Order By O"
            << "";
        // Codes 1 to 5 give <>, <, <=, > and >=. Code 9 has no operator and its spaces go with it,
        // so the left side F and the right side 6 meet as "F6".
        QTest::newRow("every operator; a code outside writes none")
            << QStringList{"A"} << QStringList{"T"} << QStringList()
            << "A|1|0|1|1;B|2|0|2|1;C|3|0|3|0;D|4|0|4|1;E|5|0|5|1;F|9|0|6|1"
            << ""
            << "Select A From T Where A <> 1 And B < 2 Or C <= 3 And D > 4 And E >= 5 And F6"
            << "";
        // Type 1 is text, so the value is quoted and its apostrophe doubled. The formula holds
        // just the criterion that uses a variable: T.Id = 1 appears in the SQL but not in the
        // formula.
        QTest::newRow("text variable quoted, quotes doubled")
            << QStringList{"A"} << QStringList{"T"} << QStringList()
            << "T.Note|0|1|Why|1;T.Id|0|0|1|0"
            << "Why|1|it's late"
            << "Select A From T Where T.Note = 'it''s late' Or T.Id = 1"
            << "{T.Note} = 'it''s late'";
        // No variable called Gone is defined, so the right side comes out empty after "= ". This
        // is not treated as an error: the test below also expects the error text to stay empty.
        QTest::newRow("a variable the report lost: left part only")
            << QStringList{"A"} << QStringList{"T"} << QStringList() << "T.A|0|1|Gone|1"
            << ""
            << "Select A From T Where T.A = "
            << "{T.A} = ";
        // The flag in the criterion decides, not the spelling. It is 0 here, so N is written as
        // typed although a variable N with the value 3 exists, and the formula stays empty.
        QTest::newRow("typed right text equal to a variable stays literal")
            << QStringList{"A"} << QStringList{"T"} << QStringList() << "T.A|4|0|N|1"
            << "N|0|3"
            << "Select A From T Where T.A > N"
            << "";
        // The value is parsed and written anew and not copied: " 2.50 " loses its blanks and its
        // last zero and becomes 2.5.
        QTest::newRow("number in the C locale")
            << QStringList{"A"} << QStringList{"T"} << QStringList() << "T.A|5|1|N|1"
            << "N|0| 2.50 "
            << "Select A From T Where T.A >= 2.5"
            << "{T.A} >= 2.5";
    }
    void sqlText()
    {
        QFETCH(QStringList, exprs);
        QFETCH(QStringList, tables);
        QFETCH(QStringList, groupOrder);
        QFETCH(QString, criteria);
        QFETCH(QString, vars);
        QFETCH(QString, sql);
        QFETCH(QString, formula);
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        const int id = addReport(*db, QStringLiteral("R"), QStringLiteral("R"));
        QVERIFY(id > 0);
        addDefinition(*db, id, exprs, tables, criteria, vars);
        // The list is either empty or holds two entries, group first and order second. A row with
        // one entry would break the read of groupOrder[1].
        if (!groupOrder.isEmpty()) {
            if (!groupOrder[0].isEmpty())
                QVERIFY(addListRow(*db, id, QStringLiteral("GroupBy"), groupOrder[0]));
            QVERIFY(addListRow(*db, id, QStringLiteral("OrderBy"), groupOrder[1]));
        }
        ReportVariables v = LoadReportVariables(*db, id);
        QString error;
        // With no prompter the builders take the stored defaults without asking, so the expected
        // text depends on the row alone.
        QCOMPARE(sBuildReportSQL(*db, id, v, nullptr, &error), sql);
        QCOMPARE(error, QString());
        QCOMPARE(sBuildSelectionFormula(*db, id, v, nullptr, &error), formula);
    }

    void dateLiteralPerEngine_data() { addEngineRows(); }
    void dateLiteralPerEngine()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        const int id = addReport(*db, QStringLiteral("R"), QString());
        // The stored default lies in 1990 and the scripted answers in 1996, so a 1996 literal in
        // the result proves that the answer was used.
        addDefinition(*db, id, {"HoursWorked.TimeIn"}, {"HoursWorked"},
                      "HoursWorked.TimeIn|5|1|From|1", "From|2|1/1/1990");
        ScratchPrompterCheck(*db, id, s.isPostgres());
    }

    void variableAskedOncePerCriterion()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        const int id = addReport(*db, QStringLiteral("R"), QString());
        addDefinition(*db, id, {"A"}, {"T"}, "T.X|0|1|N|1;T.Y|0|1|N|1", "N|0|7");
        ReportVariables v = LoadReportVariables(*db, id);
        // Both criteria use the one variable N, and each asks for it again. The text of a
        // criterion is fixed when its answer arrives: T.X keeps 5 even though N holds 7 by the
        // time T.Y is written.
        ScriptedPrompter p;
        p.answers << "5"
                  << "7";
        QCOMPARE(sBuildReportSQL(*db, id, v, &p), QStringLiteral("Select A From T Where T.X = 5 "
                                                                 "And T.Y = 7"));
        // Each prompt is pre-filled with the latest value.
        QCOMPARE(p.asked, (QStringList{"N=7", "N=5"}));
        QCOMPARE(db->scalar(QStringLiteral("SELECT DefaultValue FROM Variables WHERE ReportId = ?"),
                            {id})
                     .toString(),
                 QStringLiteral("7"));
        // The next run starts from the values of this one.
        QCOMPARE(LoadReportVariables(*db, id).at(0).value, QStringLiteral("7"));
    }

    void valueThatIsNoNumberFailsTheRun_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        // Numbers go into the statement without quotes, so text after the digits would become part
        // of the condition. The whole value has to parse as a number, or the build fails.
        QTest::newRow("SQL after a number") << 0 << "5 Or 1 = 1";
        QTest::newRow("a local decimal comma") << 0 << "2,5";
        QTest::newRow("empty") << 0 << "";
        // The form is right but February has no day 30, so the calendar is checked as well as the
        // pattern.
        QTest::newRow("not a date") << 2 << "1996-02-30";
    }
    void valueThatIsNoNumberFailsTheRun()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        const int id = addReport(*db, QStringLiteral("R"), QString());
        addDefinition(*db, id, {"A"}, {"T"}, "T.X|0|1|N|1",
                      QStringLiteral("N|%1|%2").arg(type).arg(value));
        ReportVariables v = LoadReportVariables(*db, id);
        QString error;
        QCOMPARE(sBuildReportSQL(*db, id, v, nullptr, &error), QString());
        QVERIFY(error.contains(QLatin1String("is not a")));
        // Cleared so that the next check sees the message of the formula builder and not the one
        // left by the SQL builder. On failure both return an empty text and report through error.
        error.clear();
        QCOMPARE(sBuildSelectionFormula(*db, id, v, nullptr, &error), QString());
        QVERIFY(!error.isEmpty());
    }

    void removingACriterionRenumbers()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        const int id = addReport(*db, QStringLiteral("R"), QString());
        // A second report with a criterion of its own shows that the renumbering stays inside the
        // report it was asked for.
        const int other = addReport(*db, QStringLiteral("S"), QString());
        addDefinition(*db, id, {}, {}, "A|0|0|1|1;B|0|0|2|0;C|0|0|3|1", "");
        addDefinition(*db, other, {}, {}, "Z|0|0|1|1", "");
        // The 2 is the position within the report, so B goes and C moves from 3 to 2. The gap has
        // to close, or the positions would no longer run from 1 without a break.
        QVERIFY(removeCriterion(*db, id, 2));
        const QVector<Criterion> left = readCriteria(*db, id);
        QCOMPARE(left.size(), 2);
        QCOMPARE(left[0].leftExpression, QStringLiteral("A"));
        QCOMPARE(left[0].order, 1);
        QCOMPARE(left[1].leftExpression, QStringLiteral("C"));
        QCOMPARE(left[1].order, 2);
        QCOMPARE(readCriteria(*db, other).at(0).order, 1);
        // The next criterion goes after them.
        QVERIFY(
            addCriterion(*db, id, {QStringLiteral("D"), 0, false, QStringLiteral("4"), 0, true}));
        QCOMPARE(readCriteria(*db, id).last().order, 3);
    }

    void deleteReportIsAllOrNothing_data() { addEngineRows(); }
    void deleteReportIsAllOrNothing()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        const int id = addReport(*db, QStringLiteral("Doomed"), QStringLiteral("D"));
        const int keep = addReport(*db, QStringLiteral("Kept"), QStringLiteral("K"));
        // Both reports get exactly one row in each of the seven tables, so any count other than 1
        // or 0 further down points to a wrong delete.
        for (int r : {id, keep}) {
            addDefinition(*db, r, {"A"}, {"T"}, "A|0|1|N|1", "N|0|1");
            QVERIFY(addListRow(*db, r, QStringLiteral("GroupBy"), QStringLiteral("A")));
            QVERIFY(addListRow(*db, r, QStringLiteral("OrderBy"), QStringLiteral("A")));
        }
        const QStringList tables{"Reports",  "TableList", "ExpressionList", "Variables",
                                 "Criteria", "OrderBy",   "GroupBy"};
        // A table name cannot be bound as a parameter, so it is put into the text from the fixed
        // list above, while the id is bound.
        const auto counts = [&](int r) {
            QList<int> out;
            for (const QString& t : tables)
                out << db->scalar(
                             QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ReportId = ?").arg(t),
                             {r})
                           .toInt();
            return out;
        };
        const QList<int> one{1, 1, 1, 1, 1, 1, 1};
        QCOMPARE(counts(id), one);
        // The last of the seven deletions fails: the six before it come back.
        if (s.isPostgres()) {
            // PostgreSQL triggers have to call a function, so one is made first. SQLite takes the
            // body in the trigger itself. Both raise the word "refused", which the error text must
            // carry.
            QVERIFY(db->execute(QStringLiteral(
                "CREATE FUNCTION zel_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                "'refused'; END $$ LANGUAGE plpgsql")));
            QVERIFY(db->execute(QStringLiteral("CREATE TRIGGER zel_refuse BEFORE DELETE ON GroupBy "
                                               "FOR EACH ROW EXECUTE FUNCTION zel_refuse()")));
        } else {
            QVERIFY(db->execute(QStringLiteral("CREATE TRIGGER zel_refuse BEFORE DELETE ON GroupBy "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
        QString error;
        QVERIFY(!deleteReportRows(*db, id, &error));
        QVERIFY2(error.contains(QLatin1String("refused")), qPrintable(error));
        QCOMPARE(counts(id), one);
        // PostgreSQL names triggers per table and needs the ON part, while SQLite drops them by
        // name alone.
        QVERIFY(db->execute(QStringLiteral("DROP TRIGGER zel_refuse") +
                            (s.isPostgres() ? QStringLiteral(" ON GroupBy") : QString())));
        QVERIFY(deleteReportRows(*db, id, &error));
        QCOMPARE(counts(id), (QList<int>{0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(counts(keep), one);
    }

    void promptChecksTheType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("good");
        QTest::newRow("number") << 0 << "twelve"
                                << "Value must be a number"
                                << "12.5";
        QTest::newRow("date") << 2 << "2/30/1996"
                              << "Value must be a valid date"
                              << "1/2/1996";
        // An empty message marks a type that refuses nothing, and the test then skips the steps
        // for a bad value.
        QTest::newRow("text takes anything") << 1 << ""
                                             << ""
                                             << "it's late";
    }
    void promptChecksTheType()
    {
        QFETCH(int, type);
        QFETCH(QString, bad);
        QFETCH(QString, message);
        QFETCH(QString, good);
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        const int id = addReport(*db, QStringLiteral("R"), QString());
        QVERIFY(addVariable(*db, id, QStringLiteral("V"), type, QStringLiteral("old")));
        ReportVariables vars = LoadReportVariables(*db, id);
        // Created before the window is used, so that the message of a refused value is recorded in
        // shown and can be compared.
        MessageScript script;
        // The window writes an accepted value back into vars[0], so vars must outlive it and must
        // not be resized while it is open.
        frmGetVariable w(*db, id, vars[0]);
        QCOMPARE(w.windowTitle(), QStringLiteral("Please Enter Value for Parameter"));
        QCOMPARE(w.txtParName->text(), QStringLiteral("V"));
        QVERIFY(w.txtParName->isReadOnly());
        // The type code is the index into this list, so the order of the texts and the codes have
        // to stay in step.
        QCOMPARE(w.cboType->currentText(), variableTypeTexts().at(type));
        QVERIFY(!w.cboType->isEnabled());
        QCOMPARE(w.txtValue->text(), QStringLiteral("old"));
        w.show();
        if (!message.isEmpty()) {
            w.txtValue->setText(bad);
            w.cmdOK->click();
            QCOMPARE(script.shown.size(), 1);
            QCOMPARE(script.shown[0].text, message);
            QCOMPARE(script.shown[0].title, QStringLiteral("Invalid Value"));
            // A refused value leaves the window open for another try and the variable as it was,
            // so nothing half-checked reaches a report.
            QVERIFY(w.isVisible());
            QCOMPARE(vars[0].value, QStringLiteral("old"));
        }
        w.txtValue->setText(good);
        w.cmdOK->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(vars[0].value, good);
        QCOMPARE(LoadReportVariables(*db, id).at(0).value, good);
    }

    void closingThePromptKeepsTheValue()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        const int id = addReport(*db, QStringLiteral("R"), QString());
        QVERIFY(addVariable(*db, id, QStringLiteral("V"), 0, QStringLiteral("3")));
        ReportVariables vars = LoadReportVariables(*db, id);
        frmGetVariable w(*db, id, vars[0]);
        w.show();
        w.txtValue->setText(QStringLiteral("9"));
        w.close();
        QCOMPARE(vars[0].value, QStringLiteral("3"));
        QCOMPARE(LoadReportVariables(*db, id).at(0).value, QStringLiteral("3"));
    }

private:
    // Stands outside the slots section, so Qt Test does not run it as a test of its own.
    static void ScratchPrompterCheck(Database& db, int id, bool pg)
    {
        ReportVariables v = LoadReportVariables(db, id);
        ScriptedPrompter p;
        // One answer serves the SQL and the next the formula. They name the same day in two forms,
        // month/day/year and ISO, so both results must say 2 January 1996.
        p.answers << "1/2/1996"
                  << "1996-01-02";
        const QString sql = sBuildReportSQL(db, id, v, &p);
        // PostgreSQL gets a typed DATE literal. SQLite gets text with the midnight time written
        // out, as text comparison needs the same form on both sides.
        QCOMPARE(sql, QStringLiteral("Select HoursWorked.TimeIn From HoursWorked Where "
                                     "HoursWorked.TimeIn >= ") +
                          (pg ? QStringLiteral("DATE '1996-01-02'")
                              : QStringLiteral("'1996-01-02 00:00:00'")));
        QCOMPARE(sBuildSelectionFormula(db, id, v, &p),
                 QStringLiteral("{HoursWorked.TimeIn} >= Date(1996, 1, 2) "));
        // The statement shown is the one the engine runs.
        QVERIFY2(db.execute(sql), qPrintable(db.lastErrorText()));
    }
};

ZEL_TEST_MAIN_UI(TestDefinitions)
#include "tst_definitions.moc"
