// A USB reader through libfprint, tried on libfprint's virtual image device: the test plays the
// finger by sending pictures over the device's socket whenever the device asks for a finger.
#include "Doubles.h"
#include "FingerprintReader.h"
#include "StationUi.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "VMessage.h"
#include "VerifyFingerprint.h"
#include "Workplace.h"
#include "frmEnrollUser.h"
#include "frmZelpunch.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace workplace;

namespace {

const QString kUser = QStringLiteral("107");
const QString kRemoved = QStringLiteral("The fingerprint reader was disconnected.  Please plug it "
                                        "in again and repeat the scan.");

constexpr int kSide = 320;

// A finger picture of our own: parallel ridges about nine pixels apart (a sensor's 500 dots per
// inch), each finger with its own direction and its own ridge endings and forks, made where the
// ridge phase turns once around a point.
QByteArray picture(const QString& finger)
{
    QRandomGenerator random(qHash(finger));
    const double angle = random.bounded(3.1416);
    struct Turn
    {
        double x, y, sign;
    };
    QVector<Turn> turns;
    for (int i = 0; i < 40; ++i)
        turns.append({40 + random.bounded(kSide - 80.0), 40 + random.bounded(kSide - 80.0),
                      random.bounded(2) ? 1.0 : -1.0});
    QByteArray out(kSide * kSide, char(255));
    const double c = std::cos(angle) * 2 * M_PI / 9, s = std::sin(angle) * 2 * M_PI / 9;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double dx = (x - kSide / 2.0) / (kSide * 0.42);
            const double dy = (y - kSide / 2.0) / (kSide * 0.48);
            if (dx * dx + dy * dy > 1)
                continue; // outside the fingertip: blank
            double phase = x * c + y * s;
            for (const Turn& t : turns)
                phase += t.sign * std::atan2(y - t.y, x - t.x);
            out[y * kSide + x] = char(int(128 + 110 * std::cos(phase)));
        }
    }
    return out;
}

QByteArray header(qint32 a, qint32 b)
{
    QByteArray h(8, '\0');
    qToLittleEndian(a, h.data());
    qToLittleEndian(b, h.data() + 4);
    return h;
}

// The virtual device's side of the socket: each time the device waits for a finger, the next
// queued message goes out (a picture, or the device's removal).
class Finger
{
public:
    explicit Finger(const QString& path) : m_path(path)
    {
        setFingerWaitHook([this] { next(); });
    }
    ~Finger()
    {
        setFingerWaitHook({});
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Finger(const Finger&) = delete;
    Finger& operator=(const Finger&) = delete;

    // The same picture of the finger, placed `times` times.
    void place(const QString& finger, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_queue.enqueue(header(kSide, kSide) + picture(finger));
    }
    void unplug() { m_queue.enqueue(header(-5, 0)); }
    int pending() const { return int(m_queue.size()); }

    // Connects while the device is idle: a connection made while it waits for a finger starts a
    // second read of the socket.
    bool connectToDevice()
    {
        if (m_fd < 0) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(m_path);
            qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
            m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (m_fd < 0 ||
                ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
                qWarning("cannot reach the virtual reader at %s", path.constData());
                return false;
            }
        }
        return true;
    }

private:
    void next()
    {
        if (m_queue.isEmpty() || !connectToDevice())
            return;
        // One message at a time, each when the device asks: it fits the socket's buffer.
        const QByteArray message = m_queue.dequeue();
        qsizetype sent = 0;
        while (sent < message.size()) {
            const ssize_t n =
                ::write(m_fd, message.constData() + sent, size_t(message.size() - sent));
            if (n <= 0)
                return;
            sent += n;
        }
    }

    QString m_path;
    int m_fd = -1;
    QQueue<QByteArray> m_queue;
};

bool prepare(Database& db)
{
    fillStation(db);
    return db.execute(QStringLiteral("UPDATE Config SET TimeoutInterval = 5, DisplayBitmap = ?"),
                      {true}) &&
           db.execute(QStringLiteral("DELETE FROM Template")) &&
           db.execute(QStringLiteral("UPDATE UserInfo SET TemplateId = 0"));
}

// Enrolls the Left Index through the enrollment dialog; the messages it showed.
QStringList enroll(Database& db, const MessageScript& script)
{
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<frmEnrollUser*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        dlg->cboFinger->setCurrentIndex(dlg->cboFinger->findText(QStringLiteral("Left Index")));
        dlg->cmdEnroll->click();
        dlg->cmdClose->click();
    });
    StartEnrollment(db, kUser, nullptr);
    return script.texts();
}

int primaryOf(Database& db)
{
    return db.scalar(QStringLiteral("SELECT TemplateId FROM UserInfo WHERE UserId = ?"), {kUser})
        .toInt();
}

} // namespace

class TestLibfprint : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<FingerprintReader> m_reader;
    std::unique_ptr<Finger> m_finger;
    RecordingBeeper m_beeper;

private slots:
    void initTestCase()
    {
        if (!fingerprintReaderBuiltIn(QStringLiteral("libfprint")))
            QSKIP("built without libfprint");
        // The device reads its socket's name when the library starts up.
        const QString socket = m_dir.filePath(QStringLiteral("finger"));
        qputenv("FP_VIRTUAL_IMAGE", QFile::encodeName(socket));
        m_reader = createFingerprintReader(QStringLiteral("libfprint:virtual_image"));
        FingerprintReader::setInstance(m_reader.get());
        Beeper::setInstance(&m_beeper);
        m_finger = std::make_unique<Finger>(socket);
        QCOMPARE(m_reader->IBE_WIN_Initialization(), kReaderReady);
        QVERIFY(m_finger->connectToDevice());
        // The device takes the connection when GLib's context (Qt's event loop) next runs: let
        // it run until it has nothing left to do.
        for (int i = 0;
             i < 1000 && QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
             ++i) {
        }
        QCOMPARE(m_reader->printKind(), QStringLiteral("libfprint:virtual_image"));
    }

    void cleanupTestCase()
    {
        FingerprintReader::setInstance(nullptr);
        Beeper::setInstance(nullptr);
        m_finger.reset();
        m_reader.reset(); // closes the device
    }

    // Enrolled through the dialog with as many placements as the device has stages, the print
    // is stored with its reader type; the same finger verifies, another one does not.
    void enrollThenVerify_data() { addEngineRows(); }
    void enrollThenVerify()
    {
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        MessageScript script;
        ReaderParams params{};
        m_reader->IBE_WIN_GetSysParam(params);
        QVERIFY(params[4] > 1);
        const QString leftIndex = QStringLiteral("107/7");
        m_finger->place(leftIndex, params[4]);
        const QStringList shown = enroll(*db, script);
        QVERIFY2(shown == QStringList{"Enrollment successful!"}, qPrintable(shown.join('/')));
        QCOMPARE(m_finger->pending(), 0);

        Database::Rows q;
        QVERIFY(db->query(q,
                          QStringLiteral("SELECT TemplateId, ReaderType, ReaderPrint, "
                                         "BitmapPicture FROM Template WHERE UserId = ?"),
                          {kUser}));
        QVERIFY(q.next());
        const int templateId = q.value(0).toInt();
        QCOMPARE(q.value(1).toString(), QStringLiteral("libfprint:virtual_image"));
        QVERIFY(q.value(2).toByteArray().size() > 100);
        QCOMPARE(q.value(3).toByteArray().size(), kFingerImageBytes);
        QVERIFY(q.value(3).toByteArray().count(char(0xC8)) < kFingerImageBytes); // a real picture
        QVERIFY(!q.next());
        q.finish();
        QCOMPARE(primaryOf(*db), templateId);

        QWidget station;
        script.clear();
        m_finger->place(leftIndex);
        QVERIFY2(bVerifyFingerprint(*db, kUser, templateId, &station),
                 qPrintable(script.texts().join(QLatin1Char('/'))));
        QVERIFY2(script.shown.isEmpty(), qPrintable(script.texts().join(QLatin1Char('/'))));

        m_finger->place(QStringLiteral("202/3"), 3);
        const int beeps = m_beeper.count;
        QVERIFY(!bVerifyFingerprint(*db, kUser, templateId, &station));
        QVERIFY2(script.texts() == QStringList{"Verification Unsuccessful!"},
                 qPrintable(script.texts().join(QLatin1Char('/'))));
        QCOMPARE(m_beeper.count - beeps, 9); // three after each of the three refusals
        QCOMPARE(m_finger->pending(), 0);
    }

    // The employee clocks in at the station with the enrolled finger.
    void stationClockIn()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        ClockScope clock(monday(9, 0));
        ReaderParams params{};
        m_reader->IBE_WIN_GetSysParam(params);
        MessageScript script;
        m_finger->place(QStringLiteral("107/7"), params[4]);
        QCOMPARE(enroll(*db, script), QStringList{"Enrollment successful!"});
        script.clear();

        frmZelpunch station(*db);
        station.setBeepPause(0);
        QVERIFY(station.FormLoad());
        station.ShowStation();
        ui(station).txtUserId->setText(kUser);
        QVERIFY(ui(station).cboUseFinger->currentIndex() >= 0);
        m_finger->place(QStringLiteral("107/7"));
        QTest::mouseClick(ui(station).cmdClockInOut, Qt::LeftButton);
        QCOMPARE(openRecords(*db, kUser), 1);
        QVERIFY(!script.contains(QStringLiteral("Verification Unsuccessful!")));
    }

    // A print this reader did not make is not compared: the employee is asked to enroll again.
    void printOfAnotherReader()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        fillStation(*db);
        MessageScript script;
        QWidget station;
        const int templateId =
            db->scalar(QStringLiteral("SELECT TemplateId FROM UserInfo WHERE UserId = ?"), {kUser})
                .toInt();
        QVERIFY(!bVerifyFingerprint(*db, kUser, templateId, &station));
        QCOMPARE(script.texts(), QStringList{"This finger was enrolled with another kind of "
                                             "fingerprint reader.  Please enroll it again."});
        QCOMPARE(script.shown[0].title, QStringLiteral("Verify Error"));
    }

    // Runs last: the device is gone afterwards. Unplugged during enrollment, the reader says
    // so and nothing is stored.
    void unpluggedDuringEnrollment()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        QVERIFY(prepare(*db));
        MessageScript script;
        m_finger->place(QStringLiteral("107/7"), 2);
        m_finger->unplug();
        QCOMPARE(enroll(*db, script), (QStringList{"Video Error!", "Hardware failure!", kRemoved}));
        QCOMPARE(
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM Template WHERE UserId = ?"), {kUser})
                .toInt(),
            0);
        QCOMPARE(primaryOf(*db), 0);

        // The next start finds no reader and says why.
        QVERIFY(m_reader->IBE_WIN_Initialization() != kReaderReady);
        QVERIFY(!m_reader->takeProblem().isEmpty());
    }
};

ZEL_TEST_MAIN_UI(TestLibfprint)
#include "tst_libfprint.moc"
