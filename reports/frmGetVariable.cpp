/*
 * Prompts for the value of one report variable. The window shows the name and type as fixed and
 * lets only the value be edited; OK checks the text against the variable's type before handing it
 * on. UiVariablePrompter wraps this in a modal call, so report code can ask through the
 * VariablePrompter interface.
 */
#include "frmGetVariable.h"

#include "OpenDatabase.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmGetVariable::frmGetVariable(Database& db, int reportId, ReportVariable& variable,
                               QWidget* parent)
    : QDialog(parent), m_db(db), m_reportId(reportId), m_variable(variable)
{
    setWindowTitle(QStringLiteral("Please Enter Value for Parameter"));
    txtParName = new QLineEdit(variable.name, this);
    txtParName->setObjectName(QStringLiteral("txtParName"));
    txtParName->setReadOnly(true);
    cboType = new QComboBox(this);
    cboType->setObjectName(QStringLiteral("cboType"));
    cboType->addItems(variableTypeTexts());
    // Types 0 to 2 are positions in the list; any other value selects nothing, so the box stays
    // blank.
    cboType->setCurrentIndex(variable.type >= 0 && variable.type <= 2 ? variable.type : -1);
    cboType->setEnabled(false);
    txtValue = new QLineEdit(variable.value, this);
    txtValue->setObjectName(QStringLiteral("txtValue"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Parameter Name:"), txtParName);
    form->addRow(QStringLiteral("Type:"), cboType);
    form->addRow(QStringLiteral("Value:"), txtValue);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(cmdOK, 0, Qt::AlignRight);
    connect(cmdOK, &QPushButton::clicked, this, &frmGetVariable::cmdOK_Click);
    txtValue->selectAll();
    txtValue->setFocus();
}

void frmGetVariable::cmdOK_Click()
{
    // An empty result means the text suits the type. Otherwise the message is shown and the
    // variable is not touched.
    const QString problem = variableValueProblem(m_variable.type, txtValue->text());
    if (!problem.isEmpty()) {
        // Either button returns to the prompt.
        systemMessage(problem, QStringLiteral("Invalid Value"),
                      QMessageBox::Ok | QMessageBox::Cancel, this);
        txtValue->setFocus();
        return;
    }
    acceptVariableValue(m_db, m_reportId, m_variable, txtValue->text());
    accept();
}

// Blocks until the window closes. True means a value passed the check and was handed on; closing
// the window in another way gives false.
bool UiVariablePrompter::prompt(Database& db, int reportId, ReportVariable& variable)
{
    frmGetVariable dlg(db, reportId, variable, m_parent);
    return dlg.exec() == QDialog::Accepted;
}
