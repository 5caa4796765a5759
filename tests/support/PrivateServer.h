#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL cluster of one test's own, on 127.0.0.1 and a free port, which the test may stop
// and restart: the shared test server must never be. It holds one Zelmora database owned
// by a plain login (the programs refuse a superuser). Stopped and removed when the object goes.
class PrivateServer
{
public:
    PrivateServer() = default;
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // The folder of the server programs; empty when none are installed.
    static QString binFolder();

    // initdb, start, and the Zelmora database with its schema.
    bool start();
    bool stop();
    bool startAgain();
    bool restart();

    QString error() const { return m_error; }
    int port() const { return m_port; }
    // postgresql://zelapp@127.0.0.1:<port>/zelmora, or through another port (a proxy).
    QString address(int port = 0) const;
    QString password() const { return m_password; }
    // Runs SQL as the cluster's superuser in the Zelmora database.
    bool runAsAdmin(const QString& sql);

private:
    bool pgctl(const QStringList& args);
    bool run(const QString& program, const QStringList& args, bool asServer = true);
    QTemporaryDir m_dir;
    QString m_bin;
    QString m_data;
    QString m_password;
    QString m_error;
    int m_port = 0;
    bool m_running = false;
};
