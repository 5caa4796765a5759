#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for the name of a new database file and makes it from the master database.
class frmDeleteRename : public QDialog
{
    Q_OBJECT
public:
    // currentPath: the open database, offered as the starting name and never overwritten.
    explicit frmDeleteRename(const QString& currentPath, QWidget* parent = nullptr,
                             const QString& masterFolder = {});

    bool bResult = false;
    QString sPath; // the file made, once bResult is set

    QLineEdit* txtName;
    QPushButton* cmdOk;
    QPushButton* cmdRenameCancel;

    // Copies the master database to path, replacing a file there; false when that fails.
    static bool bCopyMaster(const QString& masterFolder, const QString& path);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void placeCursorAtEnd();
    void cmdOk_Click();
    QString m_current;
    QString m_masterFolder;
};
