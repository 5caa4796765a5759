/*
 * Checks fingerprint enrollment from the dialog's buttons through the reader calls to the rows
 * left in the database. The usual path is a scratch database filled by prepare(), a scripted or
 * simulated reader installed as the current one, a MessageScript that collects and answers the
 * messages, and then a click whose effects are compared. The current reader is shared by the whole
 * process, so it has to be installed before the dialog uses it and taken away afterwards. Tests
 * that go through StartEnrollment are blocked while its modal dialog is open, so they queue their
 * clicks on a timer before the call.
 */
#include "Database.h"
#include "DemoData.h"
#include "DemoFingerprints.h"
#include "Doubles.h"
#include "FingerMatcher.h"
#include "FingerprintReader.h"
#include "ReaderPanel.h"
#include "ScriptedReader.h"
#include "SimulatedReader.h"
#include "TemplateText.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "frmEnrollUser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <pwd.h>
#include <unistd.h>

namespace {

// The employee that prepare() inserts; the row helpers below read and write under this id, so a
// test for another user needs its own queries.
const QString kUser = QStringLiteral("101");
// The carriage return is part of the compared text, so changing it to a newline in the dialog
// would fail the replace test.
const QString kReplace = QStringLiteral("Finger template already exists!\rReplace template?");

// Installs a reader for the length of a test.
struct UseReader
{
    // Only the address is kept, so declare the reader before this guard: locals die in reverse
    // order, and the instance is then cleared while the reader still exists.
    explicit UseReader(FingerprintReader& r) { FingerprintReader::setInstance(&r); }
    ~UseReader() { FingerprintReader::setInstance(nullptr); }
};

// Fills in one fingerprint employee and the Default finger. Pass false to leave Config empty,
// either to test that case or to insert a different row. The timeout 15 and threshold 90 stored
// here differ from the 12 and 91 that openDialog() sets, so a test can tell which of the two
// reached the reader.
bool prepare(Database& db, bool withConfig = true)
{
    if (withConfig &&
        !db.execute(QStringLiteral(
            "INSERT INTO Config (UserDigits, VerificationThreshold, FalseFingerThreshold, "
            "HighSecurityThreshold, TimeoutInterval, ValidationAttempts, EnrollmentScans) "
            "VALUES (3, 90, 0, 0, 15, 3, 4)")))
        return false;
    // TemplateId 0 means no primary finger yet. The Default row for finger 2 is what makes the
    // dialog open on "Right Index".
    return db.execute(
               QStringLiteral("INSERT INTO UserInfo (UserId, Name, UseFingerprint, TemplateId) "
                              "VALUES (?, 'Abbott, Mara', ?, 0)"),
               {kUser, true}) &&
           db.execute(QStringLiteral("INSERT INTO \"Default\" (FingerId) VALUES (2)"));
}

// Returns the new row's TemplateId, or -1 when the insert fails, so callers check for a result
// above 0. The id is read back by user and finger, which assumes one row for each finger.
qint64 addTemplate(Database& db, int fingerId, const QString& text, const QVariant& image)
{
    if (!db.execute(QStringLiteral("INSERT INTO Template (UserId, FingerId, Template, "
                                   "BitmapPicture) VALUES (?, ?, ?, ?)"),
                    {kUser, fingerId, text, image}))
        return -1;
    return db
        .scalar(QStringLiteral("SELECT TemplateId FROM Template WHERE UserId = ? AND FingerId = ?"),
                {kUser, fingerId})
        .toLongLong();
}

// A null or invalid value also converts to 0, so a test that expects a primary finger should look
// for a value above 0 or a known id.
qint64 primaryOf(Database& db)
{
    return db.scalar(QStringLiteral("SELECT TemplateId FROM UserInfo WHERE UserId = ?"), {kUser})
        .toLongLong();
}

int templateRows(Database& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM Template WHERE UserId = ?"), {kUser})
        .toInt();
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the entries.
QStringList items(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The dialog as StartEnrollment prepares it, shown (which loads it).
std::unique_ptr<frmEnrollUser> openDialog(Database& db)
{
    // The fields must be filled before show(), because showing the dialog loads it from the
    // database. The five numbers all differ, so two values swapped on their way to the reader
    // would show up in a comparison.
    auto dlg = std::make_unique<frmEnrollUser>();
    // The dialog borrows this pointer, so the database has to outlive the returned dialog; the
    // tests declare it first for that reason.
    dlg->MainDatabase = &db;
    dlg->Userid = kUser;
    dlg->timeout = 12;
    dlg->VerificationThreshold = 91;
    dlg->FalseFingerThreshold = 5;
    dlg->HighSecurityThreshold = 7;
    dlg->EnrollmentAttempts = 4;
    dlg->show();
    return dlg;
}

// Builds a reader result with a predictable template. With seed 1 entry 2 is 2 - 300 = -298 and
// entry 599 is 299; with seed 3 entry 599 is 1797 - 300 = 1497, so another seed gives a template
// that can be told apart.
EnrollRecord recordWith(qint16 status, qint16 seed = 1)
{
    EnrollRecord r;
    r.status = status;
    for (int i = 0; i < 600; ++i)
        r.data[size_t(i)] = qint16(i * seed - 300);
    // The two ends of the 16-bit range, to show that the conversion to template text and back
    // loses neither.
    r.data[0] = 32767;
    r.data[1] = -32768;
    return r;
}

} // namespace

// Qt Test runs each private slot as a test, apart from cleanup() and the slots ending in _data,
// which supply the rows for the test of the same name. A renamed test must have its _data slot
// renamed with it.
class TestFingerprintEnroll : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test and each data row, even when a failed check made the test
    // return early, so no reader pointer or blocked path is carried into the next one.
    void cleanup()
    {
        FingerprintReader::setInstance(nullptr);
        if (QFileInfo(fingerBitmapPath()).isDir())
            QDir(fingerBitmapPath()).removeRecursively(); // a test blocked the picture's path
    }

    // The scratch picture goes into a folder only this account can enter: the runtime folder's
    // own when that is usable, else one made for this run, never a fixed folder under the
    // temporary folder that another user may have made first.
    void pictureFolderIsPrivate()
    {
        // Wants exactly read, write and enter for the owner and nothing more. Qt reports the
        // current user's rights in the User flags beside the Owner flags, so both sets are listed;
        // one group or other bit makes the comparison fail.
        auto privateFolder = [](const QString& file) {
            const QFileInfo dir(QFileInfo(file).path());
            return dir.isDir() && !dir.isSymLink() &&
                   dir.permissions() ==
                       (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        };
        // First the normal case, with the environment as the test run found it.
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QVERIFY(fingerBitmapPath().startsWith(runtime + QStringLiteral("/Zelmora/")));
        QVERIFY(privateFolder(fingerBitmapPath()));

        // Environment variables belong to the whole process and a failed QVERIFY returns at once,
        // so a scope guard puts them back on every way out.
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray oldTemp = qgetenv("TMPDIR");
        auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
            qputenv("TMPDIR", oldTemp);
        });
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        // A shared folder of the fixed name, open to all, and a runtime folder that is no folder,
        // nor is the one Qt falls back to.
        const QString shared = temp.filePath(QStringLiteral("Zelmora"));
        QVERIFY(QDir().mkpath(shared));
        // Qt's permission flags use one hex digit each for owner, user, group and other, so 0x7777
        // sets every one of them; it is not an octal file mode.
        QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
        const QString account = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
        // Opening for writing creates each file, and it stays on disk when the QFile closes at the
        // end of the pass. With a plain file holding the name, no folder can be made there.
        for (const QString& name :
             {QStringLiteral("runtime"), QStringLiteral("runtime-") + account}) {
            QFile notAFolder(temp.filePath(name));
            QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp.filePath(QStringLiteral("runtime"))));
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        // Asked for again after the environment has changed: the test needs the path to be worked
        // out afresh, not remembered from the calls above.
        const QString path = fingerBitmapPath();
        QVERIFY2(path.startsWith(temp.path() + QStringLiteral("/Zelmora-")), qPrintable(path));
        QVERIFY(privateFolder(path));
        // Writes a real picture to prove the folder can be used, then checks that the shared
        // folder is still empty, so the one made beforehand was not picked.
        QVERIFY(BinToBitmap(QByteArray(kFingerImageBytes, 'a'), path) == 0);
        QVERIFY(QFile::exists(path));
        QVERIFY(QDir(shared).isEmpty());
    }

    // No timer is queued to close a dialog here, because StartEnrollment has to give its message
    // and return without opening one. The empty call list shows that the reader is not even
    // initialized.
    void startWithoutConfig()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        QVERIFY(prepare(*db, false));
        ScriptedReader reader;
        UseReader use(reader);
        MessageScript script;
        StartEnrollment(*db, kUser, nullptr);
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral(
                     "Configuration files do not exist.  Can not start enrollment.")});
        QCOMPARE(script.shown[0].title, QStringLiteral("Error"));
        QVERIFY(reader.calls.isEmpty());
    }

    // StartEnrollment hands the Config values (defaults for Null) to a modal dialog centred on
    // the caller.
    void startTakesConfig_data()
    {
        QTest::addColumn<bool>("nulls");
        // In the order timeout, verification, false finger and high security thresholds, then
        // number of scans; the list read from the dialog below has to follow the same order.
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("values") << false << QList<int>{20, 120, 10, 150, 5};
        QTest::newRow("nulls give defaults") << true << QList<int>{15, 90, 0, 0, 4};
    }
    void startTakesConfig()
    {
        QFETCH(bool, nulls);
        QFETCH(QList<int>, expected);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        QVERIFY(prepare(*db, false));
        // The first statement names only UserDigits, which leaves the five columns under test
        // unset.
        QVERIFY(nulls
                    ? db->execute(QStringLiteral("INSERT INTO Config (UserDigits) VALUES (3)"))
                    : db->execute(QStringLiteral(
                          "INSERT INTO Config (UserDigits, TimeoutInterval, VerificationThreshold, "
                          "FalseFingerThreshold, HighSecurityThreshold, EnrollmentScans) "
                          "VALUES (3, 20, 120, 10, 150, 5)")));
        ScriptedReader reader;
        UseReader use(reader);
        MessageScript script;
        QWidget caller;
        caller.setGeometry(100, 100, 900, 700);
        caller.show();
        QList<int> seen;
        QString name;
        QPoint centreGap;
        // Queued before StartEnrollment, it fires inside the modal dialog's event loop, while the
        // dialog is the active modal widget. The values are copied out here because the dialog
        // cannot be relied on after the call returns, and the Escape key is what lets the call
        // return.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<frmEnrollUser*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            seen = {dlg->timeout, dlg->VerificationThreshold, dlg->FalseFingerThreshold,
                    dlg->HighSecurityThreshold, dlg->EnrollmentAttempts};
            name = dlg->txtName->text();
            centreGap = dlg->frameGeometry().center() - caller.frameGeometry().center();
            QTest::keyClick(dlg, Qt::Key_Escape); // Esc presses Exit
        });
        StartEnrollment(*db, kUser, &caller);
        QCOMPARE(seen, expected);
        QCOMPARE(name, QStringLiteral("Abbott, Mara"));
        // Centres are whole pixels, so a gap of up to 2 in each direction counts as centred.
        QVERIFY2(qAbs(centreGap.x()) <= 2 && qAbs(centreGap.y()) <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(centreGap.x()).arg(centreGap.y())));
        QVERIFY(script.shown.isEmpty());
    }

    // Each placement and status result: its messages, whether anything is stored, and the
    // reader calls in order.
    void enrollOutcomes_data()
    {
        // initResult is what Initialization returns, 3 being a started reader. placements gives
        // the result of each scan: 1 captured, 0 video error, -1 time-out; an empty list lets
        // every scan be captured. status is the final result in the enroll record. An empty calls
        // list means the order of calls is not compared for that row.
        QTest::addColumn<int>("initResult");
        QTest::addColumn<QList<int>>("placements");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("calls");
        // The calls before the first scan; each captured scan then adds the three below. The
        // success row therefore expects 4 + 4 * 3 + 1 = 17 calls.
        const QStringList start{"Initialization", "SetSysParam", "GetSysParam", "EnrollStart"};
        const QStringList scan{"EnrollPlcFngr", "EnrollRmvFngr", "GetBinaryImage"};
        QTest::newRow("success") << 3 << QList<int>{} << 0 << QStringList{"Enrollment successful!"}
                                 << true
                                 << start + scan + scan + scan + scan +
                                        QStringList{"EnrollComplete"};
        // Scan 2 fails at placement, so neither removal nor image follows and scans 3 and 4 are
        // not tried, yet EnrollComplete is still called to fetch the final status. That makes 4 +
        // 3 + 2 = 9 calls and two messages, one for the placement and one for the status.
        QTest::newRow("time-out at scan 2 of 4")
            << 3 << QList<int>{1, -1} << -2
            << QStringList{"Finger placement timeout!", "Timeout failure!"} << false
            << start + scan + QStringList{"EnrollPlcFngr", "EnrollComplete"};
        // The final status alone decides whether the template is stored: a time-out on the way
        // still gives its message, but status 0 saves the row.
        QTest::newRow("time-out, yet the reader reports success")
            << 3 << QList<int>{1, -1} << 0
            << QStringList{"Finger placement timeout!", "Enrollment successful!"} << true
            << QStringList{};
        QTest::newRow("video error at scan 1")
            << 3 << QList<int>{0} << -3 << QStringList{"Video Error!", "Hardware failure!"} << false
            << start + QStringList{"EnrollPlcFngr", "EnrollComplete"};
        QTest::newRow("enrollment failure")
            << 3 << QList<int>{} << -1 << QStringList{"Enrollment failure!"} << false
            << QStringList{};
        QTest::newRow("unknown status: silent, nothing stored")
            << 3 << QList<int>{} << 7 << QStringList{} << false << QStringList{};
        // Nothing may follow a failed Initialization, so the status 0 in this row is never asked
        // for.
        QTest::newRow("reader does not start")
            << 0 << QList<int>{} << 0 << QStringList{"Initialization Failed!"} << false
            << QStringList{"Initialization"};
    }
    void enrollOutcomes()
    {
        QFETCH(int, initResult);
        QFETCH(QList<int>, placements);
        QFETCH(int, status);
        QFETCH(QStringList, messages);
        QFETCH(bool, stored);
        QFETCH(QStringList, calls);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        ScriptedReader reader;
        UseReader use(reader);
        // The results are queued before the dialog opens and are used up by the click.
        reader.initializationResults << qint16(initResult);
        for (int p : placements)
            reader.enrollPlacements << qint16(p);
        reader.enrollRecords << recordWith(qint16(status));
        MessageScript script;
        auto dlg = openDialog(*db);
        QCOMPARE(dlg->cboFinger->currentText(),
                 QStringLiteral("Right Index")); // the Default finger
        QVERIFY(script.shown.isEmpty());

        dlg->cmdEnroll->click();
        QCOMPARE(script.texts(), messages);
        for (const auto& m : script.shown) {
            // Messages about the reader itself carry a title, while those for the final status
            // have none: "Finger placement timeout!" is titled "Enroll Error", but "Timeout
            // failure!" has an empty title. A new message text must fit these patterns or the
            // check picks the wrong title.
            const bool readerMessage = m.text.endsWith(QLatin1String("Error!")) ||
                                       m.text.startsWith(QLatin1String("Finger")) ||
                                       m.text.startsWith(QLatin1String("Init"));
            QCOMPARE(m.title, readerMessage ? QStringLiteral("Enroll Error") : QString());
            QCOMPARE(m.style, int(kInform));
            QCOMPARE(m.timeoutMs, 0);
        }
        // The list covers everything since the reader was made, so this also shows that merely
        // opening the dialog does not touch the reader.
        if (!calls.isEmpty())
            QCOMPARE(reader.calls, calls);
        // The first five are the values openDialog() set, not those in the Config row, so the
        // dialog works from its own fields. After a failed start no parameters are sent, hence the
        // condition.
        if (initResult == 3)
            QCOMPARE(reader.paramsSet.value(0), (ReaderParams{12, 91, 5, 7, 4, 3, 0}));
        QCOMPARE(templateRows(*db), stored ? 1 : 0);
        // Reported statuses clear the prompt; an unknown one leaves the last prompt standing.
        QCOMPARE(dlg->lblMessage->text(),
                 status == 7 ? QStringLiteral("Remove Finger") : QString());
        if (stored) {
            // The template text of the record and the image of the last scan, byte for byte.
            const QString text =
                db->scalar(QStringLiteral("SELECT Template FROM Template")).toString();
            // 600 values at five characters each.
            QCOMPARE(text.size(), 3000);
            QCOMPARE(TextToTemplate(text).value(0), qint16(32767));
            QCOMPARE(TextToTemplate(text).value(1), qint16(-32768));
            QCOMPARE(db->scalar(QStringLiteral("SELECT BitmapPicture FROM Template")).toByteArray(),
                     ScriptedReader::gradientImage());
            // With no primary finger chosen before, the first stored template becomes the primary
            // one.
            QCOMPARE(primaryOf(*db),
                     db->scalar(QStringLiteral("SELECT TemplateId FROM Template")).toLongLong());
            QCOMPARE(items(dlg->cboPrimaryFinger), QStringList{"Right Index"});
            QCOMPARE(dlg->cboPrimaryFinger->currentIndex(), 0);
        } else {
            QCOMPARE(primaryOf(*db), 0);
        }
    }

    // A picture that cannot be written costs only the display. Each of the four scans reports the
    // failure, the scanning goes on, and the template is stored all the same.
    void convertFailureKeepsScanning()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        ScriptedReader reader;
        UseReader use(reader);
        MessageScript script;
        auto dlg = openDialog(*db);
        // An ordinary picture file left at this path would stop mkpath() from making the folder,
        // so it goes first. cleanup() removes the folder again.
        QFile::remove(fingerBitmapPath());
        QVERIFY(QDir().mkpath(fingerBitmapPath())); // a folder where the picture should go
        dlg->cmdEnroll->click();
        QCOMPARE(script.texts(),
                 (QStringList{"Binary conversion failed!", "Binary conversion failed!",
                              "Binary conversion failed!", "Binary conversion failed!",
                              "Enrollment successful!"}));
        QCOMPARE(reader.count(QStringLiteral("EnrollPlcFngr")), 4);
        QCOMPARE(templateRows(*db), 1);
    }

    void replaceTemplate_data() { addEngineRows(); }
    // Runs once for each row of addEngineRows(), so the replacement is checked against each
    // database the tests are set up for.
    void replaceTemplate()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        // 600 equal values, so a template built by recordWith() is certain to differ from it.
        const QString oldText = TemplateToText(QVector<qint16>(600, 5));
        const qint64 id = addTemplate(*db, 2, oldText, QByteArray(kFingerImageBytes, 'a'));
        QVERIFY(id > 0);
        // addTemplate() does not touch UserInfo, so the primary finger is set by hand; otherwise
        // the last check could not show that replacing keeps it.
        QVERIFY(db->execute(QStringLiteral("UPDATE UserInfo SET TemplateId = ? WHERE UserId = ?"),
                            {id, kUser}));
        ScriptedReader reader;
        UseReader use(reader);
        MessageScript script;
        auto dlg = openDialog(*db);
        QVERIFY(!dlg->imgFinger->pixmap().isNull()); // the stored image of the Default finger
        QCOMPARE(dlg->cboPrimaryFinger->currentText(), QStringLiteral("Right Index"));
        // Forgets earlier calls, so that the empty list below speaks for the click alone.
        reader.clearCalls();

        // No leaves the reader untouched and the row as it was.
        script.answer(kAnswerSecond);
        dlg->cmdEnroll->click();
        QCOMPARE(script.texts(), QStringList{kReplace});
        QCOMPARE(script.shown[0].style, int(kYesNo));
        QCOMPARE(script.shown[0].title, QString());
        QVERIFY(reader.calls.isEmpty());
        QCOMPARE(db->scalar(QStringLiteral("SELECT Template FROM Template")).toString(), oldText);

        // Yes rewrites the same row; the primary finger still points at it.
        script.clear();
        // The question comes up while click() is still running, so the answer has to be waiting
        // before the click.
        script.answer(kAnswerFirst);
        reader.enrollRecords << recordWith(0, 3);
        dlg->cmdEnroll->click();
        QCOMPARE(script.texts(), (QStringList{kReplace, "Enrollment successful!"}));
        QCOMPARE(templateRows(*db), 1);
        // The id must stay the same: a delete followed by an insert could give the row a new one
        // and leave UserInfo pointing at nothing.
        QCOMPARE(db->scalar(QStringLiteral("SELECT TemplateId FROM Template")).toLongLong(), id);
        QVERIFY(db->scalar(QStringLiteral("SELECT Template FROM Template")).toString() != oldText);
        QCOMPARE(db->scalar(QStringLiteral("SELECT BitmapPicture FROM Template")).toByteArray(),
                 ScriptedReader::gradientImage());
        QCOMPARE(primaryOf(*db), id);
    }

    void primaryFinger_data() { addEngineRows(); }
    // Follows the primary finger through its life: none at first, set by the first enrollment,
    // left alone by the second, changed by hand and loaded again by a new dialog.
    void primaryFinger()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        ScriptedReader reader;
        UseReader use(reader);
        MessageScript script;
        auto dlg = openDialog(*db);
        QCOMPARE(dlg->cboPrimaryFinger->count(), 0);
        dlg->cmdEnroll->click(); // Right Index, the first finger: becomes primary
        const qint64 first = primaryOf(*db);
        QVERIFY(first > 0);
        // Found by its description, so the test does not depend on where the finger stands in the
        // list.
        dlg->cboFinger->setCurrentIndex(dlg->cboFinger->findText(QStringLiteral("Left Thumb")));
        dlg->cmdEnroll->click(); // a second finger leaves the primary alone
        QCOMPARE(primaryOf(*db), first);
        QCOMPARE(templateRows(*db), 2);
        QCOMPARE(items(dlg->cboPrimaryFinger),
                 (QStringList{"Left Thumb", "Right Index"})); // by description
        QCOMPARE(dlg->cboPrimaryFinger->currentText(), QStringLiteral("Right Index"));

        // Choosing a primary finger saves it at once.
        dlg->cboPrimaryFinger->setCurrentIndex(0);
        // Index 0 is "Left Thumb", which is FingerId 6, so its template must now be the saved
        // primary.
        const qint64 thumb =
            db->scalar(QStringLiteral("SELECT TemplateId FROM Template WHERE FingerId = 6"))
                .toLongLong();
        QCOMPARE(primaryOf(*db), thumb);
        QCOMPARE(script.texts(), (QStringList{"Enrollment successful!", "Enrollment successful!"}));

        // A new dialog shows the choice.
        dlg.reset();
        dlg = openDialog(*db);
        QCOMPARE(dlg->cboPrimaryFinger->currentText(), QStringLiteral("Left Thumb"));
        // Filling the list while loading must not count as a choice, or opening the dialog could
        // overwrite the saved primary finger.
        QCOMPARE(primaryOf(*db), thumb);
    }

    // The message comes once when the dialog loads and again on the click, which stops before the
    // reader is used.
    void noFingerTypes()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        // Has to come before openDialog(), since the finger list is read when the dialog is shown.
        QVERIFY(db->execute(QStringLiteral("DELETE FROM FingerType")));
        ScriptedReader reader;
        UseReader use(reader);
        MessageScript script;
        auto dlg = openDialog(*db);
        QVERIFY(dlg->isVisible()); // the dialog still opens
        QCOMPARE(script.texts(), QStringList{"No finger description available"});
        QCOMPARE(script.shown[0].title, QStringLiteral("Enroll Error"));
        QCOMPARE(dlg->cboFinger->count(), 0);
        QCOMPARE(dlg->cboPrimaryFinger->count(), 0);
        dlg->cmdEnroll->click();
        QCOMPARE(script.texts(), (QStringList{"No finger description available",
                                              "No finger description available"}));
        QVERIFY(reader.calls.isEmpty());
    }

    // The template row exists but its picture is a typed null, stored as SQL NULL. Loading the
    // Default finger then reports a failed conversion and leaves the picture empty. No reader is
    // installed, because nothing is scanned.
    void storedImageWithoutPicture()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        QVERIFY(addTemplate(*db, 2, TemplateToText(QVector<qint16>(600, 1)),
                            QVariant(QMetaType(QMetaType::QByteArray))) > 0);
        MessageScript script;
        auto dlg = openDialog(*db);
        QCOMPARE(script.texts(), QStringList{"Binary conversion failed!"});
        QCOMPARE(script.shown[0].title, QStringLiteral("Enroll Error"));
        QVERIFY(dlg->imgFinger->pixmap().isNull());
    }

    void practiceScan_data()
    {
        // placement is the result of the single scan; resetResult is what the second
        // Initialization returns, the one that ends a practice scan.
        QTest::addColumn<int>("placement");
        QTest::addColumn<int>("resetResult");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("calls");
        // Practice starts like an enrollment but asks for one scan only and never calls
        // EnrollComplete. It ends by initializing the reader again, after a failed placement too,
        // so no half-finished enrollment stays in the reader.
        const QStringList start{"Initialization", "SetSysParam", "EnrollStart", "EnrollPlcFngr"};
        QTest::newRow("captured") << 1 << 3 << QStringList{}
                                  << start + QStringList{"VerifyRmvFngr", "GetBinaryImage",
                                                         "Initialization"};
        QTest::newRow("time-out") << -1 << 3 << QStringList{"Finger placement timeout!"}
                                  << start + QStringList{"Initialization"};
        QTest::newRow("video error")
            << 0 << 3 << QStringList{"Video Error!"} << start + QStringList{"Initialization"};
        QTest::newRow("reset fails")
            << 1 << 0 << QStringList{"Initialization Failed!"} << QStringList{};
    }
    void practiceScan()
    {
        QFETCH(int, placement);
        QFETCH(int, resetResult);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, calls);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        ScriptedReader reader;
        UseReader use(reader);
        // The first result lets the practice start; the second is for the reset at its end.
        reader.initializationResults << 3 << qint16(resetResult);
        reader.enrollPlacements << qint16(placement);
        MessageScript script;
        auto dlg = openDialog(*db);
        dlg->cmdPractice->click();
        QCOMPARE(script.texts(), messages);
        for (const auto& m : script.shown)
            QCOMPARE(m.title, QStringLiteral("Enroll Error"));
        if (!calls.isEmpty())
            QCOMPARE(reader.calls, calls);
        // The picture depends on the capture alone: in the "reset fails" row the scan worked, so
        // it is shown despite the message.
        QCOMPARE(dlg->imgFinger->pixmap().isNull(), placement != 1);
        QCOMPARE(dlg->lblMessage->text(), QString()); // every ending clears the prompt
        QCOMPARE(templateRows(*db), 0);
    }

    // The whole road on the simulated reader: enroll a virtual finger through StartEnrollment,
    // then the reader verifies that finger against the stored template and refuses another.
    void simulatedEndToEnd_data() { addEngineRows(); }
    void simulatedEndToEnd()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        SimulatedReader reader;
        UseReader use(reader);
        MessageScript script;
        const QString finger = VirtualFinger::key(kUser, 2);
        // One placement for each of the four scans that the Config row asks for; the check for 0
        // pending below shows that all were used.
        reader.placeFinger(finger, 4);
        bool clicked = false;
        // Fires inside the modal dialog. The enroll click returns only when the enrollment is
        // over, so the close click cannot cut it short. The flag guards against a run in which the
        // dialog was never found.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<frmEnrollUser*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            clicked = true;
            dlg->cmdEnroll->click();
            dlg->cmdClose->click();
        });
        StartEnrollment(*db, kUser, nullptr);
        QVERIFY(clicked);
        QCOMPARE(script.texts(), QStringList{"Enrollment successful!"});
        QCOMPARE(reader.pendingPlacements(), 0);

        Database::Rows q;
        QVERIFY(db->query(q,
                          QStringLiteral("SELECT TemplateId, Template, BitmapPicture FROM Template "
                                         "WHERE UserId = ? AND FingerId = 2"),
                          {kUser}));
        QVERIFY(q.next());
        QCOMPARE(primaryOf(*db), q.value(0).toLongLong());
        const QVector<qint16> values = TextToTemplate(q.value(1).toString());
        QCOMPARE(q.value(2).toByteArray().size(), kFingerImageBytes);
        // The reader still holds the image of its last scan, so it can be compared with the stored
        // one. This has to happen before verify() places other fingers.
        QByteArray last(kFingerImageBytes, '\0');
        reader.IBE_WIN_GetBinaryImage(last);
        QCOMPARE(q.value(2).toByteArray(), last);
        q.finish();

        ReaderTemplate t{};
        std::copy(values.begin(), values.end(), t.begin());
        // One complete verification in the order the reader expects: start it, set its parameters,
        // hand over the template, then scan and collect the result. The finger is placed before
        // VerifyPlcFngr so that the call finds it there.
        auto verify = [&](const QString& key) {
            reader.IBE_WIN_Initialization();
            reader.IBE_WIN_SetSysParam({15, 90, 0, 0, 5, 3, 0});
            reader.IBE_WIN_VerifyStart(t);
            reader.placeFinger(key);
            reader.IBE_WIN_VerifyPlcFngr();
            reader.IBE_WIN_VerifyRmvFngr();
            VerifyRecord r;
            reader.IBE_WIN_VerifyComplete(r);
            return int(r.status);
        };
        QCOMPARE(verify(finger), int(kVerifyMatch));
        // A different finger of the same employee, then the same finger of a different employee:
        // both parts of the key have to count.
        QCOMPARE(verify(VirtualFinger::key(kUser, 3)), int(kVerifyNoMatch));
        QCOMPARE(verify(VirtualFinger::key(QStringLiteral("102"), 2)), int(kVerifyNoMatch));
    }

    // The demo's fingerprint employees verify with their own virtual primary finger only.
    void demoFingerprints()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("demo.zmr"));
        QString error;
        QVERIFY2(createDemoDatabase(path, &error), qPrintable(error));
        auto db = Database::open(path, OpenOptions{}, &error);
        QVERIFY2(db, qPrintable(error));
        // The test calls this reader directly, so it need not be installed as the current one.
        SimulatedReader reader;
        const QStringList ids = demoFingerprintEmployees();
        // Also keeps the loop from passing without having checked anything.
        QVERIFY(ids.size() >= 3);
        for (const QString& id : ids) {
            Database::Rows q;
            // Joining on UserInfo.TemplateId picks the primary finger's template, not just any
            // template of the employee.
            QVERIFY(db->query(
                q,
                QStringLiteral(
                    "SELECT u.UseFingerprint, t.FingerId, t.Template, t.BitmapPicture FROM "
                    "UserInfo u "
                    "INNER JOIN Template t ON t.TemplateId = u.TemplateId WHERE u.UserId = ?"),
                {id}));
            QVERIFY2(q.next(), qPrintable(id));
            QVERIFY(q.value(0).toBool());
            const int finger = q.value(1).toInt();
            const QVector<qint16> values = TextToTemplate(q.value(2).toString());
            QCOMPARE(q.value(3).toByteArray().size(), kFingerImageBytes);
            q.finish();
            ReaderTemplate t{};
            std::copy(values.begin(), values.end(), t.begin());
            // The second key must name another finger: when the primary is 2 it uses 3, otherwise
            // 2.
            for (const QString& key :
                 {VirtualFinger::key(id, finger), VirtualFinger::key(id, finger == 2 ? 3 : 2)}) {
                reader.IBE_WIN_SetSysParam({15, 90, 0, 0, 5, 3, 0});
                reader.IBE_WIN_VerifyStart(t);
                reader.placeFinger(key);
                QCOMPARE(reader.IBE_WIN_VerifyPlcFngr(), qint16(kPlaceCaptured));
                VerifyRecord r;
                reader.IBE_WIN_VerifyComplete(r);
                // Keys end in a slash and the finger number, which tells the two passes apart. For
                // primary finger 2 the key ending in /2 has to match and the one ending in /3 must
                // not.
                QCOMPARE(int(r.status), key.endsWith(QLatin1Char('/') + QString::number(finger))
                                            ? int(kVerifyMatch)
                                            : int(kVerifyNoMatch));
            }
        }
    }

    // Trying the system by hand: the panel appears over the enrollment dialog while the reader
    // waits, offers the employee's finger being enrolled, and keeping it on the glass gives
    // every scan.
    void panelDrivesEnrollment()
    {
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        SimulatedReader reader;
        UseReader use(reader);
        MessageScript script;
        bool overDialog = false;
        QString offered;
        // The panel exists only once the reader waits, deep inside the enroll click, so a
        // repeating timer looks for it every 10 ms.
        QTimer hand;
        hand.setInterval(10);
        connect(&hand, &QTimer::timeout, this, [&] {
            ReaderPanel* panel = ReaderPanel::current();
            // The hold box doubles as the mark that the work is done, so the two results are
            // recorded only once.
            if (!panel || !reader.isWaiting() || panel->chkHold->isChecked())
                return;
            overDialog = qobject_cast<frmEnrollUser*>(panel->parentWidget()) != nullptr;
            offered = panel->selectedKey();
            // A held finger serves all four scans, so the timer need not act again.
            panel->chkHold->setChecked(true);
        });
        hand.start();
        QTimer::singleShot(0, [&] {
            if (auto* dlg = qobject_cast<frmEnrollUser*>(QApplication::activeModalWidget())) {
                // Event handling goes on while this click waits for the finger, which is what lets
                // the other timer reach the panel.
                dlg->cmdEnroll->click();
                dlg->cmdClose->click();
            }
        });
        StartEnrollment(*db, kUser, nullptr);
        hand.stop();
        QVERIFY(overDialog);
        QCOMPARE(offered, VirtualFinger::key(kUser, 2));
        QCOMPARE(script.texts(), QStringList{"Enrollment successful!"});
        QCOMPARE(templateRows(*db), 1);
        QVERIFY(!ReaderPanel::current()); // went with the dialog
        reader.releaseFinger();
        // The hook is static and would outlast this test's reader and dialog, so it is cleared for
        // the tests that follow.
        SimulatedReader::setWaitHook({});
    }

    // The panel's failure buttons end a waiting placement at once with their result.
    void panelFailures_data()
    {
        // The object name of the button, looked up on the panel with findChild().
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("time-out") << QStringLiteral("cmdTimeout") << int(kPlaceTimeout);
        QTest::newRow("video error") << QStringLiteral("cmdVideo") << int(kPlaceVideoError);
        QTest::newRow("place") << QStringLiteral("cmdPlace") << int(kPlaceCaptured);
    }
    void panelFailures()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        ScratchDatabase scratch;
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        // There is no enrollment dialog in this test, so the panel is set up by hand and must be
        // taken down by hand at the end.
        ReaderPanel::install();
        ReaderPanel::setDatabase(db.get());
        SimulatedReader reader;
        reader.IBE_WIN_SetSysParam({30, 90, 0, 0, 4, 3, 0});
        bool pressed = false;
        // VerifyPlcFngr below does not return until the placement ends, so the press is queued
        // first and runs while it waits. The finger's name is typed before the click because the
        // place button needs it at that moment.
        QTimer::singleShot(20, [&] {
            if (ReaderPanel* panel = ReaderPanel::current()) {
                panel->txtKey->setText(QStringLiteral("a finger of nobody"));
                panel->findChild<QPushButton*>(button)->click();
                pressed = true;
            }
        });
        QCOMPARE(int(reader.IBE_WIN_VerifyPlcFngr()), result);
        QVERIFY(pressed); // while the placement waited
        QVERIFY(ReaderPanel::current() && ReaderPanel::current()->isVisible());
        // A time-out or video error captures nothing, so the key stays empty even though a name
        // was typed.
        QCOMPARE(reader.lastCapturedKey(),
                 result == kPlaceCaptured ? QStringLiteral("a finger of nobody") : QString());
        // A typed name serves one placement only; a failed one leaves it standing.
        QCOMPARE(ReaderPanel::current()->txtKey->text().isEmpty(), result == kPlaceCaptured);
        ReaderPanel::current()->txtKey->clear();
        ReaderPanel::current()->close();
        // Closing only schedules the panel for deletion. No event loop runs here to carry that
        // out, so the pending deletion is sent by hand before checking that the panel is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ReaderPanel::current());
        // Takes back the raw pointer before the database it refers to is destroyed at the end of
        // the test.
        ReaderPanel::setDatabase(nullptr);
        SimulatedReader::setWaitHook({});
    }

    // Another user holds the Template table: the operator is offered Retry / Cancel, and Cancel
    // ends the enrollment with nothing stored and no primary finger set.
    void lockedTemplateTable_data() { addEngineRows(); }
    void lockedTemplateTable()
    {
        ZEL_SCRATCH(scratch);
        // Two connections to the same scratch database: the second holds the lock while the dialog
        // writes through the first.
        auto db = scratch.open(300);
        auto other = scratch.open(300);
        QVERIFY(prepare(*db));
        MessagePrompter* const previous = MessagePrompter::instance();
        installUiPrompter(); // the guarded writes ask through the message dialog
        // The prompter is shared by the whole process, so the earlier one is put back even when a
        // check fails.
        auto restore = qScopeGuard([previous] { MessagePrompter::setInstance(previous); });
        ScriptedReader reader;
        UseReader use(reader);
        MessageScript script;
        auto dlg = openDialog(*db);
        // Taken after the dialog has opened, so that only the save meets the lock and not the
        // loading.
        QVERIFY(other->beginWrite());
        // In PostgreSQL an open transaction does not keep others from writing, so the table is
        // locked outright. This mode blocks an insert from the other connection but still allows
        // plain reads.
        if (scratch.isPostgres())
            QVERIFY(other->execute(QStringLiteral("LOCK TABLE Template IN EXCLUSIVE MODE")));
        script.answer(kAnswerSecond); // Cancel
        dlg->cmdEnroll->click();
        // Released before the checks, so a failing comparison cannot return with the lock still
        // held.
        other->rollback();
        // The success message reports the reader's status and comes before the save is tried, so
        // both texts are expected, in this order.
        QCOMPARE(script.texts(),
                 (QStringList{"Enrollment successful!",
                              "Couldn't save the record, table locked by another user"}));
        QCOMPARE(script.shown[1].style, int(kRetryCancel));
        QCOMPARE(templateRows(*db), 0);
        QCOMPARE(primaryOf(*db), 0);
        QCOMPARE(dlg->cboPrimaryFinger->count(), 0);
        // The dialog must stay usable after Cancel, so that the operator can try again.
        QVERIFY(dlg->cmdEnroll->isEnabled());
    }
};

// The .moc include below has to stay, after the class: the class with Q_OBJECT is defined in a
// .cpp file, so its generated code must be compiled as part of it.
ZEL_TEST_MAIN(TestFingerprintEnroll)
#include "tst_fingerprint_enroll.moc"
