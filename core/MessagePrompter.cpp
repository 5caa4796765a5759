/*
 * Holds the one installed prompter and sends questions to it, with a fixed answer when there is
 * none.
 */
#include "MessagePrompter.h"

namespace {
// Not owned, so it must be replaced before its object is destroyed.
MessagePrompter* g_prompter = nullptr;
}

MessagePrompter* MessagePrompter::instance()
{
    return g_prompter;
}

void MessagePrompter::setInstance(MessagePrompter* prompter)
{
    g_prompter = prompter;
}

int askUser(const QString& text, const QString& title, int style, QObject* owner, int timeoutMs)
{
    if (g_prompter)
        return g_prompter->showMessage(text, title, style, owner, timeoutMs);
    return style == kInform ? kAnswerNone : kAnswerSecond;
}
