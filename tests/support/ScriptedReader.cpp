/*
 * Plays a fingerprint reader from prepared answers. Each reader call first appends its name to
 * calls, then takes its result from the matching queue or falls back to a default; blocks and
 * templates passed in are kept for the test to inspect.
 */
#include "ScriptedReader.h"

namespace {
template <typename T> T take(QQueue<T>& q, const T& fallback)
{
    return q.isEmpty() ? fallback : q.dequeue();
}
} // namespace

qint16 ScriptedReader::IBE_WIN_Initialization()
{
    calls << QStringLiteral("Initialization");
    return take(initializationResults, qint16(kReaderReady));
}

void ScriptedReader::IBE_WIN_SetSysParam(const ReaderParams& p)
{
    calls << QStringLiteral("SetSysParam");
    paramsSet << p;
    m_params = p;
}

void ScriptedReader::IBE_WIN_GetSysParam(ReaderParams& p)
{
    calls << QStringLiteral("GetSysParam");
    // Without the override, the caller reads back what it last set, or a zeroed block before that.
    p = overrideParams ? paramsReported : m_params;
}

void ScriptedReader::IBE_WIN_EnrollStart()
{
    calls << QStringLiteral("EnrollStart");
}

void ScriptedReader::IBE_WIN_VerifyStart(const ReaderTemplate& t)
{
    calls << QStringLiteral("VerifyStart");
    verifyTemplates << t;
}

qint16 ScriptedReader::IBE_WIN_EnrollPlcFngr()
{
    calls << QStringLiteral("EnrollPlcFngr");
    return take(enrollPlacements, qint16(kPlaceCaptured));
}

qint16 ScriptedReader::IBE_WIN_VerifyPlcFngr()
{
    calls << QStringLiteral("VerifyPlcFngr");
    return take(verifyPlacements, qint16(kPlaceCaptured));
}

void ScriptedReader::IBE_WIN_EnrollRmvFngr()
{
    calls << QStringLiteral("EnrollRmvFngr");
}

void ScriptedReader::IBE_WIN_VerifyRmvFngr()
{
    calls << QStringLiteral("VerifyRmvFngr");
}

void ScriptedReader::IBE_WIN_EnrollComplete(EnrollRecord& r)
{
    calls << QStringLiteral("EnrollComplete");
    r = take(enrollRecords, EnrollRecord{});
}

void ScriptedReader::IBE_WIN_VerifyComplete(VerifyRecord& r)
{
    calls << QStringLiteral("VerifyComplete");
    // Only the status is written; other fields of the record keep what the caller had in them.
    r.status = take(verifyStatuses, qint16(kVerifyNoMatch));
}

void ScriptedReader::IBE_WIN_GetBinaryImage(QByteArray& buffer)
{
    calls << QStringLiteral("GetBinaryImage");
    const QByteArray image = take(images, gradientImage());
    // The buffer always ends up kFingerImageBytes long: a shorter image is padded with zeros, a
    // longer one cut.
    buffer.fill('\0', kFingerImageBytes);
    std::copy_n(image.constData(), std::min<qsizetype>(image.size(), kFingerImageBytes),
                buffer.data());
}

QByteArray ScriptedReader::gradientImage(int seed)
{
    QByteArray b(kFingerImageBytes, '\0');
    for (int y = 0; y < kFingerImageHeight; ++y)
        for (int x = 0; x < kFingerImageWidth; ++x)
            b[y * kFingerImageWidth + x] = char((x + y + seed) & 0xFF);
    return b;
}
