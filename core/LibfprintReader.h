#pragma once

#include "FingerprintReader.h"

#include <QString>
#include <memory>

// A USB fingerprint reader driven through libfprint, behind the call-for-call reader interface.
//
// libfprint works asynchronously on GLib's default main context, which is the context Qt's event
// loop runs on Linux: every call below starts the device operation and waits in a local event
// loop, so its callbacks arrive on the GUI thread and the windows keep painting meanwhile.
//
// How the calls map:
//   Initialization  finds the device (by name, driver or id when one is given) and opens it once;
//                   it stays open until the reader is destroyed (program end)
//   GetSysParam     slot 4 reports the device's own number of enroll stages, so the enrollment
//                   window asks for exactly as many placements as the device needs
//   EnrollStart     starts the device's enrollment; each EnrollPlcFngr waits for one stage
//   EnrollComplete  the finished print: status 0, and the serialized print in enrolledPrint()
//   VerifyStart     takes the print given by setStoredPrint(); each VerifyPlcFngr runs one
//                   verification on the device
//   GetBinaryImage  the last scan's picture when the device gives one (image devices), scaled to
//                   the reader image size; a neutral grey picture otherwise
// Parameter slot 0 is the placement time-out in seconds (0 or less: 15); slot 5 the attempts.
// Thresholds belong to the device's matcher and are not used.
class LibfprintReader : public FingerprintReader
{
public:
    explicit LibfprintReader(const QString& deviceName = {});
    ~LibfprintReader() override;
    LibfprintReader(const LibfprintReader&) = delete;
    LibfprintReader& operator=(const LibfprintReader&) = delete;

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

    QString printKind() const override;
    QByteArray enrolledPrint() const override;
    void setStoredPrint(const QByteArray& print) override;
    QString takeProblem() override;

    // How long a started operation may take to wind down after it is cancelled.
    int windDownMs = 10000;

    struct State;

private:
    std::unique_ptr<State> d;
};
