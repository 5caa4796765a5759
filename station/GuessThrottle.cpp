/*
 * Keeps a failure count and an earliest next try for each employee in one hash: recordFailure sets
 * the time that secondsToWait later measures, and recordSuccess drops the entry.
 */
#include "GuessThrottle.h"

#include <algorithm>

qint64 GuessThrottle::delayAfter(int failures)
{
    if (failures < kFreeTries)
        return 0;
    // The fifth failure gives 1 s (2^0), the eighth 8 s and the eleventh 64 s, cut to 60. Capping
    // the exponent also keeps the shift in range for a very high count.
    const int doublings = std::min(failures - kFreeTries, 6); // 2^6 already exceeds a minute
    return std::min<qint64>(qint64(1) << doublings, kMaxDelaySecs);
}

qint64 GuessThrottle::secondsToWait(const QString& userId, const DateTime& now) const
{
    const auto it = m_entries.constFind(userId);
    if (it == m_entries.constEnd() || it->failures < kFreeTries)
        return 0;
    // Bounded, so a clock set back does not stretch the wait.
    return std::clamp<qint64>(it->nextTry.seconds() - now.seconds(), 0, kMaxDelaySecs);
}

void GuessThrottle::recordFailure(const QString& userId, const DateTime& now)
{
    // The first failure creates the entry here with a count of zero, so it must be counted before
    // the delay is worked out.
    Entry& e = m_entries[userId];
    ++e.failures;
    e.nextTry = now.addSecs(delayAfter(e.failures));
}

void GuessThrottle::recordSuccess(const QString& userId)
{
    m_entries.remove(userId);
}

int GuessThrottle::failures(const QString& userId) const
{
    return m_entries.value(userId).failures;
}
