#pragma once

#include <QString>

// True when a SQLite database file is open in some program: its -wal or -shm file is there
// (every connection to a WAL database keeps them while it is open), or another process holds a
// lock on it. Such a file must not be replaced or have its journal removed.
bool databaseFileInUse(const QString& path);
