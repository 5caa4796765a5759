#include "StationRefresh.h"

#include "OfflineForwarder.h"
#include "OfflineQueue.h"

StationRefresh::StationRefresh(const QString& location, const OpenOptions& options,
                               const QString& queuePath, const QString& stationName,
                               QObject* parent)
    : QObject(parent), m_location(location), m_options(options), m_queuePath(queuePath),
      m_stationName(stationName)
{
    if (Database::isServerAddress(location)) {
        // A server away now still gives the thread its connection, made at first use.
        m_options.openUnreachable = true;
    } else {
        // A SQLite station's refresh only reads the names.
        m_options.readOnly = true;
        m_queuePath.clear();
    }
    m_thread.setObjectName(QStringLiteral("station refresh"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

StationRefresh::~StationRefresh()
{
    // The connections go on the thread that made them, after any round still running.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_queue.reset();
            m_db.reset();
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

void StationRefresh::request(int work)
{
    m_waiting |= work;
    if (!m_running)
        startRound();
}

void StationRefresh::startRound()
{
    m_running = true;
    const int work = m_waiting;
    m_waiting = 0;
    QMetaObject::invokeMethod(
        m_context,
        [this, work] {
            auto result = std::make_shared<StationRefreshResult>(runRound(work));
            QMetaObject::invokeMethod(
                this, [this, result] { finishRound(std::move(*result)); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void StationRefresh::finishRound(StationRefreshResult result)
{
    m_running = false;
    ++m_rounds;
    if (m_handler)
        m_handler(std::move(result));
    if (m_waiting != 0 && !m_running)
        startRound();
}

StationRefreshResult StationRefresh::runRound(int work)
{
    StationRefreshResult r;
    QString error;
    if (!m_db) {
        m_db = Database::open(m_location, m_options, &error);
        if (!m_db) {
            qWarning("%s", qPrintable(error));
            return r;
        }
    }
    if (!m_queuePath.isEmpty() && !m_queue) {
        m_queue = OfflineQueue::open(m_queuePath, &error);
        if (m_queue)
            m_queue->setStationName(m_stationName);
        else
            qWarning("%s", qPrintable(error));
    }
    // A connection that died since the last round (a server restarted) is found dead by the
    // round's first statement: the round is then made once more, on a connection made again.
    for (int pass = 0; pass < 2; ++pass) {
        const bool wasLost = m_db->connectionLost();
        r = StationRefreshResult();
        // One attempt: a server that does not answer costs one time-out per pass.
        const Database::Attempt attempt(*m_db);
        if ((work & CatchUp) && m_queue)
            OfflineForwarder(*m_db, *m_queue).catchUp();
        if ((work & Names) && !m_db->connectionLost()) {
            r.namesRead = readEmployeeNames(*m_db, r.names);
            // The site's zone as the administration may have changed it since.
            const QVariant zone = m_db->scalar(QStringLiteral("SELECT SiteTimeZone FROM Config"));
            if (zone.isValid())
                r.siteZone = zone.toString();
        }
        r.serverAnswered = !m_db->connectionLost();
        if (r.serverAnswered || wasLost)
            break;
    }
    r.queueEmpty = !m_queue || m_queue->count() == 0;
    return r;
}
