#pragma once

#include <QLineEdit>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kf/field_text.h"

namespace kf {

// A date without a digit is no date: an empty date field holds blanks, and shows only its
// separators.
bool IsEmptyDate(std::string_view text);

// What a cell's field takes: a date, or text of a width and of the characters it allows.
struct TCellField {
    bool date = false;
    std::size_t width = kAnyWidth;
    FieldChars chars = FieldChars::Any;
};

// The editor of one open cell of a grid, over the cell: it takes only what the field can hold
// (a date by its mask, other text by the field's width and characters, refused with a message
// and never cut), keeps the keys that move within its text and hands every other key of the
// grid's back to the grid, which ends or leaves the edit.
class TCellEditor : public QLineEdit {
  public:
    // `text` is the cell's value, or what was typed to open it.
    TCellEditor(QWidget* grid, QWidget* viewport, const TCellField& field, const QString& text,
                bool typed);

    // Whether a key typed to open a cell is text the field can hold; a message says why not.
    static bool TakesTyped(const TCellField& field, const QString& text);

    // The bytes to store, or nothing when the field cannot hold the text (an impossible date,
    // a text set from outside that does not fit): then a message has said why.
    std::optional<std::string> Storable() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Backtab move between the grid's columns, not out of the cell.
    bool focusNextPrevChild(bool) override { return false; }
    bool event(QEvent* event) override;

  private:
    QWidget* const grid_;
    const TCellField field_;
};

}  // namespace kf
