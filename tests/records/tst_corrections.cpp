// Corrections of clock records: the reason and the mark of a corrected entry, its history, and
// the closed pay periods in the manual editor and the card reader download.
#include "Audit.h"
#include "Doubles.h"
#include "MagswipeStore.h"
#include "RecordsText.h"
#include "TestMain.h"
#include "Workplace.h"
#include "frmDateTime.h"
#include "frmHistory.h"
#include "frmManual.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace workplace;

namespace {
// Every time lies in March 1996 with zero seconds, so at(14, 8, 0) is 08:00 on 14 March.
DateTime at(int day, int h, int m)
{
    return DateTime::fromDate(1996, 3, day, h, m, 0);
}
// A missing row gives a marker text, so the comparison fails with a readable message instead of
// following a null pointer.
QString cell(QTreeWidget* list, int row, int col)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    return item ? item->text(col) : QStringLiteral("<no row>");
}
// Counts the whole log, so closing a pay period adds to the number as well as changes to clock
// records.
int auditCount(Database& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM AuditLog")).toInt();
}
// Shows every record from the first of the month.
void showMonth(frmManual& w)
{
    // The start date is typed into the field as a user would do it, and must be there before
    // LoadEntries runs.
    w.txtFromDate->setText(RecordsText::shortDate(at(1, 0, 0)));
    w.LoadEntries();
    w.ShowEntries();
}
} // namespace

// The tests press the buttons of frmManual, or call the store directly, and then check the tables
// and the audit log. A click that opens a modal dialog does not return until the dialog closes, so
// the code that fills in the dialog is queued with a zero timer before the click.
class TestCorrections : public QObject
{
    Q_OBJECT
private slots:
    // An edit with a reason: the entry is marked corrected and its history shows the change,
    // where it was made and why.
    void reasonMarkAndHistory_data() { addEngineRows(); }
    void reasonMarkAndHistory()
    {
        ZEL_SCRATCH(s);
        const ClockScope clock(today());
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        // 08:00 to 16:00 is 480 minutes, the total that the history must later show as the old
        // value.
        QVERIFY(addRecord(*db, "00101", 0, at(14, 8, 0), at(14, 16, 0), 480, true));
        frmManual w(*db, nullptr);
        // Column 6 holds the mark of a corrected entry: empty here, an asterisk after the edit.
        QCOMPARE(cell(w.lstHoursWorked, 0, 6), QString());
        w.lstHoursWorked->setCurrentItem(w.lstHoursWorked->topLevelItem(0));
        // A failing QVERIFY inside the lambda leaves only the lambda. This flag lets the test
        // itself see that the dialog was reached and filled in.
        bool seen = false;
        QTimer::singleShot(0, &w, [&seen] {
            auto* d = qobject_cast<frmDateTime*>(QApplication::activeModalWidget());
            QVERIFY(d);
            // Moving the clock-out from 16:00 to 17:00 adds 60 minutes, so the total must go from
            // 480 to 540.
            d->mskTimeOut->setText(QStringLiteral("05:00 PM"));
            d->txtReason->setText(QStringLiteral("forgot to clock out"));
            seen = true;
            d->cmdOK->click();
        });
        w.cmdEditEntry->click();
        QVERIFY(seen);
        QCOMPARE(cell(w.lstHoursWorked, 0, 6), QStringLiteral("*"));
        QCOMPARE(auditCount(*db), 1);

        w.lstHoursWorked->setCurrentItem(w.lstHoursWorked->topLevelItem(0));
        QVERIFY(w.cmdHistory->isEnabled());
        QStringList row;
        // The cells are copied while the history window is open and compared after it has closed.
        QTimer::singleShot(0, &w, [&row] {
            auto* h = qobject_cast<frmHistory*>(QApplication::activeModalWidget());
            QVERIFY(h);
            QCOMPARE(h->lstHistory->topLevelItemCount(), 1);
            for (int c = 0; c < h->lstHistory->columnCount(); ++c)
                row << cell(h->lstHistory, 0, c);
            // Closes the dialog, without which the click on cmdHistory would not return.
            h->reject();
        });
        w.cmdHistory->click();
        QCOMPARE(row.size(), 7);
        // The time of the change is that of the standing clock, which makes an exact comparison
        // possible.
        QCOMPARE(row[0], QStringLiteral("1996-03-15 12:00:00"));
        QCOMPARE(row[1], QStringLiteral("administration"));
        QCOMPARE(row[4], QStringLiteral("update"));
        QVERIFY2(row[5].contains(QStringLiteral("TimeOut: 1996-03-14 16:00:00 -> "
                                                "1996-03-14 17:00:00")) &&
                     row[5].contains(QStringLiteral("TotalTime: 480 -> 540")),
                 qPrintable(row[5]));
        QCOMPARE(row[6], QStringLiteral("forgot to clock out"));
    }

    // The manual editor's edit and delete of a record in a closed period are refused with the
    // message naming the period; nothing changes and nothing is logged.
    void closedPeriodInManualEditor_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("deleting");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::addRow("%s edit", qPrintable(e)) << e << false;
            QTest::addRow("%s delete", qPrintable(e)) << e << true;
        }
    }
    void closedPeriodInManualEditor()
    {
        ZEL_SCRATCH(s);
        QFETCH(bool, deleting);
        const ClockScope clock(today());
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        QVERIFY(addRecord(*db, "00101", 0, at(5, 8, 0), at(5, 16, 0), 480, true));
        QString error;
        // The period is closed up to 10 March, which takes in the record of 5 March. The record
        // had to be added before this.
        QVERIFY2(periods::close(*db, at(10, 0, 0).date(), &error), qPrintable(error));
        frmManual w(*db, nullptr);
        showMonth(w);
        w.lstHoursWorked->setCurrentItem(w.lstHoursWorked->topLevelItem(0));
        // Must exist before the click so that it catches the refusal message.
        MessageScript script;
        if (deleting) {
            // Queues the first button as the answer, so that a question asked before deleting does
            // not end the attempt before the closed period is checked.
            script.answer(kAnswerFirst);
            w.cmdDeleteEntry->click();
        } else {
            QTimer::singleShot(0, &w, [] {
                auto* d = qobject_cast<frmDateTime*>(QApplication::activeModalWidget());
                QVERIFY(d);
                d->mskTimeOut->setText(QStringLiteral("05:00 PM"));
                d->cmdOK->click();
            });
            w.cmdEditEntry->click();
        }
        QVERIFY2(script.contains(periods::refusalText(at(10, 0, 0).date())),
                 qPrintable(script.texts().join(QLatin1Char('|'))));
        // Searching for the old clock-out and the old total fails both when the record was deleted
        // and when it was edited.
        QCOMPARE(count(*db, "TimeOut = ? AND TotalTime = 480", {at(5, 16, 0).toDbValue()}), 1);
        QCOMPARE(auditCount(*db), 1); // the closing only
    }

    // A download is stored in one transaction with one audit row per record, as the card reader
    // download; one record in a closed period refuses the whole download, unless it is one
    // already stored before the period closed (the reader kept it), which the download leaves
    // out.
    void downloadAuditedAndRefusedInClosedPeriod_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("storedBefore");
        for (const QString& e : ScratchDatabase::engines()) {
            QTest::addRow("%s open", qPrintable(e)) << e << false << false;
            QTest::addRow("%s closed", qPrintable(e)) << e << true << false;
            QTest::addRow("%s closed, stored before", qPrintable(e)) << e << true << true;
        }
    }
    void downloadAuditedAndRefusedInClosedPeriod()
    {
        ZEL_SCRATCH(s);
        QFETCH(bool, closed);
        QFETCH(bool, storedBefore);
        const ClockScope clock(today());
        auto db = s.open();
        QVERIFY(setConfig(*db, 5, 0, QVariant()));
        QVERIFY(addClockEmployee(*db, "00101", "Ann"));
        // Builds an eight-hour record for the given day of March.
        auto card = [](int day) {
            CardRecord r;
            r.id = 101;
            r.idText = QStringLiteral("00101");
            r.timeIn = at(day, 8, 0);
            r.timeOut = at(day, 16, 0);
            return r;
        };
        // With the period closed up to the 10th, the record of the 12th is open and that of the
        // 9th is closed. The closed one stands second, so it has index 1.
        const QVector<CardRecord> records{card(12), card(9)};
        int stored = 0;
        QString error;
        // Has to come before the closing, or this store would itself be refused.
        if (storedBefore)
            QCOMPARE(MagswipeStore::store(*db, {card(9)}), MagswipeStore::Result::Stored);
        if (closed)
            QVERIFY2(periods::close(*db, at(10, 0, 0).date(), &error), qPrintable(error));
        QVector<int> again;
        // The duplicates come back as indexes into records, and store() takes the same indexes as
        // the set to leave out.
        QVERIFY(MagswipeStore::findDuplicates(*db, records, &again));
        QCOMPARE(again, storedBefore ? QVector<int>{1} : QVector<int>{});
        const MagswipeStore::Result r = MagswipeStore::store(
            *db, records, QSet<int>(again.cbegin(), again.cend()), &stored, &error);
        if (closed && !storedBefore) {
            QCOMPARE(r, MagswipeStore::Result::ClosedPeriod);
            QCOMPARE(error, periods::refusalText(at(10, 0, 0).date()));
            // The record of the 12th would have been allowed by itself, but it is refused together
            // with that of the 9th. The one audit row is the closing.
            QCOMPARE(count(*db), 0);
            QCOMPARE(auditCount(*db), 1);
            return;
        }
        QCOMPARE(r, MagswipeStore::Result::Stored);
        // When the 9th was stored before, this call adds only the 12th, yet the table holds two
        // records either way.
        QCOMPARE(stored, storedBefore ? 1 : 2);
        QCOMPARE(count(*db), 2);
        // Both records have their audit row in either case, because the earlier store of the 9th
        // was logged under the card reader too.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM AuditLog WHERE Program = ? AND "
                                           "Action = 'insert' AND TableName = 'HoursWorked'"),
                            {audit::programName(audit::Program::CardReader)})
                     .toInt(),
                 2);
        // The card reader is the program of record only during the store; afterwards the process
        // counts as administration again.
        QCOMPARE(audit::program(), audit::Program::Administration);
    }
};

ZEL_TEST_MAIN_UI(TestCorrections)
#include "tst_corrections.moc"
