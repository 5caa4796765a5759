#pragma once

#include <QString>

// Why this account cannot use the installation's settings or account file, as a message for a
// person: which file, why (missing, not readable, not in the group that may read it) and the
// commands that mend it. Empty when the file can be read. Looks only with stat() and access().
QString installationFileProblem(const QString& path, const QString& program);

// The account this process runs as, by name (its number when it has none).
QString processAccountName();
// True when this process runs with the group (its own or a supplementary one).
bool processInGroup(uint gid);
