#pragma once

#include <QDialog>

class RecordSet;
class QLineEdit;
class QPushButton;

// Names a new personal information field or renames the selected one.
class frmAddPersonalField : public QDialog
{
    Q_OBJECT
public:
    // currentRow: the field chosen in the opener's list (Edit mode renames it).
    frmAddPersonalField(RecordSet& fields, int currentRow, QWidget* parent);

    QString sMode = QStringLiteral("Add");
    void LoadForm();

    RecordSet& dsPersonalInfo;
    QLineEdit* txtPersonalInformationField;
    QPushButton* cmdAdd;
    QPushButton* cmdCancel;

signals:
    // The field was written under this name; the opener shows it.
    void fieldSaved(const QString& name);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void cmdAdd_Click();
    void fail(const QString& text);
    int m_currentRow;
};
