#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class SchedulePersistence;

// Asks for the name of a new schedule template.
class frmSchedName : public QDialog
{
    Q_OBJECT
public:
    explicit frmSchedName(QWidget* parent = nullptr);

    // Results: Cancel is 0 after OK and -1 after Cancel or the window's close box; SchName is
    // the typed name after OK.
    int Cancel = -1;
    QString SchName;

    QLabel* lblName;
    QLineEdit* txtName;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();
};

// Asks for a new template's name until it is free: false when the user cancels or gives no
// name ("No template name was given!"); a name in use is refused ("Template name already
// exists!") and asked again.
bool bAskNewTemplateName(QWidget* owner, SchedulePersistence& store, QString& name);
