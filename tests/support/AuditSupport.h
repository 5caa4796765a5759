#pragma once

#include "Database.h"
#include "SchemaText.h"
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

// The rows a query reads: one "a|b|c…" line per row.
inline QStringList rowLines(Database& db, const QString& sql)
{
    QStringList out;
    QSqlQuery q;
    if (!db.query(q, sql))
        return out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The audit log, oldest first, of the columns named.
inline QStringList
auditLines(Database& db,
           const QString& columns = QStringLiteral("TableName, RecordKey, Action, Changes"))
{
    return rowLines(db, QStringLiteral("SELECT %1 FROM AuditLog ORDER BY AuditId").arg(columns));
}

// Makes the server refuse every write of one kind ("BEFORE UPDATE ON UserSchedule") until
// allowWrites lifts it again.
inline bool refuseWrites(Database& db, const QString& when)
{
    if (db.engine() == Engine::SQLite)
        return db.execute(QStringLiteral("CREATE TRIGGER zel_refuse %1 BEGIN SELECT "
                                         "RAISE(ABORT, 'refused'); END")
                              .arg(when));
    return db.execute(QStringLiteral("CREATE OR REPLACE FUNCTION zel_refuse() RETURNS trigger "
                                     "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused'; "
                                     "END $$")) &&
           db.execute(QStringLiteral("CREATE TRIGGER zel_refuse %1 FOR EACH ROW EXECUTE "
                                     "FUNCTION zel_refuse()")
                          .arg(when));
}
inline bool allowWrites(Database& db, const QString& table)
{
    return db.execute(db.engine() == Engine::SQLite
                          ? QStringLiteral("DROP TRIGGER zel_refuse")
                          : QStringLiteral("DROP TRIGGER zel_refuse ON %1").arg(table));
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

// The scratch database's address for a login of the administration's role, as the programs and
// zelctl must log in (they refuse the owner the scratch databases are made with): the server's
// roles script runs first. SQLite: the file itself. Empty, with a warning, when it cannot be made.
inline QString adminAddress(const ScratchDatabase& s)
{
    if (!s.isPostgres())
        return s.location();
    QString error;
    const QString login = loginName(QStringLiteral("zt_adminlogin"));
    if (!s.runAsServerAdmin(serverRolesScript(), &error) ||
        !createLogin(s, login, QStringLiteral("zelmora_admin"), &error)) {
        qWarning("adminAddress: %s", qPrintable(error));
        return {};
    }
    QUrl url(s.location());
    url.setUserName(login);
    return url.toString();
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
