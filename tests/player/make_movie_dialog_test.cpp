// File > Make IMG movie's dialog: the series it recognises and the options it hands to the encoder.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "player/MakeMovieDialog.h"
#include "tests/support/QtApplicationEnvironment.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

TEST(MakeMovieDialog, SeriesPatternsOfNumberedPictures) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/walk007.png", "/a/walk%03d.png"},
        {"/a/f0001.JPG", "/a/f%04d.JPG"},
        {"/a/12.png", "/a/%02d.png"},
        {"/a/zoom720.mp4", ""},
        {"/a/frame7.png", ""},
        {"/a12/x.png", ""},
    };
    for (const auto& [name, pattern] : cases)
        EXPECT_EQ(TMakeMovieDialog::SeriesPattern(QString::fromUtf8(name)).toStdString(), pattern)
            << name;
}

TEST(MakeMovieDialog, TheChoicesBecomeTheEncodersOptions) {
    test::TScratchFolder folder;
    folder.Touch("clip.mp4");
    TMakeMovieDialog dialog(QString::fromStdString(folder.Prefix() + "clip.mp4"));
    TEncodeOptions options = dialog.Options();
    EXPECT_EQ(options.Input, folder.Prefix() + "clip.mp4");
    EXPECT_EQ(options.Output, folder.Prefix() + "clip.img");
    EXPECT_FALSE(options.Rate55);
    EXPECT_EQ(options.Fit, TFit::Contain);
    EXPECT_EQ(options.Dither, TDither::Ordered);
    EXPECT_TRUE(options.Gamma);
    EXPECT_FALSE(options.Force);

    const auto combos = dialog.findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 3);
    combos[0]->setCurrentIndex(1);
    combos[1]->setCurrentIndex(2);
    combos[2]->setCurrentIndex(0);
    dialog.findChild<QLineEdit*>()->setText(QString::fromStdString(folder.Prefix() + "other.img"));
    options = dialog.Options();
    EXPECT_TRUE(options.Rate55);
    EXPECT_EQ(options.Fit, TFit::Stretch);
    EXPECT_EQ(options.Dither, TDither::None);
    EXPECT_EQ(options.Output, folder.Prefix() + "other.img");

    // One picture of a series present with its next one: the series is chosen.
    folder.Touch("walk01.png");
    folder.Touch("walk02.png");
    const TMakeMovieDialog series(QString::fromStdString(folder.Prefix() + "walk01.png"));
    EXPECT_EQ(series.Options().Input, folder.Prefix() + "walk%02d.png");
    EXPECT_EQ(series.Options().Output, folder.Prefix() + "walk01.img");
}

}  // namespace
}  // namespace torvane
