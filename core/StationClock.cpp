/*
 * Lists the stations whose stored clock offset is over the configured limit and words such an
 * offset for display. It also measures this machine's own clock against the server's and hands the
 * result to a clock that can correct itself. Offsets are in seconds, positive when ahead, while
 * the setting is in minutes.
 */
#include "StationClock.h"

#include "Clock.h"
#include "Database.h"

int clockSkewMinutes(Database& db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT ClockSkewMinutes FROM Config"));
    if (!v.isValid() || v.isNull() || v.toInt() < 0)
        return kDefaultClockSkewMinutes;
    return v.toInt();
}

QVector<SkewedStation> skewedStations(Database& db, QString* error)
{
    QVector<SkewedStation> out;
    // The limit itself still passes: 2 minutes give 120, so 120 is not listed but 121 and -121
    // are.
    const qint64 limit = qint64(clockSkewMinutes(db)) * 60;
    Database::Rows q;
    if (!db.query(q,
                  QStringLiteral("SELECT Station, ClockOffset, LastSeen FROM StationStatus "
                                 "WHERE ClockOffset > ? OR ClockOffset < ? ORDER BY Station"),
                  {limit, -limit})) {
        if (error)
            *error = db.lastErrorText();
        return out;
    }
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toLongLong(),
                    DateTime::fromVariant(q.value(2)).value_or(DateTime::noTime())});
    return out;
}

QString skewText(const SkewedStation& s)
{
    const qint64 secs = qAbs(s.offsetSeconds);
    // Seconds are cut off: 36,180 gives 10 h 3 min, 59 gives 0 min.
    const qint64 h = secs / 3600, m = secs / 60 % 60;
    const QString amount =
        h > 0 ? QStringLiteral("%1 h %2 min").arg(h).arg(m) : QStringLiteral("%1 min").arg(m);
    return QStringLiteral("Station %1 clock %2 %3 the server")
        .arg(s.station, amount,
             s.offsetSeconds > 0 ? QStringLiteral("ahead of") : QStringLiteral("behind"));
}

bool followServerClock(Database& db, qint64& aheadSecs)
{
    auto* follower = dynamic_cast<OffsetClock*>(&Clock::instance());
    // The clock this machine keeps, before any correction.
    const auto own = [&] {
        // Measuring the corrected clock would hide the error: 90 seconds already corrected would
        // read as 0 and the correction would be dropped.
        return (follower ? follower->baseMoment() : Clock::instance().moment()).utcSeconds();
    };
    // A clock set by hand stands for the server's too.
    if (db.engine() != Engine::PostgreSQL || (!follower && Clock::instance().standsForServer())) {
        aheadSecs = 0;
    } else {
        // The two readings enclose the query: 1000 before, 1004 after and 912 from the server give
        // 1002 - 912 = 90 ahead.
        const qint64 before = own();
        const QVariant server = db.scalar(
            QStringLiteral("SELECT CAST(floor(EXTRACT(EPOCH FROM clock_timestamp())) AS bigint)"));
        const qint64 after = own();
        if (!server.isValid() || server.isNull())
            return false;
        // Halfway through the exchange is when the server read its clock (to the second).
        aheadSecs = (before + after) / 2 - server.toLongLong();
    }
    // Set for 0 as well, which clears an earlier correction.
    if (follower)
        follower->setAheadSecs(aheadSecs);
    return true;
}
