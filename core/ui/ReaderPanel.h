#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class Database;
class SimulatedReader;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The simulated reader's glass, on screen: for people trying the system without a reader. Pick
// an employee's finger (or type any finger name) and place it, keep it on the glass, or make the
// next placement time out or fail with a video error. It shows itself whenever the simulated
// reader waits for a finger, once install() has been called.
class ReaderPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ReaderPanel(SimulatedReader& reader, QWidget* parent = nullptr);

    QLabel* lblStatus;
    QComboBox* cboEmployee;
    QComboBox* cboFinger;
    QLineEdit* txtKey;
    QPushButton* cmdPlace;
    QCheckBox* chkHold;
    QPushButton* cmdTimeout;
    QPushButton* cmdVideo;
    QLabel* imgLast;

    // The virtual finger the panel would place: the typed name, else the chosen employee's finger.
    QString selectedKey() const;
    // Re-reads the employees and their enrolled fingers.
    void reload();

    // Shows the panel whenever the reader in use is the simulated one and waits for a finger.
    static void install();
    // Where the employees and fingers are listed from (not owned; nullptr: none).
    static void setDatabase(Database* db);
    static Database* database();
    // The employee and finger the panel offers first the next time it opens.
    static void suggest(const QString& userId, int fingerId);
    // The panel now on screen, if any.
    static ReaderPanel* current();
    // Opens (or raises) the panel for a reader, above whatever modal window is up.
    static ReaderPanel* showFor(SimulatedReader& reader);

private:
    void fillFingers();
    void updateStatus();
    void holdChanged();
    SimulatedReader& m_reader;
    bool m_filling = false;
};
