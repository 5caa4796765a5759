// File > New never replaces a database that another program has open.
#include "Doubles.h"
#include "Schema.h"
#include "TestMain.h"
#include "VMessage.h"
#include "frmDeleteRename.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Holds a database open on one connection while the new-file dialog is told to replace it, then
// repeats the attempt after that connection has gone. The first attempt must end in a refusal with
// the file and its journal intact, the second in a fresh database. The rows written with
// UserDigits 4 and 5 are the markers that tell the old content from the new.
class TestNewInUse : public QObject
{
    Q_OBJECT
private slots:
    void newRefusesAFileInUse()
    {
        QTemporaryDir dir;
        const QString held = dir.filePath(QStringLiteral("Held.zmr"));
        QString error;
        QVERIFY2(createDatabaseFile(held, &error), qPrintable(error));
        {
            // A station's connection, writing punches into the file.
            auto station = Database::open(held, {}, &error);
            QVERIFY2(station, qPrintable(error));
            // The write leaves the journal that is looked for after the refusal.
            QVERIFY(station->execute(QStringLiteral("INSERT INTO Config (UserDigits) VALUES (4)")));

            MessageScript script;
            frmDeleteRename dlg(dir.filePath(QStringLiteral("Open.zmr")));
            dlg.txtName->setText(held);
            script.answer(kAnswerFirst); // Replace it? Yes
            dlg.cmdOk->click();
            // Text 0 is the replace question and text 1 the refusal. value(1) gives an empty
            // string if there is no second message, so the comparison fails cleanly instead of
            // reading past the end.
            QCOMPARE(script.texts().value(1),
                     QStringLiteral("The file Held.zmr is in use by another program.  Nothing was "
                                    "changed."));
            QVERIFY(!dlg.bResult);
            // Its journal is still there and its data still reads.
            QVERIFY(QFileInfo::exists(held + QStringLiteral("-wal")));
            // The connection can still write after the refusal, and the count of 2 is this row
            // plus the first one.
            QVERIFY(station->execute(QStringLiteral("INSERT INTO Config (UserDigits) VALUES (5)")));
            QCOMPARE(station->scalar(QStringLiteral("SELECT COUNT(*) FROM Config")).toInt(), 2);
        }
        // Once nobody has it open, it may be replaced.
        MessageScript script;
        // The station's connection ended with the block above, which is the only change from the
        // first attempt.
        frmDeleteRename dlg(dir.filePath(QStringLiteral("Open.zmr")));
        dlg.txtName->setText(held);
        script.answer(kAnswerFirst);
        dlg.cmdOk->click();
        QVERIFY2(dlg.bResult, qPrintable(script.texts().join(QLatin1Char('|'))));
        auto fresh = Database::open(held, {}, &error);
        QVERIFY2(fresh, qPrintable(error));
        // Counts only the marker rows, so a configuration row that the new file may bring along
        // does not matter.
        QCOMPARE(fresh
                     ->scalar(QStringLiteral("SELECT COUNT(*) FROM Config WHERE UserDigits IN "
                                             "(4, 5)"))
                     .toInt(),
                 0);
    }
};

ZEL_TEST_MAIN_UI(TestNewInUse)
#include "tst_new_in_use.moc"
