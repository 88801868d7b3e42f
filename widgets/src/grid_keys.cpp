#include "grid_keys.h"

namespace kf {
namespace {

using A = GridAction;

struct ModeActions {
    GridAction browse, edit, cell;
};

struct Binding {
    Qt::Key key;
    Qt::KeyboardModifiers held;  // held at least; the first binding that matches counts
    ModeActions actions;
};

// A cell, once open, keeps the keys that move within its text; the keys that leave the row or
// the cell end the edit first, and a cell that cannot end its edit keeps them too. Tab moves
// between the cells of an editable grid (and leaves one without rows) and from a read-only
// one to the next control; Ctrl+Tab leaves any grid.
constexpr Binding kBindings[] = {
    {Qt::Key_Up, {}, {A::PrevRow, A::PrevRow, A::PrevRow}},
    {Qt::Key_Down, {}, {A::NextRow, A::NextRow, A::NextRow}},
    {Qt::Key_PageUp, {}, {A::PrevPage, A::PrevPage, A::PrevPage}},
    {Qt::Key_PageDown, {}, {A::NextPage, A::NextPage, A::NextPage}},
    {Qt::Key_Home, {}, {A::FirstRow, A::FirstRow, A::ToCell}},
    {Qt::Key_End, {}, {A::LastRow, A::LastRow, A::ToCell}},
    {Qt::Key_Left, {}, {A::PrevColumn, A::PrevColumn, A::ToCell}},
    {Qt::Key_Right, {}, {A::NextColumn, A::NextColumn, A::ToCell}},
    {Qt::Key_Tab, Qt::ControlModifier, {A::NextControl, A::NextControl, A::NextControl}},
    {Qt::Key_Backtab, Qt::ControlModifier, {A::PrevControl, A::PrevControl, A::PrevControl}},
    {Qt::Key_Tab, {}, {A::NextControl, A::NextColumn, A::NextColumn}},
    {Qt::Key_Backtab, {}, {A::PrevControl, A::PrevColumn, A::PrevColumn}},
    {Qt::Key_Return, {}, {A::Window, A::OpenCell, A::PostCell}},
    {Qt::Key_Enter, {}, {A::Window, A::OpenCell, A::PostCell}},
    {Qt::Key_F2, {}, {A::None, A::OpenCell, A::PostCell}},
    {Qt::Key_Escape, {}, {A::Window, A::Window, A::CancelCell}},
    {Qt::Key_F10, Qt::ShiftModifier, {A::CellMenu, A::CellMenu, A::CellMenu}},
};

// A key that types text, and any other: Shift, Ctrl, Alt, AltGr, Meta, a dead key or an
// unbound function key types nothing and does nothing, so it leaves a lookup alone.
constexpr ModeActions kTyping{A::Lookup, A::TypeIntoCell, A::ToCell};
constexpr ModeActions kOther{A::None, A::None, A::ToCell};

GridAction InMode(const ModeActions& actions, GridMode mode) {
    switch (mode) {
        case GridMode::Browse:
            return actions.browse;
        case GridMode::Edit:
            return actions.edit;
        case GridMode::Cell:
            break;
    }
    return actions.cell;
}

}  // namespace

bool TypesText(Qt::KeyboardModifiers modifiers, const QString& text) {
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    return plain && !text.isEmpty() && text.at(0).isPrint();
}

GridAction GridKeyAction(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                         GridMode mode) {
    for (const Binding& binding : kBindings)
        if (key == binding.key && (modifiers & binding.held) == binding.held)
            return InMode(binding.actions, mode);
    return InMode(TypesText(modifiers, text) ? kTyping : kOther, mode);
}

}  // namespace kf
