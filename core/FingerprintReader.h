#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <memory>

// The fingerprint reader, call for call as the enrollment and verification windows drive it.
// Which implementation serves is an installation setting ("FingerprintReader"); without one there
// is no reader. The simulated reader serves only when named ("simulated"), since anyone at the
// screen can place any enrolled finger through its panel; tests install a scripted one.
constexpr int kFingerImageBytes = 18432;
constexpr int kFingerImageWidth = 144;
constexpr int kFingerImageHeight = 128;
constexpr qint16 kReaderReady = 3;

using ReaderParams = std::array<qint16, 7>;
using ReaderTemplate = std::array<qint16, 601>; // 600 stored values, then 0

// Placement results.
enum : qint16
{
    kPlaceTimeout = -1,
    kPlaceVideoError = 0,
    kPlaceCaptured = 1
};
// Verification statuses.
enum : qint16
{
    kVerifyMatch = 2,
    kVerifyNoMatch = 1,
    kVerifyFailure = 0,
    kVerifyTimeout = -1,
    kVerifyChecksum = -2,
    kVerifyVideo = -3
};
// Enrollment statuses.
enum : qint16
{
    kEnrollOk = 0,
    kEnrollFailure = -1,
    kEnrollTimeout = -2,
    kEnrollHardware = -3
};

struct EnrollRecord
{
    qint16 status = 0;
    ReaderTemplate data{};
};

struct VerifyRecord
{
    qint16 status = 0;
};

class FingerprintReader
{
public:
    virtual ~FingerprintReader() = default;
    virtual qint16 IBE_WIN_Initialization() = 0;
    virtual void IBE_WIN_SetSysParam(const ReaderParams& p) = 0;
    virtual void IBE_WIN_GetSysParam(ReaderParams& p) = 0;
    virtual void IBE_WIN_EnrollStart() = 0;
    virtual void IBE_WIN_VerifyStart(const ReaderTemplate& t) = 0;
    virtual qint16 IBE_WIN_EnrollPlcFngr() = 0;
    virtual qint16 IBE_WIN_VerifyPlcFngr() = 0;
    virtual void IBE_WIN_EnrollRmvFngr() = 0;
    virtual void IBE_WIN_VerifyRmvFngr() = 0;
    virtual void IBE_WIN_EnrollComplete(EnrollRecord& r) = 0;
    virtual void IBE_WIN_VerifyComplete(VerifyRecord& r) = 0;
    // Fills the zeroed buffer of kFingerImageBytes with the image of the last capture.
    virtual void IBE_WIN_GetBinaryImage(QByteArray& buffer) = 0;

    // Readers whose prints do not fit the 600-value template keep them whole beside it.
    // printKind() names the kind of print this reader makes and reads (empty: the 600-value
    // template itself); a print of another kind cannot be verified here.
    virtual QString printKind() const { return {}; }
    // The whole print of the last successful EnrollComplete; empty for 600-value readers.
    virtual QByteArray enrolledPrint() const { return {}; }
    // The whole print the next VerifyStart compares with, as enrolledPrint() gave it.
    virtual void setStoredPrint(const QByteArray& print) { Q_UNUSED(print); }
    // Why the last call failed, in a sentence for the user (no reader attached, reader
    // unplugged...); empty when the call's own result says enough. Reading it clears it.
    virtual QString takeProblem() { return {}; }

    // The reader in use: the installed one, else the one the installation settings name.
    static FingerprintReader& instance();
    static void setInstance(FingerprintReader* reader); // not owned; nullptr: back to the setting
    // Chooses the configured reader by name instead of the installation setting.
    static void configure(const QString& name);
    // A reader is there to use: installed, or named by the installation settings.
    static bool isInstalled();
    // The reader in use is the simulated one: the windows carry a permanent warning mark.
    static bool isSimulated();
};

// Creates the reader an installation setting names: "simulated", "libfprint" or
// "libfprint:<device>" (a device by name, driver or id when several are attached), or a reader
// this machine lacks, whose calls fail like a disconnected one.
std::unique_ptr<FingerprintReader> createFingerprintReader(const QString& name);
// This program can drive the reader a setting names (libfprint only when built with it).
bool fingerprintReaderBuiltIn(const QString& name);

// Called whenever a hardware reader starts waiting for a finger to be placed (tests feed a
// virtual device from here). Empty: nothing is called.
void setFingerWaitHook(std::function<void()> hook);
void notifyFingerWait();

// Writes a reader image as an 8-bit greyscale BMP file; 0 when written.
qint32 BinToBitmap(const QByteArray& image, const QString& path);

// The scratch picture "Finger.bmp", in a folder private to this account (the program's own
// folder is read-only once installed); empty when no such folder can be made.
QString fingerBitmapPath();
