// A stand-in for the Magswipe card reader on a pseudo-terminal. It prints the device to choose
// as the comm port, then answers "Send" with "OKSend", its 16-byte records and "Done" followed
// by the count, and forgets its records when the program acknowledges with "Done".
//
//   zelmora-cardreader [--file records.bin | --generate N] [--ids 101,102] [--drop K]
//                      [--count N] [--hold-ack] [--bad-record K]
//
// Every event is printed on its own line, so a person or a test can follow the exchange.

#include "Installation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <QVector>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

QTextStream out(stdout);

// The flush after each line matters when stdout is a pipe: without it the text would sit in the
// buffer, and a test waiting for an event would not see it in time.
void say(const QString& line)
{
    out << line << '\n';
    out.flush();
}

// Bytes 0 to 3 hold the ID with the lowest byte first, so 300 (0x12C) becomes 2C 01 00 00. The
// clock-in fills bytes 4 to 9 and the clock-out bytes 10 to 15.
QByteArray record(quint32 id, const QDateTime& in, const QDateTime& outT)
{
    QByteArray b(16, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((id >> (8 * i)) & 0xFF);
    // Writes six plain binary bytes from position at: day, month, two-digit year, hour, minute,
    // second. The century is lost, so 2026 is stored as 26.
    auto put = [&](int at, const QDateTime& t) {
        b[at] = char(t.date().day());
        b[at + 1] = char(t.date().month());
        b[at + 2] = char(t.date().year() % 100);
        b[at + 3] = char(t.time().hour());
        b[at + 4] = char(t.time().minute());
        b[at + 5] = char(t.time().second());
    };
    put(4, in);
    put(10, outT);
    return b;
}

// N completed shifts, one per employee and working day, ending yesterday.
QVector<QByteArray> generated(int n, const QList<quint32>& ids)
{
    QVector<QByteArray> recs;
    const QDate yesterday = QDate::currentDate().addDays(-1);
    int k = 0;
    // Only the record count ends this loop, so ids must not be empty when n is above zero. A zero
    // or negative n returns no records.
    for (int day = 0; recs.size() < n; ++day) {
        const QDate d = yesterday.addDays(-day);
        // k keeps counting across days while e restarts, so the same employee gets different times
        // each day. Five IDs and n = 7 give five records for yesterday and two for the day before.
        for (int e = 0; e < ids.size() && recs.size() < n; ++e, ++k) {
            // For k = 6 and e = 1 the shift starts at 08:42:06; the 78 extra seconds added below
            // end it at 16:43:24.
            const QDateTime in(d, QTime(7 + e % 3, (k * 7) % 60, k % 60));
            const QDateTime o = in.addSecs(8 * 3600 + (k * 13) % 3600);
            recs << record(ids.at(e), in, o);
        }
    }
    return recs;
}

// A write may take only part of the data, so the loop goes on from done until the rest is out. It
// returns false on any error other than an interruption or a full buffer.
bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t w = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                // The result of this wait is not needed: the write is tried again either way, and
                // the one-second limit only keeps the loop from spinning.
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 1000);
                continue;
            }
            return false;
        }
        done += w;
    }
    return true;
}

// The handler does nothing but set this flag, which is all a signal handler can do portably. The
// loop in main reads it between polls.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int)
{
    g_stop = 1;
}

} // namespace

// Returns 2 when the record file cannot be opened, 1 when the pseudo-terminal cannot be set up,
// and 0 once the exchange loop ends.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelmora-cardreader"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELMORA_VERSION));
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Simulated Magswipe card reader on a pseudo-terminal."));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption fileOpt(QStringLiteral("file"),
                                     QStringLiteral("Send the 16-byte records of this file."),
                                     QStringLiteral("path"));
    const QCommandLineOption genOpt(QStringLiteral("generate"),
                                    QStringLiteral("Send N generated records (default 5)."),
                                    QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption idsOpt(QStringLiteral("ids"),
                                    QStringLiteral("Employee IDs of generated records."),
                                    QStringLiteral("list"), QStringLiteral("101,102,103,104,105"));
    const QCommandLineOption dropOpt(
        QStringLiteral("drop"), QStringLiteral("Leave record K (1 = first) out of the transfer."),
        QStringLiteral("K"));
    const QCommandLineOption countOpt(
        QStringLiteral("count"),
        QStringLiteral("Announce N records after \"Done\" instead of the true count."),
        QStringLiteral("N"));
    const QCommandLineOption holdOpt(
        QStringLiteral("hold-ack"),
        QStringLiteral("Keep the records after the acknowledgement, as if it was lost."));
    const QCommandLineOption badOpt(QStringLiteral("bad-record"),
                                    QStringLiteral("Give record K a clock-in month of 13."),
                                    QStringLiteral("K"));
    p.addOptions({fileOpt, genOpt, idsOpt, dropOpt, countOpt, holdOpt, badOpt});
    // Prints and exits by itself for --help, --version and unknown options, so the code below runs
    // only with options it knows.
    p.process(app);

    QVector<QByteArray> records;
    if (p.isSet(fileOpt)) {
        QFile f(p.value(fileOpt));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(p.value(fileOpt)));
            return 2;
        }
        const QByteArray all = f.readAll();
        // A 40-byte file gives two records and a warning about 8 bytes. The warning goes to
        // stderr, which keeps the event lines on stdout unmixed.
        if (all.size() % 16 != 0)
            std::fprintf(stderr, "warning: %lld trailing bytes ignored\n",
                         static_cast<long long>(all.size() % 16));
        for (qsizetype i = 0; i + 16 <= all.size(); i += 16)
            records << all.mid(i, 16);
    } else {
        QList<quint32> ids;
        for (const QString& s : p.value(idsOpt).split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids << s.trimmed().toUInt();
        // A list such as "," leaves no IDs, and generated() would then never finish.
        if (ids.isEmpty())
            ids << 101;
        records = generated(p.value(genOpt).toInt(), ids);
    }
    // Records are numbered from 1, so 0 matches none. It also stands for text that is not a
    // number.
    const int drop = p.isSet(dropOpt) ? p.value(dropOpt).toInt() : 0;
    const int bad = p.isSet(badOpt) ? p.value(badOpt).toInt() : 0;
    // Byte 5 is the clock-in month. The change is made in the stored record, so every transfer
    // repeats it until the records are cleared.
    if (bad >= 1 && bad <= records.size())
        records[bad - 1][5] = char(13);

    // The other end can be opened only after grantpt and unlockpt. O_NOCTTY keeps the terminal
    // from becoming this process's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("posix_openpt");
        return 1;
    }
    const char* slaveName = ::ptsname(master);
    // Holding the other end open keeps the pair alive while the program opens and closes the
    // port; raw mode, so no byte is echoed or translated on the way.
    const int slave = ::open(slaveName, O_RDWR | O_NOCTTY);
    termios t{};
    if (slave < 0 || ::tcgetattr(slave, &t) != 0) {
        std::perror("open pseudo-terminal");
        return 1;
    }
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // Printed only when raw mode and the signal handlers are in place, so whoever waits for this
    // line can open the device at once.
    say(QStringLiteral("device: %1").arg(QString::fromLocal8Bit(slaveName)));
    say(QStringLiteral("records: %1").arg(records.size()));

    // Kept between reads because a command can arrive in pieces, such as "Se" and then "nd".
    QByteArray input;
    while (!g_stop) {
        pollfd pfd{master, POLLIN, 0};
        // The timeout brings the loop back to g_stop at least twice a second, even when nothing
        // arrives.
        const int r = ::poll(&pfd, 1, 500);
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            continue;
        input.append(buf, n);
        for (;;) {
            const qsizetype send = input.indexOf("Send");
            const qsizetype done = input.indexOf("Done");
            if (send < 0 && done < 0)
                break;
            // The command that came first is handled first. For "DoneSend" the records are cleared
            // before the reply is built, which is then "OKSendDone0".
            if (send >= 0 && (done < 0 || send < done)) {
                // Anything in front of the command is dropped along with it.
                input.remove(0, send + 4);
                say(QStringLiteral("request: Send"));
                QByteArray reply("OKSend");
                int sent = 0;
                for (int i = 0; i < records.size(); ++i) {
                    if (i + 1 == drop)
                        continue;
                    reply += records.at(i);
                    ++sent;
                }
                writeAll(master, reply);
                // With five records, --drop 2 sends four and announces 4; adding --count 5
                // announces 5 for the same four, so the receiver sees a mismatch.
                const int announced = p.isSet(countOpt) ? p.value(countOpt).toInt() : sent;
                writeAll(master, "Done" + QByteArray::number(announced));
                say(QStringLiteral("sent: %1 records, announced %2").arg(sent).arg(announced));
            } else {
                input.remove(0, done + 4);
                // With --hold-ack the next "Send" delivers the same records again.
                if (p.isSet(holdOpt)) {
                    say(QStringLiteral("acknowledged: records kept (--hold-ack)"));
                } else {
                    records.clear();
                    say(QStringLiteral("acknowledged: records cleared"));
                }
            }
        }
        // No whole command is left here, and an unfinished one has at most three bytes, so keeping
        // the last four loses nothing and stops the buffer growing.
        if (input.size() > 4)
            input.remove(0, input.size() - 4);
    }
    ::close(slave);
    ::close(master);
    return 0;
}
