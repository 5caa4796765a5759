#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>

// Template names longer than a drop-down list is wide: the open list is made wide enough for
// the longest, and each entry, and the closed list, tell the whole name when the pointer rests.
inline void showWholeNames(QComboBox* list)
{
    int widest = 0;
    const QFontMetrics fm(list->view()->font());
    for (int i = 0; i < list->count(); ++i) {
        const QString name = list->itemText(i);
        list->setItemData(i, name, Qt::ToolTipRole);
        widest = std::max(widest, fm.horizontalAdvance(name));
    }
    list->view()->setMinimumWidth(widest + 2 * fm.averageCharWidth() + 20);
    list->setToolTip(list->currentText());
    QObject::connect(list, &QComboBox::currentTextChanged, list, &QComboBox::setToolTip,
                     Qt::UniqueConnection);
}
