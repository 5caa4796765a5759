#pragma once

#include "MagswipeDecoder.h"
#include "Settings.h"

#include <QDialog>

class Database;
class QColor;
class QComboBox;
class QLabel;
class QPushButton;
class QSerialPort;
class QTimer;
class QTreeWidget;

// Downloads the punches of the Magswipe card reader over a serial line into HoursWorked.
class frmMagswipe : public QDialog
{
    Q_OBJECT
public:
    // userDigits: the employee ID length, or -1 to take Config.UserDigits (5 without a row).
    // install: where port numbers lead (the installation settings when not given).
    frmMagswipe(Database& db, QWidget* parent, int userDigits = -1,
                const InstallSettings* install = nullptr);
    ~frmMagswipe() override;

    QTreeWidget* lstRecords;
    QPushButton* cmdDownload;
    QComboBox* cboPort;
    QPushButton* cmdExit;
    QLabel* lblStatus; // what the reader last did, or did not do
    QSerialPort* comMagswipe;
    QTimer* tmrDone;

    int nPort() const { return m_port; }
    int nUserDigits() const { return m_userDigits; }
    const MagswipeDecoder& decoder() const { return m_decoder; }
    // How long the line must stay quiet after "Done" before its count is taken as complete.
    int nDoneQuietMs = 250;
    // A reader that falls silent in the middle of a transfer (unplugged, switched off) ends it
    // as incomplete after this long, so the download can be started again.
    int nStallMs = 15000;
    QTimer* tmrStall;
    // A transfer that has not ended after this long (a sender that never stops) fails.
    int nTransferLimitMs = 10 * 60 * 1000;
    QTimer* tmrTransferLimit;
    // A reader that has sent nothing this long after the request is taken as not there.
    int nAnswerMs = 5000;
    QTimer* tmrAnswer;

    bool bOpenPort(int port);
    void BeginDownload();
    // Stores the received records (asking about duplicates first); true when committed.
    bool bStoreRecords();

    // True when the device is a pseudo-terminal, which has no line settings of its own.
    static bool isPseudoTerminal(const QString& device);

signals:
    // A transfer ended: stored and acknowledged, refused, or found incomplete.
    void transferEnded();

private:
    void portChosen(int index);
    void received();
    void endTransfer();
    void addRow(const CardRecord& r);
    // Colours a list row and gives it its note.
    void markRow(int index, const QColor& colour, const QString& note);
    QStringList listed(const QVector<int>& indexes) const;

    Database& m_db;
    InstallSettings m_install;
    int m_port = 2;
    int m_userDigits = 5;
    MagswipeDecoder m_decoder;
    bool m_answered = false; // something came back since the last request
    int m_storedUnpaid = 0;  // of the last store: records kept unpaid for review
};
