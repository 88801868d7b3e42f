#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "beside_place.h"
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

// The help window, once shown.
QWidget* HelpWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() &&
            window->findChild<QTextBrowser*>(QString(), Qt::FindDirectChildrenOnly))
            return window;
    return nullptr;
}

// Help belongs to the window it is asked from, which the desktop keeps it above: the active
// window, or the modal one, which lets it take input while it is open. When that one closes,
// help stays, in its place, with the window below, which has the focus again.
TEST_F(HelpTest, HelpBelongsToTheWindowItExplains) {
    QWidget window;
    InstallContextHelp(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F1);
    QWidget* help = HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->parentWidget(), &window);
    EXPECT_EQ(help->windowHandle()->transientParent(), window.windowHandle());
    // Some window managers raise a modal window over its transients: help is kept above
    // while the program is in use.
    EXPECT_TRUE(help->windowHandle()->flags() & Qt::WindowStaysOnTopHint);

    QDialog modal(&window);
    modal.setModal(true);
    InstallContextHelp(&modal);
    modal.show();
    QApplication::setActiveWindow(&modal);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&modal));
    const QRect place = help->geometry();
    QTest::keyClick(&modal, Qt::Key_F1);
    ASSERT_EQ(HelpWindow(), help);
    EXPECT_EQ(help->parentWidget(), &modal);
    EXPECT_EQ(help->windowHandle()->transientParent(), modal.windowHandle());
    EXPECT_EQ(help->geometry(), place);

    modal.hide();
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(help->parentWidget(), &window);
    EXPECT_EQ(help->windowHandle()->transientParent(), window.windowHandle());
    EXPECT_EQ(help->geometry(), place);
    // A desktop may give the focus to help, the top window left: it goes back to the window
    // below, where the person returns.
    QApplication::setActiveWindow(help);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_TRUE(help->isVisible());
}

TEST(HelpPlaceTest, BesideTheWindowAsTheScreenAllows) {
    const QSize help(512, 392);
    const QRect wide(0, 0, 1920, 1080);
    struct Case {
        const char* where;
        QRect screen, window;
        QPoint place;
    };
    const Case cases[] = {
        {"right", wide, {600, 300, 341, 264}, {949, 300}},
        {"left", wide, {1400, 300, 341, 264}, {880, 300}},
        {"right, from the top", wide, {0, 0, 1000, 900}, {1008, 0}},
        {"against the left edge, raised", wide, {300, 800, 1400, 264}, {0, 688}},
        {"against the right edge", {0, 0, 800, 600}, {156, 156, 488, 288}, {288, 156}},
        {"on a second screen", {1920, 0, 1920, 1080}, {2000, 100, 341, 264}, {2349, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BesidePlace(c.window, help, c.screen, 8), c.place) << c.where;
}

}  // namespace
}  // namespace kf
