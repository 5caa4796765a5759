#pragma once

#include <QDialog>

class RecordSet;
class frmMain;
class QLineEdit;
class QPushButton;

// Names a new personal information field or renames the selected one.
class frmAddPersonalField : public QDialog
{
    Q_OBJECT
public:
    frmAddPersonalField(RecordSet& fields, frmMain* main);

    QString sMode = QStringLiteral("Add");
    void LoadForm();

    RecordSet& dsPersonalInfo;
    QLineEdit* txtPersonalInformationField;
    QPushButton* cmdAdd;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void cmdAdd_Click();
    void fail(const QString& text);
    frmMain* m_main;
};
