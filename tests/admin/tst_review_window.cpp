// The review list in the administration program: its window and the clock record editor it
// opens, the status bar's count, and closing a pay period while rows wait.
#include "TestMain.h"

#include "AdminFixture.h"
#include "Audit.h"
#include "Doubles.h"
#include "RecordsText.h"
#include "ReportEngine.h"
#include "StandardReports.h"
#include "TestSupport.h"
#include "Workplace.h"
#include "frmMain.h"
#include "frmManual.h"
#include "frmPayPeriod.h"
#include "frmReview.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

using namespace workplace;

namespace {

// Wednesday 14 January 2026; the periods are closed up to Sunday 4 January, so Mondays 5 and
// 12 and Tuesdays 6 and 13 are open: five employees scheduled on each Monday, Cy (104) also on
// each Tuesday, and nobody has a record: twelve rows.
DateTime wednesday()
{
    return DateTime::fromDate(2026, 1, 14, 10, 0, 0);
}

void fill(Database& db)
{
    fillStation(db);
    // Eve (106, no schedule) worked on 2 January: the workplace's records begin there.
    QVERIFY(addRecord(db, QStringLiteral("106"), 0, DateTime::fromDate(2026, 1, 2, 8, 0, 0),
                      DateTime::fromDate(2026, 1, 2, 16, 0, 0), 480, true));
    QString error;
    QVERIFY2(periods::close(db, QDate(2026, 1, 4), &error), qPrintable(error));
}

} // namespace

class TestReviewWindow : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetAdminSettings(); }

    // Closing asks with the number of rows waiting on the days closed (and of no day); No
    // closes nothing. With nothing waiting on those days the question is the plain one.
    void closingWithRowsWaitingAsks_data() { addEngineRows(); }
    void closingWithRowsWaitingAsks()
    {
        ZEL_SCRATCH(scratch);
        ClockScope clock(wednesday());
        auto db = scratch.open();
        fill(*db);
        frmPayPeriod dlg(*db, nullptr);
        auto* through = control<QDateEdit>(dlg, "dtpThrough");
        through->setDate(QDate(2026, 1, 5));
        MessageScript script;
        script.answer(kAnswerSecond);
        dlg.ClosePeriod();
        QCOMPARE(script.shown.size(), 1);
        QVERIFY2(script.shown[0].text.startsWith(
                     QStringLiteral("5 rows of the review list wait (Administration > "
                                    "Review...).\rClose every pay period up to ")),
                 qPrintable(script.shown[0].text));
        QVERIFY(script.shown[0].text.contains(QStringLiteral("all the same?")));
        QCOMPARE(periods::closedThrough(*db), std::optional<QDate>(QDate(2026, 1, 4)));

        script.clear();
        script.answer(kAnswerFirst);
        dlg.ClosePeriod();
        QCOMPARE(periods::closedThrough(*db), std::optional<QDate>(QDate(2026, 1, 5)));

        // Tuesday 6 January: only Cy's row of that day waits; marked seen, nothing does.
        QVector<review::Item> rows;
        QVERIFY(review::waiting(*db, wednesday(), &rows));
        const auto cy = std::find_if(rows.cbegin(), rows.cend(), [](const review::Item& r) {
            return r.day <= QDate(2026, 1, 6);
        });
        QVERIFY(cy != rows.cend());
        QCOMPARE(cy->key, QStringLiteral("absent:104:2026-01-06"));
        QVERIFY(review::markSeen(*db, *cy, QStringLiteral("Known")));
        through->setDate(QDate(2026, 1, 6));
        script.clear();
        script.answer(kAnswerFirst);
        dlg.ClosePeriod();
        QCOMPARE(script.shown.size(), 1);
        QVERIFY2(script.shown[0].text.startsWith(QStringLiteral("Close every pay period up to ")),
                 qPrintable(script.shown[0].text));
        QCOMPARE(periods::closedThrough(*db), std::optional<QDate>(QDate(2026, 1, 6)));
    }

    // The window lists the rows, opens the editor on a row's employee and day, and marks a row
    // seen only with a reason; the main window's status bar counts what waits.
    void windowOpensEditorAndMarksSeen_data() { addEngineRows(); }
    void windowOpensEditorAndMarksSeen()
    {
        ZEL_SCRATCH(scratch);
        ClockScope clock(wednesday());
        {
            auto db = scratch.open();
            fill(*db);
        }
        auto main = openMain(scratch);
        QCOMPARE(control<QLabel>(*main, "lblReviewCount")->text(), QStringLiteral("12 to review"));
        frmReview dlg(main->database(), main.get());
        auto* list = control<QTreeWidget>(dlg, "lstReview");
        QCOMPARE(list->topLevelItemCount(), 12);
        QCOMPARE(control<QLabel>(dlg, "lblCount")->text(),
                 QStringLiteral("12 rows wait for review."));
        // Ann Adams (101) is first, on Monday 5 January.
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Adams, Ann (101)"));

        QString shownEmployee, shownFrom, shownTo;
        onDialog<frmManual>([&](frmManual* m) {
            shownEmployee = m->cboEmployees->currentText();
            shownFrom = m->txtFromDate->text();
            shownTo = m->txtToDate->text();
            m->reject();
        });
        control<QPushButton>(dlg, "cmdOpenEditor")->click();
        QCOMPARE(shownEmployee, QStringLiteral("Adams, Ann"));
        QCOMPARE(shownFrom, RecordsText::shortDate(DateTime::fromDate(2026, 1, 5, 0, 0, 0)));
        QCOMPARE(shownTo, shownFrom);

        QSignalSpy counted(&dlg, &frmReview::countChanged);
        MessageScript script;
        control<QPushButton>(dlg, "cmdMarkSeen")->click();
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(list->topLevelItemCount(), 12);
        control<QLineEdit>(dlg, "txtSeenReason")->setText(QStringLiteral("Off sick, phoned in"));
        control<QPushButton>(dlg, "cmdMarkSeen")->click();
        QCOMPARE(list->topLevelItemCount(), 11);
        QCOMPARE(counted.size(), 1);
        QCOMPARE(counted.first().first().toInt(), 11);
        QVERIFY(control<QLineEdit>(dlg, "txtSeenReason")->text().isEmpty());
        main->ShowReviewCount();
        QCOMPARE(control<QLabel>(*main, "lblReviewCount")->text(), QStringLiteral("11 to review"));
    }

    // The standard "To Review" report prints the rows the window lists.
    void reportPrintsTheRows_data() { addEngineRows(); }
    void reportPrintsTheRows()
    {
        ZEL_SCRATCH(scratch);
        ClockScope clock(wednesday());
        auto db = scratch.open();
        fill(*db);
        QVERIFY(installStandardReports(*db, QDate(2026, 1, 1), QDate(2026, 1, 14)));
        QVector<review::Item> items;
        QVERIFY(review::waiting(*db, wednesday(), &items));
        QVERIFY(review::markSeen(*db, items.first(), QStringLiteral("Known")));
        ReportEngine report(*db);
        report.setReportFolder(QStringLiteral(ZEL_SOURCE_DIR "/reports/layouts"));
        report.setReportFileName(QStringLiteral("ToReview"));
        QVERIFY2(report.prepare(), qPrintable(report.errorText()));
        const ReportDocument& doc = report.document();
        QCOMPARE(doc.headings, (QStringList{"Kind", "Employee", "ID", "Day", "Why"}));
        QCOMPARE(doc.detailCount(), 11);
        const ReportLine& first =
            *std::find_if(doc.lines.cbegin(), doc.lines.cend(),
                          [](const ReportLine& l) { return l.kind == ReportLine::Detail; });
        QCOMPARE(first.cells.mid(0, 4),
                 (QStringList{"Scheduled, nothing recorded", "Adams, Ann", "101", "01/12/2026"}));
        QCOMPARE(first.cells[4], items[1].why);
    }
};

ZEL_TEST_MAIN(TestReviewWindow)
#include "tst_review_window.moc"
