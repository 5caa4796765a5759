#include "ServerConnection.h"

#include <QStringList>

namespace {
bool isLocal(const QString& host)
{
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) ||
           host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}
} // namespace

QString defaultSslMode(const QString& host)
{
    return isLocal(host) ? QStringLiteral("prefer") : QStringLiteral("verify-full");
}

QString serverConnectOptions(const QString& host, const QString& sslMode,
                             const QString& sslRootCert)
{
    const QString mode = sslMode.trimmed().isEmpty() ? defaultSslMode(host) : sslMode.trimmed();
    QStringList options{QStringLiteral("connect_timeout=10"), QStringLiteral("sslmode=") + mode};
    if (!sslRootCert.trimmed().isEmpty())
        options << QStringLiteral("sslrootcert=") + sslRootCert.trimmed();
    const bool tlsCertain = mode == QLatin1String("require") ||
                            mode == QLatin1String("verify-ca") ||
                            mode == QLatin1String("verify-full");
    if (tlsCertain)
        options << QStringLiteral("channel_binding=require");
    return options.join(QLatin1Char(';'));
}
