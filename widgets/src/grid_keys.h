#pragma once

#include <QKeyEvent>
#include <QString>

namespace kf {

// How a grid stands to the keys: a read-only grid browses its rows; an editable one edits its
// cells, with a cell open or none.
enum class GridMode { Browse, Edit, Cell };

// What a key does in a grid.
enum class GridAction {
    None,    // nothing: the grid's window may have it, and a lookup goes on
    Window,  // the window's, as Enter on a read-only grid presses the default button
    PrevRow,
    NextRow,
    PrevPage,
    NextPage,
    FirstRow,
    LastRow,
    PrevColumn,
    NextColumn,
    PrevControl,
    NextControl,
    OpenCell,
    PostCell,
    CancelCell,
    CellMenu,
    Lookup,        // a read-only grid finds a row by what is typed
    TypeIntoCell,  // an editable grid opens the cell with what is typed
    ToCell,        // the open cell's, for its text and cursor
};

// The rules between lookup, navigation and an open cell, as one table from keys to actions in
// each mode (grid_keys.cpp). Every action but None and Lookup ends a lookup.
GridAction GridKeyAction(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                         GridMode mode);
inline GridAction GridKeyAction(const QKeyEvent& event, GridMode mode) {
    return GridKeyAction(event.key(), event.modifiers(), event.text(), mode);
}

// Whether a key types text: a printable character, without Ctrl or Alt.
bool TypesText(Qt::KeyboardModifiers modifiers, const QString& text);
inline bool TypesText(const QKeyEvent& event) {
    return TypesText(event.modifiers(), event.text());
}

}  // namespace kf
