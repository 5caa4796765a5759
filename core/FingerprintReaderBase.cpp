/*
 * Keeps the program-wide choice of fingerprint reader. A reader set by the caller comes first;
 * otherwise one is created from the installation settings when first needed and then kept. The
 * hook for finger waits and the place of the scratch picture are kept here too.
 */
#include "FingerprintReader.h"

#include "Settings.h"
#include "SimulatedReader.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
FingerprintReader* g_installed = nullptr;
std::unique_ptr<FingerprintReader> g_configured;
QString g_configuredName;

void ensureConfigured()
{
    if (!g_configured)
        FingerprintReader::configure(InstallSettings::load().fingerprintReader);
}
} // namespace

FingerprintReader& FingerprintReader::instance()
{
    if (g_installed)
        return *g_installed;
    ensureConfigured();
    return *g_configured;
}

void FingerprintReader::configure(const QString& name)
{
    g_configuredName = name.trimmed();
    // The previously configured reader is destroyed here, so a reference to it obtained from
    // instance() must not be used after this call.
    g_configured = createFingerprintReader(g_configuredName);
}

bool FingerprintReader::isInstalled()
{
    if (g_installed)
        return true;
    ensureConfigured();
    // A reader object exists even for an empty setting, so the name decides, not the pointer. An
    // unknown but non-empty name still counts as installed.
    return !g_configuredName.isEmpty();
}

bool FingerprintReader::isSimulated()
{
    return dynamic_cast<SimulatedReader*>(&instance()) != nullptr;
}

void FingerprintReader::setInstance(FingerprintReader* reader)
{
    // The configured reader is left alone, so passing nullptr later brings it back as it was.
    g_installed = reader;
}

namespace {
std::function<void()>& fingerWaitHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void setFingerWaitHook(std::function<void()> hook)
{
    fingerWaitHook() = std::move(hook);
}

void notifyFingerWait()
{
    if (fingerWaitHook())
        fingerWaitHook()();
}

QString fingerBitmapPath()
{
    // The per-user runtime folder (private to the user, emptied at logout); the dialogs remove
    // the picture when they close.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    dir += QStringLiteral("/Zelmora");
    QDir().mkpath(dir);
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir + QStringLiteral("/Finger.bmp");
}
