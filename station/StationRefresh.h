#pragma once

#include "Database.h"
#include "EmployeeNames.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OfflineQueue;

// What one round of the station's background work found.
struct StationRefreshResult
{
    bool namesRead = false;
    std::vector<EmployeeName> names; // the server's name list, when namesRead
    bool serverAnswered = false;     // the server answered this round
    bool queueEmpty = true;          // nothing is left queued for the server
    std::optional<QString> siteZone; // Config.SiteTimeZone, when the server answered
};

// The station's idle work on a connection and a thread of its own, so that the window never
// waits for the server: the name list, the queued punches sent and the queue file's cache taken
// (a station on a server); while the server is away each round is also the probe for its
// return. Requests made
// while a round runs are gathered into one more round. The result is handed to the callback on
// the thread that made this object, in one piece.
class StationRefresh : public QObject
{
public:
    enum Work
    {
        Names = 1,   // read the name list
        CatchUp = 2, // send the queue, take the cache, report the queue (a queue file only)
    };
    // Opens nothing yet: the connections are made on the thread, at its first round. queuePath
    // empty: no queue file (a station on a SQLite file, whose refresh only reads).
    StationRefresh(const QString& location, const OpenOptions& options, const QString& queuePath,
                   const QString& stationName, QObject* parent = nullptr);
    ~StationRefresh() override;
    StationRefresh(const StationRefresh&) = delete;
    StationRefresh& operator=(const StationRefresh&) = delete;

    void setResultHandler(std::function<void(StationRefreshResult)> handler)
    {
        m_handler = std::move(handler);
    }
    // Asks for a round of the given work (a combination of Work); returns at once.
    void request(int work);
    // A round runs or waits to run.
    bool busy() const { return m_running || m_waiting != 0; }
    // Rounds finished so far.
    int rounds() const { return m_rounds; }

private:
    void startRound();
    void finishRound(StationRefreshResult result);
    // On the thread.
    StationRefreshResult runRound(int work);

    QString m_location;
    OpenOptions m_options;
    QString m_queuePath;
    QString m_stationName;
    std::function<void(StationRefreshResult)> m_handler;
    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread
    std::unique_ptr<Database> m_db;
    std::unique_ptr<OfflineQueue> m_queue;
    bool m_running = false;
    int m_waiting = 0;
    int m_rounds = 0;
};
