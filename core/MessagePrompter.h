#pragma once

#include <QObject>
#include <QString>

// Message styles and answers of the program's own message dialog.
enum MessageStyle
{
    kInform = 0,
    kYesNo = 4,
    kRetryCancel = 8
};
enum MessageAnswer
{
    kAnswerNone = 0,
    kAnswerTimedOut = 2,
    kAnswerFirst = 6,
    kAnswerSecond = 7
};

// How code without widgets asks the user. The user-interface library installs the real dialog;
// tests install a scripted responder.
class MessagePrompter
{
public:
    virtual ~MessagePrompter() = default;
    virtual int showMessage(const QString& text, const QString& title, int style, QObject* owner,
                            int timeoutMs) = 0;

    static MessagePrompter* instance();
    static void setInstance(MessagePrompter* prompter); // not owned
};

// Asks through the installed prompter; without one, an informing message returns 0 and a
// question returns the second answer (No / Cancel), so nothing is written unasked.
int askUser(const QString& text, const QString& title, int style, QObject* owner,
            int timeoutMs = 0);
