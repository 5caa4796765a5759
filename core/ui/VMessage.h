#pragma once

#include "MessagePrompter.h"

#include <QDialog>
#include <QList>
#include <QQueue>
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

// A scripted stand-in for every message the program shows (its own dialog and the system
// message box): records each one and answers from a queue. While installed, no dialog appears.
class MessageScript
{
public:
    struct Shown
    {
        QString text;
        QString title;
        int style = 0;
        int timeoutMs = 0;
        bool system = false; // the system message box
    };

    MessageScript();
    ~MessageScript();
    MessageScript(const MessageScript&) = delete;
    MessageScript& operator=(const MessageScript&) = delete;

    static MessageScript* active();

    // Answers for coming questions, in order. A question with no queued answer gets the second
    // answer (No / Cancel); an informing message always gets 0.
    void answer(int a) { m_answers.enqueue(a); }
    QList<Shown> shown;
    QStringList texts() const;
    bool contains(const QString& text) const { return texts().contains(text); }
    void clear() { shown.clear(); }

    int respond(const QString& text, const QString& title, int style, int timeoutMs, bool system);

private:
    QQueue<int> m_answers;
    MessageScript* m_previous;
};

// The core's prompter, answered through nShowMessage; installed by installUiPrompter().
void installUiPrompter();
