// The server connection: TLS by where the server is, and no superuser login.
#include "Database.h"
#include "ServerConnection.h"
#include "Settings.h"
#include "TestMain.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestServerLogin : public QObject
{
    Q_OBJECT
private slots:
    void connectOptions_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("rootCert");
        QTest::addColumn<QString>("options");
        // Begins with a semicolon because it is appended to the options before it. The expected
        // text is the same for all rows.
        const QString keepalives = QStringLiteral(
            ";keepalives=1;keepalives_idle=30;keepalives_interval=10;keepalives_count=3");
        QTest::addColumn<int>("timeoutMs");
        // An empty mode for a local server gives "prefer", without channel binding. A time-out of
        // 0 means none was given, and the connect time-out is then 10 seconds.
        QTest::newRow("loopback") << "127.0.0.1" << QString() << QString()
                                  << "connect_timeout=10;sslmode=prefer" + keepalives << 0;
        // The host name is compared without regard to case.
        QTest::newRow("localhost") << "LocalHost" << QString() << QString()
                                   << "connect_timeout=10;sslmode=prefer" + keepalives << 0;
        // A host that is a folder path names a Unix socket, so it counts as local.
        QTest::newRow("socket folder") << "/run/postgresql" << QString() << QString()
                                       << "connect_timeout=10;sslmode=prefer" + keepalives << 0;
        // With no mode set, a remote server gets the strictest one: the certificate and host name
        // are checked against the given root, and channel binding is required.
        QTest::newRow("remote host")
            << "db.example.org" << QString() << "/etc/zelmora/root.crt"
            << "connect_timeout=10;sslmode=verify-full;sslrootcert=/etc/zelmora/root.crt;"
               "channel_binding=require" +
                   keepalives
            << 0;
        // A mode that is set replaces verify-full, but channel binding stays. With no root
        // certificate given, sslrootcert is left out altogether.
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
        // 500 ms rounds up to 1 second and is then raised to the minimum of 2; the 4500 ms above
        // becomes 5.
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
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("seconds");
        // Writes a blank line, so the key is missing from the file.
        QTest::newRow("absent") << QByteArray() << 5;
        QTest::newRow("set") << QByteArray("DatabaseTimeout=12") << 12;
        // Zero is treated like an unusable value and gives the default, not an endless or instant
        // time-out.
        QTest::newRow("zero") << QByteArray("DatabaseTimeout=0") << 5;
        QTest::newRow("negative") << QByteArray("DatabaseTimeout=-3") << 5;
        QTest::newRow("not a number") << QByteArray("DatabaseTimeout=soon") << 5;
        // A value that is too large is cut to the limit of 600 rather than replaced by the default
        // of 5.
        QTest::newRow("ten minutes at most") << QByteArray("DatabaseTimeout=86400") << 600;
    }
    void databaseTimeout()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, seconds);
        QTemporaryDir dir;
        // The name comes from InstallSettings, so the file lies where load() looks for it in this
        // folder.
        QFile f(dir.filePath(InstallSettings::fileName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nDatabaseUser=zelmora\n" + line + "\n");
        // Closing writes out the buffered text; load() opens the file by itself and could
        // otherwise read it empty.
        f.close();
        QCOMPARE(InstallSettings::load(dir.path()).databaseTimeoutSecs, seconds);
    }

    void superuserLoginRefused()
    {
        // Skips before a scratch database is asked for, as that needs the server.
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("no PostgreSQL server configured");
        ScratchDatabase scratch(QStringLiteral("postgresql"));
        QVERIFY2(scratch.ok(), qPrintable(scratch.error()));
        // The test server's own login is a superuser.
        QUrl url(scratch.location());
        // Only the user name changes, so the address still leads to the same scratch database.
        url.setUserName(QUrl(ScratchDatabase::serverAddress()).userName());
        QString error;
        OpenOptions o = scratch.options();
        auto refused = Database::open(url.toString(), o, &error);
        QVERIFY(!refused);
        // A failed connection would also return nothing, so the message is checked to show that
        // the login was refused for being a superuser.
        QVERIFY2(error.contains(QStringLiteral("is a superuser")), qPrintable(error));
        // A plain login to the same database opens, over the default TLS mode of a local server.
        auto plain = scratch.open();
        // Opening the same database with its usual login ties the refusal above to the user and
        // not to the database.
        QVERIFY(plain);
    }
};

ZEL_TEST_MAIN(TestServerLogin)
#include "tst_server_login.moc"
