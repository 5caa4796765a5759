#include "MagswipeStore.h"

#include "Audit.h"
#include "ConfigRow.h"

#include "Database.h"
#include "TimeCalc.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace MagswipeStore {

namespace {
// Both sides of the comparison build their key here, so times are compared in the same database
// text form. The separator keeps the parts from running into each other.
QString key(const QString& id, const DateTime& in, const DateTime& out)
{
    return id + QLatin1Char('|') + in.toDbString() + QLatin1Char('|') + out.toDbString();
}
} // namespace

namespace {
// A moment as a row gives it back, in the stored text form: SQLite hands the text itself.
QString momentText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    const std::optional<DateTime> t = DateTime::fromVariant(v);
    return t ? t->toDbString() : QString();
}
} // namespace

// Takes the same two steps as store, so with the configuration's grid the answer here agrees with
// whether the row is stored as paid.
HoursFault hoursFault(const CardRecord& r, int roundTo)
{
    return workHoursFault(nWorkedMinutes(r.timeIn, r.timeOut, roundTo));
}

bool findDuplicates(Database& db, const QVector<CardRecord>& records, QVector<int>* out,
                    QString* error)
{
    out->clear();
    if (records.isEmpty())
        return true;
    std::optional<DateTime> first, last;
    for (const CardRecord& r : records) {
        if (!r.readable())
            continue;
        // Widens the span record by record: clock-ins at 8:00, 7:30 and 9:15 end as 7:30 to 9:15.
        // The query includes both ends, so a lone record, where first equals last, is still
        // covered.
        first = first ? qMin(*first, r.timeIn) : r.timeIn;
        last = last ? qMax(*last, r.timeIn) : r.timeIn;
    }
    if (!first)
        return true;
    // One indexed range read over the download's clock-in span instead of a query per record.
    QSqlQuery q;
    if (!db.query(q,
                  QStringLiteral("SELECT UserId, TimeIn, TimeOut FROM HoursWorked WHERE "
                                 "TimeIn >= ? AND TimeIn <= ? AND Type = 0"),
                  {first->toDbString(), last->toDbString()})) {
        if (error)
            *error = db.lastErrorText();
        return false;
    }
    QSet<QString> existing;
    while (q.next()) {
        const auto in = DateTime::fromVariant(q.value(1));
        const auto outT = DateTime::fromVariant(q.value(2));
        // A row without a usable clock-in or clock-out cannot equal a finished record and is left
        // out.
        if (in && outT)
            existing.insert(key(q.value(0).toString(), *in, *outT));
    }
    q.finish();
    for (int i = 0; i < records.size(); ++i) {
        const CardRecord& r = records.at(i);
        if (r.readable() && existing.contains(key(r.idText, r.timeIn, r.timeOut)))
            out->append(i);
    }
    return true;
}

Result store(Database& db, const QVector<CardRecord>& records, const QSet<int>& skip, int* stored,
             QString* error)
{
    if (stored)
        *stored = 0;
    auto failWith = [&](Result r) {
        if (error)
            *error = db.lastErrorText();
        return r;
    };

    // The configuration and every employee's lunch rule, read once.
    const std::optional<ConfigRow> config = readConfig(db);
    if (!config)
        return failWith(Result::OpenFailed);
    const QVariant hoursForLunch = config->hoursForLunchValue();
    QHash<QString, QVariant> lunchPunchOut;
    QHash<QString, QVariant> lunchDuration;
    {
        QSqlQuery q;
        if (!db.query(q,
                      QStringLiteral("SELECT UserId, LunchPunchOut, LunchDuration FROM UserInfo")))
            return failWith(Result::OpenFailed);
        while (q.next()) {
            lunchPunchOut.insert(q.value(0).toString(), q.value(1));
            lunchDuration.insert(q.value(0).toString(), q.value(2));
        }
        q.finish();
    }
    const int grid = config->roundingGrid();
    if (const std::optional<QDate> through = periods::closedThrough(db)) {
        for (int i = 0; i < records.size(); ++i) {
            const CardRecord& r = records.at(i);
            if (!skip.contains(i) && r.readable() &&
                periods::isClosed(through, r.timeIn.toDbValue())) {
                if (error)
                    *error = periods::refusalText(*through);
                return Result::ClosedPeriod;
            }
        }
    }
    const audit::ProgramScope download(audit::Program::CardReader);

    // The rows go in a few hundred to a statement, and their audit rows after them in the same
    // transaction: a download of thousands of records costs about as much as its bare inserts.
    const int perStatement = audit::rowsPerInsert(db);
    auto insertFor = [](int rows) {
        return QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, TimeOut, Completed, "
                              "TotalTime, Lunch, Tardy, Paid, LunchMinutes) VALUES ") +
               audit::valuesPlaceholders(10, rows) +
               QStringLiteral(" RETURNING HoursWorkedId, UserId, TimeIn, TimeOut");
    };
    WriteTransaction tx(db);
    if (!tx.ok())
        return failWith(Result::WriteFailed);
    Database::Statement full(db, insertFor(perStatement));
    QVector<audit::Change> changes;
    QVector<audit::Change> batch; // the rows of the statement being filled, their keys unknown
    QVariantList binds;
    auto flush = [&] {
        if (batch.isEmpty())
            return true;
        std::optional<Database::Statement> tail;
        Database::Statement* st = &full;
        if (batch.size() != perStatement)
            st = &tail.emplace(db, insertFor(int(batch.size())));
        if (!db.execute(*st, binds))
            return false;
        // The engines give no promise on the order of the returned rows: each key goes to a row
        // of the same employee, clock-in and clock-out (records alike in those are alike in all).
        QHash<QString, QList<QVariant>> ids;
        while (st->next())
            ids[st->value(1).toString() + QLatin1Char('|') + momentText(st->value(2)) +
                QLatin1Char('|') + momentText(st->value(3))]
                .append(st->value(0));
        const bool whole = st->lastError().type() == QSqlError::NoError;
        st->finish();
        for (audit::Change& c : batch) {
            QList<QVariant>& found =
                ids[c.after.value(QStringLiteral("UserId")).toString() + QLatin1Char('|') +
                    c.after.value(QStringLiteral("TimeIn")).toString() + QLatin1Char('|') +
                    c.after.value(QStringLiteral("TimeOut")).toString()];
            if (found.isEmpty())
                return false;
            const QVariant id = found.takeFirst();
            c.key = id.toString();
            c.after.insert(QStringLiteral("HoursWorkedId"), id);
            changes.append(std::move(c));
        }
        batch.clear();
        binds.clear();
        return whole;
    };
    int n = 0;
    for (int i = 0; i < records.size(); ++i) {
        const CardRecord& r = records.at(i);
        if (skip.contains(i) || !r.readable())
            continue;
        const qint32 minutes = nWorkedMinutes(r.timeIn, r.timeOut, grid);
        const bool plausible = workHoursFault(minutes) == HoursFault::None;
        // No such employee: no lunch mark (Null LunchPunchOut never gives one).
        const bool lunch =
            plausible && bLunchApplies(lunchPunchOut.value(r.idText), hoursForLunch, minutes);
        // The lunch deducted stays with the mark, whatever the employee's lunch becomes.
        const QVariant lunchMinutes =
            lunch ? lunchDuration.value(r.idText) : QVariant(QMetaType(QMetaType::Int));
        const QString in = r.timeIn.toDbString();
        const QString out = r.timeOut.toDbString();
        binds << r.idText << 0 << in << out << true << storedWorkMinutes(minutes) << lunch << false
              << plausible << lunchMinutes;
        batch.append({QStringLiteral("HoursWorked"),
                      QString(),
                      QStringLiteral("insert"),
                      {},
                      {{QStringLiteral("UserId"), r.idText},
                       {QStringLiteral("Type"), 0},
                       {QStringLiteral("TimeIn"), in},
                       {QStringLiteral("TimeOut"), out},
                       {QStringLiteral("Completed"), true},
                       {QStringLiteral("TotalTime"), storedWorkMinutes(minutes)},
                       {QStringLiteral("Lunch"), lunch},
                       {QStringLiteral("LunchMinutes"), lunchMinutes},
                       {QStringLiteral("Tardy"), false},
                       {QStringLiteral("Paid"), plausible}}});
        ++n;
        if (batch.size() == perStatement && !flush())
            return failWith(Result::WriteFailed); // the transaction rolls back as tx goes
    }
    if (!flush() || !audit::recordAll(db, changes))
        return failWith(Result::WriteFailed);
    full.finish();
    if (!tx.commit())
        return failWith(Result::WriteFailed);
    if (stored)
        *stored = n;
    return Result::Stored;
}

} // namespace MagswipeStore
