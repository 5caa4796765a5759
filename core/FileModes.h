#pragma once

// The programs' files hold password hashes, fingerprint templates and addresses: nothing they
// create may be readable by other users. Called first thing in every program and tool.
void restrictNewFileModes(); // umask 027: new files 0640 at most, folders 0750

class QByteArray;
class QString;

// Writes a whole file that holds secrets (server password, password hashes): the data goes into
// a temporary file beside `path` that is 0640 before its first byte, whatever the umask, and
// then replaces `path` in one rename. On failure `path` is untouched and nothing is left behind.
bool writePrivateFile(const QString& path, const QByteArray& data, QString* error = nullptr);
