#pragma once

#include <QString>
#include <QVariant>

// Salted one-way hashes (Argon2id). Nothing compares or stores a plain password.
namespace Passwords {
QString hash(const QString& plain);
bool verify(const QString& storedHash, const QString& plain);

// Employee passwords: the typed text folded to upper case. A Null stored value never matches;
// the hash of the empty text matches an empty typed password.
QString hashEmployee(const QString& plain);
bool verifyEmployee(const QVariant& stored, const QString& typed);

// The administrator password: one hash of the exact text and one of the folded text, stored
// together in Config.AdminPassword.
QString hashAdmin(const QString& plain);
bool isAdminSet(const QVariant& stored);
bool verifyAdminExact(const QVariant& stored, const QString& typed);  // letter case significant
bool verifyAdminFolded(const QVariant& stored, const QString& typed); // without letter case
} // namespace Passwords
