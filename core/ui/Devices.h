#pragma once

#include <QStringList>

// Num Lock, switched on by the station while it runs and restored when it ends. The real one
// talks to X11 where a display is there; tests install a recorder.
class KeyboardState
{
public:
    virtual ~KeyboardState() = default;
    virtual bool numLock() const;
    virtual void setNumLock(bool on);

    static KeyboardState& instance();
    static void setInstance(KeyboardState* k); // not owned; nullptr restores the real one
};

// The system beep; tests install a recorder that counts.
class Beeper
{
public:
    virtual ~Beeper() = default;
    virtual void beep();

    static Beeper& instance();
    static void setInstance(Beeper* b); // not owned; nullptr restores the real one
};

inline void Beep()
{
    Beeper::instance().beep();
}
