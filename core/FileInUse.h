#pragma once

#include <QString>

class QSqlDatabase;

// A SQLite database's files, handled so that this process never drops the engine's locks.
// On Linux the locks SQLite takes are POSIX advisory locks, and closing ANY descriptor of a
// file drops every such lock the process holds on it. So nothing here opens a database that
// this process already has open: whether it is open is told from a list kept by the engine's
// connections, and everything else is read with stat().

// True when a SQLite database file is open in this process or in another one (another process
// holds a lock on it). Such a file must not be replaced or have its journal removed.
bool databaseFileInUse(const QString& path);

// The connections of this process note the files they hold, by device and inode.
void noteDatabaseOpened(const QString& path);
void noteDatabaseClosed(const QString& path);
bool databaseOpenHere(const QString& path);

// Which write-ahead log and shared-memory file a connection works with. A program that lost
// its locks may find them deleted under it (another program closing the database believed it
// was the last) or replaced by new ones; its writes would then go into a file nobody reads.
struct JournalFiles
{
    quint64 walDevice = 0;
    quint64 walInode = 0;
    quint64 shmInode = 0;
    bool present = false; // both files were there
    bool operator==(const JournalFiles& o) const
    {
        return present == o.present && walDevice == o.walDevice && walInode == o.walInode &&
               shmInode == o.shmInode;
    }
};
JournalFiles journalFiles(const QString& path);

// Keeps the write-ahead log when this connection closes last (emptied, never deleted), so
// that no program deletes a log that another one, having lost its locks, still writes into.
bool keepJournalOnClose(QSqlDatabase& db);
// Closing will not copy the log into the database: used when the log is no longer the one on
// disk, whose pages would overwrite newer ones.
void skipCheckpointOnClose(QSqlDatabase& db);
