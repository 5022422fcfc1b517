// Options > Panel output...: the form makes the URL of the selected panel, bad settings hold OK
// back with the reason, panels are added and removed, and the test pattern follows its button.
// Also the player's --output options.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "player/CommandLine.h"
#include "player/PanelOutputDialog.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

TOutputSettings OneTarget(const char* url) {
    TOutputSettings settings;
    TOutputTarget target;
    std::string error;
    EXPECT_TRUE(ParseOutputUrl(url, target, error)) << error;
    settings.Targets.push_back(target);
    return settings;
}

template <typename T>
T* Child(QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QPushButton* OkButton(QWidget& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text().contains(QStringLiteral("OK"))) return button;
    return nullptr;
}

TEST(PanelOutputDialog, TheFormMakesTheSelectedPanelsUrl) {
    TPanelOutputDialog dialog(OneTarget("sacn://10.0.0.9/1"), nullptr);
    EXPECT_EQ(Child<QLineEdit>(dialog, "host")->text(), QStringLiteral("10.0.0.9"));
    Child<QComboBox>(dialog, "order")->setCurrentText(QStringLiteral("GRB"));
    Child<QComboBox>(dialog, "wiring")->setCurrentText(QStringLiteral("Serpentine rows"));
    Child<QComboBox>(dialog, "start")->setCurrentText(QStringLiteral("Bottom right"));
    Child<QSpinBox>(dialog, "limit")->setValue(60);
    Child<QLineEdit>(dialog, "universe")->setText(QStringLiteral("200"));
    const TOutputSettings settings = dialog.Settings();
    ASSERT_EQ(settings.Targets.size(), 1u);
    TOutputTarget expected;
    std::string error;
    ASSERT_TRUE(
        ParseOutputUrl("sacn://10.0.0.9/200?order=grb&wiring=serpentine-rows&"
                       "start=bottom-right&limit=60",
                       expected, error));
    EXPECT_EQ(settings.Targets[0], expected) << settings.Targets[0].Url();
    EXPECT_EQ(Child<QListWidget>(dialog, "targets")->item(0)->text().toStdString(), expected.Url());

    // Art-Net brings its own port and universe form.
    Child<QComboBox>(dialog, "protocol")->setCurrentIndex(1);
    Child<QLineEdit>(dialog, "universe")->setText(QStringLiteral("1.2.3"));
    EXPECT_EQ(dialog.Settings().Targets[0].Protocol, TProtocol::ArtNet);
    EXPECT_EQ(dialog.Settings().Targets[0].Port, 6454);
    EXPECT_EQ(dialog.Settings().Targets[0].Universe, 0x123);
}

TEST(PanelOutputDialog, BadSettingsHoldOkBackWithTheReason) {
    struct TCase {
        const char* Field;
        const char* Text;
        const char* Reason;
    };
    const TCase cases[] = {
        {"universe", "0", "1..63999"},     {"universe", "63990", "runs past the last universe"},
        {"host", "", "bad host"},          {"host", "a b", "bad host"},
        {"levels", "0,1,2", "bad levels"},
    };
    for (const TCase& c : cases) {
        TPanelOutputDialog dialog(OneTarget("sacn://10.0.0.9/1"), nullptr);
        Child<QLineEdit>(dialog, c.Field)->setText(QString::fromLatin1(c.Text));
        EXPECT_FALSE(OkButton(dialog)->isEnabled()) << c.Field << " " << c.Text;
        EXPECT_TRUE(
            Child<QLabel>(dialog, "problem")->text().contains(QString::fromLatin1(c.Reason)))
            << Child<QLabel>(dialog, "problem")->text().toStdString();
        // The panel keeps its last good settings.
        EXPECT_EQ(dialog.Settings().Targets[0].Universe, 1);
        Child<QLineEdit>(dialog, c.Field)
            ->setText(std::string(c.Field) == "host"     ? QStringLiteral("10.0.0.9")
                      : std::string(c.Field) == "levels" ? QString()
                                                         : QStringLiteral("5"));
        EXPECT_TRUE(OkButton(dialog)->isEnabled()) << c.Field;
    }
}

TEST(PanelOutputDialog, PanelsAreAddedAndRemovedAndOutputSwitched) {
    TPanelOutputDialog dialog(OneTarget("artnet://10.0.0.7/0.0.1"), nullptr);
    Child<QPushButton>(dialog, "add")->click();
    ASSERT_EQ(dialog.Settings().Targets.size(), 2u);
    EXPECT_TRUE(dialog.Settings().Targets[1].Multicast());
    EXPECT_EQ(Child<QListWidget>(dialog, "targets")->currentRow(), 1);
    Child<QListWidget>(dialog, "targets")->setCurrentRow(0);
    Child<QPushButton>(dialog, "remove")->click();
    ASSERT_EQ(dialog.Settings().Targets.size(), 1u);
    EXPECT_TRUE(dialog.Settings().Targets[0].Multicast());
    Child<QCheckBox>(dialog, "enabled")->setChecked(false);
    EXPECT_FALSE(dialog.Settings().Enabled);
    EXPECT_TRUE(dialog.Settings().Active().empty());
}

TEST(PanelOutputDialog, TestPatternFollowsItsButton) {
    std::vector<bool> calls;
    {
        TPanelOutputDialog dialog(OneTarget("sacn://10.0.0.9/1"),
                                  [&](bool on) { calls.push_back(on); });
        QPushButton* pattern = Child<QPushButton>(dialog, "testPattern");
        pattern->click();
        pattern->click();
        pattern->click();
    }  // closing the dialog with the button down ends the pattern
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
}

TEST(PlayerCommandLine, OutputOptions) {
    const TCommandLine good =
        TCommandLine::Parse({"--output", "sacn://10.0.0.1/1?order=grb", "--output",
                             "artnet://n/0.0.0", "--output-config", "/tmp/x.conf", "a.img"});
    ASSERT_EQ(good.Action, TCommandLine::TAction::Run) << good.Error;
    EXPECT_EQ(good.OutputUrls.size(), 2u);
    EXPECT_EQ(good.OutputConfig, "/tmp/x.conf");
    EXPECT_EQ(good.Names, std::vector<std::string>{"a.img"});
    const std::pair<std::vector<std::string>, const char*> bad[] = {
        {{"--output", "sacn://10.0.0.1/0"}, "sACN universes are 1..63999"},
        {{"--output", "http://x/1"}, "an output is sacn://"},
        {{"--output"}, "--output needs a URL"},
        {{"--output-config"}, "needs a file name"},
    };
    for (const auto& [args, message] : bad) {
        const TCommandLine line = TCommandLine::Parse(args);
        EXPECT_EQ(line.Action, TCommandLine::TAction::Error);
        EXPECT_NE(line.Error.find(message), std::string::npos) << line.Error;
    }
}

}  // namespace
}  // namespace torvane
