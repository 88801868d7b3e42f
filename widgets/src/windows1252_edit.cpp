#include "kf/windows1252_edit.h"

#include <QLineEdit>
#include <QValidator>

#include "kf/message_box.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

void ShowRefusal(const ECharacterNotInCodePage& e) {
    MessageBox(e.message(), MsgIcon::Error);
}

class Windows1252Validator : public QValidator {
  public:
    explicit Windows1252Validator(QLineEdit* box) : QValidator(box), box_(box) {}

    State validate(QString& input, int&) const override {
        try {
            ToWindows1252(input);
            return Acceptable;
        } catch (const ECharacterNotInCodePage& e) {
            // The box takes the edit back when this returns; the message follows after.
            QMetaObject::invokeMethod(
                box_, [e] { ShowRefusal(e); }, Qt::QueuedConnection);
            return Invalid;
        }
    }

  private:
    QLineEdit* const box_;
};

}  // namespace

void KeepToWindows1252(QLineEdit* box) {
    box->setValidator(new Windows1252Validator(box));
}

std::optional<std::string> StorableText(const QString& text) {
    try {
        return ToWindows1252(text);
    } catch (const ECharacterNotInCodePage& e) {
        ShowRefusal(e);
        return std::nullopt;
    }
}

}  // namespace kf
