/*
 * Hands out the clock in force: the one last installed, or the system clock without one.
 */
#include "Clock.h"

namespace {
Clock g_systemClock;
Clock* g_clock = nullptr;
} // namespace

DateTime Clock::now() const
{
    return DateTime::fromQDateTime(QDateTime::currentDateTime());
}

Clock& Clock::instance()
{
    return g_clock ? *g_clock : g_systemClock;
}

void Clock::setInstance(Clock* clock)
{
    g_clock = clock;
}
