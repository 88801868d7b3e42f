#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "kf/bitmaps.h"
#include "kf/classic_font.h"
#include "kf/product_icon.h"
#include "temp_dir.h"

namespace kf {
namespace {

// The windows' icon is built in, and is the picture setup installs for the menu entries.
TEST(BitmapsTest, TheProductIconIsTheShippedPicture) {
    const QImage shipped(KF_SOURCE_DIR "/data/keyfarer.png");
    ASSERT_FALSE(shipped.isNull());
    const QIcon icon = ProductIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(shipped.size()).toImage().convertToFormat(QImage::Format_ARGB32),
              shipped.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(icon.pixmap(16, 16).size(), QSize(16, 16));
}

TEST(BitmapsTest, BackgroundIsHorizontalBlueStreaks) {
    QImage image = LoadBitmapResource("BITMAP_256").toImage();
    ASSERT_EQ(image.size(), QSize(320, 240));
    int rowShadesChanging = 0;
    for (int y = 0; y < image.height(); ++y) {
        QColor left = image.pixelColor(0, y);
        EXPECT_GT(left.blue(), left.red());
        EXPECT_GT(left.blue(), left.green());
        if (y > 0 && image.pixelColor(0, y) != image.pixelColor(0, y - 1)) ++rowShadesChanging;
    }
    EXPECT_GT(rowShadesChanging, 100) << "streaks run across, so the shade changes down";
}

TEST(BitmapsTest, WelcomePictureAndUnknownName) {
    EXPECT_EQ(LoadBitmapResource("WELCOME").size(), QSize(198, 59));
    EXPECT_TRUE(LoadBitmapResource("NOPE").isNull());
}

// White text on blue: a line cut off at the picture's edges leaves light pixels in the edge
// columns. Both lines must be there, centred, with whatever fonts the machine has.
void ExpectWelcomeFits() {
    const QImage image = LoadBitmapResource("WELCOME").toImage();
    ASSERT_EQ(image.size(), QSize(198, 59));
    auto light = [&image](int x, int y) { return image.pixelColor(x, y).red() > 60; };
    for (int y = 0; y < image.height(); ++y)
        for (int x : {0, 1, 2, 195, 196, 197}) EXPECT_FALSE(light(x, y)) << x << "," << y;
    struct Line {
        int top, bottom;
    };
    for (const Line line : {Line{6, 28}, Line{30, 52}}) {
        int left = image.width(), right = -1;
        for (int y = line.top; y < line.bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (light(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        SCOPED_TRACE(line.top);
        EXPECT_GT(right - left, 120) << "the line is there, at a readable size";
        EXPECT_LE(std::abs(left - (image.width() - 1 - right)), 3) << "centred";
    }
}

TEST(BitmapsTest, WelcomeTextFitsThePicture) {
    ExpectWelcomeFits();
}

constexpr const char* kDejaVuOnly = "KF_DEJAVU_ONLY";

// The fonts a process sees are fixed when it starts: the test runs itself again in a child
// that sees DejaVu's alone, and checks there.
// DejaVu Sans, the desktop's usual fallback and wider than the classic face, once cut the
// headline at both ends; a machine may have no other font.
TEST(BitmapsTest, WelcomeTextFitsOnAMachineWithDejaVuAlone) {
    if (std::getenv(kDejaVuOnly)) {
        QFont classic;
        classic.setFamilies(ClassicSansSerifFamilies());
        ASSERT_EQ(QFontInfo(classic).family(), "DejaVu Sans");
        ExpectWelcomeFits();
        return;
    }
    test::TempDir dir;
    test::WriteFileBytes(dir.file("fonts.conf"),
                         "<?xml version=\"1.0\"?><fontconfig>"
                         "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                         "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include><cachedir>" +
                             dir.file("cache") + "</cachedir></fontconfig>");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FONTCONFIG_FILE", QString::fromStdString(dir.file("fonts.conf")));
    environment.insert(kDejaVuOnly, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=BitmapsTest.WelcomeTextFitsOnAMachineWithDejaVuAlone"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
}  // namespace kf
