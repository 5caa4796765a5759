/*
 * Hashes and checks passwords with libsodium. Each hashing function treats letter case exactly as
 * its matching check does, and both sides end in hash and verify, which first make sure the
 * library is initialised.
 */
#include "Passwords.h"

#include <QStringList>
#include <sodium.h>

namespace Passwords {

static bool ready()
{
    // sodium_init gives 0 the first time, 1 when already done and -1 on failure; the static keeps
    // that one answer for the whole run.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QString hash(const QString& plain)
{
    if (!ready())
        return {};
    const QByteArray pw = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verify(const QString& storedHash, const QString& plain)
{
    if (!ready() || storedHash.isEmpty())
        return false;
    const QByteArray h = storedHash.toLatin1();
    const QByteArray pw = plain.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                    static_cast<unsigned long long>(pw.size())) == 0;
}

QString hashEmployee(const QString& plain)
{
    return hash(plain.toUpper());
}

bool verifyEmployee(const QVariant& stored, const QString& typed)
{
    if (stored.isNull() || !stored.isValid())
        return false;
    return verify(stored.toString(), typed.toUpper());
}

QString hashAdmin(const QString& plain)
{
    return hash(plain) + QLatin1Char('\n') + hash(plain.toUpper());
}

bool isAdminSet(const QVariant& stored)
{
    return !stored.isNull() && !stored.toString().isEmpty();
}

bool verifyAdminExact(const QVariant& stored, const QString& typed)
{
    if (!isAdminSet(stored))
        return false;
    return verify(stored.toString().section(QLatin1Char('\n'), 0, 0), typed);
}

bool verifyAdminFolded(const QVariant& stored, const QString& typed)
{
    if (!isAdminSet(stored))
        return false;
    // A stored value without a line break has no second section, so verify gets an empty hash and
    // answers false.
    return verify(stored.toString().section(QLatin1Char('\n'), 1, 1), typed.toUpper());
}

} // namespace Passwords
