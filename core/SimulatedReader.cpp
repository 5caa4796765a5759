/*
 * Acts as a fingerprint reader fed from a queue of prepared placements and a held finger. Both
 * placement calls go through place(), which takes a placement or waits for one in a nested event
 * loop, then leaves the outcome in m_lastPlacement and a successful scan in m_lastImage for the
 * Complete call to judge. The Start calls reset this state, so the order is Start, placements,
 * Complete. Enrollment gathers its scans in m_enrollScans, while verification looks at the latest
 * scan alone.
 */
#include "SimulatedReader.h"

#include "FingerMatcher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {
// A template must cover this much of its window (in tenths) to be compared at all, as matching
// does.
constexpr int kUsableTenths = 4;

std::function<void(SimulatedReader&)>& waitHook()
{
    // One hook shared by all readers, built on first use so that it can be set even during static
    // initialization.
    static std::function<void(SimulatedReader&)> hook;
    return hook;
}
} // namespace

SimulatedReader::SimulatedReader(QObject* parent) : QObject(parent)
{
}

void SimulatedReader::setWaitHook(std::function<void(SimulatedReader&)> hook)
{
    waitHook() = std::move(hook);
}

void SimulatedReader::placeFinger(const QString& key, int times)
{
    for (int i = 0; i < times; ++i)
        m_queue.enqueue({kPlaceCaptured, key});
    // Signalled once after the whole batch is queued, so a waiting place() finds all of it.
    emit placementsChanged();
}

void SimulatedReader::failNextPlacement(Failure failure)
{
    m_queue.enqueue(
        {failure == Failure::Timeout ? qint16(kPlaceTimeout) : qint16(kPlaceVideoError), {}});
    emit placementsChanged();
}

void SimulatedReader::holdFinger(const QString& key)
{
    m_held = key;
    emit placementsChanged();
}

void SimulatedReader::releaseFinger()
{
    m_held.clear();
    emit placementsChanged();
}

void SimulatedReader::clearPlacements()
{
    m_queue.clear();
    m_held.clear();
    emit placementsChanged();
}

// Leaves p untouched when it returns false. A queued placement is used up, but a held finger stays
// and can be taken again and again.
bool SimulatedReader::takePlacement(Placement& p)
{
    if (!m_queue.isEmpty()) {
        p = m_queue.dequeue();
        emit placementsChanged();
        return true;
    }
    if (!m_held.isEmpty()) {
        p = {kPlaceCaptured, m_held};
        return true;
    }
    return false;
}

qint16 SimulatedReader::place()
{
    Placement p;
    if (!takePlacement(p)) {
        // Nobody has put a finger down yet: wait for one as a reader would, but keep the
        // user interface (and the reader panel) running meanwhile.
        if (QCoreApplication::instance()) {
            const int units = m_params[0] > 0 ? m_params[0] : 15;
            m_waiting = true;
            emit waitingChanged(true);
            if (waitHook())
                waitHook()(*this);
            // The hook may itself have placed a finger. Its signal came before the connection
            // below exists, so without this check the loop would sit out the full time-out.
            if (m_queue.isEmpty() && m_held.isEmpty()) {
                QEventLoop loop;
                QTimer timer;
                timer.setObjectName(QStringLiteral("tmrPlacement"));
                timer.setParent(this); // so that a test finds it and drives it
                timer.setSingleShot(true);
                QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
                QObject::connect(this, &SimulatedReader::placementsChanged, &loop, [&] {
                    // placementsChanged also comes from releaseFinger() and clearPlacements(),
                    // which leave nothing to take and must not end the wait.
                    if (!m_queue.isEmpty() || !m_held.isEmpty())
                        loop.quit();
                });
                timer.start(units * msPerTimeoutUnit);
                loop.exec();
            }
            m_waiting = false;
            emit waitingChanged(false);
        }
        // Still nothing after the wait counts as a time-out. Without an application object no
        // event loop can run, so the time-out is then reported at once.
        if (!takePlacement(p))
            p = {kPlaceTimeout, {}};
    }
    m_lastPlacement = p.result;
    if (p.result != kPlaceCaptured)
        return p.result;
    // The counter is not set back between sessions, so each capture passes a new number even for
    // the same finger.
    m_lastImage = VirtualFinger::scan(p.key, ++m_scanCounter);
    m_lastKey = p.key;
    m_hasCapture = true;
    emit captured(p.key);
    return kPlaceCaptured;
}

// Drops an enrollment or capture under way but keeps the parameters, the queue and the held
// finger, so placements prepared beforehand still count.
qint16 SimulatedReader::IBE_WIN_Initialization()
{
    m_enrollScans.clear();
    m_hasCapture = false;
    m_attempts = 0;
    return kReaderReady;
}

void SimulatedReader::IBE_WIN_SetSysParam(const ReaderParams& p)
{
    m_params = p;
}

void SimulatedReader::IBE_WIN_GetSysParam(ReaderParams& p)
{
    p = m_params;
}

void SimulatedReader::IBE_WIN_EnrollStart()
{
    m_enrollScans.clear();
    m_hasCapture = false;
    // Without this, a time-out from an earlier session would be reported as the reason for a new
    // enrollment that ends with too few scans.
    m_lastPlacement = kPlaceCaptured;
}

void SimulatedReader::IBE_WIN_VerifyStart(const ReaderTemplate& t)
{
    m_verifyTemplate = t;
    m_attempts = 0;
    m_hasCapture = false;
    m_lastPlacement = kPlaceCaptured;
    // Stays -1 until a VerifyComplete gets as far as comparing.
    m_lastScore = -1;
}

qint16 SimulatedReader::IBE_WIN_EnrollPlcFngr()
{
    const qint16 r = place();
    if (r == kPlaceCaptured)
        m_enrollScans << m_lastImage;
    return r;
}

qint16 SimulatedReader::IBE_WIN_VerifyPlcFngr()
{
    return place();
}

void SimulatedReader::IBE_WIN_EnrollRmvFngr()
{
    // A virtual finger leaves the glass as soon as it is asked to.
}

void SimulatedReader::IBE_WIN_VerifyRmvFngr()
{
}

void SimulatedReader::IBE_WIN_EnrollComplete(EnrollRecord& r)
{
    r = EnrollRecord{};
    const int needed = std::max<int>(1, m_params[4]);
    if (m_enrollScans.size() < needed) {
        // The last placement decides the status. With four scans needed, three good ones and then
        // a time-out give kEnrollTimeout; three good ones and no further placement give
        // kEnrollFailure.
        r.status = m_lastPlacement == kPlaceTimeout      ? qint16(kEnrollTimeout)
                   : m_lastPlacement == kPlaceVideoError ? qint16(kEnrollHardware)
                                                         : qint16(kEnrollFailure);
        m_enrollScans.clear();
        return;
    }
    int minScore = 0, minQuality = 0;
    // A single scan has no other to agree with, so minScore counts only when more than one is
    // needed. The usable share is tested in percent: 39 gives 390, below 400, and is refused; 40
    // passes.
    const ReaderTemplate t = FingerMatch::makeTemplate(m_enrollScans, &minScore, &minQuality);
    m_enrollScans.clear();
    // Set before the checks, so that lastQuality() also tells how poor a refused enrollment was.
    m_lastQuality = minQuality;
    // Scans that disagree (another finger placed half way) or too poor to trust make no template.
    if (minQuality < m_params[2] || (needed > 1 && minScore < m_params[1]) ||
        FingerMatch::usableShare(t) * 10 < kUsableTenths * 100) {
        r.status = kEnrollFailure;
        return;
    }
    r.status = kEnrollOk;
    r.data = t;
    r.data[600] = 0;
}

void SimulatedReader::IBE_WIN_VerifyComplete(VerifyRecord& r)
{
    // Attempts without a capture count too. With slot 5 at 3, the fourth call after VerifyStart is
    // refused even if the finger would match.
    ++m_attempts;
    const bool hadCapture = m_hasCapture;
    // A scan serves one Complete only; a second call without a new placement must not match the
    // old image again.
    m_hasCapture = false;
    if (!hadCapture) {
        r.status =
            m_lastPlacement == kPlaceVideoError ? qint16(kVerifyVideo) : qint16(kVerifyTimeout);
        return;
    }
    if (!FingerMatch::checksumOk(m_verifyTemplate)) {
        r.status = kVerifyChecksum;
        return;
    }
    if (m_params[5] > 0 && m_attempts > m_params[5]) {
        r.status = kVerifyFailure;
        return;
    }
    const FingerMatch::Features live = FingerMatch::extractFeatures(m_lastImage);
    m_lastQuality = live.quality;
    m_lastScore = FingerMatch::matchTemplate(m_verifyTemplate, live).score;
    if (live.quality < m_params[2]) {
        r.status = kVerifyNoMatch;
        return;
    }
    // The stricter threshold wins: 90 and 0 need a score of 90, 90 and 120 need 120.
    const int needed = std::max<int>(m_params[1], m_params[3]);
    r.status = m_lastScore >= needed ? qint16(kVerifyMatch) : qint16(kVerifyNoMatch);
}

void SimulatedReader::IBE_WIN_GetBinaryImage(QByteArray& buffer)
{
    // The caller gets a buffer of full size in either case, all zeros when there is no scan yet.
    buffer.fill('\0', kFingerImageBytes);
    if (m_lastImage.size() == kFingerImageBytes)
        buffer = m_lastImage;
}
