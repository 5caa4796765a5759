#include "SiteTime.h"

#include "Database.h"

#include <QDateTime>
#include <algorithm>
#include <mutex>

namespace {

// Seconds from 30 December 1899 to 1 January 1970.
constexpr qint64 kUnixEpochSecs = 25569LL * 86400;

// The zone is set on whichever thread opens a database (a station's refresh has its own) and
// read everywhere.
std::mutex& zoneLock()
{
    static std::mutex m;
    return m;
}

QTimeZone& current()
{
    static QTimeZone z = QTimeZone::systemTimeZone();
    return z;
}

qint32 offsetAtUtc(const QTimeZone& z, qint64 utc)
{
    return z.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC)) / 60;
}

} // namespace

qint64 Moment::utcSeconds() const
{
    return local.seconds() - kUnixEpochSecs - qint64(offsetMinutes) * 60;
}

namespace site {

QTimeZone zone()
{
    const std::lock_guard lock(zoneLock());
    return current();
}

void setZone(const QTimeZone& zone)
{
    const QTimeZone z = zone.isValid() ? zone : QTimeZone::systemTimeZone();
    const std::lock_guard lock(zoneLock());
    current() = z;
}

QByteArray machineZoneId()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return id.isEmpty() ? QByteArrayLiteral("UTC") : id;
}

QTimeZone zoneNamed(const QString& ianaName)
{
    // Names the machine's list leaves out (Etc/UTC, older links) are zones all the same.
    const QByteArray id = ianaName.trimmed().toUtf8();
    return id.isEmpty() ? QTimeZone() : QTimeZone(id);
}

void setZoneName(const QString& ianaName)
{
    setZone(zoneNamed(ianaName));
}

bool loadZone(Database& db)
{
    Database::Rows q;
    if (!db.query(q, QStringLiteral("SELECT SiteTimeZone FROM Config")))
        return false;
    setZoneName(q.next() ? q.value(0).toString() : QString());
    return true;
}

QVector<qint32> offsetsAt(const DateTime& local)
{
    const QTimeZone z = zone();
    const qint64 wall = local.seconds() - kUnixEpochSecs;
    // Every offset the zone has within a day of this time; those that give back this very wall
    // time are its offsets.
    QVector<qint32> candidates{offsetAtUtc(z, wall - 86400), offsetAtUtc(z, wall),
                               offsetAtUtc(z, wall + 86400)};
    QVector<qint32> out;
    for (qint32 o : candidates)
        if (!out.contains(o) && offsetAtUtc(z, wall - qint64(o) * 60) == o)
            out.append(o);
    std::sort(out.begin(), out.end(), std::greater<qint32>());
    return out;
}

qint32 offsetAt(const DateTime& local)
{
    const QVector<qint32> offsets = offsetsAt(local);
    if (!offsets.isEmpty())
        return offsets.first();
    // Skipped: the offset in force half a day earlier, before the change.
    return offsetAtUtc(zone(), local.seconds() - kUnixEpochSecs - 86400 / 2);
}

Moment momentOf(const DateTime& local)
{
    return Moment{local, offsetAt(local)};
}

Moment momentOf(const DateTime& local, const QVariant& offsetMinutes)
{
    if (!offsetMinutes.isValid() || offsetMinutes.isNull())
        return momentOf(local);
    return Moment{local, offsetMinutes.toInt()};
}

Moment fromUtcSeconds(qint64 utcSeconds)
{
    const qint32 o = offsetAtUtc(zone(), utcSeconds);
    return Moment{DateTime::fromSeconds(utcSeconds + kUnixEpochSecs + qint64(o) * 60), o};
}

} // namespace site
