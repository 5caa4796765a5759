#pragma once

#include "Database.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUrl>
#include <memory>

// What the audit and server-rights tests share: the audit log read back as text, and a server
// login of its own in one of the programs' roles.
namespace auditsupport {

// The audit log, oldest first: one "a|b|c…" line per row, of the columns named.
inline QStringList
auditLines(Database& db,
           const QString& columns = QStringLiteral("TableName, RecordKey, Action, Changes"))
{
    QStringList out;
    QSqlQuery q;
    if (!db.query(q, QStringLiteral("SELECT %1 FROM AuditLog ORDER BY AuditId").arg(columns)))
        return out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A login name of this test process's own, so parallel runs on one server do not meet.
inline QString loginName(const QString& prefix)
{
    return QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
}

// Creates (or creates again) the login in the role, with the test server's password.
inline bool createLogin(const ScratchDatabase& scratch, const QString& login, const QString& role,
                        QString* error)
{
    QString password = ScratchDatabase::serverPassword();
    password.replace(QLatin1Char('\''), QStringLiteral("''"));
    return scratch.runAsServerAdmin(QStringLiteral("DROP ROLE IF EXISTS %1;\nCREATE ROLE %1 LOGIN "
                                                   "PASSWORD '%2' IN ROLE %3;")
                                        .arg(login, password, role),
                                    error);
}

// The scratch database opened as the login.
inline std::unique_ptr<Database> openAs(const ScratchDatabase& scratch, const QString& login,
                                        QString* error)
{
    QUrl url(scratch.location());
    url.setUserName(login);
    return Database::open(url.toString(), scratch.options(), error);
}

} // namespace auditsupport
