// File > Make IMG movie's dialog: the series it recognises and the options it hands to the encoder.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>

#include "encoder/PanelQuantizer.h"
#include "player/MakeMovieDialog.h"
#include "tests/encoder/ImgReadBack.h"
#include "tests/support/PictureFileWriter.h"
#include "tests/support/QtApplicationEnvironment.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

// Each case pairs a picture name with the pattern SeriesPattern must give. The digits must end the
// stem just before the extension, and their count becomes the width: walk007 gives %03d, 12 gives
// %02d. The extension keeps its case (.JPG). An .mp4 name, a single digit (frame7) and digits that
// stand only in a folder name all give an empty pattern.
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
    // Options is read from the dialog as it stands, so it is read again after each change below.
    TEncodeOptions options = dialog.Options();
    EXPECT_EQ(options.Input, folder.Prefix() + "clip.mp4");
    EXPECT_EQ(options.Output, folder.Prefix() + "clip.img");
    EXPECT_EQ(options.Rate, TTickRate::Rate50());
    EXPECT_EQ(options.Fit, TFit::Contain);
    EXPECT_EQ(options.Dither, TDither::Ordered);
    EXPECT_TRUE(options.Gamma);
    EXPECT_FALSE(options.Force);

    // The three combo boxes are taken in the order the dialog creates them: rate, fit, dither.
    // Index 1 of the first gives Rate55, index 2 of the second Stretch, and index 0 of the third
    // no dither.
    const auto combos = dialog.findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 3);
    combos[0]->setCurrentIndex(1);
    combos[1]->setCurrentIndex(2);
    combos[2]->setCurrentIndex(0);
    dialog.findChild<QLineEdit*>()->setText(QString::fromStdString(folder.Prefix() + "other.img"));
    options = dialog.Options();
    EXPECT_EQ(options.Rate, TTickRate::Rate55());
    EXPECT_EQ(options.Fit, TFit::Stretch);
    EXPECT_EQ(options.Dither, TDither::None);
    EXPECT_EQ(options.Output, folder.Prefix() + "other.img");

    // One picture of a series present with its next one: the series is chosen.
    folder.Touch("walk01.png");
    folder.Touch("walk02.png");
    const TMakeMovieDialog series(QString::fromStdString(folder.Prefix() + "walk01.png"));
    // The pattern replaces the input, while the output is named after the chosen picture
    // (walk01.img) rather than the pattern.
    EXPECT_EQ(series.Options().Input, folder.Prefix() + "walk%02d.png");
    EXPECT_EQ(series.Options().Output, folder.Prefix() + "walk01.img");
}

TEST(MakeMovieDialog, StartDurationStillAndBackgroundAsTheToolTakesThem) {
    test::TScratchFolder folder;
    folder.Touch("clip.mp4");
    TMakeMovieDialog dialog(QString::fromStdString(folder.Prefix() + "clip.mp4"));
    // The tool's defaults: from the start, up to the end, 5 s for a still, black.
    TEncodeOptions options = dialog.Options();
    // A default-built TEncodeOptions holds the tool's defaults, so the untouched dialog must match
    // it field by field.
    const TEncodeOptions defaults;
    EXPECT_EQ(options.Start, defaults.Start);
    EXPECT_EQ(options.Duration, defaults.Duration);
    EXPECT_EQ(options.StillSeconds, defaults.StillSeconds);
    EXPECT_EQ(options.Background, defaults.Background);

    // These fields are looked up by object name, so renaming them in the dialog breaks the
    // lookups.
    dialog.findChild<QDoubleSpinBox*>("Start")->setValue(1.5);
    dialog.findChild<QDoubleSpinBox*>("Duration")->setValue(2.25);
    dialog.findChild<QDoubleSpinBox*>("Still")->setValue(0.5);
    dialog.findChild<QLineEdit*>("Background")->setText("12aBfF");
    options = dialog.Options();
    EXPECT_EQ(options.Start, 1.5);
    EXPECT_EQ(options.Duration, 2.25);
    EXPECT_EQ(options.StillSeconds, 0.5);
    // Mixed-case hex is taken: "12aBfF" gives the bytes 0x12, 0xAB and 0xFF.
    EXPECT_EQ(options.Background, (std::array<uint8_t, 3>{0x12, 0xAB, 0xFF}));

    // A colour that is not six hex digits is not taken, and the dialog stays open.
    dialog.findChild<QLineEdit*>("Background")->setText("12345");
    EXPECT_EQ(dialog.Options().Background, defaults.Background);
    // accept() is refused here because of the five-digit colour, so result() never becomes
    // Accepted.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST(MakeMovieDialog, AStillMadeWithItsSecondsAndBackground) {
    test::TScratchFolder folder;
    // A red picture half as wide as the panel's proportions: contained, with bars at the sides.
    test::WritePictureFile(folder.Prefix() + "red.png", {"png"}, {test::TRgbPicture(20, 25, 255)});
    TMakeMovieDialog dialog(QString::fromStdString(folder.Prefix() + "red.png"));
    dialog.findChild<QDoubleSpinBox*>("Still")->setValue(1.5);
    dialog.findChild<QLineEdit*>("Background")->setText("00FF00");
    dialog.findChildren<QComboBox*>()[2]->setCurrentIndex(0);  // no dither
    dialog.findChild<QCheckBox*>()->setChecked(false);         // plain panel colours
    const TEncodeOptions options = dialog.Options();
    // With no parent widget the encode still runs behind its progress dialog; if the Kind is not
    // Made, Message carries the reason.
    const TMakeOutcome outcome = MakeWithProgress(nullptr, options);
    ASSERT_EQ(outcome.Kind, TMakeOutcome::Made) << outcome.Message;

    const std::vector<test::TShownFrame> frames = test::ReadBack(folder.Prefix() + "red.img");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Hold, 75);  // 1.5 s of 20 ms ticks
    const TPanelQuantizer colours(false, TDither::None);
    // Row 20, column 0 lies in a side bar left by the contain fit, and column 32 lies inside the
    // picture. The quantizer is built with the same two choices made in the dialog, so Displayed
    // turns the stored codes back into exactly the green and the red.
    const auto bar = colours.Displayed(frames[0].Picture.At(0, 20));
    const auto picture = colours.Displayed(frames[0].Picture.At(32, 20));
    EXPECT_EQ(bar, (std::array<uint8_t, 3>{0, 255, 0}));
    EXPECT_EQ(picture, (std::array<uint8_t, 3>{255, 0, 0}));
}

}  // namespace
}  // namespace torvane
