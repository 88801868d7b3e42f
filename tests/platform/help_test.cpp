#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "kf/help.h"
#include "temp_dir.h"

namespace kf {
namespace {

class HelpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::WriteFileBytes(
            dir_.file("help.hlp"),
            "<topic context=\"IDH_0\" title=\"Contents\"><p>Start</p></topic>\n"
            "<topic context=\"4\" title=\"Connect\">\n<p>Connects</p>\n</topic>\n");
        HelpFile::SetFileName(dir_.file("help.hlp"));
    }
    void TearDown() override { HelpFile::CloseWindow(); }
    test::TempDir dir_;
};

TEST_F(HelpTest, FindsTopicsByContext) {
    auto topic = HelpFile::Find("4");
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->title, "Connect");
    EXPECT_NE(topic->html.find("<p>Connects</p>"), std::string::npos);
    EXPECT_FALSE(HelpFile::Find("5"));
    HelpFile::SetFileName(dir_.file("missing.hlp"));
    EXPECT_FALSE(HelpFile::Find("IDH_0"));
}

TEST_F(HelpTest, ContextZeroShowsContents) {
    EXPECT_TRUE(HelpFile::ShowContext(0));
    EXPECT_EQ(HelpFile::ShownContext(), "IDH_0");
    EXPECT_TRUE(HelpFile::ShowContext(4));
    EXPECT_EQ(HelpFile::ShownContext(), "4");
    EXPECT_FALSE(HelpFile::ShowContext(9));
}

TEST_F(HelpTest, F1AndHelpButtonShowTheControlsTopic) {
    QWidget window;
    auto* plain = new QLineEdit(&window);
    auto* connect = new QLineEdit(&window);
    SetHelpContext(connect, 4);
    InstallContextHelp(&window);
    window.show();
    QApplication::setActiveWindow(&window);

    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_F1);
    EXPECT_EQ(HelpFile::ShownContext(), "IDH_0");

    connect->setFocus();
    QTest::keyClick(connect, Qt::Key_F1);
    EXPECT_EQ(HelpFile::ShownContext(), "4");

    HelpFile::CloseWindow();
    QHelpEvent whatsThis(QEvent::WhatsThis, QPoint(1, 1), connect->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(connect, &whatsThis);
    EXPECT_EQ(HelpFile::ShownContext(), "4");
}

}  // namespace
}  // namespace kf
