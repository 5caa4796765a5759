// The demo workplace as the administration program first shows it, and the pop-up hints.
#include "Doubles.h"
#include "TestMain.h"

#include "AdminFixture.h"

#include "DemoData.h"
#include "PopUpHelp.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace workplace;

class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetAdminSettings(); }

    void everyTabShowsSomething()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("demo.zmr"));
        QString why;
        QVERIFY2(createDemoDatabase(path, &why), qPrintable(why));
        MessageScript script;
        frmMain main(Database::open(path, OpenOptions{}));
        main.FormLoad();
        QVERIFY(script.shown.isEmpty());

        main.tabMain->setCurrentIndex(frmMain::kEmployeesTab);
        QCOMPARE(main.lstUserNames->count(), 25);
        QCOMPARE(main.lstUserNames->currentRow(), 0);
        QVERIFY(main.lstPersonalInfo->count() >= 3);
        main.lstPersonalInfo->setCurrentRow(0);
        QVERIFY(!main.txtData->text().isEmpty());
        QVERIFY(!main.txtPhone1->text().isEmpty());

        // A fingerprint employee shows the primary finger and can be enrolled again.
        Database& db = main.database();
        const QString fingerName =
            db.scalar(QStringLiteral("SELECT Name FROM UserInfo WHERE UseFingerprint = ? AND "
                                     "TemplateId IS NOT NULL ORDER BY Name"),
                      {true})
                .toString();
        QVERIFY(!fingerName.isEmpty());
        main.lstUserNames->setCurrentItem(
            main.lstUserNames->findItems(fingerName, Qt::MatchExactly).value(0));
        QCOMPARE(main.txtVerifyUsing->text(), QStringLiteral("FingerPrint"));
        QVERIFY(!main.txtPrimaryFinger->text().isEmpty());
        QVERIFY(main.cmdEnrollUser->isEnabled());

        main.tabMain->setCurrentIndex(frmMain::kDefaultsTab);
        QVERIFY(main.cboWeek1->count() > 1);
        QCOMPARE(main.cboFinger->count(), 10);
        QVERIFY(!main.cmdDefaultSave->isEnabled());
    }

    void hoveringShowsTheHint()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        MessageScript script;
        auto main = openMain(scratch);
        main->tabMain->setCurrentIndex(frmMain::kEmployeesTab);
        auto* tip = main->findChild<QLabel*>(QStringLiteral("txtPopUp"));
        auto* pause = main->findChild<QTimer*>(QStringLiteral("tmrPopUp"));
        QVERIFY(tip && pause);
        QCursor::setPos(main->cmdAddUser->mapToGlobal(main->cmdAddUser->rect().center()));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(main->cmdAddUser, &enter);
        QVERIFY(pause->isActive());
        QCOMPARE(main->popUpHelp()->text(), QStringLiteral("Add New Employee"));
        QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 2000);
        // Bottom left of the pointer: the box ends left of it.
        const QPoint pointer = main->mapFromGlobal(QCursor::pos());
        QVERIFY(tip->geometry().right() < pointer.x());

        // The frame around the buttons ends the hint.
        QApplication::sendEvent(main->fraEmployeeInformation, &enter);
        QVERIFY(tip->isHidden());
        QVERIFY(!pause->isActive());
    }
};

ZEL_TEST_MAIN_UI(TestDemo)
#include "tst_demo.moc"
