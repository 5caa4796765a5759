// The card reader's byte protocol: records, counts and bytes that are no punch pair.
#include "MagswipeDecoder.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "TimeCalc.h"

#include <QTest>
#include <algorithm>

// QTest moves data columns through Qt's meta type system; this declares the list of serial reads
// as a type it can carry.
Q_DECLARE_METATYPE(QList<QByteArray>)

class TestCardDecoder : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this first and then runs decoder() once for each row. A row gives the reads in
    // the order they arrive, and the expected values describe the decoder after finish().
    void decoder_data()
    {
        QTest::addColumn<int>("idLength");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<int>("outcome"); // MagswipeDecoder::Outcome
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<int>("unreadable"); // records kept in the list but never stored
        using O = MagswipeDecoder::Outcome;
        // A record is 16 bytes: four for the ID, then day, month, year, hour, minute and second of
        // the time in (bytes 4 to 9) and the same six for the time out (bytes 10 to 15). The rows
        // below spoil single bytes by these positions.
        const QByteArray r = march15(12345);
        // The ID text has exactly L digits: 12345 is padded to 012345 for L = 6 and keeps its last
        // four digits, 2345, for L = 4.
        QTest::newRow("ID 12345, L = 6") << 6 << QList<QByteArray>{"OKSend", r, "Done1"}
                                         << int(O::Complete) << 1 << "012345" << 0;
        QTest::newRow("ID 12345, L = 4")
            << 4 << QList<QByteArray>{"OKSend", r, "Done1"} << int(O::Complete) << 1 << "2345" << 0;
        QTest::newRow("Done3 after three") << 5 << QList<QByteArray>{"OKSend", r, r, r, "Done3"}
                                           << int(O::Complete) << 3 << "12345" << 0;
        QTest::newRow("Done4 after three") << 5 << QList<QByteArray>{"OKSend", r, r, r, "Done4"}
                                           << int(O::CountMismatch) << 3 << "12345" << 0;
        // Nine bytes of a second record are followed by the end mark. The fragment is dropped, so
        // one whole record stands against a count of two.
        QTest::newRow("Done cuts a record")
            << 5 << QList<QByteArray>{"OKSend", r, r.left(9) + "Done2"} << int(O::CountMismatch)
            << 1 << "12345" << 0;
        QTest::newRow("Done without a count") << 5 << QList<QByteArray>{"OKSend", r, "Done"}
                                              << int(O::CountMismatch) << 1 << "12345" << 0;
        QTest::newRow("nothing to send")
            << 5 << QList<QByteArray>{"OKSend", "Done0"} << int(O::Complete) << 0 << "" << 0;
        QTest::newRow("all in one piece") << 5 << QList<QByteArray>{"OKSend" + r + r + "Done2"}
                                          << int(O::Complete) << 2 << "12345" << 0;
        // The end mark and its number may be spread over reads, and a leading zero does no harm: 0
        // then 2 is read as 2.
        QTest::newRow("count split over reads")
            << 5 << QList<QByteArray>{"OKSend", r, r, "Don", "e", "0", "2"} << int(O::Complete) << 2
            << "12345" << 0;
        QTest::newRow("byte by byte")
            << 5
            << QList<QByteArray>{"O", "KSe", "nd", r.left(1), r.mid(1, 14), r.right(1), "D", "one1"}
            << int(O::Complete) << 1 << "12345" << 0;
        QTest::newRow("noise before OKSend")
            << 5 << QList<QByteArray>{"\x01\x02OKSe", "nd", r, "Done1"} << int(O::Complete) << 1
            << "12345" << 0;
        QTest::newRow("ID 2^31 - 1")
            << 10 << QList<QByteArray>{"OKSend", march15(0x7FFFFFFF), "Done1"} << int(O::Complete)
            << 1 << "2147483647" << 0;
        // The largest accepted ID is 2^31 - 1. The record beyond it still counts towards Done2, so
        // the outcome stays Complete while one record is unreadable.
        QTest::newRow("ID 2^31") << 5
                                 << QList<QByteArray>{"OKSend", r, march15(0x80000000u), "Done2"}
                                 << int(O::Complete) << 2 << "12345" << 1;
        QTest::newRow("month 13") << 5
                                  << QList<QByteArray>{"OKSend", r.left(5) + char(13) + r.mid(6),
                                                       "Done1"}
                                  << int(O::Complete) << 1 << "12345" << 1;
        QTest::newRow("hour 24") << 5
                                 << QList<QByteArray>{"OKSend", r.left(13) + char(24) + r.mid(14),
                                                      "Done1"}
                                 << int(O::Complete) << 1 << "12345" << 1;
        // Day and month are each in range here; the date is refused because the two don't go
        // together.
        QTest::newRow("31 February")
            << 5 << QList<QByteArray>{"OKSend", r.left(4) + cardBytes({31, 2}) + r.mid(6), "Done1"}
            << int(O::Complete) << 1 << "12345" << 1;
        QTest::newRow("second 60")
            << 5 << QList<QByteArray>{"OKSend", r.left(9) + char(60) + r.mid(10), "Done1"}
            << int(O::Complete) << 1 << "12345" << 1;
        QTest::newRow("year byte 100")
            << 5 << QList<QByteArray>{"OKSend", r.left(6) + char(100) + r.mid(7), "Done1"}
            << int(O::Complete) << 1 << "12345" << 1;
        // Byte 13 makes the time out 07:00, before the 08:30 time in. Both are valid times, so the
        // record stays readable; their order is not the decoder's concern.
        QTest::newRow("out before in")
            << 5 << QList<QByteArray>{"OKSend", r.left(13) + char(7) + r.mid(14), "Done1"}
            << int(O::Complete) << 1 << "12345" << 0;
    }
    void decoder()
    {
        QFETCH(int, idLength);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(int, outcome);
        QFETCH(int, records);
        QFETCH(QString, firstId);
        QFETCH(int, unreadable);
        MagswipeDecoder d(idLength);
        // Each chunk is fed by itself, so state has to carry over from one read to the next.
        for (const QByteArray& c : chunks)
            d.feed(c);
        QCOMPARE(int(d.finish()), outcome);
        QCOMPARE(d.recordsReceived(), records);
        // first() must not be called on an empty list, which is what the Done0 row leaves.
        if (records > 0)
            QCOMPARE(d.records().first().idText, firstId);
        QCOMPARE(int(std::count_if(d.records().cbegin(), d.records().cend(),
                                   [](const CardRecord& c) { return !c.readable(); })),
                 unreadable);
    }

    // Decodes one record directly, without the OKSend and Done framing, to check its fields, its
    // display columns and the century rule.
    void recordBytes()
    {
        CardRecord r;
        QString why;
        QVERIFY(MagswipeDecoder::decode(march15(12345), 5, &r, &why));
        QCOMPARE(r.id, 12345u);
        QCOMPARE(r.timeIn, DateTime::fromDate(1996, 3, 15, 8, 30, 0));
        QCOMPARE(r.timeOut, DateTime::fromDate(1996, 3, 15, 17, 0, 0));
        // 08:30 to 17:00 is 8.5 hours, or 510 minutes.
        QCOMPARE(nWorkedMinutes(r.timeIn, r.timeOut, 0), 510);
        const QStringList cols = MagswipeDecoder::columns(r);
        QCOMPARE(cols.at(2), QStringLiteral("08:30:00 am"));
        QCOMPARE(cols.at(4), QStringLiteral("05:00:00 pm"));
        // The century pivot: 69 is 2069, 70 is 1970.
        QByteArray b = march15(1);
        // Both year bytes change together, so that the time in and the time out stay in the same
        // year.
        b[6] = char(69);
        b[12] = char(69);
        QVERIFY(MagswipeDecoder::decode(b, 5, &r, &why));
        QCOMPARE(r.timeIn.year(), 2069);
        b[6] = char(70);
        b[12] = char(70);
        QVERIFY(MagswipeDecoder::decode(b, 5, &r, &why));
        QCOMPARE(r.timeIn.year(), 1970);
    }

    void recordCountIsBounded()
    {
        MagswipeDecoder d(5);
        const QByteArray one = MagswipeDecoder::encode(101, DateTime::fromDate(2026, 1, 12, 8, 0),
                                                       DateTime::fromDate(2026, 1, 12, 16, 0));
        d.feed("OKSend");
        QByteArray chunk;
        for (int i = 0; i < 1000; ++i)
            chunk += one;
        // Feeds 1000 records at a time up to the limit; the comparison below holds only if
        // kMaxRecords is a multiple of 1000.
        for (int i = 0; i < MagswipeDecoder::kMaxRecords / 1000; ++i)
            d.feed(chunk);
        // Reaching the limit exactly is still allowed; it is the next record that fails the
        // transfer.
        QVERIFY(d.receiving());
        QCOMPARE(d.recordsReceived(), MagswipeDecoder::kMaxRecords);
        d.feed(one); // one too many
        QCOMPARE(d.state(), MagswipeDecoder::State::Failed);
        QCOMPARE(d.recordsReceived(), MagswipeDecoder::kMaxRecords); // nothing more kept
        // An end mark after the failure changes nothing: Failed is final.
        d.feed("Done100001");
        QCOMPARE(d.finish(), MagswipeDecoder::Outcome::Failed);
    }
};

ZEL_TEST_MAIN(TestCardDecoder)
#include "tst_card_decoder.moc"
