// Punches in the site's time: real minutes across daylight-saving changes, a clock-out in the
// hour an autumn change repeats, and on a server the server's clock for every online punch with
// stations whose own clock is off named for the administrator.
#include "OfflineQueue.h"
#include "ReportDefinition.h"
#include "ReportEngine.h"
#include "StandardReports.h"
#include "StationClock.h"
#include "StationPunch.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "TimeCalc.h"
#include "Workplace.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace workplace;

namespace {

DateTime at(int y, int mo, int d, int h, int mi)
{
    return DateTime::fromDate(y, mo, d, h, mi);
}

// One employee without a schedule, and the site in the given zone.
void fillSite(Database& db, const QByteArray& zone, int roundTo)
{
    QVERIFY(db.execute(QStringLiteral("INSERT INTO Config (UserDigits, RoundTimesTo, "
                                      "HoursForLunch, TardyMinutes, SiteTimeZone) VALUES (3, ?, "
                                      "NULL, 5, ?)"),
                       {roundTo, QString::fromLatin1(zone)}));
    QVERIFY(addClockEmployee(db, QStringLiteral("101"), QStringLiteral("Adams, Ann")));
    QVERIFY(site::loadZone(db));
    QCOMPARE(site::zone().id(), zone);
}

// In at one moment, out at the other, through the station's punch.
void punchInOut(Database& db, SettableClock& clock, const Moment& in, const Moment& out)
{
    StationPunch punch(db);
    clock.set(in);
    QCOMPARE(punch.decide(QStringLiteral("101")), StationPunch::Decision::Decided);
    QVERIFY(punch.nextIsClockIn());
    QCOMPARE(punch.punch(clock.moment()).result, StationPunch::Result::Written);
    clock.set(out);
    QCOMPARE(punch.decide(QStringLiteral("101")), StationPunch::Decision::Decided);
    QVERIFY(!punch.nextIsClockIn());
    QCOMPARE(punch.punch(clock.moment()).result, StationPunch::Result::Written);
}

// The Time Card over the given days: the In, Out and Paid cells of its first detail line.
QStringList timeCard(Database& db, const DateTime& from, const DateTime& to)
{
    if (!installStandardReports(db, from.date(), to.date()))
        return {QStringLiteral("standard reports not installed")};
    const int id = db.scalar(QStringLiteral("SELECT ReportId FROM Reports WHERE ReportName = "
                                            "'Time Card'"))
                       .toInt();
    ReportVariables vars = LoadReportVariables(db, id);
    for (ReportVariable& v : vars)
        v.value = (v.name == QLatin1String("Start Date") ? from : to)
                      .date()
                      .toString(QStringLiteral("M/d/yyyy"));
    ReportInfo info;
    readReport(db, id, &info);
    ReportEngine re(db);
    re.setReportFolder(QStringLiteral(ZEL_SOURCE_DIR "/reports/layouts"));
    re.setReportId(id);
    re.setReportFileName(info.fileName);
    re.setSelectionFormula(sBuildSelectionFormula(db, id, vars, nullptr));
    re.setVariables(vars);
    if (!re.prepare())
        return {re.errorText()};
    const ReportDocument& doc = re.document();
    for (const ReportLine& l : doc.lines)
        if (l.kind == ReportLine::Detail) {
            QStringList out;
            for (const char* h : {"In", "Out", "Paid"})
                out << l.cells.value(int(doc.headings.indexOf(QLatin1String(h))));
            return out;
        }
    return {QStringLiteral("no detail line")};
}

// The station's own clock: the system clock, some hours ahead.
class AheadClock : public Clock
{
public:
    explicit AheadClock(qint64 secs) : m_secs(secs) {}
    Moment moment() const override
    {
        return site::fromUtcSeconds(Clock::moment().utcSeconds() + m_secs);
    }

private:
    qint64 m_secs;
};

} // namespace

class TestSiteTime : public QObject
{
    Q_OBJECT
private slots:
    // Nights over both changes in two zones, through the station's punch with a set clock: the
    // stored minutes are the hours really worked, each time keeps its offset, and the pay reads
    // the same minutes.
    void nightsAcrossChanges_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<DateTime>("in");
        QTest::addColumn<DateTime>("out");
        QTest::addColumn<int>("roundTo");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("inOffset");
        QTest::addColumn<int>("outOffset");
        const struct
        {
            const char* name;
            const char* zone;
            DateTime in, out;
            int roundTo, minutes, inOffset, outOffset;
        } cases[] = {
            {"New York autumn night", "America/New_York", at(2026, 10, 31, 22, 0),
             at(2026, 11, 1, 6, 0), 0, 540, -240, -300},
            {"New York spring night", "America/New_York", at(2026, 3, 7, 22, 0),
             at(2026, 3, 8, 6, 0), 0, 420, -300, -240},
            {"Berlin autumn night", "Europe/Berlin", at(2026, 10, 24, 22, 0),
             at(2026, 10, 25, 6, 0), 0, 540, 120, 60},
            {"Berlin spring night", "Europe/Berlin", at(2026, 3, 28, 22, 0), at(2026, 3, 29, 6, 0),
             0, 420, 60, 120},
            {"Berlin over the spring change", "Europe/Berlin", at(2026, 3, 29, 1, 50),
             at(2026, 3, 29, 3, 10), 0, 20, 60, 120},
            // Rounded to the local quarter hour first: 01:45 to 03:15, 30 real minutes.
            {"Berlin spring, rounded", "Europe/Berlin", at(2026, 3, 29, 1, 50),
             at(2026, 3, 29, 3, 10), 15, 30, 60, 120},
            {"New York, no change", "America/New_York", at(2026, 7, 1, 22, 0), at(2026, 7, 2, 6, 0),
             0, 480, -240, -240},
        };
        for (const QString& engine : ScratchDatabase::engines())
            for (const auto& c : cases)
                QTest::addRow("%s, %s", c.name, qPrintable(engine))
                    << engine << QByteArray(c.zone) << c.in << c.out << c.roundTo << c.minutes
                    << c.inOffset << c.outOffset;
    }
    void nightsAcrossChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(DateTime, in);
        QFETCH(DateTime, out);
        QFETCH(int, roundTo);
        QFETCH(int, minutes);
        QFETCH(int, inOffset);
        QFETCH(int, outOffset);
        const ZoneScope machine(zone);
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        fillSite(*db, zone, roundTo);
        ClockScope clock(in);
        punchInOut(*db, clock.clock, site::momentOf(in), site::momentOf(out));

        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT h.TotalTime, h.TimeInOffset, h.TimeOutOffset, "
                                            "h.TimeIn, h.TimeOut, p.PaidMinutes, p.ReviewReason "
                                            "FROM HoursWorked h JOIN PayHours p ON "
                                            "p.HoursWorkedId = h.HoursWorkedId")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), minutes);
        QCOMPARE(q.value(1).toInt(), inOffset);
        QCOMPARE(q.value(2).toInt(), outOffset);
        // The wall clock as a person on site read it, whatever the offsets.
        QCOMPARE(DateTime::fromVariant(q.value(3)), std::optional<DateTime>(in));
        QCOMPARE(DateTime::fromVariant(q.value(4)), std::optional<DateTime>(out));
        QCOMPARE(q.value(5).toInt(), minutes);
        QVERIFY(q.value(6).isNull());
        q.finish();

        // The Time Card shows the wall-clock times and pays the real hours.
        const QStringList card = timeCard(*db, in, out);
        QCOMPARE(card.value(2), sFormatHours(minutes));
        QCOMPARE(card.value(0), DateFormat::hhmmAmPm(in));
        QVERIFY2(card.value(1).endsWith(DateFormat::hhmmAmPm(out)), qPrintable(card.join('|')));
    }

    // The hour an autumn change repeats: in at half past in summer time, out at ten past after
    // the clocks went back is 40 minutes of work, not a clock-out before its clock-in; out at the
    // second half past is an hour.
    void repeatedHour_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("outMinute");
        QTest::addColumn<int>("minutes");
        for (const QString& engine : ScratchDatabase::engines()) {
            for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
                QTest::addRow("%s, out at :10, %s", zone, qPrintable(engine))
                    << engine << QByteArray(zone) << 10 << 40;
                QTest::addRow("%s, out at :30, %s", zone, qPrintable(engine))
                    << engine << QByteArray(zone) << 30 << 60;
            }
        }
    }
    void repeatedHour()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, outMinute);
        QFETCH(int, minutes);
        const ZoneScope machine(zone);
        ZEL_SCRATCH(scratch);
        auto db = scratch.open();
        fillSite(*db, zone, 0);
        const bool berlin = zone == "Europe/Berlin";
        // The hour repeated: 02:00 to 03:00 in Berlin, 01:00 to 02:00 in New York.
        const DateTime hour = berlin ? at(2026, 10, 25, 2, 0) : at(2026, 11, 1, 1, 0);
        const DateTime in = hour.addSecs(30 * 60), out = hour.addSecs(outMinute * 60);
        const QVector<qint32> inOffsets = site::offsetsAt(in), outOffsets = site::offsetsAt(out);
        QCOMPARE(inOffsets.size(), 2);
        QCOMPARE(outOffsets.size(), 2);
        ClockScope clock(in);
        punchInOut(*db, clock.clock, Moment{in, inOffsets.first()}, Moment{out, outOffsets.last()});
        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT TotalTime, TimeInOffset, TimeOutOffset, "
                                            "Completed FROM HoursWorked")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), minutes);
        QCOMPARE(q.value(1).toInt(), berlin ? 120 : -240);
        QCOMPARE(q.value(2).toInt(), berlin ? 60 : -300);
        QVERIFY(q.value(3).toBool());
    }

    // A station whose zone and clock are not the server's: it shows the server's time, its
    // punch is stored in server time in the site's zone, and the administrator sees it named
    // as off by the hours its own clock is.
    void skewedStation()
    {
        if (!ScratchDatabase::engines().contains(QStringLiteral("postgresql")))
            QSKIP("needs the PostgreSQL test server (ZELMORA_TEST_PG)");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        const ZoneScope stationZone("Pacific/Kiritimati");
        auto db = scratch.open();
        fillSite(*db, "America/New_York", 0);
        QVERIFY(db->execute(QStringLiteral("UPDATE Config SET ClockSkewMinutes = 2")));

        constexpr qint64 kAhead = 10 * 3600;
        AheadClock own(kAhead);
        OffsetClock shown(&own);
        Clock::setInstance(&shown);
        struct Restore
        {
            ~Restore() { Clock::setInstance(nullptr); }
        } restore;

        QTemporaryDir folder;
        std::unique_ptr<OfflineQueue> queue =
            OfflineQueue::open(folder.filePath(QStringLiteral("B.zmq")));
        QVERIFY(queue);
        StationPunch punch(*db, queue.get());
        const auto serverNow = [&] {
            return db
                ->scalar(QStringLiteral("SELECT CAST(floor(EXTRACT(EPOCH FROM "
                                        "clock_timestamp())) AS bigint)"))
                .toLongLong();
        };
        // The refresh measures the station's own clock against the server's (to the second,
        // both on this machine) and the clock shown follows the server's.
        QVERIFY(punch.catchUp());
        QVERIFY2(qAbs(shown.aheadSecs() - kAhead) <= 2,
                 qPrintable(QString::number(shown.aheadSecs())));
        QCOMPARE(db->scalar(QStringLiteral("SELECT ClockOffset FROM StationStatus")).toLongLong(),
                 shown.aheadSecs());

        QCOMPARE(punch.decide(QStringLiteral("101")), StationPunch::Decision::Decided);
        // The station's own moment, ten hours off, is not what is stored.
        const qint64 punchedFrom = serverNow();
        const StationPunch::Punch p = punch.punch(own.moment());
        const qint64 punchedTo = serverNow();
        QCOMPARE(p.result, StationPunch::Result::Written);
        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT TimeIn, TimeInOffset FROM HoursWorked")));
        QVERIFY(q.next());
        const Moment stored =
            site::momentOf(DateTime::fromVariant(q.value(0)).value_or(DateTime()), q.value(1));
        QCOMPARE(stored, p.at);
        QVERIFY(stored.utcSeconds() >= punchedFrom && stored.utcSeconds() <= punchedTo);
        // New York's offset in that moment, not the station's zone's.
        QVERIFY(stored.offsetMinutes == -300 || stored.offsetMinutes == -240);

        QString error;
        const QVector<SkewedStation> skewed = skewedStations(*db, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(skewed.size(), 1);
        QCOMPARE(skewed.first().station, queue->stationName());
        QCOMPARE(skewed.first().offsetSeconds, shown.aheadSecs());
        QVERIFY(skewText(skewed.first()).contains(QStringLiteral("10 h 0 min ahead of")));

        // Put right, the station is no longer named.
        OffsetClock right;
        Clock::setInstance(&right);
        QVERIFY(punch.catchUp());
        QVERIFY(skewedStations(*db, &error).isEmpty());
    }
};

ZEL_TEST_MAIN(TestSiteTime)
#include "tst_site_time.moc"
