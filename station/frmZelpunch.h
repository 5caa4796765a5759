#pragma once

#include "Database.h"
#include "DateTime.h"
#include "GuessThrottle.h"
#include "OfflineQueue.h"
#include "StationPunch.h"
#include "StationRefresh.h"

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

    // Where punches go while the server cannot be reached (not owned; none: the punch waits for
    // the user's Retry).
    void setOfflineQueue(OfflineQueue* queue);

    // Pause between the three failure beeps, so that they are heard apart (0: none).
    void setBeepPause(int ms) { nBeepPauseMs = ms; }
    // False while a dialog or message of the station is up: activation does not reset the
    // screen then.
    bool activateEnabled() const { return bActivateEnabled; }
    // The administrator has ended the station.
    bool hasExited() const { return bExited; }
    // Clock ticks since the name list was last refreshed.
    int refreshTicks() const { return nRefreshTicks; }
    // Wrong employee and administrator passwords at this station.
    const GuessThrottle& passwordGuesses() const { return guesses; }

    static constexpr int kClockTickMs = 30000;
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
    // While the server is away: one more try at it, in the background (the probe timer's slot).
    void probeServer();
    // A refresh or catch-up runs in the background, or waits to.
    bool refreshBusy() const { return m_refresh && m_refresh->busy(); }
    // The longest time this window's thread spent in a refresh's own work (starting one,
    // taking its result), in milliseconds: the reads and writes run on a thread of their own.
    double longestRefreshStepMs() const { return double(m_longestRefreshStepNs) / 1e6; }
    // While the server is away, how often the station tries it again.
    static constexpr int kProbeMs = 10000;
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
    Database* db;
    std::unique_ptr<RecordSet> dsFingers;
    int nUserDigits = 0;
    bool bActivateEnabled = true;
    int nRefreshTicks = 0;
    int nBeepPauseMs = 150;
    // Set once the administrator has ended the station.
    bool bExited = false;
    // Wrong passwords at this station, and the delay they have earned.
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
    QTimer* tmrProbe;
    QMenu* mnuFunction;
    QAction* mnuStatus;
    QAction* mnuReviewHours;
    QAction* mnuViewSchedule;
    QAction* mnuEnrollFinger;
    QAction* mnuRefresh;
    QAction* mnuExit;

    void buildControls();
    void showDateTime();
    int msToNextTick() const;
    void loadEmployees();
    // Starts background work (StationRefresh::Work) and takes its result in one step.
    void startRefresh(int work);
    void applyRefresh(StationRefreshResult result);
    void restoreWindowPlace();
    void saveWindowPlace();
    void beepThree();
    void clearSelection();
    int chosenTemplateId() const;
    // The employee's state asked of the database (or the queue file); on a failed read the error
    // with Retry / Cancel. False: cancelled or unknown, nothing decided.
    bool decideNextPunch(const QString& userId);
    // The chosen employee's whole row on the server; null when none was read or the queue file
    // decided.
    const RecordSet* serverRow() const;
    // The beeps and the message of a punch's outcome.
    void announcePunch(const StationPunch::Punch& p);
    // countOnServer: a wrong password is also counted in the database (not while it is away).
    bool checkAdminPassword(const QVariant& stored, const QString& errorMessage,
                            bool countOnServer = true);
    // Punches while the server cannot be reached: kept in the queue file, and sent once the
    // server answers again.
    void announceUnknownOffline(const QString& userId);
    void announceKept(const StationPunch::Punch& p);
    void showOfflineMark();

    OfflineQueue* offline = nullptr;
    // The chosen employee's punch, from the decision to the write or the queue.
    std::unique_ptr<StationPunch> m_punch;
    // The chosen employee's enrolled fingers from the queue file, in the order of cboUseFinger.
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
    qint64 m_longestRefreshStepNs = 0;
    // Last, so that it goes first: no result arrives for a window being taken down.
    std::unique_ptr<StationRefresh> m_refresh;
};
