#pragma once

#include "ReviewList.h"

#include <QDialog>

class Database;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The supervisor's review list: what waits before a pay period is closed. A row opens the clock
// record editor on its employee and day; Mark Seen takes it off the list with a reason.
class frmReview : public QDialog
{
    Q_OBJECT
public:
    frmReview(Database& db, QWidget* parent);

    QTreeWidget* lstReview;
    QLabel* lblCount;
    QLineEdit* txtSeenReason;
    QPushButton* cmdOpenEditor;
    QPushButton* cmdMarkSeen;
    QPushButton* cmdRefresh;
    QPushButton* cmdExit;

    // Reads the list again.
    void LoadList();
    // The clock record editor on the selected row's employee and day; the list is read again
    // when it closes.
    void OpenEditor();
    // Marks the selected row seen with the reason typed.
    void MarkSeen();
    const QVector<review::Item>& items() const { return m_items; }

signals:
    // The number of rows waiting changed (the main window's status bar shows it).
    void countChanged(int waiting);

private:
    const review::Item* selected() const;
    void updateButtons();

    Database& m_db;
    QVector<review::Item> m_items;
};
