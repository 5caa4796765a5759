// Renders the punch station on the demo database into the folder given as argument: the main
// screen (at its own size and at 1024x768), a clock-in confirmation over the station, the
// status list, review hours, the offline mark and the on-screen keyboard.
#include "Database.h"
#include "DemoData.h"
#include "PunchLogic.h"
#include "ShotSupport.h"
#include "StationFunctions.h"
#include "VMessage.h"
#include "frmZelpunch.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QString g_dir;

void save(const QPixmap& p, const char* name)
{
    p.save(QDir(g_dir).filePath(QString::fromLatin1(name)));
}

// The dialog drawn where it stands over the station.
QPixmap over(QWidget* station, QWidget* dialog)
{
    QPixmap shot = station->grab();
    QPainter p(&shot);
    const QPoint at = dialog->frameGeometry().topLeft() - station->frameGeometry().topLeft();
    const QPixmap d = dialog->grab();
    p.drawPixmap(QPoint(qBound(0, at.x(), std::max(0, shot.width() - d.width())),
                        qBound(0, at.y(), std::max(0, shot.height() - d.height()))),
                 d);
    return shot;
}

// Runs grab on the modal window once it is up, then closes it.
void grabModal(QWidget* station, const char* name, bool alone)
{
    QTimer::singleShot(300, qApp, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        save(alone ? w->grab() : over(station, w), name);
        if (auto* d = qobject_cast<QDialog*>(w))
            d->done(0);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // leave the user's own settings alone
    Shots::begin(argc, argv);
    g_dir = Shots::outDir();
    installUiPrompter();

    QTemporaryDir tmp;
    auto db = Shots::openDemo(tmp);
    if (!db)
        return 1;

    frmZelpunch station(*db);
    station.setBeepPause(0);
    if (!station.FormLoad())
        return 1;
    station.show();
    QApplication::processEvents();
    save(station.grab(), "frmZelpunch.png");

    // The mark a station shows while punches wait for its server (drawn here on the demo file,
    // which has no server to lose).
    auto* offlineMark = station.findChild<QLabel*>(QStringLiteral("lblOffline"));
    offlineMark->setText(QStringLiteral("Offline: 2 punches waiting for the server"));
    offlineMark->show();
    QApplication::processEvents();
    save(station.grab(), "frmZelpunch_offline.png");
    offlineMark->hide();

    station.resize(1024, 768);
    QApplication::processEvents();
    save(station.grab(), "frmZelpunch_1024x768.png");
    const QFrame* frame = station.findChild<QFrame*>(QStringLiteral("fraZelpunch"));
    station.resize(frame->width() + 20, frame->height() + 20);
    QApplication::processEvents();

    // An employee who may clock in now: not restricted and not clocked in.
    auto* idBox = station.findChild<QLineEdit*>(QStringLiteral("txtUserId"));
    auto* passwordBox = station.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    QString who;
    PunchLogic logic(*db);
    for (int n = 101; n <= 125 && who.isEmpty(); ++n) {
        const QString id = QString::number(n);
        const bool special =
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo WHERE UserId = ? AND "
                                      "(RestrictToSchedule = TRUE OR UseFingerprint = TRUE)"),
                       {id})
                .toInt() > 0;
        if (!special && !logic.openRecord(id))
            who = id;
    }
    if (!who.isEmpty()) {
        idBox->setText(who);
        passwordBox->insert(who);
        QApplication::processEvents();
        save(station.grab(), "frmZelpunch_employee.png");
        grabModal(&station, "frmZelpunch_clockin.png", false);
        station.ClockInOut();
    }

    grabModal(&station, "frmEmployeesIn.png", true);
    station.EmployeeStatus();

    idBox->setText(who.isEmpty() ? QStringLiteral("101") : who);
    grabModal(&station, "frmReviewHours.png", true);
    station.ReviewHours();

    {
        frmKeyboard keyboard(&station);
        keyboard.txtPassword->setText(QStringLiteral("ADM"));
        grabModal(&station, "frmKeyboard.png", true);
        keyboard.exec();
    }
    return 0;
}
