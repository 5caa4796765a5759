/*
 * Checks the fingerprint layer from bitmap and template text up to whole enrollment and
 * verification sequences, with generated scans in place of a sensor. The matcher tests call the
 * free functions directly, while the sequence tests queue fingers or failures on a simulated
 * reader, drive it through the reader interface and compare the status in the final record.
 * runEnrollment supplies the enrolled template that the verification test then matches against, so
 * the start, place, remove, complete order matters. The last tests cover the placement wait, the
 * scripted reader's queued answers and the factory that picks a reader by name.
 */
#include "FingerMatcher.h"
#include "FingerprintImage.h"
#include "FingerprintReader.h"
#include "ScriptedReader.h"
#include "SimulatedReader.h"
#include "TemplateText.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Builds a template from consecutive scan numbers: firstScan 10 with the default four scans uses
// 10 to 13. Callers that match against the template need scan numbers outside that range, or they
// would compare a scan with itself.
ReaderTemplate enrollFinger(const QString& key, quint64 firstScan, int scans = 4)
{
    QVector<QByteArray> images;
    for (int i = 0; i < scans; ++i)
        images << VirtualFinger::scan(key, firstScan + quint64(i));
    return FingerMatch::makeTemplate(images);
}

// Runs the enrollment sequence as the enrollment dialog does.
EnrollRecord runEnrollment(FingerprintReader& reader, const ReaderParams& params)
{
    reader.IBE_WIN_Initialization();
    reader.IBE_WIN_SetSysParam(params);
    // The loop limit is read back from the reader instead of taken from params, so the number of
    // placements is whatever the reader really holds. Index 4 is that count.
    ReaderParams p{};
    reader.IBE_WIN_GetSysParam(p);
    reader.IBE_WIN_EnrollStart();
    for (int i = 0; i < p[4]; ++i) {
        // A failed placement ends the loop but not the sequence: IBE_WIN_EnrollComplete still
        // runs, and its record is where the caller finds the reason, such as kEnrollTimeout.
        if (reader.IBE_WIN_EnrollPlcFngr() != kPlaceCaptured)
            break;
        reader.IBE_WIN_EnrollRmvFngr();
    }
    EnrollRecord r;
    reader.IBE_WIN_EnrollComplete(r);
    return r;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name. Locals are rebuilt for each row, so no reader state passes from
// one row to the next.
class TestFingerprintReader : public QObject
{
    Q_OBJECT
private slots:
    void bitmapIsGreyscaleBmp()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Finger.bmp"));
        const QByteArray image = VirtualFinger::scan(QStringLiteral("101/2"), 1);
        // Zero means the file was written; the failure cases below accept any other value.
        QCOMPARE(BinToBitmap(image, path), 0);
        QImage read(path);
        QVERIFY(!read.isNull());
        QCOMPARE(read.size(), QSize(kFingerImageWidth, kFingerImageHeight));
        QCOMPARE(read.depth(), 8);
        QVERIFY(read.isGrayscale());
        // Rows are not upside down and every grey value comes back as written.
        for (int y : {0, 1, kFingerImageHeight - 1})
            for (int x : {0, 7, kFingerImageWidth - 1})
                QCOMPARE(qGray(read.pixel(x, y)), int(quint8(image[y * kFingerImageWidth + x])));

        // An image of the wrong size must be refused before a file appears, so no truncated bitmap
        // is left behind for a later reader to pick up.
        QVERIFY(BinToBitmap(QByteArray(100, 'x'), dir.filePath(QStringLiteral("short.bmp"))) != 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("short.bmp"))));
        QVERIFY(BinToBitmap(QByteArray(), dir.filePath(QStringLiteral("empty.bmp"))) != 0);
        QVERIFY(BinToBitmap(image, dir.filePath(QStringLiteral("no/such/folder/Finger.bmp"))) != 0);
    }

    void virtualScansDifferButStayAlike()
    {
        // The second argument numbers the scan: the same key and number give the same bytes,
        // another number gives a different scan of the same finger.
        const QByteArray a = VirtualFinger::scan(QStringLiteral("101/2"), 1);
        QCOMPARE(a.size(), kFingerImageBytes);
        QCOMPARE(VirtualFinger::scan(QStringLiteral("101/2"), 1), a); // reproducible
        QVERIFY(VirtualFinger::scan(QStringLiteral("101/2"), 2) != a);
        // An image with real contrast, not a flat grey.
        int lo = 255, hi = 0;
        // The cast to quint8 matters where char is signed: a grey value of 200 would otherwise
        // read as -56 and spoil both limits. Starting lo at 255 and hi at 0 lets the first pixel
        // set them.
        for (char c : a) {
            lo = std::min(lo, int(quint8(c)));
            hi = std::max(hi, int(quint8(c)));
        }
        QVERIFY2(hi - lo > 120, qPrintable(QStringLiteral("%1..%2").arg(lo).arg(hi)));
    }

    void templateSurvivesTemplateText()
    {
        const ReaderTemplate t = enrollFinger(QStringLiteral("7/1"), 10);
        QVERIFY(FingerMatch::checksumOk(t));
        QVERIFY(FingerMatch::usableShare(t) > 80);
        // A blank glass gives nothing to compare (and the reader refuses such an enrollment).
        QCOMPARE(FingerMatch::usableShare(
                     FingerMatch::makeTemplate({QByteArray(kFingerImageBytes, char(200))})),
                 0);
        const QString text = TemplateToText(QVector<qint16>(t.begin(), t.begin() + 600));
        // Each value takes five characters, so 600 values give 3000.
        QCOMPARE(text.size(), 3000);
        const QVector<qint16> back = TextToTemplate(text);
        ReaderTemplate u{};
        std::copy(back.begin(), back.begin() + 600, u.begin());
        QVERIFY(u == t);
        // One value changed in storage is caught by the checksum.
        u[17] = qint16(u[17] ^ 0x0100);
        // Flipping a bit with XOR always changes the value, whatever u[17] held, so this check
        // cannot pass by chance on an unchanged template.
        QVERIFY(!FingerMatch::checksumOk(u));
        // A zero-filled template must fail too, so a record that was never filled in does not
        // count as an enrolled finger.
        QVERIFY(!FingerMatch::checksumOk(ReaderTemplate{}));
    }

    // The quality target: no different finger accepted at the default threshold, at most 1% of
    // the same finger's scans refused.
    void falseAcceptAndReject()
    {
#ifdef __SANITIZE_ADDRESS__
        // The full sample runs in the plain build; under the sanitizers a part of it walks the
        // same code in a fraction of the time.
        constexpr int kFingers = 60;
#else
        // 200 fingers give 1000 genuine scans and 200 * 199 = 39800 impostor comparisons; 60
        // fingers give 300 and 3540.
        constexpr int kFingers = 200;
#endif
        constexpr int kGenuine = 5;
        constexpr int kThreshold = 90;
        QElapsedTimer clock;
        clock.start();
        // Both vectors are filled once per finger in the same order, so equal indexes mean the
        // same finger. The impostor loop relies on this to skip genuine pairs.
        std::vector<ReaderTemplate> templates;
        std::vector<FingerMatch::Features> impostorScans;
        int rejects = 0, genuine = 0, lowestGenuine = 200;
        for (int i = 0; i < kFingers; ++i) {
            // Ten fingers share each number before the slash: i = 0 gives 200/1, i = 9 gives
            // 200/10 and i = 10 gives 201/1. No key repeats, which matters because a repeated key
            // would count as a false accept.
            const QString key = QStringLiteral("%1/%2").arg(200 + i / 10).arg(i % 10 + 1);
            // Enrollment uses scans 1 to 4, the genuine attempts 100 to 104 and the impostor scan
            // 500, so no score comes from a scan that went into the template.
            templates.push_back(enrollFinger(key, 1));
            QVERIFY(FingerMatch::checksumOk(templates.back()));
            for (int k = 0; k < kGenuine; ++k) {
                const int s = FingerMatch::matchTemplate(
                                  templates.back(),
                                  FingerMatch::extractFeatures(VirtualFinger::scan(key, 100 + k)))
                                  .score;
                lowestGenuine = std::min(lowestGenuine, s);
                ++genuine;
                if (s < kThreshold)
                    ++rejects;
            }
            // Features are extracted once here and reused against the other fingers' templates,
            // which saves repeating the extraction for each pair.
            impostorScans.push_back(FingerMatch::extractFeatures(VirtualFinger::scan(key, 500)));
        }
        int highestImpostor = 0, accepts = 0;
        for (int t = 0; t < kFingers; ++t)
            for (int l = 0; l < kFingers; ++l) {
                if (t == l)
                    continue;
                const int s =
                    FingerMatch::matchTemplate(templates[size_t(t)], impostorScans[size_t(l)])
                        .score;
                highestImpostor = std::max(highestImpostor, s);
                if (s >= kThreshold)
                    ++accepts;
            }
        // Printed before the checks, since a failing QCOMPARE or QVERIFY leaves the function and
        // the measured figures would be lost.
        qInfo("%d genuine scans, %d refused, lowest score %d; %d impostor comparisons, "
              "highest score %d; %lld ms",
              genuine, rejects, lowestGenuine, kFingers * (kFingers - 1), highestImpostor,
              clock.elapsed());
        QCOMPARE(accepts, 0);
        // One percent in whole numbers: with 1000 genuine scans, 10 refusals pass (1000 <= 1000)
        // and 11 fail (1100 > 1000).
        QVERIFY2(rejects * 100 <= genuine, qPrintable(QString::number(rejects)));
    }

    void simulatedEnrollmentStatuses_data()
    {
        QTest::addColumn<QStringList>("placements"); // finger keys, "timeout" or "video"
        QTest::addColumn<int>("falseFinger");
        QTest::addColumn<int>("status");
        const QString a = QStringLiteral("101/1"), b = QStringLiteral("102/1");
        // Values must follow the column order, and their types must match the columns exactly,
        // hence the int() around the status constants.
        QTest::newRow("four scans of one finger") << QStringList{a, a, a, a} << 0 << int(kEnrollOk);
        QTest::newRow("another finger half way")
            << QStringList{a, a, b, a} << 0 << int(kEnrollFailure);
        // Only two placements are queued because the time-out stops runEnrollment at the second;
        // further ones would stay pending and fail the last check.
        QTest::newRow("time-out at scan 2")
            << QStringList{a, QStringLiteral("timeout")} << 0 << int(kEnrollTimeout);
        QTest::newRow("video error at scan 3")
            << QStringList{a, a, QStringLiteral("video")} << 0 << int(kEnrollHardware);
        QTest::newRow("quality below the false finger threshold")
            << QStringList{a, a, a, a} << 200 << int(kEnrollFailure);
    }
    void simulatedEnrollmentStatuses()
    {
        QFETCH(QStringList, placements);
        QFETCH(int, falseFinger);
        QFETCH(int, status);
        SimulatedReader reader;
        // The whole sequence is queued before enrollment starts, and the reader works through it
        // in order, one entry per placement.
        for (const QString& p : placements) {
            if (p == QLatin1String("timeout"))
                reader.failNextPlacement(SimulatedReader::Failure::Timeout);
            else if (p == QLatin1String("video"))
                reader.failNextPlacement(SimulatedReader::Failure::VideoError);
            else
                reader.placeFinger(p);
        }
        // The false finger threshold is index 2 and the number of scans index 4; the row with 200
        // there fails although the same finger is placed four times.
        const EnrollRecord r = runEnrollment(reader, {15, 90, qint16(falseFinger), 0, 4, 3, 0});
        QCOMPARE(int(r.status), status);
        // Ties the template to the status in both directions: a successful enrollment must carry a
        // valid checksum, and a failed one must not leave a template that looks usable.
        QCOMPARE(FingerMatch::checksumOk(r.data), status == kEnrollOk);
        // Nothing may be left over. In the row with another finger half way this means the
        // mismatch shows in the final record and does not cut the placements short.
        QCOMPARE(reader.pendingPlacements(), 0);
    }

    void simulatedVerificationStatuses_data()
    {
        QTest::addColumn<QString>("placed"); // key, "timeout" or "video"
        QTest::addColumn<int>("highSecurity");
        QTest::addColumn<int>("attemptsAllowed");
        QTest::addColumn<bool>("corrupt");
        QTest::addColumn<int>("status");
        const QString own = QStringLiteral("101/1");
        QTest::newRow("same finger") << own << 0 << 3 << false << int(kVerifyMatch);
        QTest::newRow("other finger")
            << QStringLiteral("101/2") << 0 << 3 << false << int(kVerifyNoMatch);
        QTest::newRow("time-out") << QStringLiteral("timeout") << 0 << 3 << false
                                  << int(kVerifyTimeout);
        QTest::newRow("video") << QStringLiteral("video") << 0 << 3 << false << int(kVerifyVideo);
        // The right finger is placed, so only the flipped bit in the template can account for the
        // checksum status.
        QTest::newRow("damaged template") << own << 0 << 3 << true << int(kVerifyChecksum);
        QTest::newRow("high security out of reach")
            << own << 201 << 3 << false << int(kVerifyNoMatch);
        // The -1 is a marker, not a limit: the test turns it into one allowed attempt and uses
        // that up before the attempt being checked.
        QTest::newRow("attempts used up") << own << 0 << -1 << false << int(kVerifyFailure);
    }
    void simulatedVerificationStatuses()
    {
        QFETCH(QString, placed);
        QFETCH(int, highSecurity);
        QFETCH(int, attemptsAllowed);
        QFETCH(bool, corrupt);
        QFETCH(int, status);
        SimulatedReader reader;
        reader.placeFinger(QStringLiteral("101/1"), 4);
        const EnrollRecord enrolled = runEnrollment(reader, {15, 90, 0, 0, 4, 3, 0});
        // Stops the row here if enrollment failed, since the statuses below mean nothing without a
        // valid template.
        QCOMPARE(int(enrolled.status), int(kEnrollOk));
        ReaderTemplate t = enrolled.data;
        if (corrupt)
            t[42] = qint16(t[42] ^ 1);

        const qint16 allowed = qint16(attemptsAllowed < 0 ? 1 : attemptsAllowed);
        QCOMPARE(reader.IBE_WIN_Initialization(), qint16(kReaderReady));
        // Index 3 carries the high security level and index 5 the attempts allowed; these are the
        // two values the rows vary.
        reader.IBE_WIN_SetSysParam({15, 90, 0, qint16(highSecurity), 5, allowed, 0});
        reader.IBE_WIN_VerifyStart(t);
        if (attemptsAllowed < 0) {
            // One attempt allowed and used: the next one is refused outright.
            reader.placeFinger(QStringLiteral("101/1"));
            // This attempt must succeed, so that the later refusal comes from the used-up count
            // and not from the finger. IBE_WIN_VerifyStart is not called again in between, because
            // the count has to carry over.
            QCOMPARE(reader.IBE_WIN_VerifyPlcFngr(), qint16(kPlaceCaptured));
            VerifyRecord first;
            reader.IBE_WIN_VerifyComplete(first);
            QCOMPARE(int(first.status), int(kVerifyMatch));
        }
        if (placed == QLatin1String("timeout"))
            reader.failNextPlacement(SimulatedReader::Failure::Timeout);
        else if (placed == QLatin1String("video"))
            reader.failNextPlacement(SimulatedReader::Failure::VideoError);
        else
            reader.placeFinger(placed);
        // The sequence goes on to IBE_WIN_VerifyComplete even when placement fails, as that record
        // must report the time-out or video error. The result is kept because an image is expected
        // only after a capture.
        const qint16 placement = reader.IBE_WIN_VerifyPlcFngr();
        reader.IBE_WIN_VerifyRmvFngr();
        VerifyRecord r;
        reader.IBE_WIN_VerifyComplete(r);
        QCOMPARE(int(r.status), status);
        if (placement == kPlaceCaptured) {
            // Starts zeroed, so any other byte afterwards shows that the reader filled the buffer.
            QByteArray image(kFingerImageBytes, '\0');
            reader.IBE_WIN_GetBinaryImage(image);
            QVERIFY(image != QByteArray(kFingerImageBytes, '\0'));
        }
    }

    void placementWaitsThenTimesOut()
    {
        SimulatedReader reader;
        reader.msPerTimeoutUnit = 20;
        reader.IBE_WIN_SetSysParam({3, 90, 0, 0, 4, 3, 0});
        int hooked = 0;
        int waitMs = -1;
        // Called when the reader begins to wait. The QVERIFY inside returns from the lambda only,
        // and the zero-delay timer runs once the wait processes events, by which time the
        // placement timer can be active.
        SimulatedReader::setWaitHook([&](SimulatedReader& r) {
            ++hooked;
            QVERIFY(r.isWaiting());
            // The wait's time-out, driven rather than waited for.
            QTimer::singleShot(0, &r, [&r, &waitMs] {
                // Found by object name, so renaming the reader's timer leaves waitMs at -1 and
                // fails the comparison below.
                auto* timer = r.findChild<QTimer*>(QStringLiteral("tmrPlacement"));
                if (timer && timer->isActive()) {
                    waitMs = timer->interval();
                    // QTimer's timeout is a private signal that outside code cannot emit directly;
                    // invoking it by name ends the wait through the same connection as a real
                    // expiry.
                    QMetaObject::invokeMethod(timer, "timeout");
                }
            });
        });
        QCOMPARE(reader.IBE_WIN_EnrollPlcFngr(), qint16(kPlaceTimeout));
        // The time-out is index 0 of the parameters times msPerTimeoutUnit: 3 * 20 = 60 ms.
        QCOMPARE(waitMs, 3 * 20);
        QCOMPARE(hooked, 1);
        QVERIFY(!reader.isWaiting());

        // A finger put down while waiting is taken at once: the time-out is hours away.
        reader.msPerTimeoutUnit = 10'000'000;
        // The parameters set earlier still apply, so the wait would last 3 * 10,000,000 ms, over
        // eight hours. Only the finger placed 10 ms later can end it sooner.
        SimulatedReader::setWaitHook([](SimulatedReader& r) {
            QTimer::singleShot(10, &r, [&r] { r.placeFinger(QStringLiteral("105/3")); });
        });
        QCOMPARE(reader.IBE_WIN_EnrollPlcFngr(), qint16(kPlaceCaptured));
        QCOMPARE(reader.lastCapturedKey(), QStringLiteral("105/3"));
        // The hook is static and belongs to no single reader, so it is cleared here to keep it
        // from acting on readers used later.
        SimulatedReader::setWaitHook({});

        // A held finger answers every placement without waiting.
        reader.holdFinger(QStringLiteral("105/4"));
        QCOMPARE(reader.IBE_WIN_VerifyPlcFngr(), qint16(kPlaceCaptured));
        QCOMPARE(reader.IBE_WIN_VerifyPlcFngr(), qint16(kPlaceCaptured));
        QCOMPARE(reader.lastCapturedKey(), QStringLiteral("105/4"));
    }

    void scriptedReaderAnswersAndRecords()
    {
        ScriptedReader r;
        r.initializationResults << 0;
        r.enrollPlacements << kPlaceTimeout;
        EnrollRecord rec;
        rec.status = kEnrollHardware;
        r.enrollRecords << rec;
        // The first call takes the queued 0; the second finds the queue empty and falls back to
        // kReaderReady. Placements behave the same way, with kPlaceCaptured as the fallback.
        QCOMPARE(r.IBE_WIN_Initialization(), qint16(0));
        QCOMPARE(r.IBE_WIN_Initialization(), qint16(kReaderReady));
        r.IBE_WIN_SetSysParam({1, 2, 3, 4, 5, 6, 0});
        ReaderParams p{};
        r.IBE_WIN_GetSysParam(p);
        QCOMPARE(p[4], qint16(5));
        QCOMPARE(r.IBE_WIN_EnrollPlcFngr(), qint16(kPlaceTimeout));
        QCOMPARE(r.IBE_WIN_EnrollPlcFngr(), qint16(kPlaceCaptured));
        EnrollRecord out;
        r.IBE_WIN_EnrollComplete(out);
        QCOMPARE(out.status, qint16(kEnrollHardware));
        // Passed in empty on purpose: the reader has to size the array itself.
        QByteArray b;
        r.IBE_WIN_GetBinaryImage(b);
        QCOMPARE(b.size(), kFingerImageBytes);
        // Calls are recorded without the IBE_WIN_ prefix, in order and with repeats kept, so a
        // test can check the exact sequence.
        QCOMPARE(r.calls, (QStringList{"Initialization", "Initialization", "SetSysParam",
                                       "GetSysParam", "EnrollPlcFngr", "EnrollPlcFngr",
                                       "EnrollComplete", "GetBinaryImage"}));
    }

    void unknownReaderFailsToStart()
    {
        QVERIFY(dynamic_cast<SimulatedReader*>(
            createFingerprintReader(QStringLiteral("simulated")).get()));
        // Without a setting there is no reader: the simulated one must be named.
        auto none = createFingerprintReader(QString());
        QVERIFY(!dynamic_cast<SimulatedReader*>(none.get()));
        // The factory still hands back an object that can be called when no reader is named; the
        // failure shows in the result of IBE_WIN_Initialization, not as a null pointer.
        QVERIFY(none->IBE_WIN_Initialization() != kReaderReady);
        auto missing = createFingerprintReader(QStringLiteral("ibe"));
        QVERIFY(missing->IBE_WIN_Initialization() != kReaderReady);
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class
// definition, or its meta-object code is missing at link time.
ZEL_TEST_MAIN(TestFingerprintReader)
#include "tst_fingerprint_reader.moc"
