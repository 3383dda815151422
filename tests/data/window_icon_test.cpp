// The window icon compiled into the program: a 64 x 64 RGBA jewel with a transparent surround.
#include "window_icon.h"

#include <gtest/gtest.h>

#include "data_files.h"

namespace datatest {
namespace {

TEST(WindowIcon, IsAJewelPictureWithATransparentSurround) {
  ASSERT_GT(kWindowIconPngSize, 100u);
  const Bytes png(kWindowIconPng, kWindowIconPng + kWindowIconPngSize);
  Picture p;
  ASSERT_TRUE(DecodePicture(png, &p));
  EXPECT_EQ(p.width, 64);
  EXPECT_EQ(p.height, 64);
  EXPECT_EQ(p.Alpha(32, 32), 255);
  EXPECT_EQ(p.Alpha(0, 0), 0);
  EXPECT_EQ(p.Alpha(63, 63), 0);
}

}  // namespace
}  // namespace datatest
