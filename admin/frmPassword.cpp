/*
 * Decides whether work with a database may go on, asking for the administrator password where its
 * configuration demands one. bAdminPasswordAccepted is the way in: it reads the configuration,
 * refuses when that fails, lets the caller through when no password is wanted, and otherwise runs
 * the dialog modally. The dialog's OK handler checks the typed text and leaves its verdict in
 * bPasswordAccepted, which the function reads once the dialog has closed.
 */
#include "frmPassword.h"

#include "ConfigRow.h"
#include "Database.h"
#include "ListHelpers.h"
#include "Passwords.h"
#include "Placement.h"
#include "VMessage.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmPassword::frmPassword(Database& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QStringLiteral("Password"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    fraMain = new QFrame(this);
    fraMain->setObjectName(QStringLiteral("fraMain"));
    lblTitle = new QLabel(QStringLiteral("Norvane Zelmora"), fraMain);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSize(22);
    big.setItalic(true);
    big.setBold(true);
    lblTitle->setFont(big);
    auto* shadow = new QGraphicsDropShadowEffect(lblTitle);
    shadow->setColor(Qt::gray);
    shadow->setOffset(3, 3);
    shadow->setBlurRadius(0);
    lblTitle->setGraphicsEffect(shadow);
    lblPrompt = new QLabel(QStringLiteral("Please Enter Password:"), fraMain);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    txtPassword = new QLineEdit(fraMain);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    makePasswordBox(txtPassword);
    cmdOK = new QPushButton(QStringLiteral("&OK"), fraMain);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), fraMain);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* lay = new QVBoxLayout(fraMain);
    lay->addWidget(lblTitle, 0, Qt::AlignHCenter);
    lay->addSpacing(8);
    lay->addWidget(lblPrompt);
    lay->addWidget(txtPassword);
    lay->addLayout(buttons);
    fraMain->adjustSize();
    // Leaves 24 pixels beyond the frame in both directions: a frame hint of 300 by 160 makes the
    // smallest dialog 324 by 184, a margin of 12 on each side once the frame is centred.
    setMinimumSize(fraMain->sizeHint() + QSize(24, 24));
    resize(minimumSize());

    connect(cmdOK, &QPushButton::clicked, this, &frmPassword::cmdOK_Click);
    // Esc and the cancel button leave bPasswordAccepted as it is.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmPassword::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // fraMain belongs to no layout of the dialog, so it has to be sized and centred by hand
    // whenever the dialog changes size.
    fraMain->resize(fraMain->sizeHint());
    CenterFrame(fraMain, this);
}

void frmPassword::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeCentred(this, nullptr);
    txtPassword->setFocus();
}

void frmPassword::cmdOK_Click()
{
    // Read anew at each OK, so the password stored at that moment counts; a failed read is refused
    // like a wrong password.
    const std::optional<ConfigRow> config = readConfig(m_db);
    if (config && Passwords::verifyAdminExact(config->adminPassword, txtPassword->text())) {
        bPasswordAccepted = true;
        accept();
        return;
    }
    nShowMessage(QStringLiteral("You have entered and incorrect password."),
                 QStringLiteral("Error"), kInform, this);
    txtPassword->clear();
    txtPassword->setFocus();
}

bool bAdminPasswordAccepted(Database& db, QWidget* parent)
{
    const std::optional<ConfigRow> config = readConfig(db);
    if (!config) {
        // Without the configuration nobody can tell whether a password is needed: refuse.
        nShowMessage(QStringLiteral("The configuration of this database could not be read.\n\n") +
                         db.lastErrorText(),
                     QStringLiteral("Error"), kInform, parent);
        return false;
    }
    if (!config->useAdminPassword)
        return true;
    frmPassword dlg(db, parent);
    // The result of exec is not needed: Cancel and Esc leave the flag at its initial false, and
    // cmdOK_Click sets it once the password is verified.
    dlg.exec();
    return dlg.bPasswordAccepted;
}
