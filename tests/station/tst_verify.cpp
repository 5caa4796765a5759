/*
 * Runs the fingerprint check dialog and the enrollment forms against a scripted or simulated
 * reader, a counting beeper and captured messages, so no device is needed. A test typically fills
 * a scratch database with fill(), puts the doubles in place through Station, sets the dialog up
 * with prepare() or SetVerifyProperties(), and lets exec() carry the check to its end. The result
 * is then read from SUCCESS, the messages, the beeps and the calls that reached the reader. Reader
 * and beeper are shared instances, so they must be installed before a dialog runs and are taken
 * away when the test ends. The last test joins the two halves by verifying against a finger
 * enrolled through the real dialog.
 */
#include "Doubles.h"
#include "TestMain.h"

#include "Devices.h"
#include "ScriptedReader.h"
#include "SimulatedReader.h"
#include "TemplateText.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "VerifyFingerprint.h"
#include "frmEnrollUser.h"
#include "frmUsersToEnroll.h"
#include "frmVerifyUser.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Spreads the values over the 16-bit range with both signs, so a template that loses its order or
// a sign on its way through text is noticed. Index 1 gives -29891 and index 575 gives 32675; from
// index 576 the sum passes 32767 and the cast wraps it, 32784 becoming -32752.
QVector<qint16> storedValues()
{
    QVector<qint16> v(kTemplateValues);
    for (int i = 0; i < kTemplateValues; ++i)
        v[i] = qint16(i * 109 - 30000);
    // The largest and the smallest 16-bit value are put in by hand, so the conversion to text and
    // back is tried at both limits.
    v[0] = 32767;
    v[599] = -32768;
    return v;
}

// Employee 101 has two enrolled fingers: the right index (with its picture, the primary one)
// and the left thumb (its picture lost). 102 uses a fingerprint but has none enrolled, 103
// uses a password, 104 has a finger of its own.
struct Fixture
{
    // These are TemplateId values read back after the inserts, because the database does the
    // numbering. The last one is employee 104's finger, used where a finger belongs to somebody
    // else.
    int primary = 0;
    int thumb = 0;
    int others = 0;
};

// The order matters: the Template rows go in first, their ids are looked up by employee and
// finger, and only then can employee 101 be pointed at the primary one.
Fixture fill(Database& db)
{
    Fixture f;
    // A statement that fails marks the running test as failed with the database's own error text,
    // so a broken fixture is not mistaken for a broken dialog.
    auto ok = [&](const QString& sql, const QVariantList& binds = {}) {
        if (!db.execute(sql, binds))
            QTest::qFail(qPrintable(db.lastErrorText()), __FILE__, __LINE__);
    };
    // The finger types come with every new database: 2 is "Right Index", 6 "Left Thumb".
    ok(QStringLiteral("INSERT INTO Config (UserDigits, DisplayBitmap) VALUES (3, ?)"), {true});
    ok(QStringLiteral("INSERT INTO UserInfo (UserId, Name, UseFingerprint) VALUES ('101', 'Ann', "
                      "?), ('102', 'Bob', ?), ('103', 'Cy', ?), ('104', 'Di', ?)"),
       {true, true, false, true});
    // All three fingers share one template text. What tells them apart is the picture, which
    // starts at grey 7 for employee 101 and grey 9 for employee 104.
    const QString text = TemplateToText(storedValues());
    const QString add = QStringLiteral(
        "INSERT INTO Template (UserId, FingerId, Template, BitmapPicture) VALUES (?, ?, ?, ?)");
    const QString id =
        QStringLiteral("SELECT TemplateId FROM Template WHERE UserId = ? AND FingerId = ?");
    ok(add, {QStringLiteral("101"), 2, text, ScriptedReader::gradientImage(7)});
    // The null keeps the byte-array type of the picture column, so the thumb has a usable template
    // and no picture.
    ok(add, {QStringLiteral("101"), 6, text, QVariant(QMetaType(QMetaType::QByteArray))});
    ok(add, {QStringLiteral("104"), 2, text, ScriptedReader::gradientImage(9)});
    f.primary = db.scalar(id, {QStringLiteral("101"), 2}).toInt();
    f.thumb = db.scalar(id, {QStringLiteral("101"), 6}).toInt();
    f.others = db.scalar(id, {QStringLiteral("104"), 2}).toInt();
    ok(QStringLiteral("UPDATE UserInfo SET TemplateId = ? WHERE UserId = '101'"), {f.primary});
    return f;
}

// Records the prompt on screen whenever the employee is asked to place or lift the finger.
class PromptingReader : public ScriptedReader
{
public:
    // A function and not a pointer, because the reader is built before the dialog whose label it
    // reads. While it is empty nothing is recorded and the class behaves as a plain
    // ScriptedReader.
    std::function<QLabel*()> label;
    QStringList placePrompts, removePrompts;
    QList<QColor> placeColours, removeColours;
    qint16 IBE_WIN_VerifyPlcFngr() override
    {
        // The label is read before the scripted answer is given, while it still shows the prompt
        // for this very placement.
        if (label) {
            placePrompts << label()->text();
            placeColours << label()->palette().color(QPalette::WindowText);
        }
        return ScriptedReader::IBE_WIN_VerifyPlcFngr();
    }
    void IBE_WIN_VerifyRmvFngr() override
    {
        if (label) {
            removePrompts << label()->text();
            removeColours << label()->palette().color(QPalette::WindowText);
        }
        ScriptedReader::IBE_WIN_VerifyRmvFngr();
    }
};

// Puts a reader and a beeper in place for one test, and takes them away again however it ends.
struct Installed
{
    Installed(FingerprintReader* reader, Beeper* beeper)
    {
        FingerprintReader::setInstance(reader);
        Beeper::setInstance(beeper);
    }
    ~Installed()
    {
        // Clearing both instances in the destructor also covers a failed check, since the QVERIFY
        // and QCOMPARE macros leave the test function early.
        FingerprintReader::setInstance(nullptr);
        Beeper::setInstance(nullptr);
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

// The reader, the beeper and the messages of one test.
struct Station
{
    PromptingReader reader;
    RecordingBeeper beeper;
    MessageScript messages;
    // Must stay below the reader and the beeper: members are built in order and destroyed in
    // reverse, so the shared instances are set after both doubles exist and cleared before either
    // is gone.
    Installed installed{&reader, &beeper};
    // "text|title|time-out" of every message shown.
    QStringList shown() const
    {
        QStringList out;
        for (const auto& m : messages.shown)
            out << QStringLiteral("%1|%2|%3").arg(m.text, m.title).arg(m.timeoutMs);
        return out;
    }
    // Narrows the readable lists of the tests to the reader's 16-bit results. An empty list queues
    // nothing and leaves the reader on its default answers.
    template <typename T> static void queue(QQueue<qint16>& q, const QList<T>& values)
    {
        for (T v : values)
            q.enqueue(qint16(v));
    }
};

// Sets by hand what SetVerifyProperties() would otherwise supply. The employee is always 101 and
// templateId picks the finger. The dialog keeps a pointer to the database, so the database must
// outlive the check.
void prepare(frmVerifyUser& dlg, Database& db, int templateId, bool pictures)
{
    dlg.MainDatabase = &db;
    dlg.Userid = QStringLiteral("101");
    dlg.Templateid = templateId;
    dlg.DisplayBitmap = pictures;
    // Without the two pauses a row with three misses and nine beeps runs at full speed.
    dlg.nNoMatchPauseMs = 0;
    dlg.nBeepGapMs = 0;
}

// Written in the form Station::shown() gives: the text, an empty title and a time-out of three
// seconds.
const QString kUnsuccessful = QStringLiteral("Verification Unsuccessful!||3000");

} // namespace

class TestVerify : public QObject
{
    Q_OBJECT
private slots:
    // The rows show how the dialog reads the reader. Status 2 is a match and 1 a miss that beeps
    // three times and allows another attempt; 0 and the negative statuses end the check at once
    // with a message of their own. Other statuses use up an attempt without a beep. A placement of
    // 0 or -1 ends the check before any status is asked for.
    void outcomes_data()
    {
        QTest::addColumn<int>("init");
        QTest::addColumn<QList<int>>("placements");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("placed");
        using L = QList<int>;
        QTest::newRow("match at once") << 3 << L{} << L{2} << true << QStringList{} << 0 << 1;
        // The miss costs three beeps and the match adds none, so two placements give 3.
        QTest::newRow("match at the second")
            << 3 << L{} << L{1, 2} << true << QStringList{} << 3 << 2;
        QTest::newRow("three misses")
            << 3 << L{} << L{1, 1, 1} << false << QStringList{kUnsuccessful} << 9 << 3;
        // An error shows two messages, first its own and then the general one that closes an
        // unsuccessful check.
        QTest::newRow("failure") << 3 << L{} << L{0} << false
                                 << QStringList{"Verification failure!|Verify Error|3000",
                                                kUnsuccessful}
                                 << 0 << 1;
        QTest::newRow("status time-out")
            << 3 << L{} << L{1, -1} << false
            << QStringList{"Finger placement timeout!|Verify Error|5000", kUnsuccessful} << 3 << 2;
        QTest::newRow("checksum") << 3 << L{} << L{-2} << false
                                  << QStringList{"Template checksum problem!|Verify Error|5000",
                                                 kUnsuccessful}
                                  << 0 << 1;
        QTest::newRow("video failure")
            << 3 << L{} << L{-3} << false
            << QStringList{"Video failure!|Verify Error|5000", kUnsuccessful} << 0 << 1;
        // Three unknown statuses use up all three attempts, yet the beeper stays silent, unlike
        // with three misses.
        QTest::newRow("unknown statuses")
            << 3 << L{} << L{5, 5, 5} << false << QStringList{kUnsuccessful} << 0 << 3;
        QTest::newRow("unknown, then match")
            << 3 << L{} << L{5, 2} << true << QStringList{} << 0 << 2;
        QTest::newRow("placement time-out first")
            << 3 << L{-1} << L{} << false
            << QStringList{"Finger placement timeout!|Verify Error|5000", kUnsuccessful} << 0 << 1;
        // The first finger is placed and missed, giving three beeps; the second placement fails,
        // so it counts as placed but brings no further beeps.
        QTest::newRow("video error at the second")
            << 3 << L{1, 0} << L{1} << false
            << QStringList{"Video Error!|Verify Error|5000", kUnsuccessful} << 3 << 2;
        // The check stops before a finger is asked for, so the queued match is never reached and
        // the general message is not shown either.
        QTest::newRow("reader not ready")
            << 0 << L{} << L{2} << false << QStringList{"Initialization Failed!|Verify Error|5000"}
            << 0 << 0;
    }
    void outcomes()
    {
        QFETCH(int, init);
        QFETCH(QList<int>, placements);
        QFETCH(QList<int>, statuses);
        QFETCH(bool, success);
        QFETCH(QStringList, messages);
        QFETCH(int, beeps);
        QFETCH(int, placed);
        ScratchDatabase scratch;
        auto db = scratch.open();
        const Fixture f = fill(*db);
        Station s;
        // The rows use 3 for a reader that is ready and 0 for one that is not.
        s.reader.initializationResults.enqueue(qint16(init));
        Station::queue(s.reader.verifyPlacements, placements);
        Station::queue(s.reader.verifyStatuses, statuses);

        frmVerifyUser dlg;
        prepare(dlg, *db, f.primary, false);
        dlg.exec(); // runs by itself and closes
        QCOMPARE(dlg.SUCCESS, success);
        QCOMPARE(s.shown(), messages);
        QCOMPARE(s.beeper.count, beeps);
        QCOMPARE(s.reader.count(QStringLiteral("VerifyPlcFngr")), placed);
        // A placement that failed is not followed by the removal and the outcome.
        QCOMPARE(s.reader.count(QStringLiteral("VerifyComplete")),
                 placed - (placements.contains(0) || placements.contains(-1) ? 1 : 0));
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.lblMessage->isVisible());
    }

    // Three misses make the dialog go through all its attempts, so both the first wording and the
    // one for a repeated attempt are seen.
    void promptsOfEachAttempt()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        const Fixture f = fill(*db);
        Station s;
        Station::queue(s.reader.verifyStatuses, QList<int>{1, 1, 1});
        frmVerifyUser dlg;
        // The dialog is captured by reference, which holds because the reader asks for the label
        // only while exec() is running.
        s.reader.label = [&] { return dlg.lblMessage; };
        prepare(dlg, *db, f.primary, false);
        dlg.exec();
        QCOMPARE(s.reader.placePrompts,
                 (QStringList{"Place Right Index", "Place your Right Index again.",
                              "Place your Right Index again."}));
        QCOMPARE(s.reader.removePrompts, QStringList(3, QStringLiteral("Remove Right Index")));
        QCOMPARE(s.reader.placeColours.first(), QColor(Qt::green));
        QCOMPARE(s.reader.removeColours.first(), QColor(Qt::yellow));
    }

    void readerGetsTheStoredTemplate_data() { addEngineRows(); }
    void readerGetsTheStoredTemplate()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        const Fixture f = fill(*db);
        Station s;
        // The reader says two attempts are allowed: that, not the member, counts.
        s.reader.overrideParams = true;
        // The sixth number is the count of attempts. The reader reports 2 while the dialog asks
        // for 4 below, so the number of placements tells which of the two was obeyed.
        s.reader.paramsReported = ReaderParams{20, 80, 1, 2, 5, 2, 0};
        frmVerifyUser dlg;
        prepare(dlg, *db, f.primary, false);
        dlg.timeout = 20;
        dlg.VerificationThreshold = 80;
        dlg.FalseFingerThreshold = 1;
        dlg.HighSecurityThreshold = 2;
        dlg.ValidationAttempts = 4;
        // No statuses are queued, and the reader's default answer is not a match, so the dialog
        // goes on until the allowed attempts are used up.
        dlg.exec();
        QCOMPARE(s.reader.paramsSet.size(), 1);
        QCOMPARE(s.reader.paramsSet[0], (ReaderParams{20, 80, 1, 2, 5, 4, 0}));
        QCOMPARE(s.reader.count(QStringLiteral("VerifyPlcFngr")), 2);
        QCOMPARE(s.reader.verifyTemplates.size(), 1);
        const QVector<qint16> stored = storedValues();
        const ReaderTemplate& given = s.reader.verifyTemplates[0];
        // The comparison runs over the length of the stored values only. The reader's template has
        // room for one more, at index 600, which is checked to be zero on the next line.
        QVERIFY(std::equal(stored.begin(), stored.end(), given.begin()));
        QCOMPARE(given[600], qint16(0));
        // The order counts: the parameters are read back after they are set, because the attempts
        // come from that answer, and the template is handed over only after that.
        QCOMPARE(s.reader.calls.mid(0, 4),
                 (QStringList{"Initialization", "SetSysParam", "GetSysParam", "VerifyStart"}));
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("display");
        QTest::addColumn<bool>("lostPicture");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("off") << false << false << QStringList{};
        QTest::newRow("on") << true << false << QStringList{};
        // A stored picture that cannot be converted does not stop the check.
        QTest::newRow("stored picture lost")
            << true << true << QStringList{"Binary conversion failed!|Verify Error|5000"};
    }
    void pictures()
    {
        QFETCH(bool, display);
        QFETCH(bool, lostPicture);
        QFETCH(QStringList, messages);
        ScratchDatabase scratch;
        auto db = scratch.open();
        const Fixture f = fill(*db);
        Station s;
        // A miss and then a match make two scans, with grey 40 and grey 50, so it can be told
        // whether the last one is left on screen.
        Station::queue(s.reader.verifyStatuses, QList<int>{1, 2});
        s.reader.images.enqueue(ScriptedReader::gradientImage(40));
        s.reader.images.enqueue(ScriptedReader::gradientImage(50));
        frmVerifyUser dlg;
        prepare(dlg, *db, lostPicture ? f.thumb : f.primary, display);
        // A file left by an earlier run would make the check for its removal below meaningless.
        QFile::remove(fingerBitmapPath());
        dlg.exec();
        QVERIFY(dlg.SUCCESS);
        QCOMPARE(s.shown(), messages);
        // One scan is fetched for each of the two placements, and none at all when pictures are
        // off.
        QCOMPARE(s.reader.count(QStringLiteral("GetBinaryImage")), display ? 2 : 0);
        // A real fingerprint picture does not outlive the check.
        QVERIFY(!QFile::exists(fingerBitmapPath()));
        // The stored picture is blank when pictures are off or its data is lost. The live one
        // depends on the setting alone, so losing the stored picture does not hide the scan.
        QCOMPARE(dlg.imgTemplate->pixmap().isNull(), !display || lostPicture);
        QCOMPARE(dlg.imgVerify->pixmap().isNull(), !display);
        if (display) {
            // Each picture is the one converted for it, though they share one scratch file:
            // the stored image starts at grey 7, the last scan at 50.
            const QImage live = dlg.imgVerify->pixmap().toImage();
            QCOMPARE(live.size(), QSize(kFingerImageWidth, kFingerImageHeight));
            QCOMPARE(qGray(live.pixel(0, 0)), 50);
            if (!lostPicture)
                QCOMPARE(qGray(dlg.imgTemplate->pixmap().toImage().pixel(0, 0)), 7);
        }
    }

    // The dialog holds the id of a template that is gone. It must end as unsuccessful without
    // touching the reader, since there is nothing to compare a finger with.
    void templateDeletedMeanwhile()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        const Fixture f = fill(*db);
        QVERIFY(
            db->execute(QStringLiteral("DELETE FROM Template WHERE TemplateId = ?"), {f.primary}));
        Station s;
        frmVerifyUser dlg;
        prepare(dlg, *db, f.primary, true);
        dlg.exec();
        QVERIFY(!dlg.SUCCESS);
        QCOMPARE(s.shown(), QStringList{kUnsuccessful});
        QVERIFY(s.reader.calls.isEmpty());
    }

    void runsOnceAndCannotBeDismissed()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        const Fixture f = fill(*db);
        Station s;
        Station::queue(s.reader.verifyStatuses, QList<int>{2});
        QWidget station;
        station.setGeometry(100, 80, 900, 700);
        station.show();
        frmVerifyUser dlg(&station);
        prepare(dlg, *db, f.primary, false);
        // show() returns before the check has run, unlike exec(), which gives the test the moment
        // it needs to try closing the dialog.
        dlg.show();
        // Centred over the station window.
        QVERIFY(qAbs(dlg.frameGeometry().center().x() - station.frameGeometry().center().x()) <= 1);
        QVERIFY(qAbs(dlg.frameGeometry().center().y() - station.frameGeometry().center().y()) <= 1);
        dlg.close(); // before the check has run: refused
        QVERIFY(dlg.isVisible());
        // Waiting here runs the event loop, in which the dialog does its check and then closes
        // itself.
        QTRY_VERIFY(!dlg.isVisible());
        QVERIFY(dlg.SUCCESS);
        const int calls = int(s.reader.calls.size());
        dlg.show(); // a later activation runs nothing
        // Gives a second check, had one been scheduled by showing the dialog again, the chance to
        // run and be counted.
        QCoreApplication::processEvents();
        QCOMPARE(int(s.reader.calls.size()), calls);
        dlg.hide();
    }

    // Each case is repeated for every engine. Being not ready and asking for a reset are separate
    // results: without a configuration the dialog is not ready, yet there is no message and no
    // reset, while the three cases without a usable finger have both. An employee with a password
    // is ready with no finger at all.
    void setVerifyProperties_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("finger"); // primary, none, others
        QTest::addColumn<bool>("config");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("reset");
        const QString noFinger =
            QStringLiteral("Please select a finger to use for verification.|Error|0");
        for (const QString& e : ScratchDatabase::engines()) {
            // Returns a pointer because QTestData cannot be copied and a lambda with a deduced
            // return type would drop the reference that newRow() gives.
            auto row = [&](const char* name) {
                return &QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name)));
            };
            *row("ready") << e << "101"
                          << "primary" << true << true << QStringList{} << false;
            *row("no finger chosen") << e << "101"
                                     << "none" << true << false << QStringList{noFinger} << true;
            *row("another's finger") << e << "101"
                                     << "others" << true << false << QStringList{noFinger} << true;
            *row("none enrolled")
                << e << "102"
                << "none" << true << false
                << QStringList{"Employee does not have any fingers enrolled.|Error|0"} << true;
            *row("no configuration") << e << "101"
                                     << "primary" << false << false << QStringList{} << false;
            *row("password employee") << e << "103"
                                      << "none" << true << true << QStringList{} << false;
        }
    }
    void setVerifyProperties()
    {
        ZEL_SCRATCH(scratch);
        QFETCH(QString, id);
        QFETCH(QString, finger);
        QFETCH(bool, config);
        QFETCH(bool, ready);
        QFETCH(QStringList, messages);
        QFETCH(bool, reset);
        auto db = scratch.open();
        const Fixture f = fill(*db);
        if (!config)
            QVERIFY(db->execute(QStringLiteral("DELETE FROM Config")));
        // Any other word in the column, here "none", becomes 0, the id that stands for no finger
        // chosen.
        const int templateId = finger == QLatin1String("primary")  ? f.primary
                               : finger == QLatin1String("others") ? f.others
                                                                   : 0;
        Station s;
        frmVerifyUser dlg;
        // Starts as the opposite of what is expected, so the check passes only if the function
        // really sets it. A row expecting false begins with true.
        bool bReset = !reset;
        QCOMPARE(SetVerifyProperties(dlg, *db, id, templateId, nullptr, &bReset), ready);
        QCOMPARE(s.shown(), messages);
        QCOMPARE(bReset, reset);
        QCOMPARE(dlg.MainDatabase, db.get());
        QCOMPARE(dlg.Userid, id);
        if (ready && id == QLatin1String("101")) {
            QCOMPARE(dlg.Templateid, templateId);
            QVERIFY(dlg.DisplayBitmap);
            // fill() writes none of these five settings, so the numbers expected are the defaults.
            QCOMPARE((QList<int>{dlg.timeout, dlg.VerificationThreshold, dlg.FalseFingerThreshold,
                                 dlg.HighSecurityThreshold, dlg.ValidationAttempts}),
                     (QList<int>{15, 90, 0, 0, 3}));
        }
        // Setting the dialog up must leave the reader alone; it is first used when the check runs.
        QVERIFY(s.reader.calls.isEmpty());
    }

    void verifyAtTheStation()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        const Fixture f = fill(*db);
        // bVerifyFingerprint() keeps its dialog to itself, so switching pictures off gives a
        // setting whose effect can be seen from outside, in the calls made to the reader.
        QVERIFY(db->execute(QStringLiteral("UPDATE Config SET DisplayBitmap = ?"), {false}));
        Station s;
        Station::queue(s.reader.verifyStatuses, QList<int>{2});
        QWidget station;
        QVERIFY(bVerifyFingerprint(*db, QStringLiteral("101"), f.primary, &station));
        // value(0) gives an empty set of parameters if none were sent, so the comparison fails
        // instead of reading past the end of the list.
        QCOMPARE(s.reader.paramsSet.value(0), (ReaderParams{15, 90, 0, 0, 5, 3, 0}));
        QCOMPARE(s.reader.count(QStringLiteral("GetBinaryImage")), 0);
        QVERIFY(s.shown().isEmpty());

        // Not ready: the dialog never opens and the reader is not touched.
        s.reader.clearCalls();
        bool bReset = false;
        QVERIFY(!bVerifyFingerprint(*db, QStringLiteral("101"), 0, &station, &bReset));
        QVERIFY(bReset);
        QVERIFY(s.reader.calls.isEmpty());
    }

    void enrollList_data() { addEngineRows(); }
    void enrollList()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        fill(*db);
        // A second "Ann": the list position, not the name, decides who is enrolled.
        QVERIFY(db->execute(
            QStringLiteral("INSERT INTO UserInfo (UserId, Name) VALUES ('105', 'Ann')")));
        Station s;
        QWidget station;
        station.resize(800, 600);
        frmUsersToEnroll form(&station);
        // The database is given before show(), as the list is expected to be full once the form is
        // on screen.
        form.dbMain = db.get();
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Enroll Employees"));
        // Four employees come from fill() and the fifth is the second Ann.
        QCOMPARE(form.lstEmployees->count(), 5);
        QVERIFY(!form.cmdEnroll->isEnabled());
        const RecordSet& set = *form.employees();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(form.lstEmployees->item(i)->text(),
                     set.value(i, QStringLiteral("Name")).toString());
        // The row is found by UserId in the form's own record set, whose order is the order of the
        // list, because the name fits two rows.
        int second = -1;
        for (int i = 0; i < 5; ++i)
            if (set.value(i, QStringLiteral("UserId")).toString() == QLatin1String("105"))
                second = i;
        QVERIFY(second >= 0);

        form.lstEmployees->setCurrentRow(second);
        QVERIFY(form.cmdEnroll->isEnabled());
        QString enrolling;
        // The timer must be set before the click, which does not return while the enrollment
        // dialog is open. It fires inside that dialog's event loop, notes the employee and closes
        // it. If another window is open, the text stays empty and the comparison below fails.
        QTimer::singleShot(0, this, [&] {
            if (auto* dlg = qobject_cast<frmEnrollUser*>(QApplication::activeModalWidget())) {
                enrolling = dlg->txtUserid->text();
                dlg->cmdClose->click();
            }
        });
        form.cmdEnroll->click();
        QCOMPARE(enrolling, QStringLiteral("105"));

        // Without a configuration the enrollment refuses to start, and says so.
        QVERIFY(db->execute(QStringLiteral("DELETE FROM Config")));
        // The employee is still selected, so the button works and the refusal comes from the
        // enrollment itself. No timer is needed, since no dialog opens.
        form.cmdEnroll->click();
        QCOMPARE(
            s.shown().value(0),
            QStringLiteral("Configuration files do not exist.  Can not start enrollment.|Error|0"));

        form.lstEmployees->clearSelection();
        QVERIFY(!form.cmdEnroll->isEnabled());
        form.cmdExit->click();
        QVERIFY(!form.isVisible());
    }

    // Through the real dialogs on the simulated reader: enroll a finger, then verify with it
    // and with another finger.
    void enrollThenVerify_data() { addEngineRows(); }
    void enrollThenVerify()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(db->execute(
            QStringLiteral("INSERT INTO Config (UserDigits, DisplayBitmap) VALUES (3, ?)"),
            {true}));
        // The employee starts with template 0, so an id above 0 later on can only come from the
        // enrollment.
        QVERIFY(db->execute(QStringLiteral("INSERT INTO UserInfo (UserId, Name, UseFingerprint, "
                                           "TemplateId) VALUES ('201', 'Eve', ?, 0)"),
                            {true}));
        MessageScript messages;
        RecordingBeeper beeper;
        SimulatedReader reader;
        Installed installed(&reader, &beeper);
        const QString rightIndex = QStringLiteral("201/2");
        const QString leftThumb = QStringLiteral("201/6");

        QWidget station;
        // Placements are queued in advance because the dialogs run to their end without handing
        // control back to the test; the enrollment takes four.
        reader.placeFinger(rightIndex, 4);
        bool enrolled = false;
        // Works the enrollment dialog from within its own event loop. If the dialog does not
        // appear, enrolled stays false and the check after StartEnrollment() reports the messages
        // seen.
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<frmEnrollUser*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->cboFinger->setCurrentIndex(
                dlg->cboFinger->findText(QStringLiteral("Right Index")));
            dlg->cmdEnroll->click();
            // The enrollment is over by the time click() returns, so its message can be looked for
            // at once. Closing the dialog then lets StartEnrollment() return.
            enrolled = messages.contains(QStringLiteral("Enrollment successful!"));
            dlg->cmdClose->click();
        });
        StartEnrollment(*db, QStringLiteral("201"), &station);
        QVERIFY2(enrolled, qPrintable(messages.texts().join(QLatin1Char('/'))));
        const int templateId =
            db->scalar(QStringLiteral("SELECT TemplateId FROM UserInfo WHERE UserId = '201'"))
                .toInt();
        QVERIFY(templateId > 0);
        // Drops the enrollment's messages, so that the empty list expected below speaks for the
        // verification alone.
        messages.clear();

        // The same finger: verified at the first attempt.
        reader.placeFinger(rightIndex);
        QVERIFY(bVerifyFingerprint(*db, QStringLiteral("201"), templateId, &station));
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(beeper.count, 0);

        // Another finger: refused after the three attempts, with three beeps after each.
        reader.placeFinger(leftThumb, 3);
        frmVerifyUser dlg(&station);
        // The dialog is set up here and not through bVerifyFingerprint(), because its two pauses
        // have to be set to zero before it runs.
        QVERIFY(SetVerifyProperties(dlg, *db, QStringLiteral("201"), templateId, &station));
        dlg.nNoMatchPauseMs = 0;
        dlg.nBeepGapMs = 0;
        dlg.exec();
        QVERIFY(!dlg.SUCCESS);
        // The misses only beep, so the closing message is the only one.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Verification Unsuccessful!")});
        QCOMPARE(beeper.count, 9);
        // Nothing is left in the queue: four placements went to the enrollment, one to the match
        // and three to the refused finger.
        QCOMPARE(reader.pendingPlacements(), 0);
    }
};

ZEL_TEST_MAIN(TestVerify)
#include "tst_verify.moc"
