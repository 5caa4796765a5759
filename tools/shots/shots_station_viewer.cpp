// Screenshots of the station's schedule viewer, fingerprint verification and enroll list, on
// the demo database, written as PNG files into the folder given as the argument.
#include "Clock.h"
#include "Database.h"
#include "DemoData.h"
#include "Devices.h"
#include "FingerMatcher.h"
#include "ShotSupport.h"
#include "SimulatedReader.h"
#include "TemplateText.h"
#include "TimeCalc.h"
#include "VMessage.h"
#include "frmUsersToEnroll.h"
#include "frmVerifyUser.h"
#include "frmViewSchedule.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The pictures are taken in silence.
class SilentBeeper : public Beeper
{
public:
    void beep() override {}
};

using Shots::save;

// Grabs the verification dialog while it waits for the second placement: the stored finger,
// the live scan of the first attempt, and the prompt to try again.
class ShotReader : public SimulatedReader
{
public:
    QWidget* dialog = nullptr;
    int placements = 0;
    qint16 IBE_WIN_VerifyPlcFngr() override
    {
        if (++placements == 2 && dialog)
            save(*dialog, QStringLiteral("frmVerifyUser"));
        return SimulatedReader::IBE_WIN_VerifyPlcFngr();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Shots::begin(argc, argv);
    QTemporaryDir tmp;
    std::unique_ptr<Database> db = Shots::openDemo(tmp);
    if (!db)
        return 1;
    QuietMessages quiet; // nothing in these scenes asks; keep any message off the pictures
    SilentBeeper beeper;
    Beeper::setInstance(&beeper);

    const QString id = QStringLiteral("104");
    const QString name =
        db->scalar(QStringLiteral("SELECT Name FROM UserInfo WHERE UserId = ?"), {id}).toString();

    // The schedule viewer: this week as text, and the evening week as bars.
    {
        frmViewSchedule viewer;
        viewer.dbMain = db.get();
        viewer.lblViewEmpName->setText(name);
        viewer.lblViewEmpId->setText(id);
        viewer.show();
        viewer.lstDays->setCurrentRow(3);
        save(viewer, QStringLiteral("frmViewSchedule_text"));
        if (!bEvenWeek(dSundayOfWeek(currentTime())))
            viewer.cmdNext->click(); // the even week holds the shift to midnight
        viewer.optGraphical->setChecked(true);
        save(viewer, QStringLiteral("frmViewSchedule_graphical"));
    }

    // Fingerprint verification with both pictures: the employee enrolled the right index, and
    // places another finger first.
    {
        const QString rightIndex = VirtualFinger::key(id, 2);
        QVector<QByteArray> scans;
        for (quint64 n = 0; n < 4; ++n)
            scans << VirtualFinger::scan(rightIndex, n);
        const ReaderTemplate t = FingerMatch::makeTemplate(scans);
        const QVector<qint16> values(t.begin(), t.begin() + kTemplateValues);
        db->execute(QStringLiteral("INSERT INTO Template (UserId, FingerId, Template, "
                                   "BitmapPicture) VALUES (?, 2, ?, ?)"),
                    {id, TemplateToText(values), scans.last()});
        const int templateId =
            db->scalar(QStringLiteral(
                           "SELECT TemplateId FROM Template WHERE UserId = ? AND FingerId = 2"),
                       {id})
                .toInt();

        ShotReader reader;
        FingerprintReader::setInstance(&reader);
        reader.placeFinger(VirtualFinger::key(id, 3));
        reader.placeFinger(rightIndex);
        frmVerifyUser verify;
        reader.dialog = &verify;
        verify.MainDatabase = db.get();
        verify.Userid = id;
        verify.Templateid = templateId;
        verify.DisplayBitmap = true;
        verify.nNoMatchPauseMs = 0;
        verify.nBeepGapMs = 0;
        verify.exec();
        FingerprintReader::setInstance(nullptr);
        if (reader.placements < 2) {
            QTextStream(stderr) << "verification ended before the second attempt\n";
            ++Shots::failures();
        }
    }

    // The enroll list with an employee chosen.
    {
        frmUsersToEnroll enroll;
        enroll.dbMain = db.get();
        enroll.show();
        enroll.lstEmployees->setCurrentRow(3);
        save(enroll, QStringLiteral("frmUsersToEnroll"));
    }

    Beeper::setInstance(nullptr);
    return Shots::failures() == 0 ? 0 : 1;
}
