// Options > Panel output...: the form makes the URL of the selected panel, bad settings hold OK
// back with the reason, panels are added by a URL checked as it is typed and removed, the output
// is off while no panel is listed, each panel shows its live health, the wiring picture walks the
// chain as wired, and the test pattern follows its button. Also the player's --output options.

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
#include "player/WiringView.h"
#include "tests/player/WindowTest.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

// Builds settings holding one panel parsed from the URL. A URL that fails to parse records a test
// failure with the parser's reason and returns settings with no targets, so callers that index
// Targets[0] depend on the URL being valid.
TOutputSettings OneTarget(const char* url) {
    TOutputSettings settings;
    const auto target = ParseOutputUrl(url);
    EXPECT_TRUE(target) << target.Failure().Line();
    if (target) settings.Targets.push_back(*target);
    return settings;
}

template <typename T>
T* Child(QWidget& dialog, const char* name) {
    // Looks a widget up by its object name. A missing widget records a failure naming it and
    // returns null, so the caller's next dereference stops the test instead of letting it pass.
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QPushButton* OkButton(QWidget& dialog) {
    // Finds the OK button by its visible text, since it is not looked up by object name. It
    // returns null when no button's text contains "OK", and callers dereference the result
    // directly.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text().contains(QStringLiteral("OK"))) return button;
    return nullptr;
}

TEST(PanelOutputDialog, TheFormMakesTheSelectedPanelsUrl) {
    TPanelOutputDialog dialog(OneTarget("sacn://10.0.0.9/1"), nullptr);
    // The host field is filled in from the URL the dialog was opened with.
    EXPECT_EQ(Child<QLineEdit>(dialog, "host")->text(), QStringLiteral("10.0.0.9"));
    Child<QComboBox>(dialog, "order")->setCurrentText(QStringLiteral("GRB"));
    Child<QComboBox>(dialog, "wiring")->setCurrentText(QStringLiteral("Serpentine rows"));
    Child<QComboBox>(dialog, "start")->setCurrentText(QStringLiteral("Bottom right"));
    Child<QSpinBox>(dialog, "limit")->setValue(60);
    Child<QLineEdit>(dialog, "universe")->setText(QStringLiteral("200"));
    // The expected target is parsed from the URL the form should produce, so one equality check
    // covers every field. The list row's user data must also carry exactly that URL string.
    const TOutputSettings settings = dialog.Settings();
    ASSERT_EQ(settings.Targets.size(), 1u);
    const auto expected = ParseOutputUrl(
        "sacn://10.0.0.9/200?order=grb&wiring=serpentine-rows&start=bottom-right&limit=60");
    ASSERT_TRUE(expected);
    EXPECT_EQ(settings.Targets[0], *expected) << settings.Targets[0].Url();
    EXPECT_EQ(
        Child<QListWidget>(dialog, "targets")->item(0)->data(Qt::UserRole).toString().toStdString(),
        expected->Url());

    // Art-Net brings its own port and universe form.
    Child<QComboBox>(dialog, "protocol")->setCurrentIndex(1);
    // Under Art-Net the universe field takes a dotted form. The test expects "1.2.3" to read back
    // as 0x123 and the port to become 6454 without being typed.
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
    // Each case puts one bad value into a fresh dialog, and the reason only has to appear
    // somewhere in the problem label. "63990" lies inside 1..63999 but is still refused, because
    // the panel's universes would run past the last one.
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
        // Each field gets a valid value back: host returns to its address, levels goes to empty
        // (so empty levels is accepted), and universe goes to 5. OK must enable again, which shows
        // the check runs on every edit.
        Child<QLineEdit>(dialog, c.Field)
            ->setText(std::string(c.Field) == "host"     ? QStringLiteral("10.0.0.9")
                      : std::string(c.Field) == "levels" ? QString()
                                                         : QStringLiteral("5"));
        EXPECT_TRUE(OkButton(dialog)->isEnabled()) << c.Field;
    }
}

TEST(PanelOutputDialog, DdpIsOfferedAndTheFormKeepsTheUrlsOtherSettings) {
    TPanelOutputDialog dialog(OneTarget("sacn://10.0.0.9/7?priority=150&pixels=128&name=Roof%20A"),
                              nullptr);
    // A form edit keeps what the form does not show.
    Child<QSpinBox>(dialog, "limit")->setValue(50);
    // Priority, pixels per universe and source name come only from the URL's query. The "%20" in
    // the name arrives decoded as a space.
    TOutputTarget target = dialog.Settings().Targets[0];
    EXPECT_EQ(target.Priority, 150);
    EXPECT_EQ(target.Map.PixelsPerUniverse, 128);
    EXPECT_EQ(target.SourceName, "Roof A");
    EXPECT_EQ(target.Map.LimitPercent, 50);
    // DDP: its own port, no universe; sACN's own settings go, the common ones stay.
    Child<QComboBox>(dialog, "protocol")->setCurrentIndex(2);
    // Switching protocol on its own must leave a valid form with no problem text.
    EXPECT_TRUE(Child<QLabel>(dialog, "problem")->text().isEmpty())
        << Child<QLabel>(dialog, "problem")->text().toStdString();
    target = dialog.Settings().Targets[0];
    EXPECT_EQ(target.Protocol, TProtocol::Ddp);
    EXPECT_EQ(target.Port, TOutputTarget::DdpPort);
    EXPECT_EQ(target.Map.PixelsPerUniverse, 128);
    // Priority falls back to 100 because it belongs to sACN, while pixels per universe is shared
    // and keeps 128.
    EXPECT_EQ(target.Priority, 100);
    EXPECT_FALSE(Child<QLineEdit>(dialog, "universe")->isEnabled());
    // A starts-with test: the DDP URL has the host followed directly by the query, with no
    // universe path.
    EXPECT_EQ(target.Url().rfind("ddp://10.0.0.9?", 0), 0u) << target.Url();
    // Multicast is sACN's only: a DDP panel needs its address.
    Child<QComboBox>(dialog, "protocol")->setCurrentIndex(0);
    // "multicast" is accepted as a host under sACN. Switching to DDP afterwards must clear the
    // host field and hold OK back.
    Child<QLineEdit>(dialog, "host")->setText(QStringLiteral("multicast"));
    Child<QComboBox>(dialog, "protocol")->setCurrentIndex(2);
    EXPECT_FALSE(OkButton(dialog)->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(dialog, "host")->text().isEmpty());
}

TEST(PanelOutputDialog, PanelsAreAddedByAUrlCheckedAsTyped) {
    TPanelOutputDialog dialog(OneTarget("artnet://10.0.0.7/0.0.1"), nullptr);
    QLineEdit* url = Child<QLineEdit>(dialog, "url");
    QPushButton* add = Child<QPushButton>(dialog, "add");
    QLabel* problem = Child<QLabel>(dialog, "urlProblem");
    EXPECT_FALSE(add->isEnabled()) << "nothing typed yet";
    struct TCase {
        const char* Url;
        const char* Reason;  // empty: valid
    };
    // Each case sets the URL field and checks the add button and the problem label together. The
    // last case is the only valid one, so it is left in the field for the add click that follows.
    // The "listed already" URL is the dialog's initial panel.
    const TCase cases[] = {
        {"sacn://", "no universe"},
        {"sacn://a b/1", "bad host"},
        {"http://10.0.0.8/1", "an output is sacn://"},
        {"sacn://10.0.0.8/0", "sACN universes are 1..63999"},
        {"artnet://10.0.0.8/0.16.0", "Art-Net universes are NET.SUBNET.UNIVERSE"},
        {"ddp://10.0.0.8/3", "names no universe"},
        {"artnet://multicast/0.0.0", "has no multicast"},
        {"sacn://10.0.0.8/1?colour=red", "unknown setting 'colour'"},
        {"artnet://10.0.0.7/0.0.1", "listed already"},
        {"ddp://10.0.0.8?order=grb", ""},
    };
    for (const TCase& c : cases) {
        url->setText(QString::fromLatin1(c.Url));
        // An empty reason string marks the valid case.
        const bool valid = *c.Reason == 0;
        EXPECT_EQ(add->isEnabled(), valid) << c.Url;
        EXPECT_EQ(problem->text().isEmpty(), valid)
            << c.Url << ": " << problem->text().toStdString();
        if (!valid) {
            EXPECT_TRUE(problem->text().contains(QString::fromLatin1(c.Reason)))
                << c.Url << ": " << problem->text().toStdString();
        }
    }
    // Adds the DDP URL still in the field. The new panel is appended and selected, and the field
    // is cleared, which disables add again.
    add->click();
    ASSERT_EQ(dialog.Settings().Targets.size(), 2u);
    EXPECT_EQ(dialog.Settings().Targets[1].Protocol, TProtocol::Ddp);
    EXPECT_EQ(OrderText(dialog.Settings().Targets[1].Map.Order), "grb");
    EXPECT_EQ(Child<QListWidget>(dialog, "targets")->currentRow(), 1);
    EXPECT_TRUE(url->text().isEmpty());
    EXPECT_FALSE(add->isEnabled());
    // Removing a panel makes its URL new again.
    url->setText(QStringLiteral("artnet://10.0.0.7/0.0.1"));
    EXPECT_FALSE(add->isEnabled());
    Child<QListWidget>(dialog, "targets")->setCurrentRow(0);
    Child<QPushButton>(dialog, "remove")->click();
    ASSERT_EQ(dialog.Settings().Targets.size(), 1u);
    EXPECT_EQ(dialog.Settings().Targets[0].Protocol, TProtocol::Ddp);
    EXPECT_TRUE(add->isEnabled());
}

TEST(PanelOutputDialog, TheOutputIsOffUntilAPanelIsListed) {
    TPanelOutputDialog dialog(TOutputSettings{}, nullptr);  // a first start: no file, no panel
    QCheckBox* enabled = Child<QCheckBox>(dialog, "enabled");
    // With no panel listed the box is both unchecked and disabled, so Active() is empty.
    EXPECT_FALSE(enabled->isChecked());
    EXPECT_FALSE(enabled->isEnabled());
    EXPECT_TRUE(dialog.Settings().Active().empty());
    Child<QLineEdit>(dialog, "url")->setText(QStringLiteral("sacn://10.0.0.5/1"));
    // Adding the first panel checks and enables the box without the user touching it.
    Child<QPushButton>(dialog, "add")->click();
    EXPECT_TRUE(enabled->isChecked());
    EXPECT_TRUE(enabled->isEnabled());
    ASSERT_EQ(dialog.Settings().Active().size(), 1u);
    // Switched off by hand, it stays off through the list's emptying and filling.
    enabled->setChecked(false);
    EXPECT_TRUE(dialog.Settings().Active().empty());
    Child<QPushButton>(dialog, "remove")->click();
    EXPECT_FALSE(enabled->isEnabled());
    Child<QLineEdit>(dialog, "url")->setText(QStringLiteral("sacn://10.0.0.5/1"));
    Child<QPushButton>(dialog, "add")->click();
    // Later adds must not re-check the box. Because Enabled is false, Active() stays empty even
    // with a panel listed.
    EXPECT_FALSE(enabled->isChecked());
    EXPECT_FALSE(dialog.Settings().Enabled);
    EXPECT_TRUE(dialog.Settings().Active().empty());
}

TEST(PanelOutputDialog, EachPanelShowsItsLiveHealth) {
    TOutputSettings settings = OneTarget("sacn://10.0.0.9/1");
    settings.Targets.push_back(OneTarget("artnet://10.0.0.7/0.0.1").Targets[0]);
    TPanelOutputDialog dialog(settings, nullptr);
    QListWidget* list = Child<QListWidget>(dialog, "targets");
    TPanelHealth sacn;
    sacn.Url = settings.Targets[0].Url();
    sacn.State = "sending";
    sacn.FramesPerSecond = 50;
    sacn.Packets = 1234;
    sacn.StateSeconds = 125;
    int reads = 0;
    // The dialog reads the health source right away: the row text is checked below without
    // waiting. The counter records later reads made by the dialog's timer.
    dialog.SetHealthSource([&] {
        ++reads;
        return std::vector<TPanelHealth>{sacn};
    });
    // 125 seconds shows as whole minutes ("2 min"), frames per second shows one decimal, and the
    // error count that was never set shows as 0.
    EXPECT_EQ(list->item(0)->text().toStdString(),
              sacn.Url + "\n    sending for 2 min, 50.0 frames/s, 1234 packets, 0 errors");
    // The panel the output does not feed yet says so.
    EXPECT_TRUE(list->item(1)->text().contains(QStringLiteral("not sent yet")))
        << list->item(1)->text().toStdString();
    // The line follows the sender while the dialog is open (its timer reads the source again).
    sacn.State = "retrying";
    // The lambda captures sacn by reference, so these changes reach the next read.
    sacn.StateSeconds = 3;
    sacn.Errors = 4;
    sacn.FramesPerSecond = 0;
    sacn.LastError = "Network is unreachable";
    const int before = reads;
    // WaitFor runs until the timer has read the source again. Under a minute the state time shows
    // in seconds, and the last error is appended to the line.
    ASSERT_TRUE(test::WaitFor([&] { return reads > before; }));
    EXPECT_TRUE(list->item(0)->text().endsWith(
        QStringLiteral("retrying for 3 s, 0.0 frames/s, 1234 packets, 4 errors, last error: "
                       "Network is unreachable")))
        << list->item(0)->text().toStdString();
    // The row's text gains the health line, but its user data stays the bare URL.
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toString().toStdString(), sacn.Url);
}

// The chain the picture draws against the wiring's definition, walked here line by line; and the
// start's dot where the start corner is.
TEST(PanelOutputDialog, TheWiringPictureWalksTheChainFromTheStart) {
    struct TCase {
        const char* Url;
        // Columns makes the chain run down columns, Serpentine reverses every odd line, and Right
        // and Bottom mirror the start corner.
        bool Columns, Serpentine, Right, Bottom;
    };
    const TCase cases[] = {
        {"sacn://10.0.0.9/1?wiring=rows&start=top-left", false, false, false, false},
        {"sacn://10.0.0.9/1?wiring=serpentine-rows&start=top-right", false, true, true, false},
        {"sacn://10.0.0.9/1?wiring=serpentine-columns&start=bottom-right", true, true, true, true},
        {"ddp://10.0.0.9?wiring=columns&start=bottom-left", true, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Url);
        TPanelOutputDialog dialog(OneTarget(c.Url), nullptr);
        auto* view = Child<TWiringView>(dialog, "wiringView");
        std::vector<int> expected;
        // The grid is 64 wide and 40 high: row wiring gives 40 lines of 64 pixels, column wiring
        // gives 64 lines of 40.
        const int lines = c.Columns ? 64 : 40, length = c.Columns ? 40 : 64;
        for (int line = 0; line < lines; ++line) {
            for (int step = 0; step < length; ++step) {
                const int along = c.Serpentine && line % 2 ? length - 1 - step : step;
                int x = c.Columns ? line : along, y = c.Columns ? along : line;
                if (c.Right) x = 63 - x;
                if (c.Bottom) y = 39 - y;
                // Pixels are indexed row by row from the top left as y * 64 + x. A bottom-right
                // start therefore puts 39 * 64 + 63 = 2559 first.
                expected.push_back(y * 64 + x);
            }
        }
        EXPECT_EQ(view->Chain(), expected);
        // Drawn: the start's red dot lies in the start corner's quarter of the grid.
        view->resize(514, 360);
        const QImage picture = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        long sumX = 0, sumY = 0, count = 0;
        for (int y = 0; y < 330; ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor colour = picture.pixelColor(x, y);
                // A pixel counts as part of the start dot when it is strongly red with little
                // green or blue. The average of those pixels' positions is taken as the dot's
                // centre.
                if (colour.red() > 180 && colour.green() < 40 && colour.blue() < 40)
                    sumX += x, sumY += y, ++count;
            }
        }
        ASSERT_GT(count, 0);
        EXPECT_EQ(sumX / count > 257, c.Right);
        EXPECT_EQ(sumY / count > 160, c.Bottom);
        // Numbered from the start: the first number is pixel 1.
        ASSERT_FALSE(view->Numbered().empty());
        EXPECT_EQ(view->Numbered().front(), 0);
        // Editing the form redraws it.
        Child<QComboBox>(dialog, "start")->setCurrentIndex(3);  // bottom right
        // Whatever the case's wiring, a bottom-right start always begins at pixel 2559, because
        // the corner alone decides the first pixel.
        EXPECT_EQ(view->Chain().front(), 39 * 64 + 63);
    }
}

TEST(PanelOutputDialog, TestPatternFollowsItsButton) {
    std::vector<bool> calls;
    {
        // The second constructor argument receives the pattern's on/off state. Three clicks give
        // on, off, on; the final off comes from destroying the dialog while the pattern is on.
        TPanelOutputDialog dialog(OneTarget("sacn://10.0.0.9/1"),
                                  [&](bool on) { calls.push_back(on); });
        QPushButton* pattern = Child<QPushButton>(dialog, "testPattern");
        pattern->click();
        pattern->click();
        pattern->click();
    }  // closing the dialog with the button down ends the pattern
    // The calls are checked after the scope ends, so the call made by the dialog's destruction is
    // included.
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
}

TEST(PlayerCommandLine, OutputOptions) {
    // --output may repeat and each URL is kept; --output-config takes the next argument, and the
    // bare argument becomes a name.
    const TCommandLine good =
        TCommandLine::Parse({"--output", "sacn://10.0.0.1/1?order=grb", "--output",
                             "artnet://n/0.0.0", "--output-config", "/tmp/x.conf", "a.img"});
    ASSERT_EQ(good.Action, TCommandLine::TAction::Run) << good.Error;
    EXPECT_EQ(good.OutputUrls.size(), 2u);
    EXPECT_EQ(good.OutputConfig, "/tmp/x.conf");
    EXPECT_EQ(good.Names, std::vector<std::string>{"a.img"});
    // Each bad command line must give Action Error with the message contained in Error. The URL
    // errors reuse the same wording as the dialog's URL check. An option with no argument after it
    // is an error, not an empty value.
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
