#pragma once

#include "FingerprintReader.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QVector>
#include <memory>

class Database;
class RecordSet;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Captures an employee's fingerprints with the reader and keeps one template and one image per
// finger in Template; the primary finger is chosen here too. The same dialog serves both
// programs. The caller sets the members below, then shows the dialog (StartEnrollment does both).
class frmEnrollUser : public QDialog
{
    Q_OBJECT
public:
    explicit frmEnrollUser(QWidget* parent = nullptr);
    ~frmEnrollUser() override;

    Database* MainDatabase = nullptr;
    QString Userid;
    qint16 timeout = 15;
    qint16 VerificationThreshold = 90;
    qint16 FalseFingerThreshold = 0;
    qint16 HighSecurityThreshold = 0;
    qint16 EnrollmentAttempts = 4;

    QFrame* fraEnroll;
    QLineEdit* txtName;
    QLineEdit* txtUserid;
    QComboBox* cboFinger;
    QComboBox* cboPrimaryFinger;
    QPushButton* cmdEnroll;
    QPushButton* cmdPractice;
    QPushButton* cmdClose;
    QLabel* lblMessage;
    QGroupBox* fraPict;
    QLabel* imgFinger;

    // Opens the working sets and fills the form; runs by itself when the dialog is first shown.
    void Form_Load();
    void EnrollUser();
    void PracticeScan();
    // One enrollment with the reader: the status, the image of the last scan and the template.
    qint16 nDoEnroll(QByteArray& sSaveBinaryImage, QVector<qint16>& nFingerData);

    bool isBusy() const { return m_busy; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void cboFinger_Click();
    void cboPrimaryFinger_Click();
    void fillPrimaryList();
    void setPrompt(const QString& text, const QColor& colour);
    void clearPrompt();
    bool showBitmap(const QByteArray& image);
    void setParams(FingerprintReader& reader);
    void setBusy(bool busy);
    int fingerIdOf(const QString& description);

    std::unique_ptr<RecordSet> m_fingers;  // all finger types
    std::unique_ptr<RecordSet> m_user;     // the employee's UserInfo row
    std::unique_ptr<RecordSet> m_enrolled; // the employee's Template rows with their Description
    bool m_loaded = false;
    bool m_filling = false;
    bool m_busy = false;
};

// Opens the enrollment dialog for an employee, centred on the calling window, with the reader
// settings of the Config row.
void StartEnrollment(Database& db, const QString& userId, QWidget* caller);
