#include "kf/storable_text.h"

#include <QLineEdit>

#include "kf/message_box.h"

namespace kf {
namespace {

void ShowRefusal(const std::string& why) {
    MessageBox(why, MsgIcon::Error);
}

}  // namespace

TStorableText::TStorableText(QLineEdit* box, std::size_t width)
    : QValidator(box), box_(box), width_(width) {}

// FieldBytes fails only with a message for the user: the character, or the length.
QValidator::State TStorableText::validate(QString& input, int&) const {
    try {
        FieldBytes(input, width_);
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

TStorableText* KeepStorable(QLineEdit* box, std::size_t width) {
    auto* validator = new TStorableText(box, width);
    box->setValidator(validator);
    return validator;
}

std::optional<std::string> StorableText(const QString& text, std::size_t width) {
    try {
        return FieldBytes(text, width);
    } catch (const Exception& e) {
        ShowRefusal(e.message());
        return std::nullopt;
    }
}

}  // namespace kf
