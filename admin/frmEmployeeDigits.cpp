/*
 * Shows how an employee ID looks before and after it is lengthened, then has the stored IDs
 * rewritten to the new length. The constructor builds the dialog and draws the first example, and
 * each radio button redraws it for its side through showExample(). OK passes the old length, the
 * new length and the chosen side to changeUserIds() and closes the dialog only when that succeeds.
 * The database is held by reference, so it must outlive the dialog. Example and rewrite each read
 * the old length from the configuration themselves.
 */
#include "frmEmployeeDigits.h"

#include "AdminLogic.h"
#include "ConfigRow.h"
#include "Database.h"
#include "Placement.h"
#include "VMessage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The arrow from the old example to the new one.
class ArrowWidget : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().windowText().color(), 2));
        // At the minimum size of 70 by 20 the line runs at y = 10 from x = 4 to 64, and the head
        // has its tip at 66 and its base at 58. The line stops 2 pixels short of the tip so that
        // the 2 pixel pen does not blunt the point.
        const int y = height() / 2;
        p.drawLine(4, y, width() - 6, y);
        QPainterPath head;
        head.moveTo(width() - 4, y);
        head.lineTo(width() - 12, y - 5);
        head.lineTo(width() - 12, y + 5);
        head.closeSubpath();
        p.fillPath(head, palette().windowText());
    }
};
} // namespace

frmEmployeeDigits::frmEmployeeDigits(Database& db, int newDigits, QWidget* parent)
    : QDialog(parent), m_db(db), m_newDigits(newDigits)
{
    setObjectName(QStringLiteral("frmEmployeeDigits"));
    setWindowTitle(QStringLiteral("Employee ID Padding"));
    optLeft = new QRadioButton(QStringLiteral("Left Side"), this);
    optLeft->setObjectName(QStringLiteral("optLeft"));
    optRight = new QRadioButton(QStringLiteral("Right Side"), this);
    optRight->setObjectName(QStringLiteral("optRight"));
    auto* fraExample = new QGroupBox(QStringLiteral("Example"), this);
    fraExample->setObjectName(QStringLiteral("fraExample"));
    lblEx1 = new QLabel(fraExample);
    lblEx1->setObjectName(QStringLiteral("lblEx1"));
    lblEx2 = new QLabel(fraExample);
    lblEx2->setObjectName(QStringLiteral("lblEx2"));
    picArrow = new ArrowWidget(fraExample);
    picArrow->setObjectName(QStringLiteral("picArrow"));
    picArrow->setMinimumSize(70, 20);
    auto* arrowBox = new QVBoxLayout;
    arrowBox->setSpacing(0);
    arrowBox->addWidget(new QLabel(QStringLiteral("Converts to")), 0, Qt::AlignHCenter);
    arrowBox->addWidget(picArrow);
    auto* le = new QHBoxLayout(fraExample);
    le->addWidget(lblEx1);
    le->addLayout(arrowBox);
    le->addWidget(lblEx2);
    le->addStretch();
    QFont mono(QStringLiteral("Liberation Mono"));
    lblEx1->setFont(mono);
    lblEx2->setFont(mono);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* sides = new QHBoxLayout;
    sides->addWidget(optLeft);
    sides->addWidget(optRight);
    sides->addStretch();
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Pad Employee ID Numbers on the:")));
    lay->addLayout(sides);
    lay->addWidget(fraExample);
    lay->addLayout(buttons);

    // setChecked() does not emit clicked(), so the first example has to be drawn by a direct call.
    optLeft->setChecked(true);
    LeftSide();
    connect(optLeft, &QRadioButton::clicked, this, &frmEmployeeDigits::LeftSide);
    connect(optRight, &QRadioButton::clicked, this, &frmEmployeeDigits::RightSide);
    // A refused rewrite leaves the dialog open with the side still chosen, so OK can be pressed
    // again.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (ChangeUserID())
            accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        emit employeesChanged();
        reject();
    });
}

void frmEmployeeDigits::showEvent(QShowEvent* e)
{
    // Placed on showing and not in the constructor, because the layout has given the dialog its
    // size by now.
    QDialog::showEvent(e);
    placeCentred(this, parentWidget());
}

void frmEmployeeDigits::showExample(bool left)
{
    // Without a configuration row the labels keep what they show, which is nothing the first time.
    const std::optional<ConfigRow> config = readConfig(m_db);
    if (!config || !config->present)
        return;
    // A length that is not set counts as 0. With 4 digits stored and 6 wanted, the padding passed
    // below is 6 - 4 = 2.
    const int n = config->userDigits.value_or(0);
    const QString old = sDigitExample(n);
    lblEx1->setText(old);
    lblEx2->setText(sPadEmployeeId(old, m_newDigits - n, left));
}

void frmEmployeeDigits::LeftSide()
{
    showExample(true);
}

void frmEmployeeDigits::RightSide()
{
    showExample(false);
}

bool frmEmployeeDigits::ChangeUserID()
{
    // Read again at the moment of the rewrite, not kept from the example. The value also goes into
    // the messages below as the length that stays in force.
    const std::optional<ConfigRow> config = readConfig(m_db);
    const int oldDigits = config ? config->userDigits.value_or(0) : 0;
    const WriteResult r = changeUserIds(m_db, oldDigits, m_newDigits, optLeft->isChecked());
    if (!r.ok) {
        // Nothing was rewritten, so every employee still matches the records and schedules.
        QString text =
            QStringLiteral("The Employee IDs could not be changed because another user or a "
                           "punch station is using the records.  No Employee ID was "
                           "changed and the number of digits stays ") +
            QString::number(oldDigits) + QStringLiteral(".  Please try again later.");
        // The busy text above is replaced only when the conflict is of the other kind and the
        // engine gave a reason; with a blank reason it stays.
        if (r.conflict == Conflict::Other && !r.detail.trimmed().isEmpty())
            text =
                QStringLiteral("The Employee IDs could not be changed.  No Employee ID was changed "
                               "and the number of digits stays ") +
                QString::number(oldDigits) + QStringLiteral(".\n\n") + r.detail.trimmed();
        nShowMessage(text, QStringLiteral("Error"), kInform, this);
        // Sent after a refusal too, so that the opener shows the IDs as they are stored.
        emit employeesChanged();
        return false;
    }
    emit employeesChanged();
    return true;
}
