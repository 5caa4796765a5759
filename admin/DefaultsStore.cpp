/*
 * Moves the "Default" row between the database and plain structs. load() gathers the row and the
 * two pick lists into one DefaultsData; save() goes the other way and turns the chosen texts back
 * into keys before it writes. Both writing methods pass their SQL to audit::writeSingleRow and
 * turn its answer into a WriteResult. The object keeps nothing but the database reference, so each
 * call works on what is stored at that moment.
 */
#include "DefaultsStore.h"

#include "Audit.h"
#include "Database.h"

#include <QSqlQuery>

namespace {
// Expects the key in the first column and the text in the second, and keeps the order of the SQL.
// A failed query gives the same empty list as one without rows.
QList<Choice> choices(Database& db, const QString& sql)
{
    QList<Choice> list;
    QSqlQuery q;
    if (!db.query(q, sql))
        return list;
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString()});
    q.finish();
    return list;
}

// Keeps Null apart from a stored zero or false: Null gives nullopt, while 0 gives an optional
// holding 0. Without the test value<T>() would turn both into 0.
template <typename T> std::optional<T> optional(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.value<T>();
}
} // namespace

DefaultsData DefaultsStore::load()
{
    DefaultsData d;
    QSqlQuery q;
    // DEFAULT is a reserved word in SQL, hence the quotes around the table name. The values are
    // fetched by position, so the column order here must match the indexes 0 to 7 below.
    if (m_db.query(q, QStringLiteral("SELECT LunchClockOut, LunchDuration, RestrictToSchedule, "
                                     "RestrictMinutes, UsePassword, FingerId, Week1Template, "
                                     "Week2Template FROM \"Default\"")) &&
        q.next()) {
        d.haveRow = true;
        d.lunchClockOut = optional<bool>(q.value(0));
        d.lunchDuration = optional<double>(q.value(1));
        d.restrictToSchedule = optional<bool>(q.value(2));
        d.restrictMinutes = optional<double>(q.value(3));
        d.usePassword = optional<bool>(q.value(4));
        d.fingerId = optional<int>(q.value(5));
        d.week1Template = optional<int>(q.value(6));
        d.week2Template = optional<int>(q.value(7));
    }
    // Ends this statement before the two list queries run on the same database; d already holds
    // its own values.
    q.finish();
    d.fingers = choices(
        m_db, QStringLiteral("SELECT FingerId, Description FROM FingerType ORDER BY FingerId"));
    d.templates = choices(
        m_db,
        QStringLiteral("SELECT SchedTempId, TempName FROM ScheduleTemplate ORDER BY SchedTempId"));
    return d;
}

// A column name cannot be a bound value, so it goes into the text from one of two literals. The 0
// is also what save() stores when no template matches.
WriteResult DefaultsStore::clearWeekTemplate(int week)
{
    const QString column =
        week == 1 ? QStringLiteral("Week1Template") : QStringLiteral("Week2Template");
    return writeOutcome(
        m_db, audit::writeSingleRow(m_db, QStringLiteral("Default"),
                                    QStringLiteral("UPDATE \"Default\" SET %1 = 0").arg(column)));
}

// Builds one list of columns and one of values, then uses them for either an UPDATE or an INSERT.
// A detail whose option is off is left out, so an UPDATE with subtractLunch false keeps the stored
// LunchDuration. LunchClockOut is the opposite of subtractLunch.
WriteResult DefaultsStore::save(const DefaultsChoice& c)
{
    const QVariant rows = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"Default\""));
    QVariant fingerId = 5; // no finger chosen
    if (!c.usePassword) {
        const QVariant id = m_db.scalar(
            QStringLiteral("SELECT FingerId FROM FingerType WHERE Description = ?"), {c.finger});
        if (id.isValid() && !id.isNull())
            fingerId = id;
    }
    auto templateId = [this](const QString& name) {
        const QVariant id = m_db.scalar(
            QStringLiteral("SELECT SchedTempId FROM ScheduleTemplate WHERE TempName = ?"), {name});
        return id.isValid() && !id.isNull() ? id.toInt() : 0;
    };

    QStringList cols;
    QVariantList binds;
    // Adds a name and its value together, so that entry n of cols belongs to entry n of binds.
    // Both statements below depend on this for their question marks.
    auto set = [&](const char* name, const QVariant& v) {
        cols << QLatin1String(name);
        binds << v;
    };
    set("LunchClockOut", !c.subtractLunch);
    if (c.subtractLunch)
        set("LunchDuration", c.lunchMinutes);
    set("RestrictToSchedule", c.restrict);
    if (c.restrict)
        set("RestrictMinutes", c.restrictMinutes);
    set("UsePassword", c.usePassword);
    if (!c.usePassword)
        set("FingerId", fingerId);
    set("Week1Template", templateId(c.week1));
    set("Week2Template", templateId(c.week2));

    bool ok;
    if (rows.isValid() && rows.toInt() > 0) {
        QStringList sets;
        for (const QString& col : cols)
            sets << col + QStringLiteral(" = ?");
        ok = audit::writeSingleRow(
            m_db, QStringLiteral("Default"),
            QStringLiteral("UPDATE \"Default\" SET ") + sets.join(QStringLiteral(", ")), binds);
    } else {
        // With a password and neither lunch nor restriction chosen, cols holds five names, so %2
        // becomes "?, ?, ?, ?, ?" to match the five values.
        ok = audit::writeSingleRow(
            m_db, QStringLiteral("Default"),
            QStringLiteral("INSERT INTO \"Default\" (%1) VALUES (%2)")
                .arg(cols.join(QStringLiteral(", ")),
                     QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            binds);
    }
    return writeOutcome(m_db, ok);
}
