// Which fingerprint reader serves the station: none unless the installation names one, and the
// simulated one only with its warning on screen.
#include "Doubles.h"
#include "FingerprintReader.h"
#include "Settings.h"
#include "StationUi.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "Workplace.h"
#include "frmZelpunch.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace workplace;

namespace {
// Chooses the configured reader for one test and returns to the installation's choice after.
struct ReaderScope
{
    explicit ReaderScope(const QString& name)
    {
        // Drops a reader set directly as the instance, so the test starts from the given name and
        // not from an object left in place.
        FingerprintReader::setInstance(nullptr);
        FingerprintReader::configure(name);
    }
    // The name is read again from the installation settings, not remembered by the constructor; an
    // instance that was set before the scope is not put back.
    ~ReaderScope() { FingerprintReader::configure(InstallSettings::load().fingerprintReader); }
};
} // namespace

class TestReaderChoice : public QObject
{
    Q_OBJECT
private slots:
    void noReaderRefusesFingerprintEmployees_data() { addEngineRows(); }
    void noReaderRefusesFingerprintEmployees()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        fillStation(*db);
        ClockScope clock(monday(9, 0));
        // The braces matter: ReaderScope reader(QString()) would declare a function instead of an
        // object, and no reader setting would be changed.
        ReaderScope reader{QString()};
        QVERIFY(!FingerprintReader::isInstalled());

        MessageScript script;
        frmZelpunch station(*db);
        station.setBeepPause(0);
        QVERIFY(station.FormLoad());
        station.ShowStation();
        ui(station).txtUserId->setText(QStringLiteral("107"));
        // With a finger already chosen, the refusal below can come from the missing reader alone
        // and not from the request to select a finger.
        QVERIFY(ui(station).cboUseFinger->isEnabled());
        QVERIFY(ui(station).cboUseFinger->currentIndex() >= 0); // the primary finger is chosen
        QTest::mouseClick(ui(station).cmdClockInOut, Qt::LeftButton);

        QVERIFY(script.contains(QStringLiteral("No fingerprint reader is installed at this "
                                               "station.  Please ask the administrator.")));
        // The refusal leaves no clock record and empties the ID box, so the next employee can
        // start at once.
        QCOMPARE(openRecords(*db, QStringLiteral("107")), 0);
        QVERIFY(ui(station).txtUserId->text().isEmpty());
        // A password employee still punches.
        ui(station).txtUserId->setText(QStringLiteral("101"));
        ui(station).txtPassword->setText(QStringLiteral("1234"));
        QTest::mouseClick(ui(station).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(openRecords(*db, QStringLiteral("101")), 1);
    }

    void simulatedReaderCarriesMark_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("marked");
        // Installed and marked are separate columns because a reader can be installed without the
        // mark: of the three named readers, the simulated one alone expects it.
        QTest::newRow("no setting") << QString() << false << false;
        QTest::newRow("simulated named") << QStringLiteral("simulated") << true << true;
        QTest::newRow("hardware reader named") << QStringLiteral("ibe") << true << false;
        QTest::newRow("libfprint reader named")
            << QStringLiteral("libfprint:virtual_image") << true << false;
    }
    void simulatedReaderCarriesMark()
    {
        QFETCH(QString, setting);
        QFETCH(bool, installed);
        QFETCH(bool, marked);
        ScratchDatabase scratch;
        auto db = scratch.open();
        fillStation(*db);
        ReaderScope reader(setting);
        QCOMPARE(FingerprintReader::isInstalled(), installed);
        MessageScript script;
        frmZelpunch station(*db);
        QVERIFY(station.FormLoad());
        station.ShowStation();
        // Looked up by object name since the label may not exist: a null pointer is the expected
        // result for the unmarked rows, and the checks on its text run only when it was found.
        auto* mark = station.findChild<QLabel*>(QStringLiteral("lblSimulatedReader"));
        QCOMPARE(mark != nullptr, marked);
        if (mark) {
            QVERIFY(mark->isVisible());
            QCOMPARE(mark->text(),
                     QStringLiteral("Simulated fingerprint reader \u2014 not secure"));
        }
    }
};

ZEL_TEST_MAIN_UI(TestReaderChoice)
#include "tst_reader_choice.moc"
