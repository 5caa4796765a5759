#pragma once

#include "DateTime.h"
#include "SiteTime.h"

#include <atomic>

// Where "now" comes from: the site's wall clock. The programs use the system clock, shown in the
// site's zone; tests set the moment.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual Moment moment() const;
    DateTime now() const { return moment().local; }
    // A clock set by hand stands for every clock of the site, the server's included: a punch
    // then takes its moment from it rather than from the server.
    virtual bool standsForServer() const { return false; }

    static Clock& instance();
    // Installs another clock (not owned); nullptr returns to the system clock.
    static void setInstance(Clock* clock);
};

inline DateTime currentTime()
{
    return Clock::instance().now();
}

// The system clock moved by an offset: a station's clock put right by the server's.
class OffsetClock : public Clock
{
public:
    // The clock this one corrects (not owned; nullptr: the system clock).
    explicit OffsetClock(const Clock* base = nullptr) : m_base(base) {}
    Moment moment() const override;
    // The base clock's own moment, before correction.
    Moment baseMoment() const;
    // Seconds the base clock runs ahead of the clock it follows.
    // The station's refresh thread sets it while the window reads the time.
    void setAheadSecs(qint64 s) { m_ahead.store(s, std::memory_order_relaxed); }
    qint64 aheadSecs() const { return m_ahead.load(std::memory_order_relaxed); }

private:
    const Clock* m_base = nullptr;
    std::atomic<qint64> m_ahead{0};
};

// A clock that stands still at the moment it is given, until moved.
class SettableClock : public Clock
{
public:
    explicit SettableClock(const DateTime& t = {}) : m_now(site::momentOf(t)) {}
    Moment moment() const override { return m_now; }
    bool standsForServer() const override { return true; }
    // A wall-clock time in the site's zone (the earlier one where an autumn change repeats it).
    void set(const DateTime& t) { m_now = site::momentOf(t); }
    // An exact moment, e.g. the second pass through a repeated hour.
    void set(const Moment& m) { m_now = m; }
    void advanceSecs(qint64 s) { m_now = site::fromUtcSeconds(m_now.utcSeconds() + s); }

private:
    Moment m_now;
};
