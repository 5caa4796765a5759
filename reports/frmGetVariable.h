#pragma once

#include "Database.h"
#include "ReportDefinition.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// Asks for one variable's value while report text is generated.
class frmGetVariable : public QDialog
{
    Q_OBJECT
public:
    frmGetVariable(Database& db, int reportId, ReportVariable& variable, QWidget* parent = nullptr);

    QLineEdit* txtParName;
    QComboBox* cboType;
    QLineEdit* txtValue;
    QPushButton* cmdOK;

private slots:
    void cmdOK_Click();

private:
    Database& m_db;
    int m_reportId;
    ReportVariable& m_variable;
};

// The prompter the program uses: the window above, over the given parent.
class UiVariablePrompter : public VariablePrompter
{
public:
    explicit UiVariablePrompter(QWidget* parent) : m_parent(parent) {}
    bool prompt(Database& db, int reportId, ReportVariable& variable) override;

private:
    QWidget* m_parent;
};
