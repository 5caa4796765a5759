/*
 * Reads and drives an item view through its model, current index and selection, addressing rows by
 * column 0. Without a model a view counts zero rows, and rowIndex gives an invalid index, whose
 * text is empty.
 */
#include "ItemViews.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTest>

namespace itemview {

namespace {
QModelIndex rowIndex(const QAbstractItemView* view, int row)
{
    return view->model() ? view->model()->index(row, 0) : QModelIndex();
}
} // namespace

int count(const QAbstractItemView* view)
{
    return view->model() ? view->model()->rowCount() : 0;
}

QString text(const QAbstractItemView* view, int row)
{
    return rowIndex(view, row).data(Qt::DisplayRole).toString();
}

int currentRow(const QAbstractItemView* view)
{
    return view->currentIndex().row();
}

QString selectedText(const QAbstractItemView* view)
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : rows.first().data(Qt::DisplayRole).toString();
}

void setCurrentRow(QAbstractItemView* view, int row)
{
    view->setCurrentIndex(rowIndex(view, row));
}

// visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
// view itself.
void clickRow(QAbstractItemView* view, int row)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(rowIndex(view, row)).center());
}

} // namespace itemview
