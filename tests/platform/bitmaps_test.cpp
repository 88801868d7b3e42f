#include <QImage>

#include <gtest/gtest.h>

#include "kf/bitmaps.h"

namespace kf {
namespace {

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

}  // namespace
}  // namespace kf
