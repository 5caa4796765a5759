#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class SchedulePersistence;

// Asks for the name of a new schedule template. OK reports the typed name by nameGiven and
// accepts; Cancel and the window's close box reject and report nothing.
class frmSchedName : public QDialog
{
    Q_OBJECT
public:
    explicit frmSchedName(QWidget* parent = nullptr);

signals:
    void nameGiven(const QString& name);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void cmdOK_Click();

    QLabel* lblName;
    QLineEdit* txtName;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

// Asks for a new template's name until it is free: false when the user cancels or gives no
// name ("No template name was given!"); a name in use is refused ("Template name already
// exists!") and asked again.
bool bAskNewTemplateName(QWidget* owner, SchedulePersistence& store, QString& name);
