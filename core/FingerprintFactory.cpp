#include "FingerprintReader.h"
#include "SimulatedReader.h"

namespace {
// Named in the installation settings but not available on this machine: every call fails the
// way a missing reader does, so the windows report "Initialization Failed!" instead of
// quietly reading a simulated finger.
class MissingReader : public FingerprintReader
{
public:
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
        r = EnrollRecord{};
        r.status = kEnrollHardware;
    }
    void IBE_WIN_VerifyComplete(VerifyRecord& r) override { r.status = kVerifyVideo; }
    void IBE_WIN_GetBinaryImage(QByteArray& buffer) override
    {
        buffer.fill('\0', kFingerImageBytes);
    }

private:
    ReaderParams m_params{};
};
} // namespace

std::unique_ptr<FingerprintReader> createFingerprintReader(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("simulated"))
        return std::make_unique<SimulatedReader>();
    return std::make_unique<MissingReader>();
}
