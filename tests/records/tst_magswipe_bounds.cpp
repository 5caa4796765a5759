// A card reader line that never stops sending ends the transfer as failed, within bounds.
#include "Doubles.h"
#include "MagswipeDecoder.h"
#include "Settings.h"
#include "TestMain.h"
#include "VMessage.h"
#include "Workplace.h"
#include "frmMagswipe.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace workplace;

class TestMagswipeBounds : public QObject
{
    Q_OBJECT
private slots:
    // A sender that keeps sending records: the stall timer alone never fires, the transfer
    // limit does; nothing is stored and the reader hears no acknowledgement.
    void endlessSenderFails()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        InstallSettings ports;
        ports.serialPorts[1] = QString::fromLocal8Bit(::ptsname(master));
        Settings::write("Zelmadm", "Config", "CommPort", "2");
        MessageScript script;
        frmMagswipe w(*db, nullptr, 5, &ports);
        QVERIFY(w.cmdDownload->isEnabled());
        w.nStallMs = 5000;
        w.nTransferLimitMs = 800;
        QSignalSpy ended(&w, &frmMagswipe::transferEnded);
        w.cmdDownload->click();
        char request[8] = {};
        QVERIFY(QTest::qWaitFor([&] { return ::read(master, request, 4) == 4; }, 5000));
        QCOMPARE(QByteArray(request, 4), QByteArray("Send"));
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        const QByteArray record = MagswipeDecoder::encode(
            101, DateTime::fromDate(2026, 1, 12, 8, 0), DateTime::fromDate(2026, 1, 12, 16, 0));
        QByteArray first = "OKSend" + record;
        QVERIFY(::write(master, first.constData(), size_t(first.size())) > 0);
        QTimer sender;
        QObject::connect(&sender, &QTimer::timeout, [&] {
            QByteArray more;
            for (int i = 0; i < 8; ++i)
                more += record;
            (void)::write(master, more.constData(), size_t(more.size()));
        });
        sender.start(20);
        QVERIFY(ended.wait(5000));
        sender.stop();
        QCOMPARE(script.texts(), QStringList{"Error downloading records.  Try again!"});
        QVERIFY(w.cmdDownload->isEnabled());
        QCOMPARE(count(*db), 0);
        // Nothing acknowledged: the line back to the reader stayed silent.
        char back[8] = {};
        QCOMPARE(::read(master, back, sizeof back), ssize_t(-1));
        ::close(master);
    }
};

ZEL_TEST_MAIN_UI(TestMagswipeBounds)
#include "tst_magswipe_bounds.moc"
