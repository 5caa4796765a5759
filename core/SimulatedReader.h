#pragma once

#include "FingerprintReader.h"

#include <QObject>
#include <QQueue>
#include <QString>
#include <QVector>
#include <functional>

// A reader without hardware: virtual fingers (see VirtualFinger in FingerMatcher.h) are "placed"
// through placeFinger() or holdFinger() (the on-screen reader panel calls them), every capture
// is a fresh scan of that finger, and enrollment and verification run the real image pipeline.
//
// Parameter block, in this reader's units:
//   slot 0  placement time-out, in seconds (msPerTimeoutUnit ms each); 0 or less: 15
//   slot 1  verification threshold: the score (0..200) a scan must reach to match; enrollment
//           also needs every later scan to reach it against the first
//   slot 2  false finger threshold: the least scan quality (0..200, ridge clarity over the
//           window; good scans lie about 140 to 190); a poorer scan fails enrollment and does
//           not match; 0: off
//   slot 3  high security threshold: when above slot 1, the score a match needs; 0: off
//   slot 4  scans an enrollment needs; fewer (a placement failed) give status -2 after a
//           time-out, -3 after a video error, else -1; a template with less than four tenths
//           of its window clear enough to compare is refused with -1
//   slot 5  verification attempts the reader allows after VerifyStart (0: no limit); a further
//           attempt gets status 0
//   slot 6  unused
// Scores: 0 is chance agreement of the ridges, 200 identical ridges; the same finger scores
// about 130 to 190, different fingers below 70.
class SimulatedReader : public QObject, public FingerprintReader
{
    Q_OBJECT
public:
    enum class Failure
    {
        Timeout,
        VideoError
    };

    explicit SimulatedReader(QObject* parent = nullptr);

    // Which finger the next placements capture. Queued placements go first, then the held
    // finger; with neither, a placement waits up to the time-out for one (pumping events).
    void placeFinger(const QString& key, int times = 1);
    void failNextPlacement(Failure failure);
    void holdFinger(const QString& key); // every placement, until releaseFinger()
    void releaseFinger();
    void clearPlacements(); // queue and held finger
    int pendingPlacements() const { return int(m_queue.size()); }
    QString heldFinger() const { return m_held; }
    bool isWaiting() const { return m_waiting; }

    // What happened last, for the panel and for tests.
    QString lastCapturedKey() const { return m_lastKey; }
    int lastScore() const { return m_lastScore; } // of the last VerifyComplete; -1 none
    int lastQuality() const { return m_lastQuality; }

    int msPerTimeoutUnit = 1000;

    // Called when a placement starts to wait for a finger (the user-interface library shows the
    // reader panel from here).
    static void setWaitHook(std::function<void(SimulatedReader&)> hook);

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

signals:
    void waitingChanged(bool waiting);
    void placementsChanged();
    void captured(const QString& key);

private:
    struct Placement
    {
        qint16 result = kPlaceCaptured;
        QString key;
    };
    qint16 place();
    bool takePlacement(Placement& p);

    ReaderParams m_params{15, 90, 0, 0, 4, 3, 0};
    QQueue<Placement> m_queue;
    QString m_held;
    bool m_waiting = false;
    quint64 m_scanCounter = 0;

    qint16 m_lastPlacement = kPlaceCaptured;
    bool m_hasCapture = false; // a capture since the last Complete
    QByteArray m_lastImage;
    QString m_lastKey;
    QVector<QByteArray> m_enrollScans;
    ReaderTemplate m_verifyTemplate{};
    int m_attempts = 0;
    int m_lastScore = -1;
    int m_lastQuality = -1;
};
