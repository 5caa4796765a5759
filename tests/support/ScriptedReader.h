#pragma once

#include "FingerprintReader.h"

#include <QQueue>
#include <QStringList>
#include <QVector>

// A reader for tests: every call answers from its own queue of chosen results and is recorded,
// by name, in the order it was made. An empty queue gives the stated default.
class ScriptedReader : public FingerprintReader
{
public:
    // Queued answers; each queue is consumed one call at a time.
    QQueue<qint16> initializationResults; // default kReaderReady
    QQueue<qint16> enrollPlacements;      // default kPlaceCaptured
    QQueue<qint16> verifyPlacements;      // default kPlaceCaptured
    QQueue<EnrollRecord> enrollRecords;   // default status 0 with a zero template
    QQueue<qint16> verifyStatuses;        // default kVerifyNoMatch
    QQueue<QByteArray> images;            // default: a grey gradient of kFingerImageBytes

    // Every call, in order: "Initialization", "SetSysParam", "GetSysParam", "EnrollStart",
    // "VerifyStart", "EnrollPlcFngr", "VerifyPlcFngr", "EnrollRmvFngr", "VerifyRmvFngr",
    // "EnrollComplete", "VerifyComplete", "GetBinaryImage".
    QStringList calls;
    // The parameter blocks given to SetSysParam, and the templates given to VerifyStart.
    QVector<ReaderParams> paramsSet;
    QVector<ReaderTemplate> verifyTemplates;
    // What GetSysParam reports: the last block set, unless overridden here.
    bool overrideParams = false;
    ReaderParams paramsReported{};

    int count(const QString& call) const { return int(calls.count(call)); }
    void clearCalls() { calls.clear(); }

    qint16 IBE_WIN_Initialization() override;
    void IBE_WIN_SetSysParam(const ReaderParams& p) override;
    void IBE_WIN_GetSysParam(ReaderParams& p) override;
    void IBE_WIN_EnrollStart() override;
    void IBE_WIN_VerifyStart(const ReaderTemplate& t) override;
    qint16 IBE_WIN_EnrollPlcFngr() override;
    qint16 IBE_WIN_VerifyPlcFngr() override;
    void IBE_WIN_EnrollRmvFngr() override;
    void IBE_WIN_VerifyRmvFngr() override;
    void IBE_WIN_EnrollComplete(EnrollRecord& r) override;
    void IBE_WIN_VerifyComplete(VerifyRecord& r) override;
    void IBE_WIN_GetBinaryImage(QByteArray& buffer) override;

    // A recognisable image: value (x + y) & 0xFF plus seed.
    static QByteArray gradientImage(int seed = 0);

private:
    ReaderParams m_params{};
};
