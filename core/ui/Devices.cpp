/*
 * Reads and switches Num Lock and sounds the beep, each through an instance that can be replaced
 * by another. Each Num Lock call opens its own connection to the X display and closes it again.
 * Without X11 or a display, Num Lock reads as off and setting it does nothing.
 */
#include "Devices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibrary>

namespace {
KeyboardState g_realKeyboard;
KeyboardState* g_keyboard = nullptr;
Beeper g_realBeeper;
Beeper* g_beeper = nullptr;

// Num Lock through Xlib's XKB calls, loaded at run time so that the programs need no X11
// libraries to build or to run elsewhere.
struct Xkb
{
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using GetIndicatorState = int (*)(void*, unsigned int, unsigned int*);
    using LockModifiers = int (*)(void*, unsigned int, unsigned int, unsigned int);
    using Flush = int (*)(void*);
    QLibrary lib{QStringLiteral("X11"), 6};
    OpenDisplay open = nullptr;
    CloseDisplay close = nullptr;
    GetIndicatorState indicators = nullptr;
    LockModifiers lock = nullptr;
    Flush flush = nullptr;
    bool ok = false;
    Xkb()
    {
        // On any platform but X11 the library is not even loaded, and ok stays false.
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !lib.load())
            return;
        open = reinterpret_cast<OpenDisplay>(lib.resolve("XOpenDisplay"));
        close = reinterpret_cast<CloseDisplay>(lib.resolve("XCloseDisplay"));
        indicators = reinterpret_cast<GetIndicatorState>(lib.resolve("XkbGetIndicatorState"));
        lock = reinterpret_cast<LockModifiers>(lib.resolve("XkbLockModifiers"));
        flush = reinterpret_cast<Flush>(lib.resolve("XFlush"));
        // One missing function rules out all of them, so callers need to test ok alone.
        ok = open && close && indicators && lock && flush;
    }
};

Xkb& xkb()
{
    // Built on the first call and kept from then on. That call must come after the application
    // object exists, since the platform name is not known earlier.
    static Xkb x;
    return x;
}

constexpr unsigned int kUseCoreKbd = 0x0100;
constexpr unsigned int kMod2Mask = 1 << 4; // Num Lock on common layouts
} // namespace

bool KeyboardState::numLock() const
{
    Xkb& x = xkb();
    if (!x.ok)
        return false;
    void* d = x.open(nullptr);
    if (!d)
        return false;
    unsigned int state = 0;
    x.indicators(d, kUseCoreKbd, &state);
    x.close(d);
    return state & 2u; // Num Lock is the second indicator
}

void KeyboardState::setNumLock(bool on)
{
    Xkb& x = xkb();
    if (!x.ok)
        return;
    void* d = x.open(nullptr);
    if (!d)
        return;
    // The mask names the modifiers to change and the last argument their new state, so Caps Lock
    // and the others stay as they are.
    x.lock(d, kUseCoreKbd, kMod2Mask, on ? kMod2Mask : 0);
    x.flush(d);
    x.close(d);
}

KeyboardState& KeyboardState::instance()
{
    return g_keyboard ? *g_keyboard : g_realKeyboard;
}

void KeyboardState::setInstance(KeyboardState* k)
{
    // Only the pointer is kept, so the object must live until it is replaced. Null brings back the
    // real keyboard.
    g_keyboard = k;
}

void Beeper::beep()
{
    QApplication::beep();
}

Beeper& Beeper::instance()
{
    return g_beeper ? *g_beeper : g_realBeeper;
}

void Beeper::setInstance(Beeper* b)
{
    g_beeper = b;
}
