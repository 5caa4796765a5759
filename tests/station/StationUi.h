/*
 * Looks up the station window's widgets, actions and timer by object name and hands them out as
 * typed pointers. The constructor sends each name through child(), and ui() builds a fresh
 * StationUi from a window, so tests can write ui(station).mnuExit->trigger(). Nothing is kept
 * between calls: the struct holds plain pointers into the window it was built from.
 */
#pragma once

#include "frmZelpunch.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <array>

// The station window's controls, found by their names as a tester finds them on the screen: the
// window keeps them to itself.
struct StationUi
{
    explicit StationUi(const frmZelpunch& f)
        : txtUserId(child<QLineEdit>(f, "txtUserId")),
          txtPassword(child<QLineEdit>(f, "txtPassword")), lstName(child<QListView>(f, "lstName")),
          cboUseFinger(child<QComboBox>(f, "cboUseFinger")),
          cmdClockInOut(child<QPushButton>(f, "cmdClockInOut")),
          cmdBackspace(child<QPushButton>(f, "cmdBackspace")),
          cmdFunction(child<QPushButton>(f, "cmdFunction")),
          lblOffline(child<QLabel>(f, "lblOffline")), lblDate(child<QLabel>(f, "lblDate(0)")),
          lblTime(child<QLabel>(f, "lblTime(0)")), fraZelpunch(child<QFrame>(f, "fraZelpunch")),
          tmrDateTime(child<QTimer>(f, "tmrDateTime")), mnuFunction(child<QMenu>(f, "mnuFunction")),
          mnuStatus(child<QAction>(f, "mnuStatus")),
          mnuReviewHours(child<QAction>(f, "mnuReviewHours")),
          mnuViewSchedule(child<QAction>(f, "mnuViewSchedule")),
          mnuEnrollFinger(child<QAction>(f, "mnuEnrollFinger")),
          mnuExit(child<QAction>(f, "mnuExit"))
    {
        // The index equals the digit on the key: NumKeyPad[7] is the button named "NumKeyPad(7)".
        for (int n = 0; n <= 9; ++n)
            NumKeyPad[size_t(n)] = child<QPushButton>(f, QStringLiteral("NumKeyPad(%1)").arg(n));
    }

    // The pointers are borrowed and must not be deleted or used after the window is gone.
    QLineEdit* txtUserId;
    QLineEdit* txtPassword;
    QListView* lstName;
    QComboBox* cboUseFinger;
    QPushButton* cmdClockInOut;
    QPushButton* cmdBackspace;
    QPushButton* cmdFunction;
    QLabel* lblOffline;
    QLabel* lblDate;
    QLabel* lblTime;
    QFrame* fraZelpunch;
    QTimer* tmrDateTime;
    QMenu* mnuFunction;
    QAction* mnuStatus;
    QAction* mnuReviewHours;
    QAction* mnuViewSchedule;
    QAction* mnuEnrollFinger;
    QAction* mnuExit;
    std::array<QPushButton*, 10> NumKeyPad{};

private:
    template <typename T> static T* child(const frmZelpunch& f, const QString& name)
    {
        // findChild searches the whole tree below the window and matches type as well as name, so
        // renaming a control or changing its class trips the assertion.
        T* c = f.findChild<T*>(name);
        Q_ASSERT(c);
        return c;
    }
};

inline StationUi ui(const frmZelpunch& f)
{
    return StationUi(f);
}
