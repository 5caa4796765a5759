#pragma once

#include "MessagePrompter.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

// The program's own message dialog: informs (any key closes it) or asks Yes/No or Retry/Cancel,
// optionally closing itself after a time-out.
class frmVMessage : public QDialog
{
    Q_OBJECT
public:
    explicit frmVMessage(QWidget* parent = nullptr);

    QWidget* CenterInForm = nullptr;
    int nMode = 0;

    QLabel* lblMessage;
    QLabel* lblPrompt;
    QPushButton* cmd1;
    QPushButton* cmd2;
    QTimer* tmrTimeOut;

    int answer() const { return m_answer; }
    bool timedOut() const { return m_timedOut; }
    void centreOnOwner();
    static QString displayText(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void finish(int answer);
    int m_answer = 0;
    bool m_timedOut = false;
    bool m_closing = false;
};

// Shows the message dialog modally over owner and returns 0 (style 0), 6 or 7 (first or second
// button) or 2 (timed out).
int nShowMessage(const QString& message, const QString& title, int style, QWidget* owner,
                 int timeoutMs = 0);

// The most recently opened message dialog while it is shown (tests drive it through this).
frmVMessage* activeMessageDialog();

// Answers every message the program shows (its own dialog and the system message box) in
// place of the dialogs while an object of it lives; the innermost one answers. Tests script
// answers with it, the screenshot tools keep messages off their pictures.
class MessageResponder
{
public:
    MessageResponder();
    virtual ~MessageResponder();
    MessageResponder(const MessageResponder&) = delete;
    MessageResponder& operator=(const MessageResponder&) = delete;

    static MessageResponder* active();
    virtual int respond(const QString& text, const QString& title, int style, int timeoutMs,
                        bool system) = 0;

private:
    MessageResponder* m_previous;
};

// Answers an informing message with 0 and a question with its second answer, showing nothing.
class QuietMessages : public MessageResponder
{
public:
    int respond(const QString& text, const QString& title, int style, int timeoutMs,
                bool system) override;
};

// The core's prompter, answered through nShowMessage; installed by installUiPrompter().
void installUiPrompter();
