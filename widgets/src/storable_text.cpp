#include "kf/storable_text.h"

#include <QLineEdit>

#include "kf/message_box.h"

namespace kf {
namespace {

void ShowRefusal(const std::string& why) {
    MessageBox(why, MsgIcon::Error);
}

}  // namespace

TStorableText::TStorableText(QLineEdit* box, std::size_t width, FieldChars chars)
    : QValidator(box), box_(box), width_(width), chars_(chars) {}

// FieldBytes fails only with a message for the user: the character, or the length.
QValidator::State TStorableText::validate(QString& input, int&) const {
    try {
        FieldBytes(input, width_, chars_);
        return Acceptable;
    } catch (const Exception& e) {
        // The box takes the edit back when this returns; the message follows after, once
        // for the keys typed ahead of it.
        if (!refusing_) {
            refusing_ = true;
            QMetaObject::invokeMethod(
                box_,
                [this, why = e.message()] {
                    ShowRefusal(why);
                    refusing_ = false;
                },
                Qt::QueuedConnection);
        }
        return Invalid;
    }
}

TStorableText* KeepStorable(QLineEdit* box, std::size_t width, FieldChars chars) {
    auto* validator = new TStorableText(box, width, chars);
    box->setValidator(validator);
    return validator;
}

std::optional<std::string> StorableText(const QString& text, std::size_t width, FieldChars chars) {
    try {
        return FieldBytes(text, width, chars);
    } catch (const Exception& e) {
        ShowRefusal(e.message());
        return std::nullopt;
    }
}

}  // namespace kf
