#include "FingerprintReader.h"

#include "Settings.h"

#include <QDir>
#include <QStandardPaths>

namespace {
FingerprintReader* g_installed = nullptr;
std::unique_ptr<FingerprintReader> g_configured;
} // namespace

FingerprintReader& FingerprintReader::instance()
{
    if (g_installed)
        return *g_installed;
    if (!g_configured)
        g_configured = createFingerprintReader(InstallSettings::load().fingerprintReader);
    return *g_configured;
}

void FingerprintReader::setInstance(FingerprintReader* reader)
{
    g_installed = reader;
}

QString fingerBitmapPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    dir += QStringLiteral("/Zelmora");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/Finger.bmp");
}
