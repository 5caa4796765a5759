/*
 * Runs the fingerprint enrollment dialog, from loading an employee's fingers to storing a new
 * template. StartEnrollment reads the reader settings, sets the dialog's public members and runs
 * it modally; the first showEvent then calls Form_Load, which opens the record sets behind the two
 * finger lists. EnrollUser takes the chosen finger through nDoEnroll and, when the capture
 * succeeds, saves the image and template and rebuilds the primary list. PracticeScan captures once
 * and stores nothing in the database. Two flags tie the handlers together: m_filling mutes the
 * list signals while code fills them, and m_busy blocks closing and further captures during a
 * scan.
 */
#include "frmEnrollUser.h"

#include "ConfigRow.h"
#include "Database.h"
#include "FingerEnrolment.h"
#include "GuardedWrites.h"
#include "ListHelpers.h"
#include "Placement.h"
#include "ReaderPanel.h"
#include "TemplateText.h"
#include "VMessage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kEnrollError = QStringLiteral("Enroll Error");
const QString kNoFingers = QStringLiteral("No finger description available");
const QString kConversionFailed = QStringLiteral("Binary conversion failed!");
const QString kInitFailed = QStringLiteral("Initialization Failed!");

// Text colours of the prompt while the reader waits for a finger and while it waits for the finger
// to be lifted.
const QColor kPlaceColour = Qt::green;
const QColor kRemoveColour = Qt::yellow;

// Builds a grey display field: read-only so it cannot be typed in, and without focus so that Tab
// passes over it.
QLineEdit* lockedBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    box->setPalette(p);
    return box;
}

// What the reader knows about its last failure (unplugged, not found), after the message of
// the failure itself.
void showReaderProblem(FingerprintReader& reader, QWidget* parent)
{
    const QString problem = reader.takeProblem();
    // An empty text means the reader has nothing to add, so this can follow a failure message
    // without opening a blank dialog.
    if (!problem.isEmpty())
        nShowMessage(problem, kEnrollError, kInform, parent);
}

// Tells whether a stored TemplateId names no template. NULL, blank text and 0 all count as none,
// and so does text that is not a number, because toLongLong() gives 0 for it: "0" and "abc" return
// true, "12" returns false.
bool isZeroOrEmpty(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty() || v.toLongLong() == 0;
}
} // namespace

// Builds and wires the widgets but reads no data: the caller sets MainDatabase and Userid after
// construction, so loading waits for the first show.
frmEnrollUser::frmEnrollUser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEnrollUser"));
    setWindowTitle(QStringLiteral("Enrollment"));
    // CustomizeWindowHint drops the default title bar buttons, so the title and the close button
    // are asked for by name. The fixed-size hint acts on Windows; setFixedSize below holds the
    // size on the other platforms.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    fraEnroll = new QFrame(this);
    fraEnroll->setObjectName(QStringLiteral("fraEnroll"));

    txtName = lockedBox(fraEnroll, QStringLiteral("txtName"));
    txtUserid = lockedBox(fraEnroll, QStringLiteral("txtUserid"));
    cboFinger = new QComboBox(fraEnroll);
    cboFinger->setObjectName(QStringLiteral("cboFinger"));
    cboPrimaryFinger = new QComboBox(fraEnroll);
    cboPrimaryFinger->setObjectName(QStringLiteral("cboPrimaryFinger"));
    for (QComboBox* c : {cboFinger, cboPrimaryFinger})
        c->setMinimumWidth(170);

    cmdEnroll = new QPushButton(QStringLiteral("&Enroll"), fraEnroll);
    cmdEnroll->setObjectName(QStringLiteral("cmdEnroll"));
    cmdPractice = new QPushButton(QStringLiteral("&Practice"), fraEnroll);
    cmdPractice->setObjectName(QStringLiteral("cmdPractice"));
    cmdClose = new QPushButton(QStringLiteral("E&xit"), fraEnroll);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Keeps the dialog from picking one of these as its default button, so that Enter pressed in a
    // list does not start a capture or close the window.
    for (QPushButton* b : {cmdEnroll, cmdPractice, cmdClose})
        b->setAutoDefault(false);

    lblMessage = new QLabel(fraEnroll);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setFrameShape(QFrame::Box);
    lblMessage->setMinimumHeight(44);
    QFont f(QStringLiteral("Liberation Serif"), 18);
    f.setItalic(true);
    lblMessage->setFont(f);
    lblMessage->setAutoFillBackground(true);
    // Needs lblMessage to exist already, since it sets the label's style as well as its text.
    clearPrompt();

    fraPict = new QGroupBox(QStringLiteral("Scanned FingerPrint"), fraEnroll);
    fraPict->setObjectName(QStringLiteral("fraPict"));
    imgFinger = new QLabel(fraPict);
    imgFinger->setObjectName(QStringLiteral("imgFinger"));
    imgFinger->setScaledContents(true);
    // Shows the scan at one and a half times its size. The multiplication must come first: in
    // integer arithmetic a bracketed (3 / 2) would be 1 and the picture would not grow.
    imgFinger->setFixedSize(kFingerImageWidth * 3 / 2, kFingerImageHeight * 3 / 2);
    auto* pictLayout = new QVBoxLayout(fraPict);
    pictLayout->addWidget(imgFinger, 0, Qt::AlignCenter);

    auto* fields = new QGridLayout;
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, fraEnroll);
        l->setBuddy(buddy);
        return l;
    };
    fields->addWidget(label(QStringLiteral("Name:"), txtName), 0, 0);
    fields->addWidget(txtName, 0, 1);
    fields->addWidget(label(QStringLiteral("User ID:"), txtUserid), 1, 0);
    fields->addWidget(txtUserid, 1, 1);
    fields->addWidget(label(QStringLiteral("Enrolling Finger:"), cboFinger), 2, 0);
    fields->addWidget(cboFinger, 2, 1);
    fields->addWidget(label(QStringLiteral("Primary Finger:"), cboPrimaryFinger), 3, 0);
    fields->addWidget(cboPrimaryFinger, 3, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdEnroll);
    buttons->addWidget(cmdPractice);
    buttons->addStretch();
    buttons->addWidget(cmdClose);

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addSpacing(12);
    top->addLayout(buttons);

    auto* lower = new QHBoxLayout;
    lower->addWidget(fraPict);
    lower->addStretch();

    auto* frameLayout = new QVBoxLayout(fraEnroll);
    frameLayout->addLayout(top);
    frameLayout->addWidget(lblMessage);
    frameLayout->addLayout(lower);

    fraEnroll->adjustSize();
    // Room for the frame to sit centred below a title bar (CenterFrame allows for one).
    setFixedSize(fraEnroll->sizeHint() + QSize(24, 40));

    connect(cmdEnroll, &QPushButton::clicked, this, &frmEnrollUser::EnrollUser);
    connect(cmdPractice, &QPushButton::clicked, this, &frmEnrollUser::PracticeScan);
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            accept();
    });
    // currentIndexChanged also fires when code clears or fills a list, so both list handlers are
    // skipped while m_filling is set. Without the check, filling the primary list would write a
    // primary finger nobody chose.
    connect(cboFinger, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            cboFinger_Click();
    });
    connect(cboPrimaryFinger, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            cboPrimaryFinger_Click();
    });
}

frmEnrollUser::~frmEnrollUser()
{
    // The picture is a real fingerprint: it does not outlive the dialog.
    QFile::remove(fingerBitmapPath());
}

void frmEnrollUser::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A dialog hidden and shown again keeps its record sets and selections; just the centring is
    // repeated.
    if (!m_loaded)
        Form_Load();
    CenterFrame(fraEnroll, this);
}

void frmEnrollUser::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    CenterFrame(fraEnroll, this);
}

// Escape is handled here because QDialog would answer it with reject(), ending the dialog in the
// middle of a capture. When idle it acts as the Exit button; when busy the key is swallowed.
void frmEnrollUser::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        if (!m_busy)
            cmdClose->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmEnrollUser::closeEvent(QCloseEvent* e)
{
    // While the reader is capturing, the capture must end first.
    if (m_busy)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

// Opens the record sets and fills both lists. The order matters: m_user must be open before
// fillPrimaryList, which reads the primary TemplateId from it, and m_fingers must be open before
// the default finger is looked up.
void frmEnrollUser::Form_Load()
{
    // Set before anything can fail or show a message, so that a later show event does not load the
    // form a second time.
    m_loaded = true;
    fraEnroll->adjustSize();
    if (!MainDatabase)
        return;
    Database& db = *MainDatabase;
    m_fingers = db.openSet(QStringLiteral("SELECT * FROM FingerType ORDER BY FingerId"));
    m_user = db.openSet(QStringLiteral("SELECT * FROM UserInfo WHERE UserId = ?"), {Userid},
                        QStringLiteral("UserInfo"), QStringLiteral("UserId"));

    fillPrimaryList();

    txtUserid->setText(Userid);
    if (m_user && m_user->count() > 0) {
        m_user->moveFirst();
        txtName->setText(m_user->text(QStringLiteral("Name")));
    }

    if (!m_fingers || m_fingers->count() == 0) {
        nShowMessage(kNoFingers, kEnrollError, kInform, this);
        CenterFrame(fraEnroll, this);
        return;
    }
    // The list is filled in record order, so a row's index in cboFinger equals its position in
    // m_fingers. The default selection below depends on that.
    m_filling = true;
    FillListFromColumn(*m_fingers, QStringLiteral("Description"), cboFinger);
    // A combo box selects its first item by itself when filled. Going back to -1 makes the later
    // choice a real change: were index 0 still current, choosing a default finger at position 0
    // would send no signal and its picture would not load.
    cboFinger->setCurrentIndex(-1);
    m_filling = false;

    auto defaults = db.openSet(QStringLiteral("SELECT FingerId FROM \"Default\""));
    if (defaults && defaults->count() > 0) {
        defaults->moveFirst();
        // A NULL default is looked up as finger 0; when no finger type has that id, the list stays
        // without a selection.
        const int fingerId = defaults->isNull(QStringLiteral("FingerId"))
                                 ? 0
                                 : defaults->field(QStringLiteral("FingerId")).toInt();
        if (m_fingers->findFirst(QStringLiteral("FingerId"), fingerId))
            cboFinger->setCurrentIndex(m_fingers->position()); // runs cboFinger_Click
    }
    CenterFrame(fraEnroll, this);
}

// Rebuilds the list of enrolled fingers and selects the stored primary one. Called on load and
// after a save; m_user must hold current data by then, because the primary TemplateId comes from
// it.
void frmEnrollUser::fillPrimaryList()
{
    m_filling = true;
    cboPrimaryFinger->clear();
    // The inner join leaves out templates whose FingerId has no FingerType row, since they would
    // have no description to show. List order and record order stay the same here too, which
    // cboPrimaryFinger_Click needs.
    m_enrolled = MainDatabase->openSet(
        QStringLiteral(
            "SELECT Template.TemplateId, Template.FingerId, FingerType.Description "
            "FROM Template INNER JOIN FingerType ON Template.FingerId = FingerType.FingerId "
            "WHERE Template.UserId = ? ORDER BY FingerType.Description"),
        {Userid});
    if (m_enrolled)
        FillListFromColumn(*m_enrolled, QStringLiteral("Description"), cboPrimaryFinger);
    cboPrimaryFinger->setCurrentIndex(-1);
    // Cleared before the selection below, so that selection goes through the click handler, which
    // stores the same TemplateId again and requeries m_user.
    m_filling = false;

    if (!m_enrolled || m_enrolled->count() == 0 || !m_user || m_user->count() == 0)
        return;
    m_user->moveFirst();
    const QVariant primary = m_user->field(QStringLiteral("TemplateId"));
    if (isZeroOrEmpty(primary))
        return;
    if (m_enrolled->findFirst(QStringLiteral("TemplateId"), primary.toLongLong()))
        cboPrimaryFinger->setCurrentIndex(m_enrolled->position()); // runs cboPrimaryFinger_Click
}

// Turns a description from the list into its FingerId, or -1 when there is none. The search moves
// the current row of m_fingers, and if two finger types shared a description the first would be
// found.
int frmEnrollUser::fingerIdOf(const QString& description)
{
    if (!m_fingers || !m_fingers->findFirst(QStringLiteral("Description"), description))
        return -1;
    return m_fingers->field(QStringLiteral("FingerId")).toInt();
}

// Shows the stored picture of the chosen finger. The old picture is cleared first, so a finger
// with no template leaves the box empty instead of showing the previous finger's print.
void frmEnrollUser::cboFinger_Click()
{
    if (!m_fingers || m_fingers->count() == 0)
        return;
    imgFinger->clear();
    const int fingerId = fingerIdOf(cboFinger->currentText());
    if (fingerId < 0)
        return;
    Database::Rows q;
    if (!MainDatabase->query(
            q,
            QStringLiteral("SELECT BitmapPicture FROM Template WHERE UserId = ? AND FingerId = ?"),
            {Userid, fingerId}) ||
        !q.next())
        return;
    const QByteArray image = q.value(0).toByteArray();
    // The bytes are already copied out, so the query is closed before a message dialog can open
    // and run its own event loop.
    q.finish();
    if (!showBitmap(image))
        nShowMessage(kConversionFailed, kEnrollError, kInform, this);
}

// Stores the chosen finger as the employee's primary one. The list index is used directly as the
// row position in m_enrolled, so both must come from the same fill.
void frmEnrollUser::cboPrimaryFinger_Click()
{
    const int index = cboPrimaryFinger->currentIndex();
    if (index < 0 || !m_enrolled || !m_enrolled->setPosition(index) || !m_user ||
        m_user->count() == 0)
        return;
    if (!setPrimaryFinger(*MainDatabase, Userid,
                          m_enrolled->field(QStringLiteral("TemplateId")).toInt()))
        nShowMessage(QStringLiteral("The primary finger could not be changed: ") +
                         MainDatabase->lastErrorText(),
                     kEnrollError, kInform, this);
    // Runs after a failure as well, so m_user reflects what the database holds rather than what
    // was attempted.
    m_user->requery();
}

// Writes the raw scan to the bitmap file and loads it into the label. BinToBitmap returns 0 on
// success; on another result the label keeps the picture it had.
bool frmEnrollUser::showBitmap(const QByteArray& image)
{
    const QString path = fingerBitmapPath();
    if (BinToBitmap(image, path) != 0)
        return false;
    // Read through QImage: QPixmap(path) may hand back the cached picture of an earlier scan
    // written to the same file.
    imgFinger->setPixmap(QPixmap::fromImage(QImage(path)));
    return true;
}

void frmEnrollUser::setPrompt(const QString& text, const QColor& colour)
{
    lblMessage->setStyleSheet(
        QStringLiteral("QLabel { background-color: black; color: %1; border: 1px solid gray; }")
            .arg(colour.name()));
    lblMessage->setText(text);
    // Paints at once instead of waiting for the event loop, so the prompt is on screen before the
    // reader call that follows starts waiting.
    lblMessage->repaint();
}

void frmEnrollUser::clearPrompt()
{
    setPrompt(QString(), Qt::white);
}

// Hands over the settings by position, so their order must match ReaderParams. EnrollmentAttempts
// sits at index 4, where nDoEnroll reads it back as the number of scans. Call it after the reader
// is initialised and before a capture.
void frmEnrollUser::setParams(FingerprintReader& reader)
{
    reader.IBE_WIN_SetSysParam({timeout, VerificationThreshold, FalseFingerThreshold,
                                HighSecurityThreshold, EnrollmentAttempts, 3, 0});
}

void frmEnrollUser::setBusy(bool busy)
{
    // Our reader lets events through while it waits for a finger; a second click must not start
    // another capture on top of this one.
    m_busy = busy;
    for (QWidget* w : std::initializer_list<QWidget*>{cboFinger, cboPrimaryFinger, cmdEnroll,
                                                      cmdPractice, cmdClose})
        w->setEnabled(!busy);
}

// Runs one whole enrollment and returns the reader's final status. A timeout or video error ends
// the loop early, but EnrollComplete still runs and supplies the status, so the caller learns of
// the failure from there. The caller sets the busy flag around this call.
qint16 frmEnrollUser::nDoEnroll(QByteArray& sSaveBinaryImage, QVector<qint16>& nFingerData)
{
    FingerprintReader& reader = FingerprintReader::instance();
    ReaderParams params{};
    reader.IBE_WIN_GetSysParam(params);
    // With the default of 4 attempts the loop runs scans 1 to 4. The count is read back from the
    // reader, so it follows the value the reader holds.
    const int scans = params[4];
    reader.IBE_WIN_EnrollStart();
    for (int scan = 1; scan <= scans; ++scan) {
        setPrompt(QStringLiteral("Place Finger"), kPlaceColour);
        const qint16 placed = reader.IBE_WIN_EnrollPlcFngr();
        if (placed == kPlaceTimeout) {
            nShowMessage(QStringLiteral("Finger placement timeout!"), kEnrollError, kInform, this);
            break;
        }
        if (placed == kPlaceVideoError) {
            nShowMessage(QStringLiteral("Video Error!"), kEnrollError, kInform, this);
            break;
        }
        setPrompt(QStringLiteral("Remove Finger"), kRemoveColour);
        reader.IBE_WIN_EnrollRmvFngr();
        // The buffer gets its full size before the reader fills it. Each completed scan replaces
        // the one before: if scan 3 of 4 times out, sSaveBinaryImage holds the image of scan 2.
        QByteArray image(kFingerImageBytes, '\0');
        reader.IBE_WIN_GetBinaryImage(image);
        sSaveBinaryImage = image;
        if (!showBitmap(image))
            nShowMessage(kConversionFailed, kEnrollError, kInform, this);
    }
    EnrollRecord record;
    reader.IBE_WIN_EnrollComplete(record);
    // The vector gets its full length whatever the status, so the values mean a template only when
    // the status is kEnrollOk.
    nFingerData.resize(kTemplateValues);
    for (int i = 0; i < kTemplateValues; ++i)
        nFingerData[i] = record.data[size_t(i)];
    return record.status;
}

// Enrolls the selected finger: checks the selection, asks before replacing a template, captures,
// then saves. Nothing is written to the database until the capture has succeeded, so leaving at an
// earlier step keeps the old template.
void frmEnrollUser::EnrollUser()
{
    if (m_busy || !MainDatabase)
        return;
    Database& db = *MainDatabase;
    if (cboFinger->currentIndex() < 0) {
        nShowMessage(kNoFingers, kEnrollError, kInform, this);
        return;
    }
    const QString description = cboFinger->currentText();
    const int fingerId = fingerIdOf(description);
    if (fingerId < 0) {
        nShowMessage(kNoFingers, kEnrollError, kInform, this);
        return;
    }
    const QVariant existing = db.scalar(
        QStringLiteral("SELECT TemplateId FROM Template WHERE UserId = ? AND FingerId = ?"),
        {Userid, fingerId});
    // An invalid value means no row was found, so this finger is new for the employee. The same
    // test later tells classify() whether the write was meant as an insert.
    if (existing.isValid()) {
        const int answer = nShowMessage(QStringLiteral("Finger template already exists!") +
                                            QChar(13) + QStringLiteral("Replace template?"),
                                        QString(), kYesNo, this);
        if (answer != kAnswerFirst)
            return;
    }

    FingerprintReader& reader = FingerprintReader::instance();
    if (reader.IBE_WIN_Initialization() != kReaderReady) {
        nShowMessage(kInitFailed, kEnrollError, kInform, this);
        showReaderProblem(reader, this);
        return;
    }
    setParams(reader);

    // Must come before the capture, because the simulated reader's panel opens when the reader
    // starts waiting and then offers this employee and finger first.
    ReaderPanel::suggest(Userid, fingerId);
    QByteArray image;
    QVector<qint16> values;
    setBusy(true);
    const qint16 status = nDoEnroll(image, values);
    setBusy(false);

    // kEnrollOk is the one status that goes on to the save; the other cases return from the
    // method.
    switch (status) {
    case kEnrollOk:
        nShowMessage(QStringLiteral("Enrollment successful!"), QString(), kInform, this);
        clearPrompt();
        break;
    case kEnrollFailure:
    case kEnrollTimeout:
    case kEnrollHardware:
        nShowMessage(status == kEnrollFailure   ? QStringLiteral("Enrollment failure!")
                     : status == kEnrollTimeout ? QStringLiteral("Timeout failure!")
                                                : QStringLiteral("Hardware failure!"),
                     QString(), kInform, this);
        showReaderProblem(reader, this);
        clearPrompt();
        return;
    default:
        showReaderProblem(reader, this);
        return;
    }

    // The finger is looked up again as it is written: another program may have enrolled or
    // removed it while the employee was scanning, and there is one row per employee and finger.
    EnrolledFinger finger;
    finger.userId = Userid;
    finger.fingerId = fingerIdOf(description);
    finger.bitmap = image;
    finger.templateText = TemplateToText(values);
    // Readers whose prints do not fit the template keep the whole print beside it, marked with
    // the kind of reader that made it; a template-only reader clears both.
    finger.readerType = reader.printKind();
    finger.readerPrint = reader.enrolledPrint();
    // Another user holding the fingers is offered Retry / Cancel, as every guarded write is.
    while (!saveEnrolledFinger(db, finger)) {
        // A closed period or an unclassified error is reported and ends the attempt. The other
        // conflicts offer Retry, which repeats the save with the same captured data, so the
        // employee need not scan again; Cancel drops the scans.
        const Conflict c = db.classify(db.lastError(), !existing.isValid());
        if (c == Conflict::ClosedPeriod || c == Conflict::None) {
            nShowMessage(QStringLiteral("The finger could not be saved: ") + db.lastErrorText(),
                         kEnrollError, kInform, this);
            return;
        }
        if (nShowMessage(guardedMessage(c, false), QStringLiteral("Error!"), kRetryCancel, this) !=
            kAnswerFirst)
            return;
    }
    // Comes before fillPrimaryList, which takes the primary TemplateId from m_user and would
    // otherwise select from stale data.
    if (m_user)
        m_user->requery();
    fillPrimaryList();
}

// Lets an employee try one placement. The image is shown but neither it nor a template goes to the
// database, so no finger needs to be selected.
void frmEnrollUser::PracticeScan()
{
    if (m_busy)
        return;
    FingerprintReader& reader = FingerprintReader::instance();
    if (reader.IBE_WIN_Initialization() != kReaderReady) {
        nShowMessage(kInitFailed, kEnrollError, kInform, this);
        showReaderProblem(reader, this);
        return;
    }
    setParams(reader);
    reader.IBE_WIN_EnrollStart();
    setBusy(true);
    setPrompt(QStringLiteral("Place Finger"), kPlaceColour);
    const qint16 placed = reader.IBE_WIN_EnrollPlcFngr();
    setBusy(false);
    if (placed == kPlaceCaptured) {
        setPrompt(QStringLiteral("Remove Finger"), kRemoveColour);
        reader.IBE_WIN_VerifyRmvFngr();
        QByteArray image(kFingerImageBytes, '\0');
        reader.IBE_WIN_GetBinaryImage(image);
        if (showBitmap(image))
            clearPrompt();
        else
            nShowMessage(kConversionFailed, kEnrollError, kInform, this);
    } else if (placed == kPlaceTimeout) {
        clearPrompt();
        nShowMessage(QStringLiteral("Finger placement timeout!"), kEnrollError, kInform, this);
    } else if (placed == kPlaceVideoError) {
        clearPrompt();
        nShowMessage(QStringLiteral("Video Error!"), kEnrollError, kInform, this);
        showReaderProblem(reader, this);
    } else {
        // A placement result with no case of its own just removes the prompt.
        clearPrompt();
    }
    // No EnrollComplete follows the EnrollStart above; the reader is initialised again instead,
    // whatever the placement gave.
    if (reader.IBE_WIN_Initialization() != kReaderReady)
        nShowMessage(kInitFailed, kEnrollError, kInform, this);
}

// Blocks until the dialog closes. Without a Config row it tells the user and returns before any
// dialog or reader panel is set up.
void StartEnrollment(Database& db, const QString& userId, QWidget* caller)
{
    const std::optional<ConfigRow> config = readConfig(db);
    if (!config || !config->present) {
        nShowMessage(QStringLiteral("Configuration files do not exist.  Can not start enrollment."),
                     QStringLiteral("Error"), kInform, caller);
        return;
    }
    // Falls back only when the column holds no value, so a stored 0 is kept: a timeout of 0 stays
    // 0, while a missing one becomes 15.
    auto setting = [](const std::optional<int>& value, qint16 fallback) {
        return value ? qint16(*value) : fallback;
    };

    ReaderPanel::install();
    // The panel's database is a shared setting, so the previous one is remembered here and put
    // back once the dialog has closed.
    Database* const panelDatabase = ReaderPanel::database();
    ReaderPanel::setDatabase(&db);

    frmEnrollUser dlg(caller);
    // These members must be set before exec(), because the first show event runs Form_Load, which
    // reads MainDatabase and Userid.
    dlg.MainDatabase = &db;
    dlg.Userid = userId;
    dlg.timeout = setting(config->timeoutInterval, 15);
    dlg.VerificationThreshold = setting(config->verificationThreshold, 90);
    dlg.FalseFingerThreshold = setting(config->falseFingerThreshold, 0);
    dlg.HighSecurityThreshold = setting(config->highSecurityThreshold, 0);
    dlg.EnrollmentAttempts = setting(config->enrollmentScans, 4);

    placeCentred(&dlg, caller);
    dlg.exec();
    ReaderPanel::setDatabase(panelDatabase);
}
