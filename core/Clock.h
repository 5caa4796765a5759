#pragma once

#include "DateTime.h"

// Where "now" comes from. The programs use the system clock; tests set the moment.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual DateTime now() const;

    static Clock& instance();
    // Installs another clock (not owned); nullptr returns to the system clock.
    static void setInstance(Clock* clock);
};

inline DateTime currentTime()
{
    return Clock::instance().now();
}

// A clock that stands still at the moment it is given, until moved.
class SettableClock : public Clock
{
public:
    explicit SettableClock(const DateTime& t = {}) : m_now(t) {}
    DateTime now() const override { return m_now; }
    void set(const DateTime& t) { m_now = t; }
    void advanceSecs(qint64 s) { m_now = m_now.addSecs(s); }

private:
    DateTime m_now;
};
