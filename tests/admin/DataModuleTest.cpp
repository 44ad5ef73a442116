/*
 * Tests that the image list reports a name, size and distinct artwork for each index in use, and
 * gives empty results for every other index. They also check that the program-wide Data pointer
 * tracks the first TData module still alive. CoveredShare tells drawn artwork from a blank or
 * misplaced picture by the share of its pixels that are not fully transparent.
 */
#include "admin/DataModule.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {
// Share of pixels that are not fully transparent: a drawn picture covers a fair part of its
// frame, a blank or misplaced one does not.
double CoveredShare(const QPixmap& APixmap) {
  // Converting to ARGB32 gives qAlpha a real alpha channel to read; a picture without alpha
  // becomes fully opaque, so its share is 1.0 and fails the upper bound.
  const QImage image = APixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  int covered = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      covered += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  // An empty image divides 0 by 0 and gives NaN, and every comparison with NaN fails.
  return static_cast<double>(covered) / (image.width() * image.height());
}
} // namespace

TEST(ImageList, EntriesInUseHaveTheirNamesSizesAndArtwork) {
  const struct {
    int Index;
    const char* Name;
    QSize Size;
  } entries[] = {
      {2, "prilozit_CARD_reverse", {74, 55}},
      {3, "exit", {55, 47}},
      {14, "cancel_card", {32, 32}},
      {15, "ok", {32, 32}},
      {16, "close", {32, 32}},
      {18, "prekroceny_limit", {32, 32}},
      {20, "keyboard", {32, 32}},
  };
  const TImageList images;
  QList<QImage> drawn;
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.Name);
    EXPECT_TRUE(images.HasImage(entry.Index));
    EXPECT_EQ(images.Name(entry.Index), QLatin1String(entry.Name));
    EXPECT_EQ(images.IndexOf(QLatin1String(entry.Name)), entry.Index);
    EXPECT_EQ(images.Size(entry.Index), entry.Size);

    const QPixmap own = images.Image(entry.Index);
    EXPECT_EQ(own.size(), entry.Size);
    // For a 32 x 32 entry (1024 pixels) the bounds need more than 102 and fewer than about 973
    // covered pixels.
    EXPECT_GT(CoveredShare(own), 0.10);
    EXPECT_LT(CoveredShare(own), 0.95);

    // Another size is drawn anew at that size, not cropped.
    const QPixmap large = images.Image(entry.Index, QSize(96, 96));
    EXPECT_EQ(large.size(), QSize(96, 96));
    EXPECT_GT(CoveredShare(large), 0.05);

    const QIcon icon = images.Icon(entry.Index);
    ASSERT_FALSE(icon.isNull());
    EXPECT_GT(CoveredShare(icon.pixmap(48, 48)), 0.05);
    // All entries are drawn at the same 32 x 32 size, so the QImage comparisons below can only
    // differ in content, not in size.
    drawn.append(images.Image(entry.Index, QSize(32, 32)).toImage());
  }
  // Every entry has artwork of its own.
  for (qsizetype i = 0; i < drawn.size(); ++i)
    for (qsizetype j = i + 1; j < drawn.size(); ++j)
      EXPECT_NE(drawn[i], drawn[j]) << "entries " << i << " and " << j << " look the same";
}

TEST(ImageList, IndexesWithoutPictureGiveNothing) {
  const TImageList images;
  // A count of 21 means indexes 0 to 20; the probes cover negatives, gaps between the entries in
  // use, 21 and a far value.
  EXPECT_EQ(images.Count(), 21);
  for (const int index : {-1, 0, 1, 4, 13, 17, 19, 21, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(images.HasImage(index));
    EXPECT_TRUE(images.Name(index).isEmpty());
    EXPECT_TRUE(images.Image(index).isNull());
    EXPECT_TRUE(images.Image(index, QSize(32, 32)).isNull());
    EXPECT_TRUE(images.Icon(index).isNull());
  }
  EXPECT_EQ(images.IndexOf(QStringLiteral("info-64")), -1);
}

TEST(DataModule, ProgramWidePointerFollowsTheLivingModule) {
  // No earlier test in the process may leave a module alive, or this precondition fails.
  ASSERT_EQ(Data, nullptr);
  {
    TData module;
    EXPECT_EQ(Data, &module);
    EXPECT_EQ(Data->Image(15).size(), QSize(32, 32));
    {
      // A second module never takes the place of the first.
      TData other;
      EXPECT_EQ(Data, &module);
    }
    // Destroying the second module leaves the pointer on the first.
    EXPECT_EQ(Data, &module);
  }
  EXPECT_EQ(Data, nullptr);
}
