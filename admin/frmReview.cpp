/*
 * Shows the rows that wait for review and lets the user open one in the clock record editor or
 * mark it seen with a reason. LoadList reads the rows into m_items, fills the tree in the same
 * order and reports the count through countChanged. The actions find their row through selected(),
 * which turns the tree's current position into an index of m_items. After the editor closes or a
 * row is marked, the list is read again, so a pointer from selected() must not be used past that
 * point.
 */
#include "frmReview.h"

#include "Clock.h"
#include "Database.h"
#include "VMessage.h"
#include "frmManual.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

frmReview::frmReview(Database& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmReview"));
    setWindowTitle(QStringLiteral("Review"));
    auto* outer = new QVBoxLayout(this);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    outer->addWidget(lblCount);

    lstReview = new QTreeWidget(this);
    lstReview->setObjectName(QStringLiteral("lstReview"));
    lstReview->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Employee"),
                                QStringLiteral("Day"), QStringLiteral("Why")});
    lstReview->setRootIsDecorated(false);
    lstReview->setAllColumnsShowFocus(true);
    lstReview->setWordWrap(true);
    lstReview->header()->setStretchLastSection(true);
    lstReview->setMinimumSize(760, 300);
    outer->addWidget(lstReview, 1);

    auto* seenRow = new QHBoxLayout;
    seenRow->addWidget(new QLabel(QStringLiteral("Reason:"), this));
    txtSeenReason = new QLineEdit(this);
    txtSeenReason->setObjectName(QStringLiteral("txtSeenReason"));
    txtSeenReason->setMaxLength(255);
    seenRow->addWidget(txtSeenReason, 1);
    cmdMarkSeen = new QPushButton(QStringLiteral("Mark &Seen"), this);
    cmdMarkSeen->setObjectName(QStringLiteral("cmdMarkSeen"));
    seenRow->addWidget(cmdMarkSeen);
    outer->addLayout(seenRow);

    auto* buttons = new QHBoxLayout;
    cmdOpenEditor = new QPushButton(QStringLiteral("&Open Clock Records"), this);
    cmdOpenEditor->setObjectName(QStringLiteral("cmdOpenEditor"));
    cmdRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    cmdExit = new QPushButton(QStringLiteral("C&lose"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    buttons->addWidget(cmdOpenEditor);
    buttons->addWidget(cmdRefresh);
    buttons->addStretch();
    buttons->addWidget(cmdExit);
    outer->addLayout(buttons);

    connect(cmdOpenEditor, &QPushButton::clicked, this, &frmReview::OpenEditor);
    // The signal's item and column are dropped: OpenEditor works on the current item, which the
    // double click has already set.
    connect(lstReview, &QTreeWidget::itemDoubleClicked, this, &frmReview::OpenEditor);
    connect(cmdMarkSeen, &QPushButton::clicked, this, &frmReview::MarkSeen);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmReview::LoadList);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstReview, &QTreeWidget::itemSelectionChanged, this, &frmReview::updateButtons);
    // Comes last because it uses the tree, the label and the buttons made above. No caller can be
    // connected to countChanged yet, so the first count has to be taken from items().
    LoadList();
}

void frmReview::LoadList()
{
    QString error;
    if (!review::waiting(m_db, currentTime(), &m_items, &error))
        nShowMessage(QStringLiteral("The review list cannot be read: %1").arg(error),
                     QStringLiteral("Error"), kInform, this);
    lstReview->clear();
    // The tree must stay unsorted: selected() relies on tree row n showing m_items[n].
    for (const review::Item& i : std::as_const(m_items)) {
        const QString who =
            i.userId.isEmpty() ? i.name : QStringLiteral("%1 (%2)").arg(i.name, i.userId);
        const QString day =
            i.day.isValid() ? DateFormat::shortDate(DateTime::fromQDate(i.day)) : QString();
        auto* row = new QTreeWidgetItem(lstReview, {i.kind, who, day, i.why});
        row->setToolTip(3, i.why);
    }
    // Only the first three columns are fitted to their contents; the last one stretches over the
    // remaining width and wraps.
    for (int c = 0; c < 3; ++c)
        lstReview->resizeColumnToContents(c);
    lblCount->setText(m_items.isEmpty()
                          ? QStringLiteral("Nothing waits for review.")
                          : QStringLiteral("%1 rows wait for review.").arg(m_items.size()));
    if (!m_items.isEmpty())
        lstReview->setCurrentItem(lstReview->topLevelItem(0));
    // Needed for an empty list too, where no row becomes current and both buttons must go off.
    updateButtons();
    emit countChanged(int(m_items.size()));
}

const review::Item* frmReview::selected() const
{
    const int row = lstReview->indexOfTopLevelItem(lstReview->currentItem());
    // The index is -1 without a current item. The upper bound covers a call made while LoadList
    // has read m_items but not yet refilled the tree.
    return row >= 0 && row < m_items.size() ? &m_items.at(row) : nullptr;
}

void frmReview::updateButtons()
{
    const review::Item* item = selected();
    cmdMarkSeen->setEnabled(item != nullptr);
    // A row without a user id can still be marked seen, but the editor needs an employee to open
    // on.
    cmdOpenEditor->setEnabled(item && !item->userId.isEmpty());
}

void frmReview::OpenEditor()
{
    const review::Item* item = selected();
    // Tested again here because a double click arrives even while cmdOpenEditor is disabled.
    if (!item || item->userId.isEmpty())
        return;
    frmManual dlg(m_db, this);
    dlg.showEmployeeDay(item->userId, DateTime::fromQDate(item->day));
    dlg.exec();
    LoadList();
}

void frmReview::MarkSeen()
{
    const review::Item* item = selected();
    if (!item)
        return;
    if (txtSeenReason->text().trimmed().isEmpty()) {
        nShowMessage(QStringLiteral("Please give the reason why the row needs nothing more."),
                     QStringLiteral("Error"), kInform, this);
        txtSeenReason->setFocus();
        return;
    }
    QString error;
    if (!review::markSeen(m_db, *item, txtSeenReason->text(), &error)) {
        nShowMessage(error, QStringLiteral("Error"), kInform, this);
        // The typed reason stays in its field after a failure, so the user can try again.
        return;
    }
    txtSeenReason->clear();
    LoadList();
}
