#pragma once

// A user's double-click on a cell of an item view. The view must be shown.
// A plain click comes first, as it does from a mouse: the view takes focus
// and the press there, and only then counts the double-click as one on the
// cell.

#include <QAbstractItemView>
#include <QTest>

inline void DoubleClickCell(QAbstractItemView* view, const QModelIndex& index)
{
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}
