#pragma once

#include <QString>

// How a server connection protects its login. On the local machine (127.0.0.1, localhost, a
// socket folder) TLS is used when the server offers it ("prefer"); towards another host the
// server must prove who it is ("verify-full" against the root certificate), so a fake server on
// the path cannot ask for the password in clear. Channel binding is required wherever TLS is
// certain, which ties the SCRAM login to that TLS session.
QString defaultSslMode(const QString& host);
// The driver's connect options: time-out, TLS mode, root certificate, channel binding.
QString serverConnectOptions(const QString& host, const QString& sslMode,
                             const QString& sslRootCert);
