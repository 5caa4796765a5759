/*
 * Tests how punches travel from a card reader into the HoursWorked table. One test hands records
 * straight to MagswipeStore; the others drive a frmMagswipe window whose serial port is a
 * pseudo-terminal, with either the simulator process or the test itself writing the reader's
 * bytes. A window test writes the CommPort setting and sets up a MessageScript before it builds
 * the window, because the constructor already picks the port and may show a message. It then
 * clicks Download, waits for transferEnded, and compares the messages, the list and the stored
 * rows. Where the simulator is used, its report lines show what the reader received.
 */
#include "Doubles.h"
#include "MagswipeDecoder.h"
#include "MagswipeStore.h"
#include "Settings.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "TimeCalc.h"
#include "VMessage.h"
#include "Workplace.h"
#include "frmMagswipe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

using namespace workplace;

Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

// The simulator on the other end of a pseudo-terminal, and what it reports.
class Simulator
{
public:
    // Returns without waiting for the process to start. A simulator that cannot be started shows
    // up later, when device() times out and returns an empty string.
    explicit Simulator(const QStringList& args)
    {
        // The simulator is expected in the same directory as the test executable, so both have to
        // be built into one place.
        m_proc.setProgram(QCoreApplication::applicationDirPath() + "/zelmora-cardreader");
        m_proc.setArguments(args);
        m_proc.start();
    }
    ~Simulator()
    {
        // Asks the process to end and gives it 3 seconds before killing it.
        m_proc.terminate();
        if (!m_proc.waitForFinished(3000))
            m_proc.kill();
        // Waits again so that a killed process has really ended before m_proc is destroyed. After
        // a normal exit this returns at once.
        m_proc.waitForFinished(3000);
    }
    // Waits for a report line beginning with prefix (counting only those not seen before).
    bool waitFor(const QString& prefix, int occurrence = 1, int ms = 20000)
    {
        // qWaitFor keeps the event loop running between checks, which both the window under test
        // and m_proc need in order to make progress. The count covers every line kept since the
        // process started, not since the last call, so waiting for a second request needs an
        // occurrence of 2. The prefix is escaped and therefore matched literally. Returns false on
        // timeout.
        return QTest::qWaitFor(
            [&] {
                pump();
                return lines()
                           .filter(QRegularExpression("^" + QRegularExpression::escape(prefix)))
                           .size() >= occurrence;
            },
            ms);
    }
    QStringList lines()
    {
        // Picks up output that has already arrived but does not wait for more, so a line that is
        // still on its way is missing from the result. Use waitFor() first when a line must be
        // there.
        pump();
        return m_lines;
    }
    QString device()
    {
        // Waits up to the default 20 seconds. The empty result tells the caller that no device was
        // reported, and it also keeps first() below from being called on an empty list.
        if (!waitFor("device: "))
            return {};
        // "device: " is 8 characters long, so "device: /dev/pts/3" gives "/dev/pts/3".
        return m_lines.filter(QRegularExpression("^device: ")).first().mid(8);
    }

private:
    void pump()
    {
        // Output arrives in arbitrary pieces, so only complete lines are moved to m_lines. From
        // "device: /dev/pts/3\nreq" one line is taken, and "req" stays in m_buf until its newline
        // comes.
        m_buf += m_proc.readAllStandardOutput();
        int nl;
        while ((nl = m_buf.indexOf('\n')) >= 0) {
            m_lines << QString::fromLocal8Bit(m_buf.left(nl));
            m_buf.remove(0, nl + 1);
        }
    }
    QProcess m_proc;
    // Output after the last newline, kept for the next pump().
    QByteArray m_buf;
    // Complete lines in order of arrival. They are never removed, which is what makes the counts
    // in waitFor() cumulative.
    QStringList m_lines;
};

// Puts the device in entry 1, the second port. It goes together with a CommPort setting of "2",
// since the setting counts from 1 and the entries from 0; change one and the other must follow.
InstallSettings portsTo(const QString& device)
{
    InstallSettings s;
    s.serialPorts[1] = device;
    return s;
}

// Makes the database refuse inserts once HoursWorked holds afterRows rows: with 600, the first 600
// go in and the next one fails. Storing thus breaks off in the middle, and a test can see whether
// the earlier rows are taken back. Returns false if the trigger could not be created.
bool addFailingTrigger(Database& db, int afterRows)
{
    if (db.engine() == Engine::SQLite)
        return db.execute(QStringLiteral("CREATE TRIGGER refuse_late BEFORE INSERT ON HoursWorked "
                                         "WHEN (SELECT COUNT(*) FROM HoursWorked) >= %1 BEGIN "
                                         "SELECT RAISE(ABORT, 'disk full'); END")
                              .arg(afterRows));
    // PostgreSQL triggers call a function, so the function has to exist before the trigger that
    // names it. RETURN NEW lets the accepted rows through; a null result would drop them silently.
    return db.execute(QStringLiteral("CREATE FUNCTION refuse_late() RETURNS trigger AS $$ BEGIN "
                                     "IF (SELECT COUNT(*) FROM HoursWorked) >= %1 THEN "
                                     "RAISE EXCEPTION 'disk full'; END IF; RETURN NEW; END $$ "
                                     "LANGUAGE plpgsql")
                          .arg(afterRows)) &&
           db.execute(QStringLiteral("CREATE TRIGGER refuse_late BEFORE INSERT ON HoursWorked "
                                     "FOR EACH ROW EXECUTE FUNCTION refuse_late()"));
}

} // namespace

// Each test opens its own scratch database, but the CommPort setting outlives a test. That is why
// each test that builds a window writes the setting first instead of relying on what an earlier
// one left.
class TestMagswipe : public QObject
{
    Q_OBJECT
private slots:
    void storeAndLunch_data() { addEngineRows(); }
    void storeAndLunch()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann", false));
        QVERIFY(addClockEmployee(*db, "00102", "Bob", true));
        QVERIFY(addClockEmployee(*db, "00103", "Cal", QVariant(QMetaType(QMetaType::Bool))));
        QVERIFY(setConfig(*db, 5, 0, 6));
        // Every record clocks in at the same moment, so two records with the same ID differ only
        // in their clock-out. The odd 15 seconds show that TimeIn is stored to the second.
        auto rec = [](const QString& id, int hours) {
            CardRecord r;
            r.idText = id;
            r.timeIn = DateTime::fromDate(1996, 3, 15, 8, 0, 15);
            r.timeOut = r.timeIn.addSecs(hours * 3600);
            return r;
        };
        // Ann deducts lunch: 7 hours gets the mark, 5 does not; Bob clocks out for lunch;
        // Cal's lunch setting was never set (Null); an ID no employee has is stored without one.
        const QVector<CardRecord> recs{rec("00101", 7), rec("00101", 5), rec("00102", 7),
                                       rec("00103", 7), rec("00999", 7)};
        int stored = 0;
        QCOMPARE(MagswipeStore::store(*db, recs, {}, &stored), MagswipeStore::Result::Stored);
        QCOMPARE(stored, 5);
        // Ordering by the row ID lines row i up with recs[i] and lunch[i].
        auto rs = db->openSet(QStringLiteral("SELECT * FROM HoursWorked ORDER BY HoursWorkedId"));
        QCOMPARE(rs->count(), 5);
        const bool lunch[] = {true, false, false, false, false};
        for (int i = 0; i < 5; ++i) {
            rs->setPosition(i);
            QCOMPARE(rs->field("Lunch").toBool(), lunch[i]);
            QCOMPARE(rs->field("Type").toInt(), 0);
            QVERIFY(rs->field("Completed").toBool());
            QVERIFY(rs->field("Paid").toBool());
            // A Null would also read as false, so the Null check is what proves that a value was
            // really written.
            QVERIFY(!rs->isNull("Tardy") && !rs->field("Tardy").toBool());
            QCOMPARE(rs->text("TimeIn"), QStringLiteral("1996-03-15 08:00:15"));
        }
        rs->setPosition(0);
        // 7 hours are 420 minutes. This is Ann's row with the lunch mark, so the mark does not
        // shorten the stored total.
        QCOMPARE(rs->field("TotalTime").toDouble(), 420.0);

        // The same records again are found, and only those.
        QVector<int> dup;
        // The added sixth record has the ID and clock-in of the first two and differs only in its
        // clock-out, 16:00:15. Its index 5 must not be reported, so a record counts as a duplicate
        // only if the clock-out matches too.
        QVERIFY(
            MagswipeStore::findDuplicates(*db, recs + QVector<CardRecord>{rec("00101", 8)}, &dup));
        QCOMPARE(dup, (QVector<int>{0, 1, 2, 3, 4}));

        // With rounding to 15 minutes, 08:07-16:08 is worked as 08:00-16:15 (16:08 is past the
        // half of its quarter hour): 495 minutes, where the clock shows 481.
        QVERIFY(db->execute(QStringLiteral("UPDATE Config SET RoundTimesTo = 15")));
        // Uses the next day so that its clock-in picks out a single row in the query below.
        CardRecord late = rec("00101", 8);
        late.timeIn = DateTime::fromDate(1996, 3, 16, 8, 7, 0);
        late.timeOut = DateTime::fromDate(1996, 3, 16, 16, 8, 0);
        QCOMPARE(MagswipeStore::store(*db, {late}, {}, &stored), MagswipeStore::Result::Stored);
        // The row is found by the unrounded 08:07, so rounding changes TotalTime and leaves the
        // punch itself as it was read.
        QCOMPARE(db->scalar(QStringLiteral("SELECT TotalTime FROM HoursWorked WHERE TimeIn = ?"),
                            {late.timeIn.toDbValue()})
                     .toDouble(),
                 495.0);
    }

    void portThatCannotOpen()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        const InstallSettings ports = portsTo(QStringLiteral("/dev/zelmora-no-such-port"));
        // The setting counts ports from 1 and the combo box from 0, hence index 1 below.
        Settings::write("Zelmadm", "Config", "CommPort", "2");
        MessageScript script;
        frmMagswipe w(*db, nullptr, 5, &ports);
        QCOMPARE(w.cboPort->currentIndex(), 1);
        QVERIFY(!w.cmdDownload->isEnabled());
        QCOMPARE(script.texts(), QStringList{"Could not open the comm port."});
        QCOMPARE(script.shown.first().title, QStringLiteral("Error!"));
        // Called directly because the disabled button would ignore a click.
        w.BeginDownload();
        QCOMPARE(script.texts().last(), QStringLiteral("Could not request download of records!"));
        // Without a Config row the ID length is 5.
        QCOMPARE(w.nUserDigits(), 5);
        // With -1 in place of a digit count, the window takes the ID length from the
        // configuration.
        frmMagswipe fromConfig(*db, nullptr, -1, &ports);
        QCOMPARE(fromConfig.nUserDigits(), 5);
        // Choosing a port saves it straight away: index 3 is written as "4".
        w.cboPort->setCurrentIndex(3);
        QCOMPARE(Settings::read("Zelmadm", "Config", "CommPort"), QStringLiteral("4"));
    }

    void readerFallingSilentEndsTheTransfer()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        // A reader of our own that stops half way through its second record.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The slave side can be opened only after grantpt and unlockpt, so both come before the
        // window is built.
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString device = QString::fromLocal8Bit(::ptsname(master));
        const InstallSettings ports = portsTo(device);
        Settings::write("Zelmadm", "Config", "CommPort", "2");
        MessageScript script;
        frmMagswipe w(*db, nullptr, 5, &ports);
        QVERIFY(w.cmdDownload->isEnabled());
        // Shortens the wait for further bytes, so that the stalled transfer ends quickly.
        w.nStallMs = 200;
        QSignalSpy ended(&w, &frmMagswipe::transferEnded);
        w.cmdDownload->click();
        char request[8] = {};
        QVERIFY(QTest::qWaitFor([&] { return ::read(master, request, 4) == 4; }, 5000));
        QCOMPARE(QByteArray(request, 4), QByteArray("Send"));
        // The reply, one whole record, and the first 7 bytes of the next. No "Done" follows, so
        // only the stall time can end this transfer.
        const QByteArray partial = "OKSend" + march15(101) + march15(102).left(7);
        QCOMPARE(::write(master, partial.constData(), size_t(partial.size())),
                 ssize_t(partial.size()));
        QVERIFY(ended.wait(5000));
        QCOMPARE(script.texts(),
                 QStringList{"Some records were lost during transfer!  Please try again."});
        QVERIFY(w.cmdDownload->isEnabled());
        // The first record arrived whole and is still not stored: an incomplete transfer stores
        // nothing.
        QCOMPARE(count(*db), 0);
        ::close(master);
    }

    // The window says when the reader is silent or has nothing to give.
    void readerStatusLine()
    {
        ScratchDatabase s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        auto db = s.open();
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const InstallSettings ports = portsTo(QString::fromLocal8Bit(::ptsname(master)));
        Settings::write("Zelmadm", "Config", "CommPort", "2");
        MessageScript script;
        frmMagswipe w(*db, nullptr, 5, &ports);
        // Short waits for the first answer and for the quiet after "Done" keep both halves of the
        // test quick.
        w.nAnswerMs = 200;
        w.nDoneQuietMs = 50;
        char request[8] = {};
        // The request is read but not answered, so the window has to give up by itself.
        w.cmdDownload->click();
        QVERIFY(QTest::qWaitFor([&] { return ::read(master, request, 4) == 4; }, 5000));
        QTRY_COMPARE(w.lblStatus->text(), QStringLiteral("No answer from the reader on port 2."));

        QSignalSpy ended(&w, &frmMagswipe::transferEnded);
        w.cmdDownload->click();
        // Starting a new download clears the previous status at once, before any reply.
        QVERIFY(w.lblStatus->text().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return ::read(master, request, 4) == 4; }, 5000));
        // A complete transfer that announces zero records. It is reported in the status line and,
        // as checked below, without a message box.
        const QByteArray empty = "OKSendDone0";
        QCOMPARE(::write(master, empty.constData(), size_t(empty.size())), ssize_t(empty.size()));
        QVERIFY(ended.wait(5000));
        QCOMPARE(w.lblStatus->text(), QStringLiteral("No records on the reader."));
        QVERIFY(script.shown.isEmpty());
        QCOMPARE(count(*db), 0);
        ::close(master);
    }

    void downloadOverPseudoTerminal_data() { addEngineRows(); }
    void downloadOverPseudoTerminal()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        for (int i = 101; i <= 105; ++i)
            QVERIFY(addClockEmployee(*db, QStringLiteral("00%1").arg(i),
                                     QStringLiteral("E%1").arg(i), false));
        QVERIFY(setConfig(*db, 5, 15, 5));
        // With --hold-ack the simulator keeps its records even after the acknowledgement, so the
        // later downloads bring the same 1000 again.
        Simulator sim({"--generate", "1000", "--hold-ack"});
        const QString device = sim.device();
        QVERIFY2(!device.isEmpty(), "the simulator did not start");
        QVERIFY(frmMagswipe::isPseudoTerminal(device));
        const InstallSettings ports = portsTo(device);
        Settings::write("Zelmadm", "Config", "CommPort", "2");
        MessageScript script;
        frmMagswipe w(*db, nullptr, -1, &ports);
        w.nDoneQuietMs = 50;
        QVERIFY2(w.cmdDownload->isEnabled(), qPrintable(script.texts().join('|')));
        QSignalSpy ended(&w, &frmMagswipe::transferEnded);
        w.cmdDownload->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(script.texts(), QStringList{"Download Successful!"});
        QCOMPARE(script.shown.first().title, QString());
        QCOMPARE(w.lstRecords->topLevelItemCount(), 1000);
        QCOMPARE(count(*db), 1000);
        QCOMPARE(count(*db, "Completed = TRUE AND Paid = TRUE AND Tardy = FALSE"), 1000);
        // Rounding is 15 minutes: both punches go to the quarter hour, so every stored total is
        // a whole number of quarter hours, though the reader's spans are 8 h plus 0-59 minutes.
        QCOMPARE(count(*db, "TotalTime IN (450, 465, 480, 495, 510, 525, 540, 555)"), 1000);
        // Shows that the minutes beyond 8 hours reach the totals; if each total were 480, the
        // check above would pass as well.
        QVERIFY(count(*db, "TotalTime <> 480") > 0);
        // The simulator reports from its own process, so its line may come after the window has
        // finished and has to be waited for.
        QVERIFY(sim.waitFor("acknowledged: "));
        QVERIFY(w.cmdDownload->isEnabled());

        // The reader kept its records (the acknowledgement "was lost"): the second download
        // names every one as already stored; skipping them stores nothing twice.
        script.clear();
        // The first button is Yes, which skips the records already stored.
        script.answer(kAnswerFirst);
        w.cmdDownload->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(script.shown.at(0).style, int(kYesNo));
        QVERIFY(script.shown.at(0).text.startsWith(
            "1000 of the 1000 downloaded records are already stored"));
        QCOMPARE(script.shown.at(1).text, QStringLiteral("Download Successful!"));
        QCOMPARE(count(*db), 1000);

        // Answered No, they are stored again as the reader sent them.
        script.clear();
        // The second button is No. The table accepts identical punches, so 1000 more rows join the
        // 1000 already there.
        script.answer(kAnswerSecond);
        w.cmdDownload->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(count(*db), 2000);
    }

    // Good records and one of each faulty kind: the administrator first refuses to leave the
    // unreadable one out (nothing stored, nothing acknowledged), then agrees. The good ones are
    // stored paid, the implausible ones unpaid and marked, the reader is acknowledged once, and
    // the next download finds nothing new.
    void downloadWithFaultyRecords_data() { addEngineRows(); }
    void downloadWithFaultyRecords()
    {
        ZEL_SCRATCH(s);
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann", false));
        QVERIFY(setConfig(*db, 5, 0, 5));
        // 08:30 to 17:00 is 510 minutes, the total also expected for the good records 00101 and
        // 00102.
        const DateTime in = DateTime::fromDate(1996, 3, 15, 8, 30, 0);
        const DateTime out = DateTime::fromDate(1996, 3, 15, 17, 0, 0);
        QByteArray noDate = march15(105);
        // Overwrites one byte of a good record so that its date and time cannot be read. 13 is 0d
        // in hexadecimal, which the message has to show.
        noDate[5] = char(13);
        // The order fixes the list rows checked below: 0 is good, 1 clocks out before it clocks
        // in, 2 lasts 1441 minutes, 3 is unreadable, 4 is good and 5 lasts 1440 minutes. The last
        // one sits exactly on the 24-hour limit and still counts as plausible; one minute more
        // does not.
        const QByteArray file = march15(101) + MagswipeDecoder::encode(103, out, in) +
                                MagswipeDecoder::encode(104, in, in.addMinutes(1441)) + noDate +
                                march15(102) +
                                MagswipeDecoder::encode(106, in, in.addMinutes(1440));
        QTemporaryDir dir;
        QFile f(dir.filePath("records.bin"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        // Closing writes out the buffered bytes before the simulator opens the file.
        f.close();
        Simulator sim({"--file", f.fileName()});
        const QString device = sim.device();
        QVERIFY(!device.isEmpty());
        const InstallSettings ports = portsTo(device);
        Settings::write("Zelmadm", "Config", "CommPort", "2");
        MessageScript script;
        frmMagswipe w(*db, nullptr, 5, &ports);
        w.nDoneQuietMs = 50;
        QSignalSpy ended(&w, &frmMagswipe::transferEnded);

        w.cmdDownload->click(); // the question about the unreadable record is answered No
        QVERIFY(ended.wait(30000));
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].style, int(kYesNo));
        QVERIFY2(script.shown[0].text.startsWith(
                     "1 of the 6 downloaded records hold no date and time that can be read"),
                 qPrintable(script.shown[0].text));
        QVERIFY(script.shown[0].text.contains("0d"));
        QCOMPARE(w.lstRecords->topLevelItemCount(), 6);
        QVERIFY(w.lstRecords->topLevelItem(3)->text(5).startsWith("Unreadable: "));
        // Refusing to leave out one record holds back the other five as well.
        QCOMPARE(count(*db), 0);

        script.clear();
        script.answer(kAnswerFirst);
        w.cmdDownload->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(script.shown[1].text,
                 QStringLiteral("Download Successful!\r2 records cannot be right and were "
                                "stored unpaid for a supervisor to correct. They are marked "
                                "in the list."));
        QVERIFY(sim.waitFor("acknowledged: "));
        QCOMPARE(w.lstRecords->topLevelItem(1)->text(5),
                 QStringLiteral("Stored unpaid: clock-out before clock-in"));
        QCOMPARE(w.lstRecords->topLevelItem(2)->text(5),
                 QStringLiteral("Stored unpaid: longer than 24 hours"));
        QCOMPARE(w.lstRecords->topLevelItem(5)->text(5), QString());
        // Six records less the unreadable one.
        QCOMPARE(count(*db), 5);
        QCOMPARE(count(*db, "Paid = TRUE AND UserId IN ('00101', '00102') AND TotalTime = 510"), 2);
        QCOMPARE(count(*db, "Paid = TRUE AND UserId = '00106' AND TotalTime = 1440"), 1);
        // A clock-out before the clock-in gives no usable span, so the total stays Null, whereas
        // the overlong record below keeps its 1441 minutes.
        QCOMPARE(count(*db, "Paid = FALSE AND UserId = '00103' AND TotalTime IS NULL"), 1);
        QCOMPARE(count(*db, "Paid = FALSE AND UserId = '00104' AND TotalTime = 1441 AND "
                            "Lunch = FALSE"),
                 1);
        QCOMPARE(count(*db, "UserId = '00105'"), 0);

        script.clear();
        w.cmdDownload->click();
        QVERIFY(ended.wait(30000));
        // No question about duplicates appears, so the reader sent nothing this time: it gave up
        // its records once they were acknowledged.
        QCOMPARE(script.shown.size(), 0);
        QCOMPARE(count(*db), 5);
        // An empty transfer is not acknowledged, so the count stays at the one from the second
        // download.
        QCOMPARE(sim.lines().filter("acknowledged").size(), 1);
    }

    void failedTransferStoresAndSendsNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("message");
        for (const QString& e : ScratchDatabase::engines()) {
            // The reader sends 1000 records but announces 1001.
            QTest::newRow(qPrintable(e + "/wrong count"))
                << e << QStringList{"--generate", "1000", "--count", "1001"} << QString()
                << "Some records were lost during transfer!  Please try again.";
            // The opposite case: the announced 1000 is right, but a record is missing from the
            // data.
            QTest::newRow(qPrintable(e + "/dropped record"))
                << e << QStringList{"--generate", "1000", "--drop", "500", "--count", "1000"}
                << QString() << "Some records were lost during transfer!  Please try again.";
            // Here the transfer itself succeeds and the failure comes while storing, after 600 of
            // the 1000 rows.
            QTest::newRow(qPrintable(e + "/database failure"))
                << e << QStringList{"--generate", "1000"} << "trigger"
                << "Error writing to database!";
            QTest::newRow(qPrintable(e + "/no configuration table"))
                << e << QStringList{"--generate", "10"} << "noconfig"
                << "Error opening tables in the database.";
        }
    }
    void failedTransferStoresAndSendsNothing()
    {
        ZEL_SCRATCH(s);
        QFETCH(QStringList, args);
        QFETCH(QString, breakage);
        QFETCH(QString, message);
        auto db = s.open();
        QVERIFY(addClockEmployee(*db, "00101", "Ann", false));
        if (breakage == "trigger")
            QVERIFY(addFailingTrigger(*db, 600));
        if (breakage == "noconfig")
            // The overtime view reads the configuration; on the server it must go with it.
            QVERIFY(db->execute(db->engine() == Engine::PostgreSQL
                                    ? QStringLiteral("DROP TABLE Config CASCADE")
                                    : QStringLiteral("DROP TABLE Config")));
        Simulator sim(args);
        const QString device = sim.device();
        QVERIFY(!device.isEmpty());
        const InstallSettings ports = portsTo(device);
        Settings::write("Zelmadm", "Config", "CommPort", "2");
        MessageScript script;
        frmMagswipe w(*db, nullptr, 5, &ports);
        w.nDoneQuietMs = 50;
        QSignalSpy ended(&w, &frmMagswipe::transferEnded);
        w.cmdDownload->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(script.texts(), QStringList{message});
        QCOMPARE(script.shown.first().title, QStringLiteral("Error!"));
        // In the trigger case 600 rows had been accepted before the failure, so zero rows here
        // means they were rolled back.
        QCOMPARE(count(*db), 0);
        QVERIFY(w.cmdDownload->isEnabled());
        // Nothing was acknowledged: the reader hears the next request and nothing before it.
        w.cmdDownload->click();
        // The first request is still among the kept lines, so the second click is seen as
        // occurrence 2.
        QVERIFY(sim.waitFor("request: Send", 2));
        // The simulator's lines arrive in order, so an acknowledgement of the first transfer would
        // already be listed ahead of the second request.
        QCOMPARE(sim.lines().filter("acknowledged").size(), 0);
        // Lets the second transfer finish before the window and the simulator are destroyed. It
        // fails in the same way and stores nothing either.
        QVERIFY(ended.wait(30000));
        QCOMPARE(count(*db), 0);
    }
};

ZEL_TEST_MAIN_UI(TestMagswipe)
#include "tst_magswipe.moc"
