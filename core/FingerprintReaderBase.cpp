#include "FingerprintReader.h"

#include "Settings.h"
#include "SimulatedReader.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {
// A folder only this account can enter: ours, a real folder (not a link), no rights for others.
bool isPrivateFolder(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}
} // namespace

QString fingerBitmapPath()
{
    // The per-user runtime folder (private to the user, emptied at logout); the dialogs remove
    // the picture when they close. Where there is none usable, a folder of this run's own under
    // the temporary folder, made private when it is made (never a fixed name there, which
    // another user could make first), removed when the program ends.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) {
        const QString dir = runtime + QStringLiteral("/Zelmora");
        ::mkdir(QFile::encodeName(dir).constData(), 0700);
        if (isPrivateFolder(dir))
            return dir + QStringLiteral("/Finger.bmp");
    }
    static QTemporaryDir own(QDir::tempPath() + QStringLiteral("/Zelmora-XXXXXX"));
    if (!own.isValid() || !isPrivateFolder(own.path()))
        return {};
    return own.filePath(QStringLiteral("Finger.bmp"));
}
