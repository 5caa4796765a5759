// The server connection: TLS by where the server is, and no superuser login.
#include "AuditSupport.h"
#include "Database.h"
#include "SchemaText.h"
#include "ServerConnection.h"
#include "Settings.h"
#include "TestMain.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Runs the login cases against a scratch PostgreSQL database and skips them where no server is
// configured. The connect options and the time-out setting are checked without a server.
class TestServerLogin : public QObject
{
    Q_OBJECT
private slots:
    // Only a login that does its program's work and no more is fit: one that owns the tables,
    // may act as their owner, or may create in their schema is refused with the role to use.
    void loginRights_data()
    {
        // "owner" opens the scratch database as its own login. "member" and "creator" stand for an
        // administration login with one extra grant. Any other kind is itself the name of the role
        // the new login is put in.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("role"); // the program's
        QTest::addColumn<QString>("said"); // empty: fit
        QTest::newRow("the scratch owner, for the station") << "owner"
                                                            << "zelmora_station"
                                                            << "owns the Zelmora tables";
        QTest::newRow("the scratch owner, for the administration") << "owner"
                                                                   << "zelmora_admin"
                                                                   << "owns the Zelmora tables";
        // Membership in the owner role is as good as ownership, so this row expects the same words
        // as the two owner rows above.
        QTest::newRow("an administration login also in the owner role")
            << "member"
            << "zelmora_admin"
            << "owns the Zelmora tables";
        QTest::newRow("an administration login that may create")
            << "creator"
            << "zelmora_admin"
            << "may create tables in the schema";
        QTest::newRow("the station's login") << "zelmora_station"
                                             << "zelmora_station" << QString();
        QTest::newRow("the administration's login") << "zelmora_admin"
                                                    << "zelmora_admin" << QString();
    }
    void loginRights()
    {
        QFETCH(QString, kind);
        QFETCH(QString, role);
        QFETCH(QString, said);
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("no PostgreSQL server configured");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        QString error;
        // The roles must exist before a login can be put in one of them or be granted the owner
        // role.
        QVERIFY2(scratch.runAsServerAdmin(serverRolesScript(), &error), qPrintable(error));
        const QString login = auditsupport::loginName(QStringLiteral("zt_rights"));
        std::unique_ptr<Database> db;
        if (kind == QLatin1String("owner")) {
            db = scratch.open();
        } else {
            // "member" and "creator" both start as administration logins. For "zelmora_station"
            // the kind is passed on unchanged and no extra grant follows.
            const QString in = kind == QLatin1String("member") || kind == QLatin1String("creator")
                                   ? QStringLiteral("zelmora_admin")
                                   : kind;
            QVERIFY2(auditsupport::createLogin(scratch, login, in, &error), qPrintable(error));
            // The one right that makes the login unfit. An empty text means a plain login, and
            // then no statement is run.
            const QString extra = kind == QLatin1String("member")
                                      ? QStringLiteral("GRANT zelmora_owner TO %1;")
                                  : kind == QLatin1String("creator")
                                      ? QStringLiteral("GRANT CREATE ON SCHEMA public TO %1;")
                                      : QString();
            if (!extra.isEmpty())
                QVERIFY2(scratch.runAsServerAdmin(extra.arg(login), &error), qPrintable(error));
            // Opened as the new login, because the check below looks at the rights of the login
            // that holds the connection.
            db = auditsupport::openAs(scratch, login, &error);
        }
        QVERIFY2(db, qPrintable(error));
        // The answer is a text: empty for a fit login, otherwise the reason it is refused.
        const QString problem = serverLoginProblem(*db, role);
        // The answer is already held in problem, so the session can end before its role is
        // dropped.
        db.reset();
        // PostgreSQL will not drop a role that still holds privileges, such as the CREATE right of
        // "creator", so DROP OWNED has to come first. The owner case made no login and has nothing
        // to drop. Dropping before the answer is judged keeps a wrong answer from leaving the
        // login on the server.
        if (kind != QLatin1String("owner"))
            QVERIFY2(scratch.runAsServerAdmin(
                         QStringLiteral("DROP OWNED BY %1; DROP ROLE %1;").arg(login), &error),
                     qPrintable(error));
        if (said.isEmpty()) {
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            return;
        }
        // Both halves must be there. For "creator" these are "may create tables in the schema" and
        // "a login of the role zelmora_admin".
        QVERIFY2(problem.contains(said) &&
                     problem.contains(QStringLiteral("a login of the role %1").arg(role)),
                 qPrintable(problem));
    }

    // The reports' queries run under their own login, which reads and can neither write nor
    // end another session; a reports login that may do more is refused.
    void reportsLogin_data()
    {
        // The role given to the login that is meant for reports. The second row gives it the
        // administration role, which must be turned away.
        QTest::addColumn<QString>("role");
        QTest::newRow("reports") << "zelmora_reports";
        QTest::newRow("administration, refused") << "zelmora_admin";
    }
    void reportsLogin()
    {
        QFETCH(QString, role);
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("no PostgreSQL server configured");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        QString error;
        QVERIFY2(scratch.runAsServerAdmin(serverRolesScript(), &error), qPrintable(error));
        const QString admin = auditsupport::loginName(QStringLiteral("zt_radmin"));
        const QString reports = auditsupport::loginName(QStringLiteral("zt_reports"));
        QVERIFY2(auditsupport::createLogin(scratch, admin, QStringLiteral("zelmora_admin"), &error),
                 qPrintable(error));
        QVERIFY2(auditsupport::createLogin(scratch, reports, role, &error), qPrintable(error));
        {
            // The inner block closes both connections before the roles are dropped. The address is
            // the scratch one with only the user name replaced, so the administration login opens
            // the same database.
            QUrl url(scratch.location());
            url.setUserName(admin);
            OpenOptions o = scratch.options();
            // The second login goes in through the options. An unfit one does not stop the
            // database from opening; it is refused when a read-only query is asked for.
            o.reportsUser = reports;
            o.reportsPassword = ScratchDatabase::serverPassword();
            auto db = Database::open(url.toString(), o, &error);
            QVERIFY2(db, qPrintable(error));
            QVERIFY(db->execute(QStringLiteral("SELECT 1"))); // the admin's session is up
            // Picks the administration login's sessions by user name and leaves out the session
            // that runs the statement, so it cannot end itself.
            const QString terminate =
                QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                               "usename = '%1' AND pid <> pg_backend_pid()")
                    .arg(admin);
            using Outcome = Database::ReadOnlyRun::Outcome;
            // The server answers with the login that runs the query, which shows whether the
            // reports login was really used.
            const Database::ReadOnlyRun who = db->runReadOnly(
                QStringLiteral("SELECT current_user"), {}, 10000, Database::kReadOnlyRowBytes);
            if (role == QLatin1String("zelmora_admin")) {
                // NotStarted rather than Failed: the login is refused before its query is run.
                QCOMPARE(int(who.outcome), int(Outcome::NotStarted));
                QVERIFY2(who.error.contains(QStringLiteral("may do more than read")),
                         qPrintable(who.error));
            } else {
                QVERIFY2(who.error.isEmpty(), qPrintable(who.error));
                QCOMPARE(who.rows.value(0).value(0).toString(), reports);
                const Database::ReadOnlyRun kill =
                    db->runReadOnly(terminate, {}, 10000, Database::kReadOnlyRowBytes);
                // Failed rather than NotStarted: the statement was run, and the server refused to
                // let this login end another login's session.
                QCOMPARE(int(kill.outcome), int(Outcome::Failed));
                QVERIFY2(kill.error.contains(QStringLiteral("must be a member of the role")),
                         qPrintable(kill.error));
                // The admin's session was not ended.
                QCOMPARE(db->scalar(QStringLiteral("SELECT 2")).toInt(), 2);
                QVERIFY(!db->connectionLost());
            }
            // Logged in itself, the reports login writes nothing.
            auto direct = auditsupport::openAs(scratch, reports, &error);
            QVERIFY2(direct, qPrintable(error));
            // A read that works shows that the session is alive, so the failures below come from
            // missing rights and not from a broken connection.
            QVERIFY(direct->scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo")).isValid());
            if (role == QLatin1String("zelmora_reports")) {
                QVERIFY(!direct->execute(QStringLiteral("DELETE FROM HoursWorked")));
                QVERIFY(!direct->execute(
                    QStringLiteral("INSERT INTO AuditLog (Program) VALUES ('x')")));
                QVERIFY(!direct->execute(QStringLiteral("CREATE TABLE Mine (x integer)")));
                // The connection in db must still be open here. With no session of the
                // administration login to match, the statement would find no row and succeed.
                QVERIFY(!direct->execute(terminate));
            }
        }
        // Roles belong to the whole server and not to one database, so they have to be dropped by
        // name.
        QVERIFY2(scratch.runAsServerAdmin(
                     QStringLiteral("DROP ROLE %1; DROP ROLE %2;").arg(admin, reports), &error),
                 qPrintable(error));
    }

    // The result is compared as one string, so the order of the parts counts as well as their
    // values.
    void connectOptions_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("rootCert");
        QTest::addColumn<QString>("options");
        // Expected at the end of every row, whatever the host or mode. A silent peer is probed
        // after 30 s and then every 10 s, so after three lost probes it is given up at about 30 +
        // 3 x 10 = 60 s.
        const QString keepalives = QStringLiteral(
            ";keepalives=1;keepalives_idle=30;keepalives_interval=10;keepalives_count=3");
        // The answer time-out in milliseconds. With 0 the connect time-out is the default 10 s.
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("loopback") << "127.0.0.1" << QString() << QString()
                                  << "connect_timeout=10;sslmode=prefer" + keepalives << 0;
        // The host name is compared without regard to case.
        QTest::newRow("localhost") << "LocalHost" << QString() << QString()
                                   << "connect_timeout=10;sslmode=prefer" + keepalives << 0;
        // A host that begins with a slash is the folder of a Unix socket and counts as local.
        QTest::newRow("socket folder") << "/run/postgresql" << QString() << QString()
                                       << "connect_timeout=10;sslmode=prefer" + keepalives << 0;
        // With no mode set, a remote server must prove its certificate and its name (verify-full).
        // The root certificate is passed on, and channel binding is required.
        QTest::newRow("remote host")
            << "db.example.org" << QString() << "/etc/zelmora/root.crt"
            << "connect_timeout=10;sslmode=verify-full;sslrootcert=/etc/zelmora/root.crt;"
               "channel_binding=require" +
                   keepalives
            << 0;
        // A mode that is set replaces verify-full, but channel binding stays because the host is
        // remote. Without a root certificate the sslrootcert part is left out.
        QTest::newRow("remote, mode set")
            << "10.0.0.5"
            << "require" << QString()
            << "connect_timeout=10;sslmode=require;channel_binding=require" + keepalives << 0;
        QTest::newRow("local, mode set")
            << "127.0.0.1"
            << "disable" << QString() << "connect_timeout=10;sslmode=disable" + keepalives << 0;
        // The connect time-out follows the answer time-out, rounded up, never under 2 s.
        QTest::newRow("answer 4.5 s") << "127.0.0.1" << QString() << QString()
                                      << "connect_timeout=5;sslmode=prefer" + keepalives << 4500;
        // 500 ms rounds up to 1 s and is then raised to the least value, 2 s. The 4500 ms above
        // rounds up to 5 s.
        QTest::newRow("answer 0.5 s") << "127.0.0.1" << QString() << QString()
                                      << "connect_timeout=2;sslmode=prefer" + keepalives << 500;
    }
    void connectOptions()
    {
        QFETCH(QString, host);
        QFETCH(QString, mode);
        QFETCH(QString, rootCert);
        QFETCH(QString, options);
        QFETCH(int, timeoutMs);
        QCOMPARE(serverConnectOptions(host, mode, rootCert, timeoutMs), options);
    }

    // The station's wait for its server, from the installation settings: whole seconds, a sane
    // default for anything else, and no wait long enough to look like a hang.
    void databaseTimeout_data()
    {
        // The raw line put into the settings file; empty leaves the key out.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("seconds");
        QTest::newRow("absent") << QByteArray() << 5;
        QTest::newRow("set") << QByteArray("DatabaseTimeout=12") << 12;
        // Zero takes the default; it means neither "no wait" nor "wait for ever".
        QTest::newRow("zero") << QByteArray("DatabaseTimeout=0") << 5;
        QTest::newRow("negative") << QByteArray("DatabaseTimeout=-3") << 5;
        QTest::newRow("not a number") << QByteArray("DatabaseTimeout=soon") << 5;
        // Too large a number is cut to 600 and does not fall back to the default of 5.
        QTest::newRow("ten minutes at most") << QByteArray("DatabaseTimeout=86400") << 600;
    }
    void databaseTimeout()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, seconds);
        QTemporaryDir dir;
        QFile f(dir.filePath(InstallSettings::fileName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nDatabaseUser=zelmora\n" + line + "\n");
        // Closing writes out the buffered text; load would otherwise read an incomplete file.
        f.close();
        QCOMPARE(InstallSettings::load(dir.path()).databaseTimeoutSecs, seconds);
    }

    void superuserLoginRefused()
    {
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("no PostgreSQL server configured");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        // The test server's own login is a superuser.
        QUrl url(scratch.location());
        // Only the user name changes, so host and database stay those of the scratch database that
        // opens below.
        url.setUserName(QUrl(ScratchDatabase::serverAddress()).userName());
        QString error;
        OpenOptions o = scratch.options();
        auto refused = Database::open(url.toString(), o, &error);
        QVERIFY(!refused);
        QVERIFY2(error.contains(QStringLiteral("is a superuser")), qPrintable(error));
        // A plain login to the same database opens, over the default TLS mode of a local server.
        auto plain = scratch.open();
        // Shows that the server and the database can be reached, so the refusal above was about
        // the login.
        QVERIFY(plain);
    }
};

// The class is declared in a source file, so its generated moc code is included after it, where
// the class is known.
ZEL_TEST_MAIN(TestServerLogin)
#include "tst_server_login.moc"
