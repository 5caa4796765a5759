/*
 * Gives Database::open a row of unsuitable files and checks that each is refused with a message
 * and left as it was. Every case has a function that makes its file, several of them from the
 * bytes of one good database. A digest taken before the attempt is compared with one taken after
 * the database object is gone. The case on a memory file system may also open, provided it carries
 * a warning. Each case adds a line to the caller's report, and one bad result makes the whole run
 * return false.
 */
#include "Soak.h"

#include "Database.h"
#include "Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>

namespace soak {

namespace {
// What a path holds: the bytes of a file, or the names in a folder, and whatever the engine
// would put beside it.
QByteArray fingerprint(const QString& path)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    const QFileInfo fi(path);
    if (fi.isDir()) {
        // Only names count for a folder, hidden ones included, so a file created inside changes
        // the digest but a change within a file does not.
        h.addData(QDir(path).entryList(QDir::AllEntries | QDir::Hidden).join(u'/').toUtf8());
    } else {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            h.addData(f.readAll());
    }
    // These are the side files SQLite uses. If an attempt left cut.zmr-wal behind, its mark would
    // turn from "-wal0" to "-wal1" and the digests would differ.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        h.addData(QByteArray(suffix) +
                  (QFileInfo::exists(path + QLatin1String(suffix)) ? "1" : "0"));
    return h.result();
}

// A short write counts as failure. Empty input succeeds, with 0 bytes written of 0, which the
// zero-byte case relies on.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An empty result means the file could not be made or read; runBadFiles() then fails from the
// start.
QByteArray goodDatabase(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("good.zmr"));
    createDatabaseFile(path);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another program's database: SQLite, with tables of its own.
bool foreignDatabase(const QString& path)
{
    // A connection name of its own leaves the default connection alone.
    const QString name = QStringLiteral("soak-foreign");
    bool ok = false;
    {
        // Both the connection and the query must be gone before removeDatabase(), or Qt warns that
        // the connection is still in use; hence the inner block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            ok =
                q.exec(QStringLiteral("CREATE TABLE songs (id INTEGER PRIMARY KEY, title TEXT)")) &&
                q.exec(QStringLiteral("INSERT INTO songs (title) VALUES ('one')"));
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
} // namespace

bool runBadFiles(QStringList& report)
{
    QTemporaryDir dir;
    // /dev/shm is the memory file system on Linux. Where the folder can't be created, the last
    // case is reported as not made and the run fails.
    QTemporaryDir shm(QStringLiteral("/dev/shm/zelmora-soak-XXXXXX"));
    const QByteArray good = goodDatabase(dir.path());
    struct Case
    {
        QString name;
        std::function<QString()> make; // returns the path, empty when it could not be made
        bool warnOnly = false;         // a database that may open, with a warning
    };
    auto inDir = [&](const QString& file) { return QDir(dir.path()).filePath(file); };
    // The functions capture the folders and the good bytes by reference and run one by one in the
    // loop below, while those locals still exist.
    const QList<Case> cases = {
        {QStringLiteral("zero-byte file"),
         [&] { return writeBytes(inDir("empty.zmr"), {}) ? inDir("empty.zmr") : QString(); }},
        {QStringLiteral("random bytes"),
         [&] {
             QByteArray b(64 * 1024, '\0');
             for (char& c : b)
                 c = char(QRandomGenerator::global()->bounded(256));
             return writeBytes(inDir("noise.zmr"), b) ? inDir("noise.zmr") : QString();
         }},
        {QStringLiteral("truncated database"),
         [&] {
             // The first third keeps the header of a real database but lacks the later pages: of
             // 90000 bytes, 30000 would stay.
             return writeBytes(inDir("cut.zmr"), good.left(good.size() / 3)) ? inDir("cut.zmr")
                                                                             : QString();
         }},
        {QStringLiteral("another program's database"),
         [&] { return foreignDatabase(inDir("songs.db")) ? inDir("songs.db") : QString(); }},
        {QStringLiteral("read-only file"),
         [&] {
             // The bytes are written first, since the file can't be opened for writing once the
             // permission is gone.
             const QString p = inDir("readonly.zmr");
             return writeBytes(p, good) &&
                            QFile::setPermissions(p, QFile::ReadOwner | QFile::ReadGroup)
                        ? p
                        : QString();
         }},
        {QStringLiteral("a directory"),
         [&] { return QDir(dir.path()).mkdir("folder.zmr") ? inDir("folder.zmr") : QString(); }},
        {QStringLiteral("file on a memory file system"),
         [&] {
             const QString p = QDir(shm.path()).filePath(QStringLiteral("shm.zmr"));
             return shm.isValid() && writeBytes(p, good) ? p : QString();
         },
         true},
    };
    bool allGood = !good.isEmpty();
    report << QStringLiteral("%1 | %2 | %3 | %4")
                  .arg(QStringLiteral("bad file").leftJustified(30),
                       QStringLiteral("result").leftJustified(8),
                       QStringLiteral("untouched").leftJustified(9), QStringLiteral("message"));
    for (const Case& c : cases) {
        const QString path = c.make();
        if (path.isEmpty()) {
            report << QStringLiteral("%1 | could not be made").arg(c.name.leftJustified(30));
            allGood = false;
            continue;
        }
        // Taken after the file is made, so that only what the attempt to open it does can make a
        // difference.
        const QByteArray before = fingerprint(path);
        QString error;
        OpenFailure failure = OpenFailure::None;
        QString result;
        QString message;
        {
            // The block ends the database's life before the second digest, so what closing it
            // writes or removes is included.
            auto db = Database::open(path, OpenOptions{}, &error, &failure);
            if (!db) {
                result = QStringLiteral("refused");
                message = error;
            } else if (!db->warning().isEmpty()) {
                result = QStringLiteral("warned");
                message = db->warning();
            } else {
                result = QStringLiteral("OPENED");
            }
        }
        // A warned database is one of ours and is used: only the refused ones must stay as
        // they were, byte for byte, with nothing created beside them.
        const bool untouched = c.warnOnly || fingerprint(path) == before;
        // A refusal without a message fails, and so does a plain opening, whose message stays
        // empty. A warning passes only in the memory file system case, where a refusal passes too.
        const bool ok = untouched && !message.isEmpty() &&
                        (result == QLatin1String("refused") ||
                         (c.warnOnly && result == QLatin1String("warned")));
        allGood = allGood && ok;
        // simplified() turns line breaks into spaces, keeping each case on one line of the table.
        report << QStringLiteral("%1 | %2 | %3 | %4")
                      .arg(c.name.leftJustified(30), result.leftJustified(8),
                           QString::fromLatin1(c.warnOnly ? "n/a" : (untouched ? "yes" : "NO"))
                               .leftJustified(9),
                           message.simplified());
    }
    return allGood;
}

} // namespace soak
