#pragma once

#include "FingerprintReader.h"
#include "StoredFinger.h"

#include <QDialog>
#include <QString>
#include <optional>

class Database;
class QGroupBox;
class QLabel;

// The station's fingerprint check: compares a live scan with one enrolled template of the
// employee, within a fixed number of attempts, and closes itself with SUCCESS set.
// The caller sets the members below, shows the dialog modally and reads SUCCESS afterwards.
class frmVerifyUser : public QDialog
{
    Q_OBJECT
public:
    explicit frmVerifyUser(QWidget* parent = nullptr);

    Database* MainDatabase = nullptr;
    QString Userid;
    qint32 Templateid = 0;
    qint16 timeout = 15;
    qint16 VerificationThreshold = 90;
    qint16 FalseFingerThreshold = 0;
    qint16 HighSecurityThreshold = 0;
    qint16 ValidationAttempts = 3;
    bool DisplayBitmap = false;
    // When set, the scan is compared with this finger instead of one read from MainDatabase:
    // the station's cached copy while its server cannot be reached.
    std::optional<StoredFinger> CachedFinger;

    // True only when the finger matched.
    bool SUCCESS = false;

    // The pause after a non-matching scan and the gap between its three beeps; tests shorten
    // them because they are about what happens, not how long it takes.
    int nNoMatchPauseMs = 1000;
    int nBeepGapMs = 120;

    QGroupBox* Frame1;
    QLabel* imgTemplate;
    QGroupBox* Frame2;
    QLabel* imgVerify;
    QLabel* lblMessage;

    // Runs the attempts against the 601 template values; sFinger names the finger in prompts.
    bool bDoVerify(const ReaderTemplate& nFingerData, const QString& sFinger);
    // Shows the last scan under "Live Scan" when pictures are wanted.
    void ShowFinger();

    // The whole check, as run at the first activation; closes the dialog at its end.
    void runVerification();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void setPrompt(const QString& text, const QColor& colour);
    void clearPrompt();
    void pause(int ms);
    bool showBitmap(const QByteArray& image, QLabel* picture);
    bool m_started = false;
    bool m_finished = false;
};
