/*
 * Asks what to do when no database is open yet and turns the answer into a location, a request for
 * the file dialog, or a request to quit. The dialog only records which button was pressed;
 * askFirstRun() does the work after it has closed. A choice that fails or is abandoned goes round
 * the loop to a fresh dialog, so the function returns only with a usable answer or with quit set.
 * Creating a workplace also leaves a tab number in the settings, which the main window reads when
 * it loads.
 */
#include "frmFirstRun.h"

#include "DemoData.h"
#include "Settings.h"
#include "VMessage.h"
#include "frmDeleteRename.h"
#include "frmMain.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

QPushButton* choiceButton(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(32);
    return b;
}

// "Workplace.zmr", or "Workplace 2.zmr" and on when that is taken: an existing file is never
// replaced.
QString freeName(const QString& folder)
{
    // The search starts at 2 and takes the first gap: with "Workplace.zmr" and "Workplace 2.zmr"
    // present it gives "Workplace 3.zmr". A folder that does not exist yet gives the plain name at
    // once. The copy made afterwards replaces a file at its target, so this check is what protects
    // an existing workplace.
    QString path = QDir(folder).filePath(QStringLiteral("Workplace.zmr"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("Workplace %1.zmr").arg(n));
    return path;
}

} // namespace

frmFirstRun::frmFirstRun(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Welcome to Zelmora"));
    setMinimumWidth(360);
    auto* lay = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("No workplace database is open yet.  What would you "
                                           "like to do?"),
                            this);
    text->setWordWrap(true);
    lay->addWidget(text);
    cmdCreate = choiceButton(QStringLiteral("Create a new workplace database"), "cmdCreate", this);
    cmdOpen = choiceButton(QStringLiteral("Open an existing database file..."), "cmdOpen", this);
    cmdServer = choiceButton(QStringLiteral("Connect to a database server..."), "cmdServer", this);
    cmdDemo = choiceButton(QStringLiteral("Try the demo database"), "cmdDemo", this);
    cmdQuit = choiceButton(QStringLiteral("Quit"), "cmdQuit", this);
    // One table drives both the layout order and the answers. A further choice needs an entry here
    // and a case in askFirstRun().
    const std::pair<QPushButton*, Choice> choices[] = {{cmdCreate, Choice::Create},
                                                       {cmdOpen, Choice::Open},
                                                       {cmdServer, Choice::Server},
                                                       {cmdDemo, Choice::Demo},
                                                       {cmdQuit, Choice::Quit}};
    for (const auto& [button, choice] : choices) {
        lay->addWidget(button);
        // The choice is copied into the lambda because the loop variable is gone by the time a
        // button is clicked. It is stored before accept() or reject() ends exec(), so the caller
        // can read it straight afterwards.
        connect(button, &QPushButton::clicked, this, [this, c = choice] {
            m_choice = c;
            c == Choice::Quit ? reject() : accept();
        });
    }
    cmdCreate->setDefault(true);
}

DatabaseProfile::FirstRunChoice askFirstRun(const QString& documents, const QString& data)
{
    DatabaseProfile::FirstRunChoice result;
    for (;;) {
        frmFirstRun dlg;
        dlg.exec();
        // The recorded choice decides, not the result of exec(). Closing the window without
        // pressing a button leaves the initial Quit, so it ends the program's start like the Quit
        // button.
        switch (dlg.choice()) {
        case frmFirstRun::Choice::Quit:
            result.quit = true;
            return result;
        case frmFirstRun::Choice::Open:
            result.fileDialog = true;
            return result;
        case frmFirstRun::Choice::Create: {
            const QString folder =
                !documents.isEmpty()
                    ? documents
                    : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            const QString path = freeName(folder);
            // The folder has to exist before the master can be copied into it; the copy is not
            // tried when the folder cannot be made.
            if (!QDir().mkpath(folder) || !frmDeleteRename::bCopyMaster(dataFolder(), path)) {
                nShowMessage(QStringLiteral("The new database %1 could not be made.")
                                 .arg(QDir::toNativeSeparators(path)),
                             QStringLiteral("Error!"), kInform, nullptr);
                // Inside the switch, continue belongs to the surrounding loop, so the choices are
                // shown again.
                continue;
            }
            // A new workplace starts with its settings.
            Settings::write(QStringLiteral("Zelmadm"), QStringLiteral("TAB SELECTED"),
                            QStringLiteral("Tab"), QString::number(frmMain::kConfigurationTab));
            // Only the path is returned; the new file is not opened here.
            result.location = path;
            return result;
        }
        case frmFirstRun::Choice::Server: {
            const QString address =
                askServerAddress(QStringLiteral("Connect to a database server"),
                                 QStringLiteral("The server's address "
                                                "(postgresql://host:port/database); the login is "
                                                "the installation's:"));
            // An empty address means there is nothing to connect to, so the choices come back
            // without a message.
            if (address.isEmpty())
                continue;
            result.location = address;
            return result;
        }
        case frmFirstRun::Choice::Demo: {
            const QString folder =
                !data.isEmpty()
                    ? data
                    : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Zelmora");
            const QString path = QDir(folder).filePath(QStringLiteral("demo.zmr"));
            QString error;
            // An existing demo file is used as it stands, with the changes made in earlier runs.
            // When the folder cannot be made, createDemoDatabase() is not reached and the message
            // below ends without a reason.
            if (!QFileInfo::exists(path) &&
                (!QDir().mkpath(folder) || !createDemoDatabase(path, &error))) {
                nShowMessage(QStringLiteral("The demo database %1 could not be made.  %2")
                                 .arg(QDir::toNativeSeparators(path), error),
                             QStringLiteral("Error!"), kInform, nullptr);
                continue;
            }
            result.location = path;
            return result;
        }
        }
    }
}
