/*
 * Puts the stored settings and the Config row into a known state for the administration tests and
 * opens main windows on a scratch database; a failed write of the ID length aborts the run through
 * qFatal.
 */
#include "AdminFixture.h"

#include "AdminLogic.h"
#include "Settings.h"
#include "TestSupport.h"
#include "frmMain.h"

void resetAdminSettings()
{
    const QString app = QStringLiteral("Zelmadm");
    Settings::write(app, QStringLiteral("TAB SELECTED"), QStringLiteral("Tab"),
                    QStringLiteral("0"));
    Settings::write(app, QStringLiteral("Config"), QStringLiteral("Show Help"),
                    QStringLiteral("1"));
    Settings::write(app, QStringLiteral("General"), QStringLiteral("FileName"), QString());
}

std::unique_ptr<frmMain> openMain(const ScratchDatabase& scratch)
{
    auto main = std::make_unique<frmMain>(scratch.open(500));
    main->FormLoad();
    return main;
}

void setUserDigits(Database& db, int digits)
{
    // The UPDATE has no WHERE and would change nothing in an empty table, so the row has to exist
    // first.
    if (!bEnsureConfigRow(db) ||
        !db.execute(QStringLiteral("UPDATE Config SET UserDigits = ?"), {digits}))
        qFatal("setUserDigits: %s", qPrintable(db.lastErrorText()));
}

QVariant defaultField(Database& db, const char* name)
{
    return db.scalar(QStringLiteral("SELECT %1 FROM \"Default\"").arg(QLatin1String(name)));
}
