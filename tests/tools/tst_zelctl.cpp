#include "AuditSupport.h"
#include "DemoData.h"
#include "Schema.h"
#include "SchemaText.h"
#include "Settings.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "Workplace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <grp.h>
#include <thread>

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Runs the tool (the built one, or a copy elsewhere that reads the settings beside it).
Run zelctl(const QStringList& args, const QByteArray& input = {},
           const QString& program = QStringLiteral(ZELCTL_PATH))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), ScratchDatabase::serverPassword());
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    Run r;
    if (!p.waitForFinished(180000))
        return r;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() == QProcess::NormalExit)
        r.code = p.exitCode();
    return r;
}

QString tableRef(const QString& name)
{
    return name == QLatin1String("Default") ? Database::quoted(name) : name;
}

// The schema's tables, in its order.
QStringList tables()
{
    QStringList out;
    for (const QString& stmt : splitStatements(schemaScript(Engine::SQLite)))
        if (stmt.startsWith(QLatin1String("CREATE TABLE ")))
            out << stmt.section(QLatin1Char(' '), 2, 2).remove(QLatin1Char('"'));
    return out;
}

// Every row of a table as text the two engines write alike (flags as 0 and 1), sorted.
QStringList rowsOf(Database& db, const QString& table)
{
    QStringList rows;
    QSqlQuery q;
    if (!db.query(q, QStringLiteral("SELECT * FROM %1").arg(tableRef(table))))
        return {QStringLiteral("<error> ") + db.lastErrorText()};
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                cells << QStringLiteral("<null>");
            else if (v.typeId() == QMetaType::Bool)
                cells << QString::number(int(v.toBool()));
            else if (v.typeId() == QMetaType::Double)
                cells << QString::number(v.toDouble(), 'g', 17);
            else if (v.typeId() == QMetaType::QDateTime)
                cells << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else if (v.typeId() == QMetaType::QByteArray)
                cells << QString::fromLatin1(v.toByteArray().toHex());
            else
                cells << v.toString();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

// A scratch server database with no tables at all, as the server's tools create one.
bool emptyServerDatabase(const ScratchDatabase& s)
{
    auto db = s.open();
    if (!db)
        return false;
    QSqlQuery q;
    QStringList names;
    if (!db->query(q, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = "
                                     "current_schema()")))
        return false;
    while (q.next())
        names << q.value(0).toString();
    q.finish();
    for (const QString& n : names)
        if (!db->execute(QStringLiteral("DROP TABLE %1 CASCADE").arg(Database::quoted(n))))
            return false;
    return true;
}

using auditsupport::adminAddress;

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The checks a run of check names as failed.
QStringList failedChecks(const Run& r)
{
    return r.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^FAILED")));
}

} // namespace

class TestZelctl : public QObject
{
    Q_OBJECT

    // The demo database takes a while to build: one, copied for each test that wants it.
    QTemporaryDir m_demoDir;
    QString m_demo;

    QString demoCopy(const QTemporaryDir& dir, const QString& name) const
    {
        const QString path = QDir(dir.path()).filePath(name);
        // Private, as the programs make their files.
        return QFile::copy(m_demo, path) &&
                       QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                   ? path
                   : QString();
    }

private slots:
    void initTestCase()
    {
        m_demo = QDir(m_demoDir.path()).filePath(QStringLiteral("demo.zmr"));
        QString why;
        QVERIFY2(createDemoDatabase(m_demo, &why), qPrintable(why));
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said"); // on standard output for 0, standard error otherwise
        QTest::newRow("help") << QStringList{"--help"} << 0 << "migrate FILE URL";
        QTest::newRow("man page") << QStringList{"--man"} << 0 << ".TH ZELCTL 1";
        QTest::newRow("man page options") << QStringList{"--man"} << 0 << "\\-\\-replace";
        QTest::newRow("no command") << QStringList{} << 2 << "No command";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "Unknown command";
        QTest::newRow("missing argument") << QStringList{"check"} << 2 << "Usage: zelctl check";
        QTest::newRow("extra argument") << QStringList{"init", "a", "b"} << 2 << "Usage";
        QTest::newRow("unknown option")
            << QStringList{"backup", "a", "b", "--force"} << 2 << "--force";
        QTest::newRow("option without value")
            << QStringList{"export", "Time Card", "--format"} << 2 << "wants a value";
        QTest::newRow("export without output")
            << QStringList{"export", "Time Card", "--database", "x.zmr", "--format", "csv"} << 2
            << "wants -o";
        QTest::newRow("password in address")
            << QStringList{"check", "postgresql://someone:secret@127.0.0.1/zel"} << 2
            << "PGPASSWORD";
        QTest::newRow("migrate to a file")
            << QStringList{"migrate", "a.zmr", "b.zmr"} << 2 << "postgresql://";
        QTest::newRow("setup for no program")
            << QStringList{"setup", "clerk", "--for", "kiosk", "--folder", "/nonexistent"} << 2
            << "--for names the program: station or admin.";
        QTest::newRow("missing file")
            << QStringList{"check", "/nonexistent/z.zmr"} << 1 << "does not exist";
    }
    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, said);
        const Run r = zelctl(args);
        QCOMPARE(r.code, code);
        QVERIFY2((code == 0 ? r.out : r.err).contains(said), qPrintable(r.out + r.err));
    }

    void initCommand_data() { addEngineRows(); }
    void initCommand()
    {
        QFETCH(QString, engine);
        QTemporaryDir dir;
        QString target = QDir(dir.path()).filePath(QStringLiteral("new.zmr"));
        std::unique_ptr<ScratchDatabase> server;
        if (engine == QLatin1String("postgresql")) {
            server = std::make_unique<ScratchDatabase>(engine);
            QVERIFY2(server->ok(), qPrintable(server->error()));
            QVERIFY(emptyServerDatabase(*server));
            target = server->location();
        }
        Run r = zelctl({QStringLiteral("init"), target});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        {
            OpenOptions o = server ? server->options() : OpenOptions{};
            auto db = Database::open(target, o);
            QVERIFY(db);
            QCOMPARE(db->scalar(QStringLiteral("SELECT Version FROM SchemaInfo")).toInt(),
                     kSchemaVersion);
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM FingerType")).toInt(), 10);
            QVERIFY(workplace::addClockEmployee(*db, QStringLiteral("7"), QStringLiteral("Ann")));
        }
        // A database that holds tables is refused and left as it was.
        const QByteArray before = server ? QByteArray() : fileHash(target);
        r = zelctl({QStringLiteral("init"), target});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("already")), qPrintable(r.err));
        OpenOptions o = server ? server->options() : OpenOptions{};
        auto db = Database::open(target, o);
        QVERIFY(db);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo")).toInt(), 1);
        if (!server)
            QCOMPARE(fileHash(target), before);
    }

    void migrate()
    {
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("no PostgreSQL server configured");
        QTemporaryDir dir;
        const QString file = demoCopy(dir, QStringLiteral("demo.zmr"));
        ScratchDatabase server(QStringLiteral("postgresql"));
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(emptyServerDatabase(server));

        // The server's own superuser login is refused before anything is written.
        QUrl admin(ScratchDatabase::serverAddress());
        admin.setPath(QUrl(server.location()).path());
        Run r = zelctl({QStringLiteral("migrate"), file, admin.toString()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("superuser")), qPrintable(r.err));

        r = zelctl({QStringLiteral("migrate"), file, server.location()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        auto source = Database::open(file, OpenOptions{});
        auto target = server.open();
        QVERIFY(source && target);
        for (const QString& t : tables()) {
            const QStringList want = rowsOf(*source, t);
            QCOMPARE(rowsOf(*target, t), want);
            QVERIFY2(r.out.contains(QStringLiteral("%1: %2 rows").arg(t.toLower()).arg(want.size()),
                                    Qt::CaseInsensitive),
                     qPrintable(r.out));
        }
        const int oldMax =
            source->scalar(QStringLiteral("SELECT MAX(HoursWorkedId) FROM HoursWorked")).toInt();
        QVERIFY(oldMax > 100);

        // New clock records on the server get IDs above the moved ones.
        auto set = target->openSet(QStringLiteral("SELECT * FROM HoursWorked WHERE 1 = 0"), {},
                                   QStringLiteral("HoursWorked"), QStringLiteral("HoursWorkedId"));
        QVERIFY(set && set->addNew());
        set->setField(QStringLiteral("UserId"), QStringLiteral("zz-new"));
        set->setField(QStringLiteral("Type"), 0);
        set->setField(QStringLiteral("TimeIn"), currentTime().toDbString());
        set->setField(QStringLiteral("Completed"), false);
        QVERIFY2(set->update(), qPrintable(set->lastErrorText()));
        QVERIFY(set->field(QStringLiteral("HoursWorkedId")).toInt() > oldMax);

        // The moved demo database is healthy on the server too, read as the administration;
        // only its review list waits.
        const QString reader = adminAddress(server);
        r = zelctl({QStringLiteral("check"), reader});
        QCOMPARE(r.code, 3);
        QCOMPARE(failedChecks(r), QStringList{QStringLiteral("FAILED  nothing waits for review")});

        // Reports run on the server as on the file.
        const QString csv = QDir(dir.path()).filePath(QStringLiteral("employees.csv"));
        r = zelctl({QStringLiteral("export"), QStringLiteral("Employee List"),
                    QStringLiteral("--database"), reader, QStringLiteral("--format"),
                    QStringLiteral("csv"), QStringLiteral("-o"), csv});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).count(QLatin1Char('\n')),
                 rowsOf(*target, QStringLiteral("UserInfo")).size() + 1);

        // A second move into the now filled database is refused and changes nothing.
        const QStringList hoursBefore = rowsOf(*target, QStringLiteral("HoursWorked"));
        r = zelctl({QStringLiteral("migrate"), file, server.location()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("already holds")), qPrintable(r.err));
        QCOMPARE(rowsOf(*target, QStringLiteral("HoursWorked")), hoursBefore);
    }

    void backupWhileWriting()
    {
        QTemporaryDir dir;
        const QString file = demoCopy(dir, QStringLiteral("live.zmr"));
        const QString copy = QDir(dir.path()).filePath(QStringLiteral("copy.zmr"));

        // Another station punching as fast as it can; committed IDs in order.
        std::atomic<bool> stop{false};
        std::atomic<int> committed{0};
        std::atomic<bool> failed{false};
        QVector<int> ids(100000);
        std::thread writer([&] {
            auto db = Database::open(file, OpenOptions{});
            if (!db) {
                failed = true;
                return;
            }
            while (!stop && committed < ids.size()) {
                QSqlQuery q;
                if (!db->query(q,
                               QStringLiteral("INSERT INTO HoursWorked (UserId, Type, TimeIn, "
                                              "Completed) VALUES ('writer', 1, ?, ?) RETURNING "
                                              "HoursWorkedId"),
                               {currentTime().toDbString(), true}) ||
                    !q.next()) {
                    failed = true;
                    return;
                }
                ids[committed] = q.value(0).toInt();
                q.finish();
                ++committed;
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(committed >= 20 || failed, 120000);
        const int before = committed;
        const Run r = zelctl({QStringLiteral("backup"), file, copy});
        const int after = committed;
        stop = true;
        writer.join();
        QVERIFY(!failed);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(after > before, "the writer was held up while the copy ran");

        OpenOptions ro;
        ro.readOnly = true;
        auto db = Database::open(copy, ro);
        QVERIFY(db);
        QCOMPARE(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        // The copy holds a prefix of the writer's commits: all made before it began, no gaps.
        QSqlQuery q;
        QVERIFY(db->query(q, QStringLiteral("SELECT HoursWorkedId FROM HoursWorked WHERE UserId "
                                            "= 'writer' ORDER BY HoursWorkedId")));
        QVector<int> inCopy;
        while (q.next())
            inCopy << q.value(0).toInt();
        q.finish();
        QVERIFY2(inCopy.size() >= before, qPrintable(QString::number(inCopy.size())));
        QCOMPARE(inCopy, ids.mid(0, inCopy.size()));
        auto live = Database::open(file, ro);
        QVERIFY(live);
        QCOMPARE(rowsOf(*db, QStringLiteral("UserInfo")),
                 rowsOf(*live, QStringLiteral("UserInfo")));

        // The copy is never written over unasked, and no temporary file stays behind.
        const QByteArray first = fileHash(copy);
        Run again = zelctl({QStringLiteral("backup"), file, copy});
        QCOMPARE(again.code, 1);
        QCOMPARE(fileHash(copy), first);
        again = zelctl({QStringLiteral("backup"), file, copy, QStringLiteral("--replace")});
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.part*")}, QDir::Files),
                 QStringList());
    }

    void check_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said");
        const QList<QPair<QString, QString>> faults = {
            {"clean", ""},
            {"schema version", "has schema version 99"},
            {"two open work records", "Employee 1%2 has 2 open Work records"},
            {"out before in", "ends at 2026-01-02 09:00:00, before it starts"},
            {"open for three days", "more than 24 hours ago"},
            {"missing index", "The index ix_hoursworked_timein is missing"},
            {"index out of step", "integrity"},
            {"punches queued at a station", "Station Front has 3 punches not yet sent"},
            {"file open to others", "is open to every user of this machine (mode 0644)"},
        };
        const QStringList fileOnly = {QStringLiteral("index out of step"),
                                      QStringLiteral("file open to others")};
        for (const QString& e : ScratchDatabase::engines())
            for (const auto& f : faults)
                if (!fileOnly.contains(f.first) || e == QLatin1String("sqlite"))
                    QTest::newRow(qPrintable(e + QLatin1Char(' ') + f.first))
                        << e << f.first << f.second;
    }
    void check()
    {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        ZEL_SCRATCH(s);
        {
            auto db = s.open();
            QVERIFY(db);
            const DateTime jan2 = DateTime::fromDate(2026, 1, 2, 10, 0);
            QVERIFY(workplace::addRecord(*db, QStringLiteral("1001"), 0, jan2.addSecs(-7200),
                                         jan2.addSecs(-3600), 1.0, true));
            bool ok = true;
            if (fault == QLatin1String("schema version"))
                ok = db->execute(QStringLiteral("UPDATE SchemaInfo SET Version = 99"));
            else if (fault == QLatin1String("two open work records"))
                // The employee ID looks like a text marker: it is shown as it is.
                ok = db->execute(QStringLiteral("DROP INDEX ux_hoursworked_one_open")) &&
                     workplace::addRecord(*db, QStringLiteral("1%2"), 0, currentTime(), {}, {},
                                          {}) &&
                     workplace::addRecord(*db, QStringLiteral("1%2"), 0, currentTime(), {}, {}, {});
            else if (fault == QLatin1String("out before in"))
                ok = workplace::addRecord(*db, QStringLiteral("1002"), 0, jan2, jan2.addSecs(-3600),
                                          1.0, true);
            else if (fault == QLatin1String("open for three days"))
                ok = workplace::addRecord(*db, QStringLiteral("1003"), 0,
                                          currentTime().addSecs(-3 * 86400), {}, {}, {});
            else if (fault == QLatin1String("punches queued at a station"))
                // A station gone quiet for two hours is not reported: it may be retired.
                ok = db->execute(QStringLiteral("INSERT INTO StationStatus (Station, LastSeen, "
                                                "Queued, OldestQueued) VALUES ('Front', ?, 3, ?), "
                                                "('Back', ?, 5, ?), ('Side', ?, 0, NULL)"),
                                 {currentTime().toDbValue(), jan2.toDbValue(),
                                  currentTime().addSecs(-7200).toDbValue(), jan2.toDbValue(),
                                  currentTime().toDbValue()});
            else if (fault == QLatin1String("missing index"))
                ok = db->execute(QStringLiteral("DROP INDEX ix_hoursworked_timein"));
            else if (fault == QLatin1String("index out of step"))
                // The index's stored definition no longer matches its entries.
                ok = db->execute(QStringLiteral("PRAGMA writable_schema = ON")) &&
                     db->execute(QStringLiteral(
                         "UPDATE sqlite_master SET sql = 'CREATE INDEX ix_hoursworked_timein ON "
                         "HoursWorked (TimeOut)' WHERE name = 'ix_hoursworked_timein'"));
            QVERIFY2(ok, qPrintable(db->lastErrorText()));
        }
        // Made here under the test's umask; the programs make theirs private.
        if (!s.isPostgres()) {
            const auto mode = fault == QLatin1String("file open to others")
                                  ? QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther
                                  : QFileDevice::ReadOwner | QFileDevice::WriteOwner;
            for (const QString& suffix :
                 {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                if (QFile::exists(s.location() + suffix))
                    QVERIFY(QFile::setPermissions(s.location() + suffix, mode));
        }
        const Run r = zelctl({QStringLiteral("check"), adminAddress(s)});
        if (said.isEmpty()) {
            QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
            return;
        }
        QCOMPARE(r.code, 3);
        QVERIFY2(r.out.contains(said), qPrintable(r.out + r.err));
        QVERIFY2(!r.out.contains(QLatin1String("Station Back")) &&
                     !r.out.contains(QLatin1String("Station Side")),
                 qPrintable(r.out));
        // The review list names a quiet station that still holds punches, for a supervisor to
        // look into or mark seen; a station holding none is on neither list.
        QCOMPARE(r.out.contains(QLatin1String("Station queue: Back: ")),
                 fault == QLatin1String("punches queued at a station"));
        QVERIFY(!r.out.contains(QLatin1String("Station queue: Side")));
        QVERIFY2(r.err.contains(QLatin1String("needs attention")), qPrintable(r.err));
    }

    // The installation's TLS settings hold for zelctl as for the programs: a copy of the tool
    // beside settings that require TLS cannot reach the test server, which offers none, for a
    // command that reads and for the one that creates; the same commands pass without them.
    void serverTlsSettings_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("check") << "check";
        QTest::newRow("init") << "init";
    }
    void serverTlsSettings()
    {
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("No PostgreSQL server configured");
        QFETCH(QString, command);
        ScratchDatabase server(QStringLiteral("postgresql"));
        QVERIFY2(server.ok(), qPrintable(server.error()));
        if (command == QLatin1String("init"))
            QVERIFY(emptyServerDatabase(server));
        QTemporaryDir dir;
        const QString copy = QDir(dir.path()).filePath(QStringLiteral("zelctl"));
        QVERIFY(QFile::copy(QStringLiteral(ZELCTL_PATH), copy));
        InstallSettings settings;
        settings.databaseSslMode = QStringLiteral("require");
        QString why;
        QVERIFY2(settings.save(dir.path(), &why), qPrintable(why));
        const QString location =
            command == QLatin1String("init") ? server.location() : adminAddress(server);
        Run r = zelctl({command, location}, {}, copy);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("SSL")), qPrintable(r.err));
        r = zelctl({command, location});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    }

    // zelctl reads as the administration program does: a login that owns the tables is refused
    // by check and export alike, naming the role to use; a login of that role reads.
    void ownerLoginRefused()
    {
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("No PostgreSQL server configured");
        ScratchDatabase server(QStringLiteral("postgresql"));
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("t.csv"));
        const QStringList exportArgs = {
            QStringLiteral("export"), QStringLiteral("Time Card"),  QStringLiteral("--database"),
            server.location(),        QStringLiteral("--from"),     QStringLiteral("2026-01-01"),
            QStringLiteral("--to"),   QStringLiteral("2026-01-31"), QStringLiteral("--format"),
            QStringLiteral("csv"),    QStringLiteral("-o"),         csv};
        for (const QStringList& args :
             {QStringList{QStringLiteral("check"), server.location()}, exportArgs}) {
            const Run r = zelctl(args);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QLatin1String("owns the Zelmora tables")) &&
                         r.err.contains(QLatin1String("role zelmora_admin")),
                     qPrintable(r.err));
        }
        QVERIFY(!QFile::exists(csv));
        const Run r = zelctl({QStringLiteral("check"), adminAddress(server)});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    }

    // The demo workplace is healthy; what it holds for a supervisor (the days its people missed
    // now and then) is the one finding.
    void checkPassesDemo()
    {
        QTemporaryDir dir;
        const QString file = demoCopy(dir, QStringLiteral("demo.zmr"));
        const Run r = zelctl({QStringLiteral("check"), file});
        QCOMPARE(r.code, 3);
        QCOMPARE(failedChecks(r), QStringList{QStringLiteral("FAILED  nothing waits for review")});
        QVERIFY2(r.out.contains(QLatin1String("        Scheduled, nothing recorded: ")),
                 qPrintable(r.out));
    }

    void exportCsv()
    {
        QTemporaryDir dir;
        const QString file = demoCopy(dir, QStringLiteral("demo.zmr"));
        const QString csv = QDir(dir.path()).filePath(QStringLiteral("time card.csv"));
        const QDate to = currentTime().date().addDays(-1);
        const QDate from = to.addDays(-6);
        const Run r = zelctl({QStringLiteral("export"), QStringLiteral("Time Card"),
                              QStringLiteral("--database"), file, QStringLiteral("--from"),
                              from.toString(Qt::ISODate), QStringLiteral("--to"),
                              to.toString(QStringLiteral("M/d/yyyy")), QStringLiteral("--format"),
                              QStringLiteral("csv"), QStringLiteral("-o"), csv});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        auto db = Database::open(file, OpenOptions{});
        QVERIFY(db);
        const int expected =
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM HoursWorked h JOIN UserInfo u ON "
                                      "u.UserId = h.UserId WHERE date(h.TimeIn) BETWEEN ? AND ?"),
                       {from.toString(Qt::ISODate), to.toString(Qt::ISODate)})
                .toInt();
        QVERIFY(expected > 10);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), expected + 1);
        QVERIFY2(lines.first().startsWith(QLatin1String("Employee,ID,Date")), qPrintable(lines[0]));
        static const QRegularExpression date(QStringLiteral(",(\\d\\d/\\d\\d/\\d{4}),"));
        for (const QString& l : lines.mid(1)) {
            const QDate d =
                QDate::fromString(date.match(l).captured(1), QStringLiteral("MM/dd/yyyy"));
            QVERIFY2(d >= from && d <= to, qPrintable(l));
        }
    }

    // The engine account: a password given on standard input checks against the account file
    // and stands in the settings, whose other lines stay; an account already set up is
    // replaced only when asked, and then by a generated password.
    void setup()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("etc"));
        QVERIFY(QDir().mkpath(folder));
        const QString conf = QDir(folder).filePath(InstallSettings::fileName());
        {
            QFile f(conf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("SerialPort2=/dev/ttyUSB7\n");
        }
        Run r = zelctl({QStringLiteral("setup"), QStringLiteral("clerk"),
                        QStringLiteral("--folder"), folder, QStringLiteral("--password-stdin")},
                       "pa:ss word\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(AccountFile::check(folder, QStringLiteral("clerk"), QStringLiteral("pa:ss word")));
        QVERIFY(!AccountFile::check(folder, QStringLiteral("clerk"), QStringLiteral("pa:ss")));
        InstallSettings s = InstallSettings::load(folder);
        QCOMPARE(s.databaseUser, QStringLiteral("clerk"));
        QCOMPARE(s.databasePassword, QStringLiteral("pa:ss word"));
        QCOMPARE(s.serialPort(2), QStringLiteral("/dev/ttyUSB7"));
        for (const QString& name : {InstallSettings::fileName(), AccountFile::fileName()})
            QCOMPARE(QFileInfo(QDir(folder).filePath(name)).permissions() &
                         (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup),
                     QFile::Permissions());

        const QByteArray before = fileHash(conf);
        r = zelctl(
            {QStringLiteral("setup"), QStringLiteral("boss"), QStringLiteral("--folder"), folder});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("--replace")), qPrintable(r.err));
        QCOMPARE(fileHash(conf), before);
        r = zelctl({QStringLiteral("setup"), QStringLiteral("boss"), QStringLiteral("--folder"),
                    folder, QStringLiteral("--replace"), QStringLiteral("--password-stdin")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("No password")), qPrintable(r.err));
        QCOMPARE(fileHash(conf), before);

        r = zelctl({QStringLiteral("setup"), QStringLiteral("boss"), QStringLiteral("--folder"),
                    folder, QStringLiteral("--replace")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        s = InstallSettings::load(folder);
        QCOMPARE(s.databaseUser, QStringLiteral("boss"));
        QCOMPARE(s.databasePassword.size(), 24);
        QVERIFY(AccountFile::check(folder, QStringLiteral("boss"), s.databasePassword));
        QVERIFY(!r.out.contains(s.databasePassword) && !r.err.contains(s.databasePassword));

        // The station's settings go to the station's group (here a machine without it says so).
        const QString station = dir.filePath(QStringLiteral("station"));
        QVERIFY(QDir().mkpath(station));
        r = zelctl({QStringLiteral("setup"), QStringLiteral("kiosk"), QStringLiteral("--for"),
                    QStringLiteral("station"), QStringLiteral("--folder"), station});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(InstallSettings::load(station).databaseUser, QStringLiteral("kiosk"));
        if (!getgrnam("zelmora-station"))
            QVERIFY2(r.err.contains(QLatin1String("there is no group zelmora-station")),
                     qPrintable(r.err));
        else
            QCOMPARE(QFileInfo(QDir(station).filePath(InstallSettings::fileName())).groupId(),
                     uint(getgrnam("zelmora-station")->gr_gid));
    }

    void exportRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown report") << QStringList{"No Such Report"} << 1 << "no report";
        QTest::newRow("bad date") << QStringList{"Time Card", "--from", "2024-02-30"} << 2
                                  << "valid date";
        QTest::newRow("unknown variable")
            << QStringList{"Time Card", "--var", "Shift=2"} << 2 << "no variable \"Shift\"";
        QTest::newRow("unknown format")
            << QStringList{"Time Card", "--format", "xlsx"} << 2 << "Unknown format";
        QTest::newRow("empty start")
            << QStringList{"Time Card", "--from", ""} << 2 << "--from wants a date";
        QTest::newRow("start after end")
            << QStringList{"Time Card", "--from", "2024-03-10", "--to", "3/1/2024"} << 2
            << "is after --to";
    }
    void exportRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString file = demoCopy(dir, QStringLiteral("demo.zmr"));
        const QString out = QDir(dir.path()).filePath(QStringLiteral("out.csv"));
        QStringList full = QStringList{QStringLiteral("export")} + args;
        if (!args.contains(QLatin1String("--format")))
            full << QStringLiteral("--format") << QStringLiteral("csv");
        full << QStringLiteral("--database") << file << QStringLiteral("-o") << out;
        const Run r = zelctl(full);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
    }
};

ZEL_TEST_MAIN(TestZelctl)
#include "tst_zelctl.moc"
