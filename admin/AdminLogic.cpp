/*
 * Turns the administration program's decisions into database writes and small texts, with no
 * window involved. The multi-table operations share one shape: open a WriteTransaction, make each
 * change through the same connection, leave at the first failure with the engine's reason, and
 * commit last. Failures travel as a WriteResult, which sWriteRefusedMessage later turns into words
 * for the user. The remaining functions work on plain values: example texts for the configuration
 * tab, ID padding, and the conversion between typed hours and whole minutes.
 */
#include "AdminLogic.h"

#include "SiteTime.h"
#include <QRegularExpression>

#include "Audit.h"
#include "ConfigRow.h"
#include "DateTime.h"
#include "TimeCalc.h"

#include <QHash>

namespace {
// Reads the error db holds at this moment, so it must run before another statement on db can
// replace that error. In a return statement it is evaluated before the local transaction is
// destroyed.
WriteResult refused(Database& db)
{
    WriteResult r;
    r.ok = false;
    r.conflict = db.lastConflict();
    r.detail = db.lastErrorText();
    return r;
}

// Used where the record set itself made the failing change, because the set keeps its own conflict
// and error text.
WriteResult refused(RecordSet& rs)
{
    WriteResult r;
    r.ok = false;
    r.conflict = rs.lastConflict();
    r.detail = rs.lastErrorText();
    return r;
}
} // namespace

// Call it with the write as its second argument or directly after it; a statement in between could
// change the error that refused picks up.
WriteResult writeOutcome(Database& db, bool ok)
{
    return ok ? WriteResult{} : refused(db);
}

// Calling it again does no harm: an existing row is touched only where UserDigits is 0. An
// unreadable table returns false before any write, so it is not mistaken for an empty one. error
// may be null and is set only on failure.
bool bEnsureConfigRow(Database& db, QString* error)
{
    const std::optional<ConfigRow> config = readConfig(db);
    if (!config) {
        if (error)
            *error = db.lastErrorText();
        return false;
    }
    bool ok = true;
    if (!config->present) {
        const ConfigValues v = ConfigValues::firstRun();
        // The thirteen values are bound by position and must follow the column list. The zone is
        // passed separately because firstRun leaves siteTimeZone empty, and the optional
        // thresholds are not in the list at all.
        ok = audit::writeSingleRow(
            db, QStringLiteral("Config"),
            QStringLiteral("INSERT INTO Config (DisplayBitmap, UserDigits, "
                           "VerificationThreshold, FalseFingerThreshold, "
                           "HighSecurityThreshold, TimeoutInterval, ValidationAttempts, "
                           "RoundTimesTo, HoursForLunch, UseAdminPassword, "
                           "EnrollmentScans, TardyMinutes, SiteTimeZone) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {v.displayBitmap, v.userDigits, v.verificationThreshold, v.falseFingerThreshold,
             v.highSecurityThreshold, v.timeoutInterval, v.validationAttempts, v.roundTimesTo,
             v.hoursForLunch, v.useAdminPassword, v.enrollmentScans, v.tardyMinutes,
             // The site's zone is first the zone of the machine that sets the site up.
             QString::fromUtf8(site::machineZoneId())});
        // The running program takes the zone only once the row holding it is stored.
        if (ok)
            site::setZoneName(QString::fromUtf8(site::machineZoneId()));
    } else {
        ok = audit::writeSingleRow(
            db, QStringLiteral("Config"),
            QStringLiteral("UPDATE Config SET UserDigits = 1 WHERE UserDigits = 0"));
    }
    if (!ok && error)
        *error = db.lastErrorText();
    return ok;
}

// fallback also covers a table that cannot be read. A row whose UserDigits is Null gives 0
// instead, so callers must expect 0.
int nConfigUserDigits(Database& db, int fallback)
{
    const std::optional<ConfigRow> config = readConfig(db);
    if (!config || !config->present)
        return fallback;
    return config->userDigits.value_or(0);
}

QString sDigitExample(int n)
{
    QString s;
    // The remainder restarts the digits at 0 on every tenth position: n = 12 gives "123456789012".
    // With n of 0 or less the text is empty.
    for (int i = 1; i <= n; ++i)
        s += QChar(u'0' + i % 10);
    return s;
}

// "42" with a fillCount of 3 becomes "00042" on the left and "42000" on the right; a negative
// count adds nothing.
QString sPadEmployeeId(const QString& id, int fillCount, bool left)
{
    const QString fill(qMax(0, fillCount), u'0');
    return left ? fill + id : id + fill;
}

QString sRoundExample(int minute, int roundTo)
{
    return DateFormat::hhmm24(dRoundTime(DateTime::fromTime(11, minute), roundTo));
}

// For a closed period the detail is the whole message and what is not used. The default case
// appends the engine's text only if it is more than blanks.
QString sWriteRefusedMessage(const QString& what, const WriteResult& r)
{
    QString text;
    switch (r.conflict) {
    case Conflict::LockedOnSave:
    case Conflict::LockedOnUpdate:
        text = what + QStringLiteral(" could not be saved because another user or a punch station "
                                     "is using it.  Nothing was changed.  Please try again.");
        break;
    case Conflict::ClosedPeriod:
        text = r.detail;
        break;
    case Conflict::ChangedByOther:
        text = what + QStringLiteral(" was changed or deleted by another user.  Nothing was "
                                     "changed.  Please check it and try again.");
        break;
    default:
        text = what + QStringLiteral(" could not be saved.  Nothing was changed.");
        if (!r.detail.trimmed().isEmpty())
            text += QStringLiteral("\n\n") + r.detail.trimmed();
        break;
    }
    return text;
}

// Every ID gets the same fill, whatever its own length. Going from 3 to 5 digits makes the fill
// "00", so "123" becomes "00123" on the left or "12300" on the right. Shrinking gives an empty
// fill and leaves the IDs as they are.
WriteResult changeUserIds(Database& db, int oldDigits, int newDigits, bool left)
{
    const QString fill(qMax(0, newDigits - oldDigits), u'0');
    WriteTransaction tx(db);
    if (!tx.ok())
        return refused(db);
    // The IDs change with the digits; the audit log keeps the change of the digits.
    if (!audit::writeSingleRow(db, QStringLiteral("Config"),
                               QStringLiteral("UPDATE Config SET UserDigits = ?"), {newDigits}))
        return refused(db);
    // Only the fill is a value here; the IDs themselves never leave the database.
    const QString expr = left ? QStringLiteral("CAST(? AS TEXT) || UserId")
                              : QStringLiteral("UserId || CAST(? AS TEXT)");
    // Each audited row gets its own row in the log, under its key as it will be.
    const QString week = db.engine() == Engine::SQLite
                             ? QStringLiteral("substr(StartDate, 1, 10)")
                             : QStringLiteral("to_char(StartDate, 'YYYY-MM-DD')");
    // Each entry pairs the SQL for a row's log key with the values that SQL binds. A key
    // containing expr needs the fill bound once; HoursWorked is keyed by its own number and binds
    // nothing. Tables without an entry get no renumbering records.
    const QHash<QString, QPair<QString, QVariantList>> auditKeys{
        {QStringLiteral("UserInfo"), {expr, {fill}}},
        {QStringLiteral("HoursWorked"), {QStringLiteral("CAST(HoursWorkedId AS TEXT)"), {}}},
        {QStringLiteral("UserSchedule"), {expr + QStringLiteral(" || ' ' || ") + week, {fill}}}};
    for (const char* table :
         {"UserInfo", "Template", "HoursWorked", "CustomPersonalData", "UserSchedule"}) {
        const QString name = QLatin1String(table);
        const auto key = auditKeys.constFind(name);
        // This has to come before the UPDATE, since expr builds the new ID from the stored one and
        // would otherwise add the fill twice. The end check also guards the use of key.
        if (!fill.isEmpty() && key != auditKeys.constEnd() &&
            !audit::recordRenumbering(db, name, QStringLiteral("UserId"), key->first, key->second,
                                      expr, {fill}))
            return refused(db);
        const QString sql =
            QStringLiteral("UPDATE %1 SET UserId = %2 WHERE UserId IS NOT NULL").arg(name, expr);
        if (!db.execute(sql, {fill}))
            return refused(db);
    }
    if (!tx.commit())
        return refused(db);
    return {};
}

// The ID is read first, while users still stands on the employee; each statement below depends on
// it.
WriteResult deleteEmployee(Database& db, RecordSet& users)
{
    const QString id = users.text(QStringLiteral("UserId"));
    WriteTransaction tx(db);
    if (!tx.ok())
        return refused(db);
    // An employee's clock records go with the employee: not those of a closed pay period.
    if (const std::optional<QDate> through = periods::closedThrough(db)) {
        // Testing the earliest record is enough: if that one lies after the closed period, so do
        // all later ones. The refusal is built by hand because no statement has failed here.
        if (periods::isClosed(through,
                              db.scalar(QStringLiteral("SELECT MIN(TimeIn) FROM HoursWorked "
                                                       "WHERE UserId = ?"),
                                        {id}))) {
            WriteResult r;
            r.ok = false;
            r.conflict = Conflict::ClosedPeriod;
            r.detail = periods::refusalText(*through);
            return r;
        }
    }
    {
        // The clock records are copied into memory before they are deleted, as the audit log needs
        // their old values. Writing the log starts only after the query is finished, so no read is
        // open on the connection meanwhile.
        QSqlQuery q;
        if (!db.query(q, QStringLiteral("SELECT * FROM HoursWorked WHERE UserId = ?"), {id}))
            return refused(db);
        QVector<audit::Change> gone;
        while (q.next()) {
            const QSqlRecord rec = q.record();
            QVariantMap before;
            for (int i = 0; i < rec.count(); ++i)
                before.insert(canonicalName(rec.fieldName(i)), q.value(i));
            gone.append({QStringLiteral("HoursWorked"),
                         q.value(rec.indexOf(QStringLiteral("HoursWorkedId"))).toString(),
                         QStringLiteral("delete"),
                         before,
                         {}});
        }
        q.finish();
        for (const audit::Change& c : gone)
            if (!audit::record(db, c))
                return refused(db);
    }
    for (const char* table : {"HoursWorked", "CustomPersonalData", "Template"}) {
        if (!db.execute(QStringLiteral("DELETE FROM %1 WHERE UserId = ?").arg(QLatin1String(table)),
                        {id}))
            return refused(db);
    }
    // The employee's own row goes last, after the rows that refer to its ID. A failure here is
    // reported from users, not from db.
    if (!users.remove())
        return refused(users);
    if (!tx.commit())
        return refused(db);
    return {};
}

WriteResult deletePersonalField(Database& db, RecordSet& fields)
{
    const QVariant id = fields.field(QStringLiteral("PersonalInfoId"));
    WriteTransaction tx(db);
    if (!tx.ok())
        return refused(db);
    // The values go before the field they belong to, so none is left pointing at a deleted field.
    if (!db.execute(QStringLiteral("DELETE FROM CustomPersonalData WHERE PersonalInfoId = ?"),
                    {id}))
        return refused(db);
    if (!fields.remove())
        return refused(fields);
    if (!tx.commit())
        return refused(db);
    return {};
}

WriteResult savePersonalValues(Database& db, const QString& userId,
                               const QList<QPair<int, QString>>& values)
{
    WriteTransaction tx(db);
    if (!tx.ok())
        return refused(db);
    for (const auto& [fieldId, text] : values) {
        // Zero rows updated means the employee has no value for this field yet, and the INSERT
        // below adds it. The count starts afresh for each field.
        int affected = 0;
        if (!db.execute(QStringLiteral("UPDATE CustomPersonalData SET Data = ? "
                                       "WHERE UserId = ? AND PersonalInfoId = ?"),
                        {sStored(text), userId, fieldId}, &affected))
            return refused(db);
        if (affected == 0 &&
            !db.execute(QStringLiteral("INSERT INTO CustomPersonalData (UserId, PersonalInfoId, "
                                       "Data) VALUES (?, ?, ?)"),
                        {userId, fieldId, sStored(text)}))
            return refused(db);
    }
    if (!tx.commit())
        return refused(db);
    return {};
}

// *minutes is written only when the result is true. "7:30" gives 450, "37.5" or "37,5" gives 2250,
// and blank text gives no value.
bool bHoursText(const QString& text, int maxMinutes, std::optional<int>* minutes)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *minutes = std::nullopt;
        return true;
    }
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,4}):([0-5]\\d)$"));
    static const QRegularExpression decimal(QStringLiteral("^(\\d{1,4})(?:[.,](\\d{1,2}))?$"));
    int m = -1;
    if (const QRegularExpressionMatch c = clock.match(t); c.hasMatch()) {
        m = c.captured(1).toInt() * 60 + c.captured(2).toInt();
    } else if (const QRegularExpressionMatch d = decimal.match(t); d.hasMatch()) {
        // Padding on the right makes "5" count as 50 hundredths, and a missing fraction as "00".
        const QString frac = d.captured(2).leftJustified(2, QLatin1Char('0'));
        const int hundredths = d.captured(1).toInt() * 100 + (frac.isEmpty() ? 0 : frac.toInt());
        // Integer arithmetic keeps this exact: 7.25 is 725 hundredths or 435 minutes, while 7.33
        // would be 439.8 minutes and is refused.
        if ((hundredths * 60) % 100 != 0)
            return false; // not a whole number of minutes
        m = hundredths * 60 / 100;
    }
    if (m < 0 || m > maxMinutes)
        return false;
    *minutes = m;
    return true;
}

// Picks the shortest form bHoursText reads back to the same minutes: 2400 gives "40", 2250 gives
// "37.5", 435 gives "7.25". 440 has no exact two-place decimal and becomes "7:20".
QString sHoursText(const std::optional<int>& minutes)
{
    if (!minutes)
        return {};
    if (*minutes % 60 == 0)
        return QString::number(*minutes / 60);
    if ((*minutes * 100) % 60 == 0)
        return QString::number(*minutes / 60.0, 'f', 2)
            .remove(QRegularExpression(QStringLiteral("0$")));
    return QStringLiteral("%1:%2").arg(*minutes / 60).arg(*minutes % 60, 2, 10, QLatin1Char('0'));
}
