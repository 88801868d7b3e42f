/*
 * Drives a TTzGrid's context menu with real input events, as a person would. RightClickRow acts at
 * the centre of the row's first cell, so the row is selected before the menu opens at that point.
 * Choose then picks a menu item by its exact text with the Return key.
 */
#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "kf/tz_grid.h"

namespace kf::test {

// The right button selects the row under it and opens the menu there.
inline void RightClickRow(TTzGrid& grid, int row) {
    const QPoint at = grid.CellRect(row, 0).center();
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, at);
    // The context-menu event goes between press and release and carries the global position, so
    // the menu opens at that point on the screen.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &click);
    QTest::mouseRelease(grid.viewport(), Qt::RightButton, {}, at);
}

inline void Choose(QMenu& menu, const QString& text) {
    // The menu must already be open, normally from RightClickRow.
    ASSERT_TRUE(menu.isVisible());
    for (QAction* item : menu.actions()) {
        if (item->text() != text) continue;
        menu.setActiveAction(item);
        QTest::keyClick(&menu, Qt::Key_Return);
        return;
    }
    ADD_FAILURE() << "no item " << text.toStdString();
}

}  // namespace kf::test
