// Zelpunch: the punch station.
#include "Audit.h"
#include "Clock.h"
#include "FileLists.h"
#include "FileModes.h"
#include "Installation.h"
#include "OfflineQueue.h"
#include "OpenDatabase.h"
#include "ReaderPanel.h"
#include "Settings.h"
#include "StationFirstRun.h"
#include "VMessage.h"
#include "frmZelpunch.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (answerVersionOption(argc, argv, "Zelpunch"))
        return 0;
    restrictNewFileModes();
    useSettingsOf(SettingsPart::Station);
    audit::setProgram(audit::Program::Station);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelpunch"));
    registerFileTypes();
    installUiPrompter();
    DatabaseProfile profile = DatabaseProfile::station();
    // A station that has worked with its server before starts while it is away, from what it
    // cached then.
    profile.worksWithoutServer = [](const QString& location) {
        return OfflineQueue::hasCache(OfflineQueue::defaultPath(location));
    };
    // The first start: the administrator chooses the workplace's database.
    profile.firstRun = askStationDatabase;
    profile.confirmFirstRun = confirmStationAdministrator;
    // The station shows and punches the server's time: its own clock, put right at each refresh.
    OffsetClock serverTime;
    Clock::setInstance(&serverTime);
    std::unique_ptr<Database> db = OpenDatabaseFile(profile);
    if (!db)
        return 1;
    ReaderPanel::setDatabase(db.get());
    frmZelpunch station(*db);
    // Stations on a server keep punching while it is away, into a queue file of their own.
    std::unique_ptr<OfflineQueue> queue;
    if (db->engine() == Engine::PostgreSQL) {
        QString error;
        queue = OfflineQueue::open(OfflineQueue::defaultPath(db->location()), &error);
        if (!queue)
            nShowMessage(error + QLatin1Char('\r') +
                             QStringLiteral("Punches cannot be recorded while the server is "
                                            "away."),
                         QStringLiteral("Zelpunch"), kInform, nullptr);
        station.setOfflineQueue(queue.get());
    }
    if (!station.FormLoad())
        return 1;
    // The kiosk entry of the menu starts the station over the whole screen.
    if (app.arguments().contains(QStringLiteral("--full-screen")))
        station.showFullScreen();
    else
        station.ShowStation();
    return app.exec();
}
