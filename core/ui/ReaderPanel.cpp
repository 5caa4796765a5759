/*
 * Lets a person stand in for a finger on the simulated reader. The reader's wait hook opens the
 * panel through showFor(); the employee, finger and typed name are reduced to one key by
 * selectedKey(), which is then placed once or held on the reader. The reader's signals come back
 * to refresh the status line and the last image. The database, suggestion and typed name are kept
 * at file level, so they outlast each panel, which deletes itself when closed.
 */
#include "ReaderPanel.h"

#include "Database.h"
#include "FingerMatcher.h"
#include "FingerprintImage.h"
#include "Placement.h"
#include "SimulatedReader.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
Database* g_database = nullptr;
// Becomes null by itself when the panel is deleted, whether by its own close or along with its
// parent window.
QPointer<ReaderPanel> g_panel;
QString g_suggestedUser;
int g_suggestedFinger = 0;
QString g_typedKey; // kept from one panel to the next, as the tester left it

// Every program that can enroll links this panel; with it on hand from the start, the station's
// verification shows it too without asking each window to install it.
void installAtStart()
{
    ReaderPanel::install();
}
} // namespace

// Runs when the application object is constructed. Only the hook is stored at that point; no
// widget is made until a reader waits.
Q_COREAPP_STARTUP_FUNCTION(installAtStart)

ReaderPanel::ReaderPanel(SimulatedReader& reader, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_reader(reader)
{
    setObjectName(QStringLiteral("ReaderPanel"));
    setWindowTitle(QStringLiteral("Simulated Fingerprint Reader"));
    setAttribute(Qt::WA_DeleteOnClose);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setMinimumHeight(28);
    cboEmployee = new QComboBox(this);
    cboEmployee->setObjectName(QStringLiteral("cboEmployee"));
    cboEmployee->setMinimumWidth(220);
    cboFinger = new QComboBox(this);
    cboFinger->setObjectName(QStringLiteral("cboFinger"));
    txtKey = new QLineEdit(this);
    txtKey->setObjectName(QStringLiteral("txtKey"));
    txtKey->setPlaceholderText(QStringLiteral("any name makes a finger of its own"));
    cmdPlace = new QPushButton(QStringLiteral("&Place finger"), this);
    cmdPlace->setObjectName(QStringLiteral("cmdPlace"));
    chkHold = new QCheckBox(QStringLiteral("&Keep it on the glass"), this);
    chkHold->setObjectName(QStringLiteral("chkHold"));
    cmdTimeout = new QPushButton(QStringLiteral("Next placement &times out"), this);
    cmdTimeout->setObjectName(QStringLiteral("cmdTimeout"));
    cmdVideo = new QPushButton(QStringLiteral("Next placement: &video error"), this);
    cmdVideo->setObjectName(QStringLiteral("cmdVideo"));
    imgLast = new QLabel(this);
    imgLast->setObjectName(QStringLiteral("imgLast"));
    imgLast->setFixedSize(kFingerImageWidth, kFingerImageHeight);
    imgLast->setFrameShape(QFrame::StyledPanel);
    imgLast->setAlignment(Qt::AlignCenter);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Employee:"), cboEmployee);
    form->addRow(QStringLiteral("Finger:"), cboFinger);
    form->addRow(QStringLiteral("Or finger name:"), txtKey);
    auto* failures = new QHBoxLayout;
    failures->addWidget(cmdTimeout);
    failures->addWidget(cmdVideo);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(cmdPlace);
    right->addWidget(chkHold);
    right->addLayout(failures);
    right->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(right, 1);
    body->addWidget(imgLast, 0, Qt::AlignTop);
    auto* all = new QVBoxLayout(this);
    all->addWidget(lblStatus);
    all->addLayout(body);

    // A finger left on the glass stays there when the next window opens its own panel.
    txtKey->setText(g_typedKey);
    // Set before the signals are connected: holdChanged() would otherwise run while the lists are
    // still empty and, with no typed name, release the very finger being restored.
    chkHold->setChecked(!m_reader.heldFinger().isEmpty());

    // While reload() refills the list, the index changes several times; m_filling holds those back
    // so that the fingers are queried once, at the end.
    connect(cboEmployee, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            fillFingers();
    });
    connect(cboFinger, &QComboBox::currentIndexChanged, this, &ReaderPanel::holdChanged);
    connect(txtKey, &QLineEdit::textChanged, this, [this](const QString& text) {
        g_typedKey = text;
        holdChanged();
    });
    connect(chkHold, &QCheckBox::toggled, this, &ReaderPanel::holdChanged);
    // Clearing the name also runs the textChanged handler, so g_typedKey is emptied and, if the
    // hold box is checked, the finger on the glass changes to the one chosen in the lists.
    connect(cmdPlace, &QPushButton::clicked, this, [this] {
        const QString key = selectedKey();
        if (!key.isEmpty())
            m_reader.placeFinger(key);
        // A typed name serves one placement: left standing it would silently override the
        // employee and finger chosen for the next one.
        txtKey->clear();
    });
    connect(cmdTimeout, &QPushButton::clicked, this,
            [this] { m_reader.failNextPlacement(SimulatedReader::Failure::Timeout); });
    connect(cmdVideo, &QPushButton::clicked, this,
            [this] { m_reader.failNextPlacement(SimulatedReader::Failure::VideoError); });
    connect(&m_reader, &SimulatedReader::waitingChanged, this, &ReaderPanel::updateStatus);
    connect(&m_reader, &SimulatedReader::placementsChanged, this, &ReaderPanel::updateStatus);
    connect(&m_reader, &SimulatedReader::captured, this, [this] {
        QByteArray image(kFingerImageBytes, '\0');
        m_reader.IBE_WIN_GetBinaryImage(image);
        imgLast->setPixmap(QPixmap::fromImage(fingerImageToQImage(image)));
        updateStatus();
    });
    reload();
    updateStatus();
}

// A typed name wins whatever the lists show: " thumb " gives "thumb". An empty result means there
// is nothing to place, and callers test for it.
QString ReaderPanel::selectedKey() const
{
    const QString typed = txtKey->text().trimmed();
    if (!typed.isEmpty())
        return typed;
    const QString user = cboEmployee->currentData().toString();
    if (user.isEmpty() || cboFinger->currentIndex() < 0)
        return {};
    return VirtualFinger::key(user, cboFinger->currentData().toInt());
}

// Rebuilds the employee list, then the fingers. The user id is stored as item data, so the choice
// can be found again after the refill even if the name or its position has changed.
void ReaderPanel::reload()
{
    m_filling = true;
    const QString previous = cboEmployee->currentData().toString();
    cboEmployee->clear();
    if (g_database) {
        Database::Rows q;
        if (g_database->query(
                q, QStringLiteral(
                       "SELECT UserId, Name, UseFingerprint FROM UserInfo ORDER BY Name"))) {
            while (q.next()) {
                QString text =
                    QStringLiteral("%1 (%2)").arg(q.value(1).toString(), q.value(0).toString());
                if (q.value(2).toBool())
                    text += QStringLiteral(" - fingerprint");
                cboEmployee->addItem(text, q.value(0).toString());
            }
        }
    }
    // While the database cannot be read (a station whose server is away), the employee being
    // checked is offered all the same.
    if (!g_suggestedUser.isEmpty() && cboEmployee->findData(g_suggestedUser) < 0)
        cboEmployee->addItem(QStringLiteral("Employee %1").arg(g_suggestedUser), g_suggestedUser);
    // A suggested employee takes precedence over the one chosen before the refill. If neither is
    // found the first entry is taken, and -1 leaves an empty list without a choice.
    const QString want = !g_suggestedUser.isEmpty() ? g_suggestedUser : previous;
    const int at = cboEmployee->findData(want);
    cboEmployee->setCurrentIndex(at >= 0 ? at : (cboEmployee->count() ? 0 : -1));
    m_filling = false;
    // Called directly because the index signals were held back above, and because the same
    // employee may have new enrolments.
    fillFingers();
}

// Lists the finger types for the chosen employee and picks one. Without a database the list ends
// up empty, so only a typed name gives a key.
void ReaderPanel::fillFingers()
{
    const QString user = cboEmployee->currentData().toString();
    // Keeps holdChanged() from acting on a half-filled list, which would swap or release the held
    // finger at each step; it is called once after the block is lifted.
    QSignalBlocker block(cboFinger);
    cboFinger->clear();
    if (!g_database)
        return;
    // Enrolled fingers are marked, so the tester sees which finger the station will ask for.
    QHash<int, qint64> enrolled;
    // 0 stands for no primary template. The tests below check for it because enrolled.value() also
    // gives 0 for a finger that is not enrolled, and the two zeros would otherwise match.
    qint64 primary = 0;
    Database::Rows q;
    if (g_database->query(
            q, QStringLiteral("SELECT FingerId, TemplateId FROM Template WHERE UserId = ?"),
            {user}))
        while (q.next())
            enrolled.insert(q.value(0).toInt(), q.value(1).toLongLong());
    primary =
        g_database
            ->scalar(QStringLiteral("SELECT TemplateId FROM UserInfo WHERE UserId = ?"), {user})
            .toLongLong();
    int preferred = -1;
    if (g_database->query(
            q, QStringLiteral("SELECT FingerId, Description FROM FingerType ORDER BY FingerId"))) {
        while (q.next()) {
            const int id = q.value(0).toInt();
            QString text = q.value(1).toString();
            if (enrolled.contains(id))
                text += enrolled.value(id) == primary && primary ? QStringLiteral(" - primary")
                                                                 : QStringLiteral(" - enrolled");
            cboFinger->addItem(text, id);
            // The suggested finger overrides the primary one in either order. With finger 7
            // suggested and 2 primary, row 2 sets preferred and row 7 replaces it; with 2
            // suggested and 7 primary, row 7 finds preferred already set and leaves it.
            if (user == g_suggestedUser && id == g_suggestedFinger)
                preferred = cboFinger->count() - 1;
            else if (preferred < 0 && enrolled.value(id) == primary && primary)
                preferred = cboFinger->count() - 1;
        }
    }
    // The same for the finger the check asks for.
    if (user == g_suggestedUser && g_suggestedFinger > 0 &&
        cboFinger->findData(g_suggestedFinger) < 0) {
        cboFinger->addItem(QStringLiteral("Finger %1 - asked for").arg(g_suggestedFinger),
                           g_suggestedFinger);
        preferred = cboFinger->count() - 1;
    }
    cboFinger->setCurrentIndex(preferred >= 0 ? preferred : (cboFinger->count() ? 0 : -1));
    block.unblock();
    holdChanged();
}

// Brings the reader's held finger in line with the panel; it runs after a change to the box, the
// name or the finger. Unchecking the box releases the finger, and so does losing the key while it
// is checked.
void ReaderPanel::holdChanged()
{
    if (chkHold->isChecked() && !selectedKey().isEmpty())
        m_reader.holdFinger(selectedKey());
    else if (!m_reader.heldFinger().isEmpty())
        m_reader.releaseFinger();
}

// Waiting takes precedence over the last scan, which shows only between waits. The queue is added
// to whichever text was chosen, as in "The reader is idle (2 placement(s) queued)".
void ReaderPanel::updateStatus()
{
    QString text;
    QString colour;
    if (m_reader.isWaiting()) {
        text = QStringLiteral("The reader is waiting for a finger");
        colour = QStringLiteral("#2e7d32");
    } else if (!m_reader.lastCapturedKey().isEmpty()) {
        text = QStringLiteral("Last scan: %1").arg(m_reader.lastCapturedKey());
        colour = QStringLiteral("#555555");
    } else {
        text = QStringLiteral("The reader is idle");
        colour = QStringLiteral("#555555");
    }
    if (m_reader.pendingPlacements() > 0)
        text += QStringLiteral(" (%1 placement(s) queued)").arg(m_reader.pendingPlacements());
    lblStatus->setText(text);
    lblStatus->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: %1; font-weight: bold; }").arg(colour));
}

void ReaderPanel::install()
{
    SimulatedReader::setWaitHook([](SimulatedReader& reader) {
        // Widgets need a QApplication; in a program with only a QCoreApplication the cast gives
        // null and the reader waits without a panel.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            showFor(reader);
    });
}

void ReaderPanel::setDatabase(Database* db)
{
    g_database = db;
    if (g_panel)
        g_panel->reload();
}

Database* ReaderPanel::database()
{
    return g_database;
}

// Only records the wish. It takes effect at the next reload(), so a panel already open follows it
// when showFor() or setDatabase() runs.
void ReaderPanel::suggest(const QString& userId, int fingerId)
{
    g_suggestedUser = userId;
    g_suggestedFinger = fingerId;
}

ReaderPanel* ReaderPanel::current()
{
    return g_panel;
}

ReaderPanel* ReaderPanel::showFor(SimulatedReader& reader)
{
    // A modal window blocks every window but its own children, so the panel lives under it.
    QWidget* owner = QApplication::activeModalWidget();
    // A panel is reused only under the same owner and for the same reader, since m_reader is a
    // reference and cannot be pointed elsewhere.
    if (g_panel && (g_panel->parentWidget() != owner || &g_panel->m_reader != &reader)) {
        g_panel->close();
        // Closing deletes the panel later, from the event loop, so the pointer is still set here
        // and must be cleared for a new panel to be made.
        g_panel = nullptr;
    }
    if (!g_panel) {
        g_panel = new ReaderPanel(reader, owner);
        if (!owner) // nothing to own it: it goes when the program ends
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_panel, &QObject::deleteLater);
        if (owner) {
            // Opens just right of the owner: a frame at x 100 and 400 wide has right() 499, which
            // puts the panel at 507. A reused panel is not moved, so it stays where the user
            // dragged it.
            const QRect o = owner->frameGeometry();
            g_panel->adjustSize();
            g_panel->move(o.right() + 8, o.top());
        }
    } else {
        g_panel->reload();
    }
    g_panel->show();
    // Follows show() because it works on a shown window; it pulls the panel back when the owner
    // sits near the right edge of the screen.
    keepOnScreen(g_panel);
    g_panel->raise();
    return g_panel;
}
