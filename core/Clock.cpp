/*
 * Supplies the current moment from the system's UTC seconds, an installed clock or a corrected
 * one.
 */
#include "Clock.h"

#include <QDateTime>

namespace {
Clock g_systemClock;
Clock* g_clock = nullptr;
} // namespace

Moment Clock::moment() const
{
    return site::fromUtcSeconds(QDateTime::currentSecsSinceEpoch());
}

Clock& Clock::instance()
{
    return g_clock ? *g_clock : g_systemClock;
}

void Clock::setInstance(Clock* clock)
{
    g_clock = clock;
}

Moment OffsetClock::baseMoment() const
{
    return m_base ? m_base->moment() : g_systemClock.moment();
}

Moment OffsetClock::moment() const
{
    // A base clock 30 seconds ahead has 30 seconds taken off.
    return site::fromUtcSeconds(baseMoment().utcSeconds() - aheadSecs());
}
