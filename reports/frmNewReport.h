#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

// Asks for a report's name and its layout file name, for a new report or a rename. OK is taken
// only when the check the caller gives finds nothing wrong; otherwise it says why and stays.
class frmNewReport : public QDialog
{
    Q_OBJECT
public:
    using Check = std::function<QString(const QString& name, const QString& fileName)>;
    frmNewReport(Check check, QWidget* parent = nullptr);

    QLineEdit* txtReportName;
    QLineEdit* txtFileName;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void cmdOk_Click();
    Check m_check;
};
