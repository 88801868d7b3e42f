#include "cell_editor.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

#include "grid_keys.h"
#include "kf/dates.h"
#include "kf/message_box.h"
#include "kf/storable_text.h"

namespace kf {
namespace {

// An empty date or a real calendar date; anything else is refused with a message that says
// how to write one.
bool AcceptableDate(const std::string& text) {
    if (IsEmptyDate(text) || DateLib::IsValid(text)) return true;
    const std::string form = DateLib::Century() ? "MM/DD/YYYY" : "MM/DD/YY";
    MessageBox(
        "'" + text + "' is not a valid date. Type the date as " + form + ", or leave it empty.",
        MsgIcon::Error);
    return false;
}

}  // namespace

bool IsEmptyDate(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TCellEditor::TCellEditor(QWidget* grid, QWidget* viewport, const TCellField& field,
                         const QString& text, bool typed)
    : QLineEdit(viewport), grid_(grid), field_(field) {
    // A date takes digits only; a validator would not work with the mask anyway.
    if (field.date)
        setInputMask(DateLib::Century() ? "99/99/9999" : "99/99/99");
    else
        KeepStorable(this, field.width, field.chars);
    setFrame(false);
    setText(text);
    // What was typed goes on at its end; an empty date shows only its separators, so typing
    // starts at its first digit.
    if (typed)
        setCursorPosition(static_cast<int>(text.size()));
    else if (field.date && IsEmptyDate(text.toStdString()))
        setCursorPosition(0);
}

bool TCellEditor::TakesTyped(const TCellField& field, const QString& text) {
    return StorableText(text, field.width, field.chars).has_value();
}

std::optional<std::string> TCellEditor::Storable() const {
    const std::optional<std::string> bytes = StorableText(text(), field_.width, field_.chars);
    if (!bytes || (field_.date && !AcceptableDate(*bytes))) return std::nullopt;
    return bytes;
}

void TCellEditor::keyPressEvent(QKeyEvent* event) {
    if (GridKeyAction(*event, GridMode::Cell) == GridAction::ToCell)
        return QLineEdit::keyPressEvent(event);
    QApplication::sendEvent(grid_, event);
}

// Undo is the window's, which takes back the row's edit and this cell's with it.
bool TCellEditor::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo))
        return false;
    return QLineEdit::event(event);
}

}  // namespace kf
