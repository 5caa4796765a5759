/*
 * Takes a report name and a layout file name and closes as accepted only when the caller's check
 * returns no problem text. The rules for valid names stay with the caller, who reads the two edit
 * boxes after the window closes.
 */
#include "frmNewReport.h"

#include "Placement.h"
#include "VMessage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The check is kept for the window's lifetime and runs at each OK, so whatever it captures by
// reference must live as long.
frmNewReport::frmNewReport(Check check, QWidget* parent)
    : QDialog(parent), m_check(std::move(check))
{
    setObjectName(QStringLiteral("frmNewReport"));
    setWindowTitle(QStringLiteral("Enter Report Name"));
    txtReportName = new QLineEdit(this);
    txtReportName->setObjectName(QStringLiteral("txtReportName"));
    txtFileName = new QLineEdit(this);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    cmdOk = new QPushButton(QStringLiteral("&OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->addRow(QStringLiteral("Report Name"), txtReportName);
    form->addRow(QStringLiteral("Report Layout File Name"), txtFileName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    setMinimumWidth(320);
    connect(cmdOk, &QPushButton::clicked, this, &frmNewReport::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmNewReport::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeCentred(this, parentWidget());
    // Text the caller filled in beforehand, as for a rename, is selected, so typing replaces it.
    txtReportName->setFocus();
    txtReportName->selectAll();
}

void frmNewReport::cmdOk_Click()
{
    // Calling an empty std::function would throw, so a missing check counts as no problem. The
    // texts are passed as typed, with outer spaces kept.
    const QString problem =
        m_check ? m_check(txtReportName->text(), txtFileName->text()) : QString();
    // Focus goes to the name when it is blank or only spaces, and otherwise to the file name,
    // whatever the problem was.
    if (!problem.isEmpty()) {
        // The typed texts stay, so a wrong one can be mended.
        nShowMessage(problem, QStringLiteral("Enter Report Name"), kInform, this);
        (txtReportName->text().trimmed().isEmpty() ? txtReportName : txtFileName)->setFocus();
        return;
    }
    accept();
}
