#pragma once

#include "DateTime.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>
#include <QVector>

class Database;

// A moment as the site's wall clock shows it, with its offset from UTC (minutes east), so that
// it is one instant even in the hour an autumn change repeats.
struct Moment
{
    DateTime local;
    qint32 offsetMinutes = 0;

    // Seconds since 1970-01-01 UTC.
    qint64 utcSeconds() const;
    bool operator==(const Moment&) const = default;
};

// The site's time zone: every program shows and stores the site's wall-clock time, whatever its
// own TZ. It is read from the Config row when a database opens; until then, and where the site
// has named none, it is this machine's zone.
namespace site {

QTimeZone zone();
void setZone(const QTimeZone& zone);
QByteArray machineZoneId();
// The zone of an IANA name; invalid when this machine does not know it.
QTimeZone zoneNamed(const QString& ianaName);
// Makes the named zone the site's; an empty or unknown name gives the machine's zone.
void setZoneName(const QString& ianaName);
// Reads Config.SiteTimeZone and makes it the zone of this program (a database does so as it
// opens). False only when the row could not be read.
bool loadZone(Database& db);

// The offsets a wall-clock time can have in the site's zone: one as a rule, two in the hour an
// autumn change repeats (the earlier moment, still in summer time, first), none in the hour a
// spring change skips.
QVector<qint32> offsetsAt(const DateTime& local);
// The offset of a wall-clock time: the earlier of two; in a skipped hour the offset before the
// change (the time then reads as the clock would have shown it without the change).
qint32 offsetAt(const DateTime& local);
Moment momentOf(const DateTime& local);
// A moment stored as wall-clock text with its offset; a Null offset (a row written before the
// offsets were kept) is taken from the site's zone.
Moment momentOf(const DateTime& local, const QVariant& offsetMinutes);
// The site's wall clock at a UTC instant.
Moment fromUtcSeconds(qint64 utcSeconds);

} // namespace site
