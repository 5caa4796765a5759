/*
 * Turns the card reader's byte stream into punch records. feed() adds each arriving chunk to a
 * buffer and runs a state machine over it: Idle looks for the start word, Receiving cuts off
 * 16-byte records, Ending gathers the digits of the count, and Failed drops what comes. One chunk
 * may pass through several states, and a partial record waits in the buffer for the next chunk.
 * When the line is quiet, finish() compares the count with the records held and goes back to Idle,
 * leaving the records readable.
 */
#include "MagswipeDecoder.h"

#include "TypedInput.h"

#include <QDate>

namespace {
const QByteArray kOkSend("OKSend");
const QByteArray kDone("Done");

// Reads six bytes in the order day, month, year, hour, minute, second. Returns false and leaves
// out untouched when they are no real date and time, such as 31 February or hour 24.
bool dateTimeFrom(const uchar* b, DateTime* out)
{
    const int day = b[0], month = b[1], yy = b[2], hour = b[3], minute = b[4], second = b[5];
    if (yy > 99 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return false;
    const QDate d(twoDigitYear(yy), month, day);
    if (!d.isValid() || d.day() != day)
        return false;
    *out = DateTime::fromQDate(d).addSecs(hour * 3600 + minute * 60 + second);
    return true;
}
} // namespace

void MagswipeDecoder::reset()
{
    m_state = State::Idle;
    m_buffer.clear();
    m_count.clear();
    m_announced = 0;
    m_records.clear();
    m_failure.clear();
}

// Keeps the records received so far; the state is what tells the caller not to use them.
void MagswipeDecoder::fail(const QString& why)
{
    m_state = State::Failed;
    m_failure = why;
    m_buffer.clear();
}

// With length 5, 42 gives "00042" and 1234567 gives "34567"; a length of 0 or less gives an empty
// text.
QString MagswipeDecoder::idText(quint32 id, int length)
{
    QString s = QString::number(id);
    if (s.size() < length)
        s = QString(length - s.size(), QLatin1Char('0')) + s;
    return length > 0 ? s.right(length) : QString();
}

bool MagswipeDecoder::decode(const QByteArray& bytes, int idLength, CardRecord* out, QString* why)
{
    if (bytes.size() != 16) {
        *why = QStringLiteral("a record is 16 bytes");
        return false;
    }
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    // Example: the bytes 39 30 00 00 (hex) give 0x3039, which is 12345.
    const quint32 id =
        quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
    CardRecord r;
    r.bytes = bytes;
    r.timeIn = DateTime::noTime();
    r.timeOut = DateTime::noTime();
    // Fills out even on refusal, with whatever was read before the bad field, so that the record
    // can still be listed.
    auto refuse = [&](const QString& reason) {
        *why = reason;
        r.unreadable = reason;
        *out = r;
        return false;
    };
    if (id >= 0x80000000u)
        return refuse(QStringLiteral("employee ID %1 is out of range").arg(id));
    r.id = id;
    r.idText = idText(id, idLength);
    if (!dateTimeFrom(b + 4, &r.timeIn))
        return refuse(QStringLiteral("clock-in bytes %1 are no date and time")
                          .arg(QString::fromLatin1(bytes.mid(4, 6).toHex(' '))));
    if (!dateTimeFrom(b + 10, &r.timeOut))
        return refuse(QStringLiteral("clock-out bytes %1 are no date and time")
                          .arg(QString::fromLatin1(bytes.mid(10, 6).toHex(' '))));
    *out = r;
    return true;
}

QByteArray MagswipeDecoder::encode(quint32 id, const DateTime& in, const DateTime& out)
{
    // No range is checked here. The year keeps its last two digits, so just 1970 to 2069 come back
    // unchanged through decode().
    QByteArray b(16, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((id >> (8 * i)) & 0xFF);
    auto put = [&](int at, const DateTime& t) {
        b[at] = char(t.day());
        b[at + 1] = char(t.month());
        b[at + 2] = char(t.year() % 100);
        b[at + 3] = char(t.hour());
        b[at + 4] = char(t.minute());
        b[at + 5] = char(t.second());
    };
    put(4, in);
    put(10, out);
    return b;
}

// The loop runs until a state has used up what it can; continue starts another round in the new
// state with the rest of the buffer.
int MagswipeDecoder::feed(const QByteArray& text)
{
    int added = 0;
    m_buffer += text;
    for (;;) {
        switch (m_state) {
        case State::Failed:
            // The rest of a refused transfer is ignored until the next request.
            m_buffer.clear();
            return added;
        case State::Ending: {
            // The count: its leading digits; anything after them is not ours.
            int i = 0;
            // The digits may come in several chunks: "1" and then "2" give 12. Ten digits at most
            // are kept, which fits the 64-bit conversion in finish().
            while (i < m_buffer.size() && m_count.size() < 10 && m_buffer.at(i) >= '0' &&
                   m_buffer.at(i) <= '9')
                m_count += m_buffer.at(i++);
            m_buffer.clear();
            return added;
        }
        case State::Idle: {
            const int ok = m_buffer.indexOf(kOkSend);
            const int done = m_buffer.indexOf(kDone);
            if (ok >= 0 && (done < 0 || ok < done)) {
                m_buffer.remove(0, ok + kOkSend.size());
                m_records.clear();
                m_state = State::Receiving;
                continue;
            }
            if (done >= 0) {
                m_buffer.remove(0, done + kDone.size());
                m_state = State::Ending;
                continue;
            }
            // Keep a tail that may be the start of "OKSend".
            if (m_buffer.size() > kOkSend.size())
                m_buffer.remove(0, m_buffer.size() - kOkSend.size());
            return added;
        }
        case State::Receiving: {
            // Valid records never hold the bytes of "Done" (its letters are no day, hour or
            // low ID byte), so "Done" ends the transfer wherever it stands; the bytes of a
            // record it cuts short are lost and the counts will differ.
            const int done = m_buffer.indexOf(kDone);
            const int usable = done >= 0 ? done : int(m_buffer.size());
            int at = 0;
            // With 40 usable bytes, two records are taken and 8 bytes stay for the next call.
            while (usable - at >= 16) {
                if (m_records.size() >= kMaxRecords) {
                    fail(QStringLiteral("more than %1 records").arg(kMaxRecords));
                    return added;
                }
                CardRecord r;
                QString why;
                decode(m_buffer.mid(at, 16), m_idLength, &r, &why); // unreadable ones are kept
                m_records << r;
                ++added;
                at += 16;
            }
            if (done >= 0) {
                m_buffer.remove(0, done + kDone.size());
                m_state = State::Ending;
                continue;
            }
            m_buffer.remove(0, at);
            return added;
        }
        }
    }
}

MagswipeDecoder::Outcome MagswipeDecoder::finish()
{
    switch (m_state) {
    case State::Failed:
        return Outcome::Failed;
    case State::Ending: {
        bool ok = false;
        const qlonglong n = m_count.toLongLong(&ok);
        // A missing count, or one too large for an int, becomes 0.
        m_announced = ok && n <= 0x7FFFFFFF ? int(n) : 0;
        m_state = State::Idle;
        m_buffer.clear();
        m_count.clear();
        return m_announced == recordsReceived() ? Outcome::Complete : Outcome::CountMismatch;
    }
    default:
        return Outcome::Pending;
    }
}

QStringList MagswipeDecoder::columns(const CardRecord& r)
{
    auto hh12 = [&](const DateTime& t) {
        // Hour 0 becomes 12 am, 12 stays 12 pm and 13 becomes 01 pm.
        int h = t.hour() % 12;
        if (h == 0)
            h = 12;
        return QStringLiteral("%1:%2:%3 %4")
            .arg(h, 2, 10, QLatin1Char('0'))
            .arg(t.minute(), 2, 10, QLatin1Char('0'))
            .arg(t.second(), 2, 10, QLatin1Char('0'))
            .arg(t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
    };
    if (!r.readable()) {
        // The bytes as they came, so the administrator sees exactly what is left out.
        auto hex = [&](int at, int n) {
            return QString::fromLatin1(r.bytes.mid(at, n).toHex(' '));
        };
        // The ID text is empty when the ID itself was refused, so its four bytes are shown. The
        // others are three bytes each, in the order date in, time in, date out, time out.
        return {r.idText.isEmpty() ? hex(0, 4) : r.idText, hex(4, 3), hex(7, 3), hex(10, 3),
                hex(13, 3)};
    }
    return {r.idText, DateFormat::shortDate(r.timeIn), hh12(r.timeIn),
            DateFormat::shortDate(r.timeOut), hh12(r.timeOut)};
}
