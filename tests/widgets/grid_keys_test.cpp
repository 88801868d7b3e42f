#include <gtest/gtest.h>

#include "grid_keys.h"

namespace kf::test {
namespace {

using A = GridAction;

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
};

struct Case {
    const char* name;
    Key key;
    GridAction browse, edit, cell;
};

// The rules between lookup, navigation and an open cell, key by key: what moves, what ends an
// edit, what types, and what does nothing and so leaves a lookup alone.
TEST(GridKeysTest, EachKeyDoesOneThingInEachMode) {
    const Qt::KeyboardModifiers none;
    const Case cases[] = {
        {"a letter", {Qt::Key_A, none, "a"}, A::Lookup, A::TypeIntoCell, A::ToCell},
        {"Shift+-",
         {Qt::Key_Underscore, Qt::ShiftModifier, "_"},
         A::Lookup,
         A::TypeIntoCell,
         A::ToCell},
        {"Shift", {Qt::Key_Shift, none, ""}, A::None, A::None, A::ToCell},
        {"Shift, held", {Qt::Key_Shift, Qt::ShiftModifier, ""}, A::None, A::None, A::ToCell},
        {"Ctrl", {Qt::Key_Control, Qt::ControlModifier, ""}, A::None, A::None, A::ToCell},
        {"AltGr", {Qt::Key_AltGr, none, ""}, A::None, A::None, A::ToCell},
        {"a dead key", {Qt::Key_Dead_Circumflex, none, ""}, A::None, A::None, A::ToCell},
        {"Ctrl+A", {Qt::Key_A, Qt::ControlModifier, "\x01"}, A::None, A::None, A::ToCell},
        {"Alt+a", {Qt::Key_A, Qt::AltModifier, "a"}, A::None, A::None, A::ToCell},
        {"Down", {Qt::Key_Down, none, ""}, A::NextRow, A::NextRow, A::NextRow},
        {"Page Up", {Qt::Key_PageUp, none, ""}, A::PrevPage, A::PrevPage, A::PrevPage},
        {"Home", {Qt::Key_Home, none, ""}, A::FirstRow, A::FirstRow, A::ToCell},
        {"Right", {Qt::Key_Right, none, ""}, A::NextColumn, A::NextColumn, A::ToCell},
        {"Tab", {Qt::Key_Tab, none, "\t"}, A::NextControl, A::NextColumn, A::NextColumn},
        {"Shift+Tab",
         {Qt::Key_Backtab, Qt::ShiftModifier, ""},
         A::PrevControl,
         A::PrevColumn,
         A::PrevColumn},
        {"Ctrl+Tab",
         {Qt::Key_Tab, Qt::ControlModifier, ""},
         A::NextControl,
         A::NextControl,
         A::NextControl},
        {"Ctrl+Shift+Tab",
         {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, ""},
         A::PrevControl,
         A::PrevControl,
         A::PrevControl},
        {"Enter", {Qt::Key_Return, none, "\r"}, A::Window, A::OpenCell, A::PostCell},
        {"F2", {Qt::Key_F2, none, ""}, A::None, A::OpenCell, A::PostCell},
        {"Escape", {Qt::Key_Escape, none, "\x1b"}, A::Window, A::Window, A::CancelCell},
        {"Shift+F10", {Qt::Key_F10, Qt::ShiftModifier, ""}, A::CellMenu, A::CellMenu, A::CellMenu},
        {"F10", {Qt::Key_F10, none, ""}, A::None, A::None, A::ToCell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto action = [&c](GridMode mode) {
            return GridKeyAction(c.key.key, c.key.modifiers, QString::fromLatin1(c.key.text), mode);
        };
        EXPECT_EQ(action(GridMode::Browse), c.browse);
        EXPECT_EQ(action(GridMode::Edit), c.edit);
        EXPECT_EQ(action(GridMode::Cell), c.cell);
    }
}

}  // namespace
}  // namespace kf::test
