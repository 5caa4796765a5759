#pragma once

// What every screenshot tool does: a fresh demo database to draw from, and PNG files written
// into the folder named on the command line.
#include "Database.h"
#include "DemoData.h"
#include "FingerprintReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <memory>

namespace Shots {

inline QString& outDir()
{
    static QString dir = QStringLiteral(".");
    return dir;
}

inline int& failures()
{
    static int n = 0;
    return n;
}

// Takes the output folder from the arguments and makes sure it exists. The windows are drawn as
// the demo installation shows them, with the simulated reader it names (and its warning mark).
inline void begin(int argc, char** argv)
{
    FingerprintReader::configure(QStringLiteral("simulated"));
    if (argc > 1)
        outDir() = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir());
}

inline void save(QWidget& w, const QString& name)
{
    const QString file = QDir(outDir()).filePath(name + QStringLiteral(".png"));
    if (!w.grab().save(file)) {
        QTextStream(stderr) << "could not write " << file << "\n";
        ++failures();
    }
}

// The demo database, made in tmp and opened; nullptr (with the reason printed) on failure.
inline std::unique_ptr<Database> openDemo(const QTemporaryDir& tmp)
{
    const QString path = tmp.filePath(QStringLiteral("Demo.zmr"));
    QString error;
    if (!createDemoDatabase(path, &error)) {
        QTextStream(stderr) << "demo database: " << error << "\n";
        return nullptr;
    }
    std::unique_ptr<Database> db = Database::open(path, OpenOptions{}, &error);
    if (!db)
        QTextStream(stderr) << "open: " << error << "\n";
    return db;
}

} // namespace Shots
