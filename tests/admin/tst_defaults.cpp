// The defaults for new employees.
#include "Doubles.h"
#include "TestMain.h"

#include "AdminFixture.h"

#include "TestSupport.h"
#include "VMessage.h"
#include "frmAddEditUser.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace workplace;

namespace {
QVariant defaultField(Database& db, const char* name)
{
    return db.scalar(QStringLiteral("SELECT %1 FROM \"Default\"").arg(QLatin1String(name)));
}
} // namespace

class TestDefaults : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetAdminSettings(); }

    void deletedTemplateIsClearedAtOnce_data() { addEngineRows(); }
    void deletedTemplateIsClearedAtOnce()
    {
        ZEL_SCRATCH(scratch);
        {
            auto db = scratch.open();
            const int day = addTemplate(*db, QStringLiteral("Day shift"));
            addTemplate(*db, QStringLiteral("Evening shift"));
            QVERIFY(
                db->execute(QStringLiteral("INSERT INTO \"Default\" (LunchClockOut, LunchDuration, "
                                           "UsePassword, Week1Template, Week2Template) "
                                           "VALUES (?, 30, ?, ?, 999)"),
                            {false, true, day}));
        }
        MessageScript script;
        auto main = openMain(scratch);
        main->tabMain->setCurrentIndex(frmMain::kDefaultsTab);
        QCOMPARE(main->cboWeek1->currentText(), QStringLiteral("Day shift"));
        QCOMPARE(main->cboWeek2->currentText(), QStringLiteral(" "));
        QCOMPARE(main->cboWeek2->count(), 3);
        QCOMPARE(defaultField(main->database(), "Week2Template").toInt(), 0);
        QVERIFY(!main->cmdDefaultSave->isEnabled());
        QVERIFY(script.shown.isEmpty());

        // The single-space entry in both lists stores 0 in both fields.
        main->cboWeek1->setCurrentIndex(2);
        emit main->cboWeek1->activated(2);
        QVERIFY(main->cmdDefaultSave->isEnabled());
        main->cmdDefaultSave->click();
        QCOMPARE(defaultField(main->database(), "Week1Template").toInt(), 0);
        QCOMPARE(defaultField(main->database(), "Week2Template").toInt(), 0);
    }

    void fingerprintWithoutFingerSavesFive_data() { addEngineRows(); }
    void fingerprintWithoutFingerSavesFive()
    {
        ZEL_SCRATCH(scratch);
        MessageScript script;
        auto main = openMain(scratch);
        main->tabMain->setCurrentIndex(frmMain::kDefaultsTab);
        QVERIFY(main->optDefPassword[0]->isChecked()); // no row: password
        main->optDefPassword[1]->click();
        QVERIFY(main->cboFinger->isEnabled());
        main->cboFinger->setCurrentIndex(-1);
        main->cmdDefaultSave->click();
        Database& db = main->database();
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"Default\"")).toInt(), 1);
        QCOMPARE(defaultField(db, "FingerId").toInt(), 5);
        QCOMPARE(defaultField(db, "UsePassword").toBool(), false);

        main->cboFinger->setCurrentText(QStringLiteral("Left Index"));
        main->cboFinger->setCurrentIndex(main->cboFinger->findText(QStringLiteral("Left Index")));
        emit main->cboFinger->activated(main->cboFinger->currentIndex());
        main->cmdDefaultSave->click();
        QCOMPARE(defaultField(db, "FingerId").toInt(), 7);
        QVERIFY(script.shown.isEmpty());
    }

    void minutesBoxesTakeDigitsOnly_data() { addEngineRows(); }
    void minutesBoxesTakeDigitsOnly()
    {
        ZEL_SCRATCH(scratch);
        QVERIFY(scratch.open()->execute(
            QStringLiteral(
                "INSERT INTO \"Default\" (LunchClockOut, LunchDuration, RestrictToSchedule, "
                "RestrictMinutes, UsePassword) VALUES (?, 45, ?, 10, ?)"),
            {false, true, true}));
        MessageScript script;
        auto main = openMain(scratch);
        main->tabMain->setCurrentIndex(frmMain::kDefaultsTab);
        QVERIFY(main->chkLunchOut->isChecked());
        QCOMPARE(main->txtLunchOut->text(), QStringLiteral("45"));
        QVERIFY(main->txtRestrictMin->isEnabled());
        QVERIFY(!main->cmdDefaultSave->isEnabled());
        QTest::keyClick(main->txtRestrictMin, Qt::Key_End);
        QTest::keyClicks(main->txtRestrictMin, QStringLiteral("a"));
        QCOMPARE(main->txtRestrictMin->text(), QStringLiteral("10"));
        QVERIFY(main->cmdDefaultSave->isEnabled());
        QTest::keyClicks(main->txtRestrictMin, QStringLiteral("5"));
        QCOMPARE(main->txtRestrictMin->text(), QStringLiteral("105"));

        // Unchecking lunch keeps the stored duration; new employees start with lunch unchecked.
        main->chkLunchOut->click();
        QVERIFY(!main->txtLunchOut->isEnabled());
        main->cmdDefaultSave->click();
        Database& db = main->database();
        QCOMPARE(defaultField(db, "LunchClockOut").toBool(), true);
        QCOMPARE(defaultField(db, "LunchDuration").toInt(), 45);
        QCOMPARE(defaultField(db, "RestrictMinutes").toInt(), 105);

        frmAddEditUser dlg(db, *main->dsUsersInfo, main.get());

        main->follow(dlg);
        dlg.sMode = QStringLiteral("Add");
        dlg.LoadForm();
        QVERIFY(!dlg.chkLunch->isChecked());
        QVERIFY(!dlg.mskLunchDuration->isEnabled());
        QVERIFY(dlg.chkRestrictToSchedule->isChecked());
        QVERIFY(dlg.optPasswordVer->isChecked());
    }

    void refusedSaveKeepsMarks_data() { addEngineRows(); }
    void refusedSaveKeepsMarks()
    {
        ZEL_SCRATCH(scratch);
        QVERIFY(scratch.open()->execute(
            QStringLiteral("INSERT INTO \"Default\" (LunchClockOut, UsePassword) VALUES (?, ?)"),
            {true, true}));
        MessageScript script;
        auto main = openMain(scratch);
        main->tabMain->setCurrentIndex(frmMain::kDefaultsTab);
        main->chkRestrict->click();
        auto station = scratch.open();
        QVERIFY(station->beginWrite());
        QVERIFY(
            station->execute(QStringLiteral("UPDATE \"Default\" SET UsePassword = UsePassword")));
        main->cmdDefaultSave->click();
        QCOMPARE(script.shown.size(), 1);
        QVERIFY(main->bDefaultsChanged);
        QVERIFY(main->cmdDefaultSave->isEnabled());
        station->rollback();
        main->cmdDefaultSave->click();
        QVERIFY(!main->bDefaultsChanged);
        QCOMPARE(defaultField(main->database(), "RestrictToSchedule").toBool(), true);
    }
};

ZEL_TEST_MAIN_UI(TestDefaults)
#include "tst_defaults.moc"
