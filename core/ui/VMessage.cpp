/*
 * Shows a modal message and turns the way it ends into an answer code. nShowMessage() fills a
 * dialog on the stack and runs it; buttons, keys, clicks and the timer all end it through
 * finish(), after which the answer is read back. A registered MessageResponder is asked instead
 * and no dialog is built. installUiPrompter() sends the core's messages along the same path.
 */
#include "VMessage.h"

#include "Placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kMinMessageWidth = 360;
QPointer<frmVMessage> g_active;
MessageResponder* g_responder = nullptr;
} // namespace

frmVMessage::frmVMessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmVMessage"));
    setWindowTitle(QStringLiteral(" "));
    setModal(true);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    QFont f = lblMessage->font();
    f.setPointSizeF(13.5);
    lblMessage->setFont(f);
    lblMessage->setMinimumWidth(kMinMessageWidth);

    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setAlignment(Qt::AlignCenter);
    QFont pf = lblPrompt->font();
    pf.setPointSizeF(12);
    lblPrompt->setFont(pf);

    QFont bf(QStringLiteral("Liberation Serif"));
    bf.setPointSize(12);
    bf.setBold(true);
    bf.setItalic(true);
    cmd1 = new QPushButton(this);
    cmd1->setObjectName(QStringLiteral("cmd1"));
    cmd2 = new QPushButton(this);
    cmd2->setObjectName(QStringLiteral("cmd2"));
    for (QPushButton* b : {cmd1, cmd2}) {
        b->setFont(bf);
        // Keeps QDialog from choosing a button for Enter by itself; keyPressEvent() presses the
        // focused one.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(110);
        b->hide();
    }
    connect(cmd1, &QPushButton::clicked, this, [this] { finish(kAnswerFirst); });
    connect(cmd2, &QPushButton::clicked, this, [this] { finish(kAnswerSecond); });

    tmrTimeOut = new QTimer(this);
    tmrTimeOut->setObjectName(QStringLiteral("tmrTimeOut"));
    tmrTimeOut->setSingleShot(true);
    connect(tmrTimeOut, &QTimer::timeout, this, [this] {
        tmrTimeOut->stop();
        // Set before finish() ends exec(), because the caller then reads timedOut() to tell a
        // time-out from an answer.
        m_timedOut = true;
        finish(m_answer);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmd1);
    buttons->addSpacing(40);
    buttons->addWidget(cmd2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(lblMessage, 1);
    layout->addWidget(lblPrompt);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    lblMessage->installEventFilter(this);
    lblPrompt->installEventFilter(this);
}

void frmVMessage::centreOnOwner()
{
    // Widens before it wraps: a sentence stays on one line up to two thirds of the screen.
    const QFontMetrics fm(lblMessage->font());
    int natural = 0;
    for (const QString& line : lblMessage->text().split(QLatin1Char('\n')))
        natural = std::max(natural, fm.horizontalAdvance(line) + 2 * fm.averageCharWidth());
    const QScreen* s = CenterInForm ? CenterInForm->screen() : screen();
    const int cap = s ? s->availableGeometry().width() * 2 / 3 : 600;
    // On a screen 1920 wide the cap is 1280: a 900 pixel line gets 900, a 2000 pixel one gets 1280
    // and wraps, and a short one gets 360. The inner max keeps the upper bound from falling below
    // the lower one on a narrow screen, which std::clamp does not allow.
    lblMessage->setMinimumWidth(
        std::clamp(natural, kMinMessageWidth, std::max(kMinMessageWidth, cap)));
    adjustSize();
    placeCentred(this, CenterInForm);
}

void frmVMessage::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    centreOnOwner();
}

void frmVMessage::finish(int answer)
{
    if (m_closing)
        return;
    // Blocks a second ending and has to precede done(), since closeEvent() refuses to close until
    // it is set.
    m_closing = true;
    m_answer = answer;
    tmrTimeOut->stop();
    done(answer);
}

void frmVMessage::keyPressEvent(QKeyEvent* e)
{
    if (nMode == 0) {
        finish(0);
        return;
    }
    // Keys act on the focused button only; there is no default or cancel button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        if (QWidget* w = focusWidget(); w == cmd1 || w == cmd2) {
            static_cast<QPushButton*>(w)->click();
            return;
        }
    }
    // QDialog would treat Escape as a rejection and close a question without an answer.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

void frmVMessage::mousePressEvent(QMouseEvent* e)
{
    if (nMode == 0) {
        tmrTimeOut->stop();
        finish(0);
        return;
    }
    QDialog::mousePressEvent(e);
}

bool frmVMessage::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == lblMessage || watched == lblPrompt) && e->type() == QEvent::MouseButtonPress) {
        if (nMode == 0)
            finish(0);
        // A click on the text of a question is swallowed here; only the buttons answer it.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void frmVMessage::closeEvent(QCloseEvent* e)
{
    // Only the buttons, a key (informing style) or the time-out close it.
    if (!m_closing)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

QString frmVMessage::displayText(const QString& message)
{
    // Messages break their lines with a carriage return.
    QString t = message;
    // The pair goes first: "a\r\nb" becomes "a\nb", whereas replacing the lone return first would
    // give two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

frmVMessage* activeMessageDialog()
{
    return g_active.data();
}

int nShowMessage(const QString& message, const QString& title, int style, QWidget* owner,
                 int timeoutMs)
{
    if (g_responder)
        return g_responder->respond(message, title, style, timeoutMs, false);

    frmVMessage dlg(owner);
    dlg.CenterInForm = owner;
    dlg.lblMessage->setText(frmVMessage::displayText(message));
    dlg.setWindowTitle(title.isEmpty() ? QStringLiteral(" ") : title);
    // A time-out of 0 or less means none. The timer fires inside exec(), whose event loop serves
    // it.
    if (timeoutMs > 0) {
        dlg.tmrTimeOut->setInterval(timeoutMs);
        dlg.tmrTimeOut->start();
    }
    g_active = &dlg;
    if (style == kYesNo || style == kRetryCancel) {
        dlg.nMode = style;
        dlg.cmd1->setText(style == kYesNo ? QStringLiteral("Yes") : QStringLiteral("Retry"));
        dlg.cmd2->setText(style == kYesNo ? QStringLiteral("No") : QStringLiteral("Cancel"));
        dlg.cmd1->show();
        dlg.cmd2->show();
        dlg.cmd1->setFocus();
        dlg.exec();
        g_active = nullptr;
        // The time-out is tested first because the stored answer is still 0 in that case.
        return dlg.timedOut() ? kAnswerTimedOut : dlg.answer();
    }
    dlg.nMode = 0;
    dlg.lblPrompt->setText(QStringLiteral("Press any key to continue"));
    dlg.exec();
    g_active = nullptr;
    return 0;
}

// Responders form a chain through m_previous: if B is made while A lives, B answers until it is
// destroyed and A takes over again. They must therefore be destroyed in reverse order of creation.
MessageResponder::MessageResponder() : m_previous(g_responder)
{
    g_responder = this;
}

MessageResponder::~MessageResponder()
{
    g_responder = m_previous;
}

MessageResponder* MessageResponder::active()
{
    return g_responder;
}

int QuietMessages::respond(const QString&, const QString&, int style, int, bool)
{
    return style == kInform ? kAnswerNone : kAnswerSecond;
}

namespace {
class UiPrompter : public MessagePrompter
{
public:
    int showMessage(const QString& text, const QString& title, int style, QObject* owner,
                    int timeoutMs) override
    {
        // An owner that is not a widget becomes null, and the dialog opens without one.
        return nShowMessage(text, title, style, qobject_cast<QWidget*>(owner), timeoutMs);
    }
};
} // namespace

void installUiPrompter()
{
    // Static, so that the address handed to setInstance() stays valid after this function returns.
    static UiPrompter prompter;
    MessagePrompter::setInstance(&prompter);
}
