/*
 * Records each message, then answers it from the queue or with a fixed default.
 */
#include "Doubles.h"

QStringList MessageScript::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

int MessageScript::respond(const QString& text, const QString& title, int style, int timeoutMs,
                           bool system)
{
    shown.append({text, title, style, timeoutMs, system});
    // Only the program's own informing messages skip the queue; system ones use up an answer.
    if (style == kInform && !system)
        return kAnswerNone;
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    return kAnswerSecond;
}
