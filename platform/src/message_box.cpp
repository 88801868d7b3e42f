#include "kf/message_box.h"

#include "kf/application_title.h"
#include "kf/windows1252.h"

#include <QApplication>
#include <QMessageBox>

namespace kf {
namespace {

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

QMessageBox::Icon ToQt(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Error:
            return QMessageBox::Critical;
        case MsgIcon::Warning:
            return QMessageBox::Warning;
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MsgButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MsgButtons::Ok:
            break;
    }
    return QMessageBox::Ok;
}

MsgResult FromQt(int button, MsgButtons buttons) {
    switch (button) {
        case QMessageBox::Ok:
            return MsgResult::Ok;
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        case QMessageBox::Cancel:
            return MsgResult::Cancel;
        default:
            break;
    }
    if (buttons == MsgButtons::Ok) return MsgResult::Ok;
    return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
}

MsgResult ShowQtBox(const MessageBoxRequest& request) {
    QString text = FromWindows1252(request.text).replace("\r\n", "\n");
    QMessageBox box(ToQt(request.icon), FromWindows1252(request.caption), text,
                    ToQt(request.buttons), QApplication::activeWindow());
    if (request.defaultNo) box.setDefaultButton(QMessageBox::No);
    return FromQt(box.exec(), request.buttons);
}

}  // namespace

MsgResult MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons,
                     const std::string& caption) {
    return MessageBox(MessageBoxRequest{text, caption, icon, buttons, false});
}

MsgResult MessageBox(MessageBoxRequest request) {
    if (request.caption.empty()) request.caption = ApplicationTitle();
    if (Handler()) return Handler()(request);
    return ShowQtBox(request);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    Handler() = std::move(handler);
}

}  // namespace kf
