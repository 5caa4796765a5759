/*
 * Stores an enrolled finger, or changes which finger is an employee's primary one, by one of two
 * routes. Both public functions first ask throughServer(): a PostgreSQL login without the column
 * right makes a single call to a server function, while other logins write the rows here inside a
 * WriteTransaction. On the local route each data change is followed by its audit row, and a
 * failure of either returns before commit(). Scans enter the audit rows only through scanText().
 */
#include "FingerEnrolment.h"

#include "Audit.h"
#include "Clock.h"
#include "Database.h"

#include <QCryptographicHash>
#include <QSqlError>

namespace {

// The null keeps its string type, so the bound parameter still tells the driver what it stands
// for.
QVariant nullIfEmpty(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}
QVariant nullIfEmpty(const QByteArray& b)
{
    return b.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(b);
}

// True when this login must go through the server's functions: a server login that may not
// write the column itself.
bool throughServer(Database& db, const QString& table, const QString& column)
{
    if (db.engine() != Engine::PostgreSQL)
        return false;
    // The column name is compared as given, without case folding, so callers pass it in lower
    // case. A null or invalid answer converts to false and therefore selects the server route.
    return !db.scalar(QStringLiteral("SELECT has_column_privilege(?, ?, 'UPDATE')"),
                      {table, column})
                .toBool();
}

QString scanText(const QString& templateText)
{
    return QStringLiteral("scan ") + scanDigest(templateText);
}

} // namespace

QString scanDigest(const QString& templateText)
{
    // Eight hex digits are the first 32 bits of the hash: enough to tell scans apart in a log, but
    // not proof that two scans are equal.
    return QString::fromLatin1(
        QCryptographicHash::hash(templateText.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
}

std::optional<int> saveEnrolledFinger(Database& db, const EnrolledFinger& f)
{
    const QVariant moment = currentTime().toDbValue();
    // The right on this one column decides the route for the whole enrolment, including the
    // UserInfo and audit writes.
    if (throughServer(db, QStringLiteral("template"), QStringLiteral("template"))) {
        // PostgreSQL does not narrow an integer to smallint implicitly when it looks up a
        // function, hence the cast of the finger number. The moment is bound as text and cast as
        // well.
        const QVariant id = db.scalar(
            QStringLiteral("SELECT zelmora_enrol_finger(?, CAST(? AS smallint), ?, ?, ?, ?, "
                           "CAST(? AS timestamp(0)), ?, ?)"),
            {f.userId, f.fingerId, f.bitmap, f.templateText, nullIfEmpty(f.readerType),
             nullIfEmpty(f.readerPrint), moment, audit::machineName(), audit::osUser()});
        if (!id.isValid() || id.isNull())
            return std::nullopt;
        return id.toInt();
    }

    WriteTransaction tx(db);
    if (!tx.ok())
        return std::nullopt;
    Database::Rows q;
    if (!db.query(q,
                  QStringLiteral("SELECT TemplateId, Template FROM Template WHERE UserId = ? "
                                 "AND FingerId = ?"),
                  {f.userId, f.fingerId}))
        return std::nullopt;
    // Stays empty when this employee has no scan of this finger yet, which later selects INSERT
    // over UPDATE.
    std::optional<int> id;
    QString earlier;
    if (q.next()) {
        id = q.value(0).toInt();
        earlier = q.value(1).toString();
    }
    // Ends the SELECT before the same tables are written; its values have already been copied out.
    q.finish();
    const QString column = QStringLiteral("Template");
    // The order matches the first four placeholders of both statements below. UPDATE appends the
    // TemplateId, INSERT the UserId and FingerId.
    const QVariantList values{f.bitmap, f.templateText, nullIfEmpty(f.readerType),
                              nullIfEmpty(f.readerPrint)};
    if (id) {
        if (!db.execute(QStringLiteral("UPDATE Template SET BitmapPicture = ?, Template = ?, "
                                       "ReaderType = ?, ReaderPrint = ? WHERE TemplateId = ?"),
                        values + QVariantList{*id}))
            return std::nullopt;
        // The table and its scan column share the name Template, so one string serves as both
        // here.
        if (!audit::record(db, {column,
                                QString::number(*id),
                                QStringLiteral("update"),
                                {{column, scanText(earlier)}},
                                {{column, scanText(f.templateText)}}}))
            return std::nullopt;
    } else {
        // RETURNING hands back the new key from the INSERT itself, so a missing row counts as
        // failure too.
        QSqlQuery ins;
        if (!db.query(ins,
                      QStringLiteral("INSERT INTO Template (BitmapPicture, Template, ReaderType, "
                                     "ReaderPrint, UserId, FingerId) VALUES (?, ?, ?, ?, ?, ?) "
                                     "RETURNING TemplateId"),
                      values + QVariantList{f.userId, f.fingerId}) ||
            !ins.next())
            return std::nullopt;
        id = ins.value(0).toInt();
        ins.finish();
        if (!audit::record(db, {column,
                                QString::number(*id),
                                QStringLiteral("insert"),
                                {},
                                {{QStringLiteral("UserId"), f.userId},
                                 {QStringLiteral("FingerId"), f.fingerId},
                                 {column, scanText(f.templateText)}}}))
            return std::nullopt;
    }
    // The first finger enrolled becomes the primary one.
    const QVariant primary =
        db.scalar(QStringLiteral("SELECT TemplateId FROM UserInfo WHERE UserId = ?"), {f.userId});
    // Both NULL and 0 mean that no primary finger is set. Replacing a scan keeps its TemplateId,
    // so an existing primary reference stays valid.
    if (primary.isNull() || primary.toInt() == 0) {
        const QString key = QStringLiteral("TemplateId");
        if (!db.execute(QStringLiteral("UPDATE UserInfo SET TemplateId = ? WHERE UserId = ?"),
                        {*id, f.userId}) ||
            !audit::record(db, {QStringLiteral("UserInfo"),
                                f.userId,
                                QStringLiteral("update"),
                                {{key, primary}},
                                {{key, *id}}}))
            return std::nullopt;
    }
    if (!tx.commit())
        return std::nullopt;
    return id;
}

bool setPrimaryFinger(Database& db, const QString& userId, int templateId)
{
    if (throughServer(db, QStringLiteral("userinfo"), QStringLiteral("templateid")))
        return db
            .scalar(QStringLiteral("SELECT zelmora_primary_finger(?, ?, CAST(? AS "
                                   "timestamp(0)), ?, ?)"),
                    {userId, templateId, currentTime().toDbValue(), audit::machineName(),
                     audit::osUser()})
            .toBool();
    WriteTransaction tx(db);
    if (!tx.ok())
        return false;
    // Read before the UPDATE, because the audit row needs the old value.
    const QVariant before =
        db.scalar(QStringLiteral("SELECT TemplateId FROM UserInfo WHERE UserId = ?"), {userId});
    int changed = 0;
    const QString key = QStringLiteral("TemplateId");
    // The EXISTS test ties the finger to its owner: if template 12 belongs to another employee, no
    // row matches, changed stays 0 and the call returns false.
    if (!db.execute(QStringLiteral("UPDATE UserInfo SET TemplateId = ? WHERE UserId = ? AND "
                                   "EXISTS (SELECT 1 FROM Template WHERE TemplateId = ? AND "
                                   "UserId = ?)"),
                    {templateId, userId, templateId, userId}, &changed) ||
        changed != 1)
        return false;
    // The audit row must succeed first; && then skips commit() when it fails.
    return audit::record(db, {QStringLiteral("UserInfo"),
                              userId,
                              QStringLiteral("update"),
                              {{key, before}},
                              {{key, templateId}}}) &&
           tx.commit();
}
