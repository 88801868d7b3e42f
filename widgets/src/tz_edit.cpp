#include "kf/tz_edit.h"

#include "kf/storable_text.h"
#include "kf/windows1252.h"

namespace kf {

TTzEdit::TTzEdit(QWidget* parent) : QLineEdit(parent), storable_(KeepStorable(this, kAnyWidth)) {
    QObject::connect(this, &QLineEdit::textEdited, this, [this] { StoreText(); });
    QObject::connect(this, &QLineEdit::editingFinished, this, [this] { Post(); });
}

TTzEdit::~TTzEdit() {
    if (table_) table_->RemoveLink(this);
}

void TTzEdit::SetDataSource(TTzODbf* table, const std::string& field) {
    if (table_) table_->RemoveLink(this);
    table_ = table;
    field_ = field;
    if (table_) table_->AddLink(this);
    ShowField();
}

void TTzEdit::SetFlat(bool flat) {
    setFrame(!flat);
}

void TTzEdit::RecordMoved() {
    ShowField();
}
void TTzEdit::FieldsChanged() {
    ShowField();
}

void TTzEdit::ShowField() {
    if (showing_) return;
    std::string text;
    if (const std::optional<TTzField> field = table_ ? table_->FieldNamed(field_) : std::nullopt) {
        storable_->SetWidth(static_cast<std::size_t>(field->length));
        text = table_->GetCField(field_);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    setText(FromWindows1252(text));
    setCursorPosition(0);
    setModified(false);
}

// The record image follows the typing; showing it again would move the cursor.
void TTzEdit::StoreText() {
    if (!table_ || !table_->Active() || isReadOnly()) return;
    const std::optional<std::string> bytes = StorableText(text(), storable_->Width());
    if (!bytes) return;
    showing_ = true;
    table_->SetCField(field_, *bytes);
    showing_ = false;
}

void TTzEdit::Post() {
    if (!isModified() || !table_ || !table_->Active() || isReadOnly()) return;
    setModified(false);
    if (table_->OnRecord()) table_->Replace();
}

}  // namespace kf
