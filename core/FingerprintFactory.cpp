/*
 * Turns a reader name from the settings into a reader object. The text is trimmed and its kind
 * compared without regard to case: one name selects the simulated reader, a libfprint name selects
 * the hardware reader when that support is compiled in, and everything else ends in a reader whose
 * placement calls fail. Callers therefore get an object back for an unknown name too, and learn of
 * the trouble from its results. The check for built-in readers repeats the same name tests without
 * creating anything, so the two must change together.
 */
#include "FingerprintReader.h"
#include "SimulatedReader.h"

#ifdef ZEL_HAVE_LIBFPRINT
#include "LibfprintReader.h"
#endif

namespace {
// Named in the installation settings but not available on this machine: every call fails the
// way a missing reader does, so the windows report "Initialization Failed!" instead of
// quietly reading a simulated finger.
class MissingReader : public FingerprintReader
{
public:
    explicit MissingReader(QString problem = {}) : m_problem(std::move(problem)) {}
    qint16 IBE_WIN_Initialization() override { return 0; }
    void IBE_WIN_SetSysParam(const ReaderParams& p) override { m_params = p; }
    void IBE_WIN_GetSysParam(ReaderParams& p) override { p = m_params; }
    void IBE_WIN_EnrollStart() override {}
    void IBE_WIN_VerifyStart(const ReaderTemplate&) override {}
    qint16 IBE_WIN_EnrollPlcFngr() override { return kPlaceVideoError; }
    qint16 IBE_WIN_VerifyPlcFngr() override { return kPlaceVideoError; }
    void IBE_WIN_EnrollRmvFngr() override {}
    void IBE_WIN_VerifyRmvFngr() override {}
    void IBE_WIN_EnrollComplete(EnrollRecord& r) override
    {
        // The whole record is reset first, so a template left from an earlier enrollment cannot
        // stay beside the failure status.
        r = EnrollRecord{};
        r.status = kEnrollHardware;
    }
    void IBE_WIN_VerifyComplete(VerifyRecord& r) override { r.status = kVerifyVideo; }
    void IBE_WIN_GetBinaryImage(QByteArray& buffer) override
    {
        // Given a size, fill() also resizes, so the caller gets 18432 black pixels whatever buffer
        // it passed.
        buffer.fill('\0', kFingerImageBytes);
    }
    QString takeProblem() override { return m_problem; }

private:
    ReaderParams m_params{};
    QString m_problem;
};
} // namespace

namespace {
bool namesLibfprint(const QString& name, QString* device)
{
    const QString n = name.trimmed();
    const QString kind = n.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    if (kind != QLatin1String("libfprint"))
        return false;
    // Takes everything after the first colon, later colons included, and keeps its case:
    // "LibFprint: usb:1" gives "usb:1", while plain "libfprint" gives an empty device.
    if (device)
        *device = n.section(QLatin1Char(':'), 1).trimmed();
    return true;
}
} // namespace

std::unique_ptr<FingerprintReader> createFingerprintReader(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("simulated"))
        return std::make_unique<SimulatedReader>();
    QString device;
    if (namesLibfprint(name, &device)) {
#ifdef ZEL_HAVE_LIBFPRINT
        return std::make_unique<LibfprintReader>(device);
#else
        return std::make_unique<MissingReader>(
            QStringLiteral("This program was built without libfprint, so the fingerprint reader "
                           "\"%1\" cannot be used.  Please ask the administrator.")
                .arg(name.trimmed()));
#endif
    }
    return std::make_unique<MissingReader>();
}

bool fingerprintReaderBuiltIn(const QString& name)
{
    if (name.trimmed().toLower() == QLatin1String("simulated"))
        return true;
#ifdef ZEL_HAVE_LIBFPRINT
    return namesLibfprint(name, nullptr);
#else
    return false;
#endif
}
