#pragma once

#include <QString>
#include <QValidator>
#include <cstddef>
#include <optional>
#include <string>

#include "kf/field_text.h"

class QLineEdit;

namespace kf {

// Keeps a line edit to text that a field `width` characters wide can store: a typed or pasted
// edit that brings in a character Windows-1252 cannot hold, or makes the text longer than the
// field, or a character other than a digit into a field of digits, is taken back whole, and a
// message box says why. Nothing is ever cut.
class TStorableText : public QValidator {
  public:
    TStorableText(QLineEdit* box, std::size_t width, FieldChars chars = FieldChars::Any);
    std::size_t Width() const { return width_; }
    void SetWidth(std::size_t width) { width_ = width; }
    State validate(QString& input, int& position) const override;

  private:
    QLineEdit* const box_;  // owns this validator
    std::size_t width_;
    FieldChars chars_;
    mutable bool refusing_ = false;  // a message on its way
};

// Gives the box such a validator, which belongs to the box.
TStorableText* KeepStorable(QLineEdit* box, std::size_t width, FieldChars chars = FieldChars::Any);

// The bytes to store for a text in a field `width` characters wide; when the field cannot hold
// it, a message box says why and there is nothing to store.
std::optional<std::string> StorableText(const QString& text, std::size_t width,
                                        FieldChars chars = FieldChars::Any);

}  // namespace kf
