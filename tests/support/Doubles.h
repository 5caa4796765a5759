#pragma once

#include "Devices.h"
#include "VMessage.h"

#include <QList>
#include <QQueue>
#include <QStringList>

// A scripted stand-in for every message the program shows (its own dialog and the system
// message box): records each one and answers from a queue. While installed, no dialog appears.
class MessageScript : public MessageResponder
{
public:
    struct Shown
    {
        QString text;
        QString title;
        int style = kInform;
        int timeoutMs = 0;
        bool system = false; // the system message box
    };

    // Answers for coming questions, in order. A question with no queued answer gets the second
    // answer (No / Cancel); an informing message always gets 0.
    void answer(MessageAnswer a) { m_answers.enqueue(a); }
    QList<Shown> shown;
    QStringList texts() const;
    bool contains(const QString& text) const { return texts().contains(text); }
    void clear() { shown.clear(); }

    int respond(const QString& text, const QString& title, int style, int timeoutMs,
                bool system) override;

private:
    QQueue<int> m_answers;
};

// Recorders standing in for the keyboard state and the beep.
class RecordingKeyboardState : public KeyboardState
{
public:
    bool numLock() const override { return m_on; }
    void setNumLock(bool on) override
    {
        m_on = on;
        changes << (on ? QStringLiteral("on") : QStringLiteral("off"));
    }
    QStringList changes;

private:
    bool m_on = false;
};

class RecordingBeeper : public Beeper
{
public:
    void beep() override { ++count; }
    int count = 0;
};
