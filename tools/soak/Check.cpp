// The database against what every punching process acknowledged.
#include "Soak.h"

#include "ConfigTime.h"
#include "Database.h"
#include "TimeCalc.h"

#include <QSqlQuery>

namespace soak {

namespace {
QString dbTime(const QString& word)
{
    return QString(word).replace(QLatin1Char('T'), QLatin1Char(' '));
}

struct Row
{
    qint64 id = 0;
    QString user;
    DateTime in = DateTime::noTime();
    DateTime out = DateTime::noTime();
    bool completed = false;
    QVariant total;
    bool review = false;
    QString punchIn, punchOut;
};

bool readRows(Database& db, QList<Row>& rows)
{
    QSqlQuery q;
    if (!db.query(q, QStringLiteral("SELECT HoursWorkedId, UserId, TimeIn, TimeOut, Completed, "
                                    "TotalTime, NeedsReview, PunchInId, PunchOutId FROM "
                                    "HoursWorked WHERE Type = 0")))
        return false;
    while (q.next()) {
        Row r;
        r.id = q.value(0).toLongLong();
        r.user = q.value(1).toString();
        r.in = DateTime::fromVariant(q.value(2)).value_or(DateTime::noTime());
        r.completed = q.value(4).toBool();
        if (r.completed)
            r.out = DateTime::fromVariant(q.value(3)).value_or(DateTime::noTime());
        r.total = q.value(5);
        r.review = q.value(6).toBool();
        r.punchIn = q.value(7).toString();
        r.punchOut = q.value(8).toString();
        rows << r;
    }
    q.finish();
    return true;
}

// The records a punch kept at a station landed on: by its punch ID, and for a punch whose
// first sending went unanswered (it may have landed without its ID) also by what it wrote.
QList<int> landedOn(const QString& punchId, const Acks::Queued& p, const QList<Row>& rows,
                    const QHash<QString, QList<int>>& byPunchId)
{
    QList<int> found = byPunchId.value(punchId);
    if (!p.unanswered)
        return found;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const bool wrote =
            r.user == p.userId && (p.clockIn ? r.in.toDbString() == p.moment
                                             : r.completed && r.out.toDbString() == p.moment);
        if (wrote && !found.contains(i))
            found << i;
    }
    return found;
}
// Pairs of unflagged records of one employee whose times overlap (hours paid twice), where one
// of them holds a punch kept at a station. An open record runs on without end.
int overlapping(const QList<Row>& rows)
{
    QHash<QString, QList<const Row*>> byUser;
    for (const Row& r : rows) {
        if (!r.review)
            byUser[r.user] << &r;
    }
    auto ends = [](const Row* r) { return r->completed ? r->out : DateTime::fromDate(9999, 1, 1); };
    int n = 0;
    for (const QList<const Row*>& records : std::as_const(byUser)) {
        for (int i = 0; i < records.size(); ++i) {
            for (int j = i + 1; j < records.size(); ++j) {
                const Row* a = records[i];
                const Row* b = records[j];
                const bool kept = !a->punchIn.isEmpty() || !a->punchOut.isEmpty() ||
                                  !b->punchIn.isEmpty() || !b->punchOut.isEmpty();
                if (kept && a->in < ends(b) && b->in < ends(a))
                    ++n;
            }
        }
    }
    return n;
}
} // namespace

void Acks::read(const QByteArray& output)
{
    QList<QByteArray> whole = output.split('\n');
    // A line cut by a kill is no acknowledgement: only lines that were ended count.
    whole.removeLast();
    for (const QByteArray& raw : std::as_const(whole)) {
        const QStringList f = QString::fromUtf8(raw).split(QLatin1Char(' '));
        if (f[0] == QLatin1String("IN") && f.size() == 3)
            ++ins[{f[1], dbTime(f[2])}];
        else if (f[0] == QLatin1String("OUT") && f.size() == 5)
            outs.insert(f[1].toLongLong(), dbTime(f[3]));
        else if (f[0] == QLatin1String("QUEUED") && (f.size() == 5 || f.size() == 6) &&
                 (f[4] == QLatin1String("in") || f[4] == QLatin1String("out")))
            queued.insert(f[1], Queued{f[2], dbTime(f[3]), f[4] == QLatin1String("in"),
                                       f.size() == 6 && f[5] == QLatin1String("unanswered")});
        else if (f[0] == QLatin1String("REFUSED"))
            ++refused;
        else
            continue;
        ++lines;
    }
}

void check(const Run& run, const Acks& acks, Tally& t)
{
    OpenOptions o;
    o.password = run.password;
    QString error;
    auto db = Database::open(run.location, o, &error);
    if (!db) {
        t.integrity = error;
        return;
    }
    if (db->engine() == Engine::SQLite) {
        const QString verdict = db->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (verdict != QLatin1String("ok"))
            t.integrity = verdict;
    }
    QList<Row> rows;
    if (!readRows(*db, rows)) {
        t.integrity = db->lastErrorText();
        return;
    }
    // The clock-ins there should be: acknowledged at once, or kept at a station and sent later.
    QHash<QPair<QString, QString>, int> expected = acks.ins;
    for (const Acks::Queued& p : acks.queued) {
        if (p.clockIn)
            ++expected[{p.userId, p.moment}];
    }
    QHash<QPair<QString, QString>, int> ins;
    QHash<qint64, QString> outs;
    QHash<QString, int> open;
    QHash<QString, QList<int>> byPunchId;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (!r.punchIn.isEmpty())
            byPunchId[r.punchIn] << i;
        if (!r.punchOut.isEmpty())
            byPunchId[r.punchOut] << i;
        // A kept clock-out that fitted nothing on the server is a flagged record of its own,
        // starting and ending at the punch: its punch ID accounts for it, not a clock-in.
        const bool keptClockOut =
            r.review && r.punchIn.isEmpty() && acks.queued.contains(r.punchOut) && r.in == r.out;
        if (!keptClockOut)
            ++ins[{r.user, r.in.toDbString()}];
        // A kept punch that fits nothing is stored closed; a kept clock-in the schedule refuses
        // is flagged but written only when none is open: two open records are wrong whatever
        // their flags.
        if (r.completed)
            outs.insert(r.id, r.out.toDbString());
        else
            ++open[r.user];
    }
    for (int n : std::as_const(open))
        t.twoOpen += n > 1 ? 1 : 0;
    for (auto it = acks.ins.cbegin(); it != acks.ins.cend(); ++it)
        t.lost += qMax(0, it.value() - ins.value(it.key()));
    for (auto it = ins.cbegin(); it != ins.cend(); ++it) {
        const int acked = expected.value(it.key());
        // One record per punch: a second one of the same employee and moment is a double.
        t.doubled += qMax(0, it.value() - qMax(acked, 1));
        if (acked == 0)
            ++t.unacknowledged;
    }
    for (auto it = acks.outs.cbegin(); it != acks.outs.cend(); ++it)
        t.lost += outs.value(it.key()) == it.value() ? 0 : 1;
    for (const Row& r : std::as_const(rows)) {
        // A flagged record waits for a supervisor; its hours are not the station's.
        if (!r.completed || r.total.isNull() || r.review)
            continue;
        const QVariant expectedTotal = storedWorkMinutes(nWorkedMinutes(*db, r.in, r.out));
        t.wrongTotals += expectedTotal.toLongLong() == r.total.toLongLong() ? 0 : 1;
    }
    for (auto it = acks.queued.cbegin(); it != acks.queued.cend(); ++it) {
        const QList<int> found = landedOn(it.key(), it.value(), rows, byPunchId);
        ++t.offline.queued;
        if (found.isEmpty())
            ++t.offline.lost;
        else if (found.size() > 1)
            t.offline.doubled += int(found.size()) - 1;
        else if (rows[found.first()].review)
            ++t.offline.flagged;
        else
            ++t.offline.forwarded;
    }
    if (!acks.queued.isEmpty())
        t.offline.overlapping = overlapping(rows);
    t.lost += t.offline.lost;
    t.doubled += t.offline.doubled;
}

} // namespace soak
