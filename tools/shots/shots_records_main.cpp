// Renders the time records windows over a demo database into the folder given as argument:
// the manual editor, the time entry dialog for work and for an absence, the calendar and the
// card reader download (fed by a pseudo-terminal, as the reader would).
#include "Audit.h"
#include "Clock.h"
#include "Database.h"
#include "DemoData.h"
#include "MagswipeDecoder.h"
#include "RecordsText.h"
#include "Settings.h"
#include "ShotSupport.h"
#include "VMessage.h"
#include "frmCalendar.h"
#include "frmDateTime.h"
#include "frmHistory.h"
#include "frmMagswipe.h"
#include "frmManual.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Hides the window after the grab. It can be saved again later, as the manual editor is, because
// each call shows it first.
void save(QWidget& w, const QString& dir, const QString& name)
{
    w.show();
    QApplication::processEvents();
    w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    w.hide();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Shots::begin(argc, argv);
    const QString dir = Shots::outDir();
    // Declared before the database so that it is destroyed after it: the folder must outlast the
    // open file inside it.
    QTemporaryDir tmp;
    auto db = Shots::openDemo(tmp);
    if (!db)
        return 1;
    qputenv("XDG_CONFIG_HOME",
            tmp.path().toLocal8Bit()); // keep the port choice out of the user's settings
    QuietMessages quiet;

    frmManual manual(*db, nullptr);
    manual.lstHoursWorked->setCurrentItem(manual.lstHoursWorked->topLevelItem(2));
    save(manual, dir, QStringLiteral("frmManual"));

    {
        // The dialog is filled in and pictured but never accepted. Row 3 below is counted in the
        // name list as it stands after the first click on cmdAddOne.
        frmDateTime work(*db, &manual, frmDateTime::Mode::Add, manual.twentyFourHour());
        manual.follow(work);
        work.lstName->setCurrentRow(0);
        work.cmdAddOne->click();
        work.lstName->setCurrentRow(3);
        work.cmdAddOne->click();
        work.mskTimeIn->setText(QStringLiteral("08:00 AM"));
        work.mskTimeOut->setText(QStringLiteral("04:30 PM"));
        work.vsbNoOfDays->setValue(4);
        work.txtReason->setText(QStringLiteral("Forgot to clock in"));
        save(work, dir, QStringLiteral("frmDateTime_Work"));
    }
    {
        frmDateTime absence(*db, &manual, frmDateTime::Mode::Add, manual.twentyFourHour());
        manual.follow(absence);
        absence.lstName->setCurrentRow(5);
        absence.cmdAddOne->click();
        absence.cboType->setCurrentIndex(1);
        absence.txtHoursMissed->setText(QStringLiteral("7.5"));
        absence.chkPaid->setChecked(true);
        save(absence, dir, QStringLiteral("frmDateTime_Vacation"));
    }
    {
        // A correction with its reason: the list marks it, its history shows it.
        manual.txtFromDate->setText(RecordsText::shortDate(currentTime().addDays(-7)));
        manual.LoadEntries();
        // Looks for the first record that has a TimeOut. The bound keeps pick on the last record
        // when none has one: with three open records it ends at 2, and the edit below is then
        // skipped.
        int pick = 0;
        while (pick + 1 < manual.resultCount() &&
               manual.result()->value(pick, QStringLiteral("TimeOut")).isNull())
            ++pick;
        // Taken before the list is reloaded; the row to edit and the history window are both found
        // by this id, not by position.
        const qint64 id =
            manual.result()->value(pick, QStringLiteral("HoursWorkedId")).toLongLong();
        auto row =
            db->openSet(QStringLiteral("SELECT * FROM HoursWorked WHERE HoursWorkedId = ?"), {id},
                        QStringLiteral("HoursWorked"), QStringLiteral("HoursWorkedId"));
        // A named object, so that the reason lasts to the end of the block and covers the update()
        // below.
        const audit::ReasonScope why(QStringLiteral("Left at 5, badge reader was down"));
        row->moveFirst();
        const auto out = DateTime::fromVariant(row->field(QStringLiteral("TimeOut")));
        if (out && row->edit()) {
            // Half an hour later: 16:30 becomes 17:00.
            row->setField(QStringLiteral("TimeOut"), out->addSecs(1800).toDbValue());
            row->update();
        }
        manual.LoadEntries();
        // Scrolls so that up to two records stay visible above the corrected one. The tree holds
        // only the visible part, so the item index is pick less the scroll position: pick 6 gives
        // position 4 and item 2, pick 1 gives position 0 and item 1. The position is read back
        // from the scroll bar, which may have limited it.
        manual.vsbHoursWorked->setValue(qMax(0, pick - 2));
        manual.ShowEntries();
        manual.lstHoursWorked->setCurrentItem(
            manual.lstHoursWorked->topLevelItem(pick - manual.vsbHoursWorked->value()));
        save(manual, dir, QStringLiteral("frmManual_corrected"));
        frmHistory history(*db, QStringLiteral("HoursWorked"), QString::number(id),
                           QStringLiteral("History"), &manual);
        save(history, dir, QStringLiteral("frmHistory"));
    }
    {
        frmCalendar cal;
        cal.showMonthOf(currentTime());
        const int w =
            DateTime::fromDate(currentTime().year(), currentTime().month(), 1).dayOfWeek();
        // The first of the month sits in cell w and each later day one cell further: with w = 4
        // the 15th is cell 18.
        cal.Command1[w + currentTime().day() - 1]->click();
        save(cal, dir, QStringLiteral("frmCalendar"));
    }
    {
        // A pseudo-terminal stands in for the reader's serial line.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        // Copied at once, because ptsname returns a buffer that a later call may overwrite. The
        // slave can be opened only after grantpt and unlockpt.
        const QString device = QString::fromLocal8Bit(::ptsname(master));
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        // Raw mode passes the bytes through unchanged. Otherwise the terminal would hold input
        // back until a line end, echo it to the master and translate some characters.
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        InstallSettings ports;
        // The device is entered at index 1 and the stored port is 2. Both must be set before the
        // window is built.
        ports.serialPorts[1] = device;
        Settings::write(QStringLiteral("Zelmadm"), QStringLiteral("Config"),
                        QStringLiteral("CommPort"), QStringLiteral("2"));
        frmMagswipe mag(*db, nullptr, -1, &ports);
        mag.nDoneQuietMs = 50;
        // The download is started first and the reply written afterwards by this same thread, so
        // the click must not wait for the data.
        mag.cmdDownload->click();
        QByteArray reply("OKSend");
        const DateTime day = currentTime().datePart().addDays(-1);
        const int ids[] = {101, 102, 103, 104, 105, 106, 107};
        for (int i = 0; i < 7; ++i) {
            // Staggers the days: the first employee comes at 07:00:13 and stays 8 hours, the
            // seventh comes at 07:42:13 and leaves at 16:06:13.
            const DateTime in = day.addSecs(7 * 3600 + i * 420 + 13);
            reply += MagswipeDecoder::encode(quint32(ids[i]), in, in.addSecs(8 * 3600 + i * 240));
        }
        // The 7 is the number of records encoded above; it changes together with ids and the loop
        // bound.
        reply += "Done7";
        if (::write(master, reply.constData(), size_t(reply.size())) != reply.size())
            qWarning("short write to the pseudo-terminal");
        bool ended = false;
        QObject::connect(&mag, &frmMagswipe::transferEnded, [&] { ended = true; });
        QElapsedTimer waited;
        waited.start();
        // Events have to run for the window to take in the reply. After five seconds the wait ends
        // anyway, so the program finishes even if transferEnded never comes.
        while (!ended && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        save(mag, dir, QStringLiteral("frmMagswipe"));
        ::close(slave);
        ::close(master);
    }
    return 0;
}
