#pragma once

#include "Database.h"
#include "DateTime.h"
#include "GuessThrottle.h"
#include "OfflineQueue.h"

#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class EmployeeNameModel;
class KeyboardState;
class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QTimer;
struct PunchEmployee;

// The punch station's one window: date and time, the employee list, the ID box with its keypad,
// the password box or finger list, the clock button and the function menu.
class frmZelpunch : public QWidget
{
    Q_OBJECT
public:
    explicit frmZelpunch(Database& database, QWidget* parent = nullptr);
    ~frmZelpunch() override;

    // The load step: the Config checks, the name list and the window place. False: the program
    // ends (the reason has been shown).
    bool FormLoad();
    // Shows the window in the state restored by FormLoad.
    void ShowStation();

    Database* db;
    // The chosen employee's whole row, read when they are chosen.
    std::unique_ptr<RecordSet> dsEmployees;
    std::unique_ptr<RecordSet> dsFingers;
    int nUserDigits = 0;
    bool bNextIsClockIn = true;
    bool bActivateEnabled = true;
    static constexpr int kClockTickMs = 30000;
    int nRefreshTicks = 0;
    // Pause between the three failure beeps, so that they are heard apart.
    int nBeepPauseMs = 150;
    // Set once the administrator has ended the station.
    bool bExited = false;
    // Where punches go while the server cannot be reached (not owned; none: the punch waits for
    // the user's Retry).
    OfflineQueue* offline = nullptr;
    // Wrong employee passwords at this station, and the delay they have earned.
    GuessThrottle guesses;

    QFrame* fraZelpunch;
    QLabel* Label5;
    QLabel* Label4;
    QLabel* lblDate;
    QLabel* lblTime;
    QLabel* lblOffline;
    QGroupBox* fraEmployeeInfo;
    QLabel* lblUserId;
    QLineEdit* txtUserId;
    QLabel* lblName;
    QListView* lstName;
    QLabel* lblUseFinger;
    QComboBox* cboUseFinger;
    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QFrame* fraNumPad;
    std::array<QPushButton*, 10> NumKeyPad{};
    QPushButton* cmdBackspace;
    QPushButton* cmdFunction;
    QPushButton* cmdClockInOut;
    QTimer* tmrDateTime;
    QMenu* mnuFunction;
    QAction* mnuStatus;
    QAction* mnuReviewHours;
    QAction* mnuViewSchedule;
    QAction* mnuEnrollFinger;
    QAction* mnuRefresh;
    QAction* mnuExit;
    KeyboardState* mhsNumLock() const;

    // Key filter: the key to pass on to the control, 0 for none.
    int OnKeyPress(int key);
    void DoFunction();
    void UpdateButtons();
    void UserIdChanged();
    bool bUserExists();
    void UpdateForm();
    void ClockInOut();
    bool isEmployeeSelected() const;

    void NumKeyPad_Click(int n);
    void cmdBackspace_Click();
    void lstName_Click();
    void tmrDateTime_Timer();
    void RefreshNameList();
    void Activate();

    void EmployeeStatus();
    void ReviewHours();
    void ViewSchedule();
    void FunctionEnrollFinger();
    void ExitStation();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void showDateTime();
    int msToNextTick() const;
    void loadEmployees();
    void restoreWindowPlace();
    void saveWindowPlace();
    void beepThree();
    void clearSelection();
    PunchEmployee currentEmployee() const;
    int chosenTemplateId() const;
    bool askRetry(const QString& message);
    // The employee's state asked of the database; on a failed read the error with Retry /
    // Cancel. False: cancelled, nothing decided.
    bool decideNextPunch(const QString& userId);
    bool checkAdminPassword(const QVariant& stored, const QString& errorMessage);
    // Punches while the server cannot be reached: decided from the queue file, kept there, and
    // sent once the server answers again.
    bool decideOffline(const QString& userId);
    void queuePunch(const QString& userId, bool clockIn, const DateTime& t, bool maybeLanded);
    void sendQueued();
    void noteOpenState(const QString& userId, const std::optional<DateTime>& openSince);
    void showOfflineMark();

    // The open record the next clock-out was decided on (0: none).
    qint64 m_decidedRecordId = 0;
    // The next punch was decided from the queue file: it goes there too.
    bool m_punchOffline = false;
    // The chosen employee as the queue file knows them, when the server could not be asked.
    std::optional<CachedEmployee> m_offlineEmployee;
    // Their enrolled fingers from the queue file, in the order of cboUseFinger.
    QList<StoredFinger> m_offlineFingers;
    // The chosen employee proves identity with a finger.
    bool usesFingerprint() const;
    // An employee is chosen and known, from the server or from the queue file.
    bool hasChosenEmployee() const;
    int m_restoredState = 0;
    QVariant m_startupAdminPassword; // for Exit while the configuration cannot be read
    QSize m_frameBase;
    bool m_selecting = false;
    EmployeeNameModel* m_names = nullptr; // the rows of lstName
};
