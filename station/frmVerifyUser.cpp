/*
 * Compares a live scan with one stored finger in a modal dialog and leaves the answer in SUCCESS.
 * The caller sets the employee, the finger and the reader values, then calls exec(); the first
 * show queues runVerification, which loads the stored finger, sets up the reader and hands over to
 * bDoVerify for the prompts and attempts. The reader is one shared instance, so what
 * runVerification sets there is what bDoVerify works with. Until m_finished is set the dialog
 * refuses to close. Both pictures pass through the same bitmap file, which is removed at the end.
 */
#include "frmVerifyUser.h"

#include "Database.h"
#include "Devices.h"
#include "ListHelpers.h"
#include "Placement.h"
#include "StationSql.h"
#include "TemplateText.h"
#include "VMessage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kVerifyError = QStringLiteral("Verify Error");
const QString kOtherReaderPrint =
    QStringLiteral("This finger was enrolled with another kind of fingerprint reader.  Please "
                   "enroll it again.");

// What the reader knows about its last failure (unplugged, not found), after the message of
// the failure itself.
void showReaderProblem(FingerprintReader& reader, QWidget* parent)
{
    // Nothing is shown when the reader has no more to tell, so this can follow any failure
    // message.
    const QString problem = reader.takeProblem();
    if (!problem.isEmpty())
        nShowMessage(problem, kVerifyError, kInform, parent, 5000);
}

QLabel* makePicture(QGroupBox* frame, const QString& name)
{
    auto* picture = new QLabel(frame);
    picture->setObjectName(name);
    // The box is 2700 by 2400 twips, a ratio of 1.125, the same as 144 by 128, so stretching does
    // not distort the print.
    picture->setScaledContents(true); // stretched to fit, as the enrolment dialog shows it
    picture->setFixedSize(twipsToPixels(2700), twipsToPixels(2400)); // the reader's 144 by 128
    picture->setFrameShape(QFrame::Panel);
    picture->setFrameShadow(QFrame::Sunken);
    auto* lay = new QVBoxLayout(frame);
    lay->addWidget(picture, 0, Qt::AlignCenter);
    return picture;
}
} // namespace

frmVerifyUser::frmVerifyUser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVerifyUser"));
    setWindowTitle(QStringLiteral("Verification"));
    // No minimise, maximise or close box: the employee cannot dismiss the check.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    Frame1 = new QGroupBox(QStringLiteral("Stored Fingerprint"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    imgTemplate = makePicture(Frame1, QStringLiteral("imgTemplate"));
    Frame2 = new QGroupBox(QStringLiteral("Live Scan"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    imgVerify = makePicture(Frame2, QStringLiteral("imgVerify"));

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setFrameShape(QFrame::Box);
    // Needed for the black background: a label does not paint its Window colour otherwise.
    lblMessage->setAutoFillBackground(true);
    QFont f(QStringLiteral("Liberation Serif"));
    f.setPointSizeF(18);
    f.setBold(true);
    f.setItalic(true);
    lblMessage->setFont(f);
    lblMessage->setMinimumHeight(twipsToPixels(600));
    setPrompt(QString(), Qt::green);
    lblMessage->hide();

    auto* pictures = new QHBoxLayout;
    pictures->addWidget(Frame1);
    pictures->addWidget(Frame2);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(pictures);
    lay->addWidget(lblMessage);
    // Keeps the dialog's size when the prompt hides, so it does not jump under the finger.
    QSizePolicy keep = lblMessage->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lblMessage->setSizePolicy(keep);
}

void frmVerifyUser::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeCentred(this, parentWidget());
    // Only the first activation runs the check; later ones (after a message closes) do nothing.
    if (!m_started) {
        m_started = true;
        SUCCESS = false;
        // Queued rather than called, so the show event ends first. The check blocks the thread and
        // opens message boxes, which should not happen inside the event that shows the window.
        QTimer::singleShot(0, this, &frmVerifyUser::runVerification);
    }
}

// Turns away close requests from the window system, such as a keyboard shortcut, while the check
// runs.
void frmVerifyUser::closeEvent(QCloseEvent* e)
{
    if (m_finished)
        e->accept();
    else
        e->ignore();
}

void frmVerifyUser::keyPressEvent(QKeyEvent* e)
{
    // Esc must not end the check half way.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

// Changes colour and text together. The colour stays until the next call, so a plain setText on
// the label keeps it.
void frmVerifyUser::setPrompt(const QString& text, const QColor& colour)
{
    QPalette p = lblMessage->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, colour);
    lblMessage->setPalette(p);
    lblMessage->setText(text);
}

void frmVerifyUser::clearPrompt()
{
    lblMessage->setText(QString());
}

// Waits in a local event loop instead of sleeping, so the window keeps painting. Other events
// arrive too, which is one reason closeEvent and keyPressEvent must guard the check. Zero or less
// handles what is pending and returns.
void frmVerifyUser::pause(int ms)
{
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Writes the image to the bitmap file, then loads it into the label. The stored and the live
// picture use the same path, so each must be loaded before the next is written.
bool frmVerifyUser::showBitmap(const QByteArray& image, QLabel* picture)
{
    const QString path = fingerBitmapPath();
    // BinToBitmap returns 0 on success. On failure the label keeps the picture it had.
    if (BinToBitmap(image, path) != 0) {
        nShowMessage(QStringLiteral("Binary conversion failed!"), kVerifyError, kInform, this,
                     5000);
        return false;
    }
    // Read through QImage: QPixmap's cache would hand back the previous picture when the file
    // was rewritten within the same second.
    picture->setPixmap(QPixmap::fromImage(QImage(path)));
    return true;
}

// Runs the whole check once. Every branch shows its own message and comes down to the common end,
// where the dialog is released and closed.
void frmVerifyUser::runVerification()
{
    SUCCESS = false;
    // A cached finger wins, and the database is then not asked at all.
    std::optional<StoredFinger> stored = CachedFinger;
    if (!stored && MainDatabase) {
        QSqlQuery q;
        // A failed query and a missing row both leave stored empty, and both end in the same
        // message below.
        if (MainDatabase->query(q, StationSql::verifyTemplate(), {Userid, Templateid}) &&
            q.next()) {
            stored = StoredFinger{};
            stored->templateId = Templateid;
            stored->fingerId = q.value(0).toInt();
            stored->templateText = q.value(1).toString();
            stored->bitmap = q.value(2).toByteArray();
            stored->readerType = q.value(3).toString();
            stored->readerPrint = q.value(4).toByteArray();
            // The query is finished before the finger's name is read over the same database.
            q.finish();
            stored->fingerName =
                MainDatabase->scalar(StationSql::fingerName(), {stored->fingerId}).toString();
        }
    }

    if (!stored) {
        // The row was deleted since the station read it (the administration program removed
        // the finger): nothing to compare with, so the check fails plainly.
        nShowMessage(QStringLiteral("Verification Unsuccessful!"), QString(), kInform, this, 3000);
    } else {
        if (DisplayBitmap)
            showBitmap(stored->bitmap, imgTemplate);

        FingerprintReader& reader = FingerprintReader::instance();
        // The reader must be initialised before the kind of its prints is compared and before it
        // takes parameters or a stored print.
        if (reader.IBE_WIN_Initialization() != kReaderReady) {
            nShowMessage(QStringLiteral("Initialization Failed!"), kVerifyError, kInform, this,
                         5000);
            showReaderProblem(reader, this);
        } else if (stored->readerType != reader.printKind()) {
            // Another kind of reader made this print; this one cannot compare with it.
            nShowMessage(kOtherReaderPrint, kVerifyError, kInform, this, 5000);
        } else {
            // Entries not assigned here stay zero. Entry 5 is the one bDoVerify reads back as its
            // number of attempts.
            ReaderParams p{};
            p[0] = timeout;
            p[1] = VerificationThreshold;
            p[2] = FalseFingerThreshold;
            p[3] = HighSecurityThreshold;
            p[4] = 5;
            p[5] = ValidationAttempts;
            reader.IBE_WIN_SetSysParam(p);

            ReaderTemplate data{};
            const QVector<qint16> values = TextToTemplate(stored->templateText);
            // Bounded by both lengths: extra values in the text are dropped, and a short text
            // leaves the rest of the template zero.
            for (int i = 0; i < kTemplateValues && i < values.size(); ++i)
                data[size_t(i)] = values[i];

            // Given to the reader ahead of bDoVerify, which passes only the template itself to
            // VerifyStart.
            reader.setStoredPrint(stored->readerPrint);
            if (bDoVerify(data, stored->fingerName))
                SUCCESS = true;
            else {
                // bDoVerify has already named a timeout or a reader failure by now. The reader's
                // own explanation follows, then the general result; after plain mismatches the
                // general result may be the only message.
                showReaderProblem(reader, this);
                nShowMessage(QStringLiteral("Verification Unsuccessful!"), QString(), kInform, this,
                             3000);
            }
            lblMessage->hide();
        }
    }

    // Must come before done(), since closeEvent ignores a close request until it is set.
    m_finished = true;
    lblMessage->hide();
    // The picture is a real fingerprint: it does not outlive the check.
    QFile::remove(fingerBitmapPath());
    // Ends the caller's exec(). The result code and SUCCESS agree.
    done(SUCCESS ? QDialog::Accepted : QDialog::Rejected);
}

// Each attempt asks for the finger, asks for its removal, then reads the result and shows the
// scan. A match returns true at once, a mismatch goes on to the next attempt, and a timeout or
// reader fault ends the check with false, whatever attempts are left.
bool frmVerifyUser::bDoVerify(const ReaderTemplate& nFingerData, const QString& sFinger)
{
    FingerprintReader& reader = FingerprintReader::instance();
    ReaderParams p{};
    reader.IBE_WIN_GetSysParam(p);
    // Taken from the reader, not from ValidationAttempts. With 3 the employee gets up to three
    // scans; with 0 the loop does not run and the check fails.
    const int attempts = p[5];
    reader.IBE_WIN_VerifyStart(nFingerData);

    QString prompt = QStringLiteral("Place ") + sFinger;
    setPrompt(prompt, Qt::green);
    lblMessage->show();

    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // The first round reads "Place Right Index"; later rounds read "Place your Right Index
        // again.", set at the end of the round before.
        lblMessage->setText(prompt);
        // The reader call below blocks the thread, so the prompt must be on screen first.
        lblMessage->repaint();
        const qint16 placed = reader.IBE_WIN_VerifyPlcFngr();
        if (placed == kPlaceTimeout) {
            nShowMessage(QStringLiteral("Finger placement timeout!"), kVerifyError, kInform, this,
                         5000);
            return false;
        }
        if (placed == kPlaceVideoError) {
            nShowMessage(QStringLiteral("Video Error!"), kVerifyError, kInform, this, 5000);
            return false;
        }

        setPrompt(QStringLiteral("Remove ") + sFinger, Qt::yellow);
        // Painted at once for the same reason as above: the wait for the finger's removal gives
        // the event loop no chance to draw the yellow prompt.
        lblMessage->repaint();
        reader.IBE_WIN_VerifyRmvFngr();
        VerifyRecord r;
        reader.IBE_WIN_VerifyComplete(r);
        clearPrompt();
        // Comes after VerifyComplete and before the result is judged, so a scan that did not match
        // is shown too.
        ShowFinger();
        prompt = QStringLiteral("Place your ") + sFinger + QStringLiteral(" again.");
        setPrompt(prompt, Qt::green);
        lblMessage->show();

        switch (r.status) {
        case kVerifyMatch:
            return true;
        case kVerifyNoMatch:
            // Three beeps with pauses tell the employee to try again. They sound after the last
            // attempt as well, before the loop ends.
            pause(nNoMatchPauseMs);
            Beep();
            pause(nBeepGapMs);
            Beep();
            pause(nBeepGapMs);
            Beep();
            // Leaves the switch, not the loop, so the next attempt follows.
            break;
        case kVerifyFailure:
            nShowMessage(QStringLiteral("Verification failure!"), kVerifyError, kInform, this,
                         3000);
            return false;
        case kVerifyTimeout:
            nShowMessage(QStringLiteral("Finger placement timeout!"), kVerifyError, kInform, this,
                         5000);
            return false;
        case kVerifyChecksum:
            nShowMessage(QStringLiteral("Template checksum problem!"), kVerifyError, kInform, this,
                         5000);
            return false;
        case kVerifyVideo:
            nShowMessage(QStringLiteral("Video failure!"), kVerifyError, kInform, this, 5000);
            return false;
        default:
            break; // an unknown status: the next attempt, without pause or beeps
        }
    }
    // Reached when the attempts are used up without a match.
    return false;
}

// Does nothing unless stored pictures are displayed as well, so both boxes are filled or both stay
// empty by the same setting.
void frmVerifyUser::ShowFinger()
{
    if (!DisplayBitmap)
        return;
    // Sized in full beforehand, so the reader has a whole image's room to write into.
    QByteArray buffer(kFingerImageBytes, '\0');
    FingerprintReader::instance().IBE_WIN_GetBinaryImage(buffer);
    showBitmap(buffer, imgVerify);
}
