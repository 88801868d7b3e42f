/*
 * Checks two widgets through Qt's test helpers. A URL label must hand its address to the shell
 * open handler and emit clicked only on a left click, and it must show a hand cursor. A flat
 * toolbar button must draw its separate picture when disabled.
 */
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "kf/shell.h"
#include "kf/toolbar_button.h"
#include "kf/url_label.h"

namespace kf {
namespace {

TEST(UrlLabelTest, ClickOpensTheAddress) {
    std::vector<std::string> opened;
    SetShellOpenHandler([&](const std::string& t) { opened.push_back(t); });
    TUrlLabel label;
    label.setText("Maker");
    label.resize(80, 13);
    label.SetUrl("http://example.com/");
    QSignalSpy clicked(&label, &TUrlLabel::clicked);
    QTest::mouseClick(&label, Qt::LeftButton);
    // The right click adds neither an opened address nor a clicked signal, so the counts below
    // stay at one.
    QTest::mouseClick(&label, Qt::RightButton);
    // The handler captures the local vector by reference, so it is reset before that vector goes
    // out of scope.
    SetShellOpenHandler(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.com/"});
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
}

TEST(ToolbarButtonTest, FlatWithHandCursorAndDisabledPicture) {
    TToolbarButton97 button;
    QPixmap normal(16, 16), disabled(16, 16);
    normal.fill(Qt::blue);
    disabled.fill(Qt::gray);
    button.SetGlyph(normal, disabled);
    EXPECT_TRUE(button.autoRaise());
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    const QImage off = button.icon().pixmap(16, 16, QIcon::Disabled).toImage();
    EXPECT_EQ(off.pixelColor(8, 8), QColor(Qt::gray));
}

}  // namespace
}  // namespace kf
