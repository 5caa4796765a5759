#pragma once

#include "DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One in/out pair from the card reader.
struct CardRecord
{
    quint32 id = 0;
    QString idText; // the decimal ID, left-padded with "0" and cut to the ID length
    DateTime timeIn;
    DateTime timeOut;
    // Why the bytes are no punch pair (an ID of 2^31 or more, a month of 13, an hour of 24);
    // empty for a record that decodes. Such a record is listed, never stored.
    QString unreadable;
    QByteArray bytes; // the 16 bytes as received
    bool readable() const { return unreadable.isEmpty(); }
};

// The card reader's line protocol, fed with the text as it arrives. Records are 16 bytes: the
// ID least significant byte first, then day, month, two-digit year, hour, minute and second of
// the clock-in and of the clock-out. Two-digit years are read with twoDigitYear (TypedInput.h)
// (00..69 -> 2000s, 70..99 -> 1900s).
//
// The transfer starts with "OKSend" and ends with "Done" and the record count. The count has no
// terminator, so it is complete only when the line has gone quiet: the caller calls finish()
// then. A record whose bytes are no punch pair is kept in the list, marked unreadable, and the
// transfer goes on: one bad record must not block the reader for good. Whether a readable
// record's hours can be right is not decided here (see MagswipeStore).
class MagswipeDecoder
{
public:
    enum class State
    {
        Idle,
        Receiving,
        Ending,
        Failed
    };
    enum class Outcome
    {
        Pending,
        Complete,
        CountMismatch,
        Failed
    };

    // A reader never holds more; a line that keeps sending beyond it is refused, not stored.
    static constexpr int kMaxRecords = 100000;

    explicit MagswipeDecoder(int idLength = 5) : m_idLength(idLength) {}

    void setIdLength(int n) { m_idLength = n; }
    int idLength() const { return m_idLength; }

    // Forgets everything of an earlier transfer (called when "Send" goes out).
    void reset();
    // Takes received text; answers the records completed by it.
    int feed(const QByteArray& text);
    // The end of the transfer, once "Done" has come and the line is quiet.
    Outcome finish();
    // Ends the transfer as failed (it ran too long); nothing of it may be stored.
    void abort(const QString& why) { fail(why); }

    State state() const { return m_state; }
    bool receiving() const { return m_state == State::Receiving; }
    bool ending() const { return m_state == State::Ending; }
    const QVector<CardRecord>& records() const { return m_records; }
    int recordsReceived() const { return int(m_records.size()); }
    int announced() const { return m_announced; }
    QString failure() const { return m_failure; }

    // The list row of a record: ID text, three tabs, date in, time in, date out, time out.
    static QStringList columns(const CardRecord& r);
    static QString idText(quint32 id, int length);
    // Decodes one 16-byte record; false with a reason when the bytes are no punch pair (out
    // then holds the ID it could read and the bytes).
    static bool decode(const QByteArray& bytes, int idLength, CardRecord* out, QString* why);
    // The 16 bytes of a record (the simulator and tests write them).
    static QByteArray encode(quint32 id, const DateTime& in, const DateTime& out);

private:
    void fail(const QString& why);
    State m_state = State::Idle;
    int m_idLength;
    QByteArray m_buffer;
    QByteArray m_count;
    int m_announced = 0;
    QVector<CardRecord> m_records;
    QString m_failure;
};
