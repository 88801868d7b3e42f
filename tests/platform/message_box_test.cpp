#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <vector>

#include <gtest/gtest.h>

#include "kf/application_title.h"
#include "kf/message_box.h"

namespace kf {
namespace {

TEST(MessageBoxTest, HandlerReadsAndAnswersTheBox) {
    SetApplicationTitle("Morvale Keyfarer 1.0");
    std::vector<MessageBoxRequest> seen;
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        seen.push_back(r);
        return MsgResult::Cancel;
    });
    EXPECT_EQ(MessageBox("line one\r\nline two", MsgIcon::Information, MsgButtons::OkCancel),
              MsgResult::Cancel);
    EXPECT_EQ(MessageBox("x", MsgIcon::Error, MsgButtons::Ok, "Program halted."),
              MsgResult::Cancel);
    SetMessageBoxHandler(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "line one\r\nline two");
    EXPECT_EQ(seen[0].caption, "Morvale Keyfarer 1.0");
    EXPECT_EQ(seen[0].icon, MsgIcon::Information);
    EXPECT_EQ(seen[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(seen[1].caption, "Program halted.");
}

TEST(MessageBoxTest, RealBoxShowsTextAndIcon) {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MessageBox("a\r\nb", MsgIcon::Error), MsgResult::Ok);
    EXPECT_EQ(text, "a\nb");
    EXPECT_EQ(icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace kf
