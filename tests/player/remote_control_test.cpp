// The player window driven from the desktop, on a private session bus: playerctl changing the
// movie and the play state, PropertiesChanged when the movie changes, OpenUri with a file and
// with an http:// URI, a second start of the program handing its names and --open-movie to this
// player, --new-window starting a player of its own, and no bus meaning no hand-over.

#include <gtest/gtest.h>

#include <functional>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QUrl>

#include "engine/AudioPlayWave.h"
#include "player/RemoteBridge.h"
#include "remote/BusNames.h"
#include "resources/Commands.h"
#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

using test::TProgramRun;
using test::WaitFor;

// Records each PropertiesChanged as "<interface>: <names of the changed properties>" with the
// movie it names ("title" of the MPRIS metadata, or the player's own CurrentMovie file name).
class TChangeRecorder : public QObject {
    Q_OBJECT
  public:
    QStringList Changes;

    // What was recorded from the first change naming movie on; empty when none names it yet.
    QStringList From(const QString& movie) const {
        for (qsizetype i = 0; i < Changes.size(); ++i)
            if (Changes[i].endsWith(" " + movie)) return Changes.mid(i);
        return {};
    }

  public slots:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList&) {
        QString movie;
        if (changed.contains("Metadata"))
            movie = qdbus_cast<QVariantMap>(changed.value("Metadata").value<QDBusArgument>())
                        .value("xesam:title")
                        .toString();
        if (changed.contains("CurrentMovie"))
            movie = QFileInfo(changed.value("CurrentMovie").toString()).fileName();
        Changes << interface + ": " + QStringList(changed.keys()).join(',') + " " + movie;
    }
};

class RemoteControlTest : public test::WindowTest {
  protected:
    void SetUp() override {
        if (!Bus.Started()) GTEST_SKIP() << "dbus-daemon is not installed";
        Bridge = std::make_unique<TRemoteBridge>(*Window, Bus.Connect("player"));
        ASSERT_EQ(Bridge->Service()->BusName(), QLatin1String(bus::MprisService));
        Client = Bus.Connect("client");
        for (const char* name : {"one.img", "two.img", "three.img"}) Movie(name);
        Window->DropFiles({Folder.Prefix() + "one.img", Folder.Prefix() + "two.img",
                           Folder.Prefix() + "three.img"});
        ASSERT_EQ(Engine().OnShow().Count, 3);
        ASSERT_TRUE(CaptionNames("one.img")) << Caption();
    }
    void TearDown() override { Bridge.reset(); }

    // An IMG movie of one block: a first frame of colour 3, then 199 of colour 12. The reader
    // runs up to the ring's 35 frames ahead of the screen and the bus names the reader's movie:
    // long enough that no test's ticks take the reader on to the next movie.
    std::string Movie(const std::string& name) {
        test::TImgBuilder builder;
        builder.Block().Frame(1, 0, test::RunCodes(3, 64 * 40));
        for (int i = 0; i < 199; ++i) builder.Frame(1, 0, test::RunCodes(12, 64 * 40));
        const test::TBytes bytes = builder.Bytes();
        Folder.Write(name,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return Folder.Prefix() + name;
    }
    // Runs the window thread's events, ticking whenever a frame is queued, until done(): the
    // caption and the bus follow the movie on screen, which changes as its first frame is shown.
    bool TickUntil(const std::function<bool()>& done) {
        return WaitFor([&] {
            if (done()) return true;
            if (Queued() >= 1) Timers.Tick();
            return false;
        });
    }
    bool CaptionNames(const std::string& name) {
        return TickUntil([&] { return Caption().find(name) != std::string::npos; });
    }
    QString Path(const QString& program) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) Missing = program;
        return path;
    }
    TProgramRun Playerctl(const QStringList& arguments) {
        const QString playerctl = Path("playerctl");
        if (playerctl.isEmpty()) return {};
        return test::RunProgram(playerctl, QStringList{"-p", "torvane"} + arguments,
                                Bus.Environment());
    }
    // The environment of the built player as a second start: this bus, no display needed.
    QProcessEnvironment PlayerEnvironment() {
        QProcessEnvironment environment = Bus.Environment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SDL_AUDIODRIVER", "dummy");
        return environment;
    }
    TProgramRun Torvane(const QStringList& arguments) {
        return test::RunProgram(TORVANE_PLAYER, arguments, PlayerEnvironment(),
                                QString::fromStdString(Folder.Path().string()));
    }
    QDBusMessage Call(const QString& service, const char* interface, const char* method,
                      const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QString::fromLatin1(bus::ObjectPath), QString::fromLatin1(interface), method);
        call.setArguments(arguments);
        return Client.call(call, QDBus::BlockWithGui);
    }

    test::TPrivateSessionBus Bus;
    QDBusConnection Client{QString()};
    std::unique_ptr<TRemoteBridge> Bridge;
    QString Missing;
};

TEST_F(RemoteControlTest, PlayerctlChangesTheMovieAndThePlayState) {
    const TProgramRun title = Playerctl({"metadata", "title"});
    if (!Missing.isEmpty()) GTEST_SKIP() << Missing.toStdString() << " is not installed";
    EXPECT_EQ(title.Output, "one.img");

    EXPECT_EQ(Playerctl({"next"}).ExitCode, 0);
    EXPECT_EQ(Index(), 2);
    EXPECT_TRUE(CaptionNames("two.img")) << Caption();
    EXPECT_EQ(Playerctl({"metadata", "title"}).Output, "two.img");
    EXPECT_EQ(Playerctl({"previous"}).ExitCode, 0);
    EXPECT_EQ(Playerctl({"metadata", "title"}).Output, "one.img");
    EXPECT_TRUE(CaptionNames("one.img")) << Caption();
    EXPECT_EQ(Playerctl({"metadata", "xesam:url"}).Output,
              QString::fromStdString("file://" + Folder.Prefix() + "one.img"));

    // Play-pause works as the Pause view command: engine, check mark and caption agree.
    EXPECT_EQ(Playerctl({"play-pause"}).ExitCode, 0);
    EXPECT_TRUE(Engine().OnShow().Paused);
    EXPECT_TRUE(Checked(cmPauseView));
    EXPECT_EQ(Caption(), "one.img [pause]");
    EXPECT_EQ(Playerctl({"status"}).Output, "Paused");
    EXPECT_EQ(Playerctl({"play-pause"}).ExitCode, 0);
    EXPECT_FALSE(Engine().OnShow().Paused);
    EXPECT_FALSE(Checked(cmPauseView));
    EXPECT_EQ(Playerctl({"status"}).Output, "Playing");

    // Stop pauses and shows the movie's first frame (the timers here tick only by hand).
    EXPECT_EQ(Playerctl({"stop"}).ExitCode, 0);
    EXPECT_TRUE(Engine().OnShow().Paused);
    ASSERT_TRUE(WaitFor([&] { return Engine().OnShow().Shown == 1; }));
    EXPECT_EQ(Engine().Statistics().LastFrameNumber, 1);
    EXPECT_EQ(Playerctl({"play"}).ExitCode, 0);
    EXPECT_FALSE(Engine().OnShow().Paused);
}

TEST_F(RemoteControlTest, PlayerctlPositionAndLengthFollowTheStatusLine) {
    // Ten frames held 5 ticks each: frame k starts after 5 (k - 1) ticks, the pass is 50 ticks.
    test::TImgBuilder builder;
    builder.Block();
    for (int k = 0; k < 10; ++k) builder.Frame(5, 0, test::RunCodes(7, 64 * 40));
    const test::TBytes bytes = builder.Bytes();
    Folder.Write("slow.img",
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    Window->DropFiles({Folder.Prefix() + "slow.img"});
    ASSERT_TRUE(TickUntil([&] {
        const auto shown = Window->ShownPosition();
        return shown.Name.ends_with("slow.img") && shown.Frame == 4;
    }));
    // Paused: playerctl reads the position as it is (while playing it adds the time since).
    Window->DispatchCommand(cmPauseView);
    const TProgramRun length = Playerctl({"metadata", "mpris:length"});
    if (!Missing.isEmpty()) GTEST_SKIP() << Missing.toStdString() << " is not installed";
    EXPECT_EQ(length.Output, "1000000");                        // 50 ticks of 20 ms
    EXPECT_EQ(Playerctl({"position"}).Output.toDouble(), 0.3);  // 15 ticks of 20 ms
    EXPECT_TRUE(WaitFor([&] {
        return Window->StatusLine()->text().contains("frame 4 of 10   0:00.30 of 0:01.00");
    })) << Window->StatusLine()->text().toStdString();

    // At 55.5 ticks a second a tick lasts 18 ms: the same frame, other times.
    Window->DispatchCommand(cm55Fps);
    EXPECT_EQ(Playerctl({"metadata", "mpris:length"}).Output, "900000");
    EXPECT_EQ(Playerctl({"position"}).Output.toDouble(), 0.27);
}

TEST_F(RemoteControlTest, PlayerctlSeeksInTheMovieOnScreenAndSetsTheVolume) {
    // Ten frames held 5 ticks each: frame k starts 0.1 (k - 1) s into the 1 s movie.
    test::TImgBuilder builder;
    builder.Block();
    for (int k = 1; k <= 10; ++k) builder.Frame(5, 0, test::RunCodes(uint8_t(k), 64 * 40));
    const test::TBytes bytes = builder.Bytes();
    Folder.Write("seek.img",
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    Window->DropFiles({Folder.Prefix() + "seek.img"});
    ASSERT_TRUE(TickUntil([&] { return Window->ShownPosition().Name.ends_with("seek.img"); }));
    Window->DispatchCommand(cmPauseView);
    const TProgramRun canSeek =
        Playerctl({"metadata", "--format", "{{mpris:length}}"});  // reads through the bus
    if (!Missing.isEmpty()) GTEST_SKIP() << Missing.toStdString() << " is not installed";
    const QDBusMessage seekable =
        Call(QString::fromLatin1(bus::MprisService), "org.freedesktop.DBus.Properties", "Get",
             {QString::fromLatin1(bus::PlayerInterface), QStringLiteral("CanSeek")});
    ASSERT_EQ(seekable.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(seekable.arguments().at(0).value<QDBusVariant>().variant().toBool());
    EXPECT_EQ(canSeek.Output, "1000000");

    // Absolute (SetPosition) and relative (Seek) positions; paused, the frame is on screen at
    // once, and the status line, the slider and the bus agree on it.
    const struct {
        QString Argument;
        int32_t Frame;
        double Seconds;
    } seeks[] = {{"0.5", 6, 0.5}, {"0.2-", 4, 0.3}, {"0.45+", 8, 0.7}, {"0", 1, 0.0}};
    for (const auto& seek : seeks) {
        SCOPED_TRACE(seek.Argument.toStdString());
        EXPECT_EQ(Playerctl({"position", seek.Argument}).ExitCode, 0);
        EXPECT_TRUE(WaitFor([&] {
            return Window->ShownPosition().Frame == seek.Frame &&
                   Engine().Statistics().LastFrameNumber == seek.Frame;
        })) << Window->ShownPosition().Frame;
        EXPECT_EQ(Window->SeekSlider()->value(), seek.Frame);
        EXPECT_EQ(Playerctl({"position"}).Output.toDouble(), seek.Seconds);
        EXPECT_TRUE(Engine().OnShow().Paused);
    }

    // The volume: read and written through the bus, the window's level, kept by the window.
    EXPECT_EQ(Playerctl({"volume"}).Output.toDouble(), 1.0);
    EXPECT_EQ(Playerctl({"volume", "0.5"}).ExitCode, 0);
    EXPECT_DOUBLE_EQ(Window->Volume(), 0.5);
    EXPECT_DOUBLE_EQ(Engine().WaveOutput().Volume(), 0.5);
    EXPECT_EQ(Playerctl({"volume"}).Output.toDouble(), 0.5);
    EXPECT_EQ(Playerctl({"volume", "0.1-"}).ExitCode, 0);
    EXPECT_DOUBLE_EQ(Window->Volume(), 0.4);
    Window->DispatchCommand(cmVolumeUp);  // the window's key 0
    EXPECT_EQ(Playerctl({"volume"}).Output.toDouble(), 0.45);
}

TEST_F(RemoteControlTest, PropertiesChangedWhenTheMovieChanges) {
    TChangeRecorder recorder;
    ASSERT_TRUE(Client.connect(QString(), QString::fromLatin1(bus::ObjectPath),
                               "org.freedesktop.DBus.Properties", "PropertiesChanged", &recorder,
                               SLOT(PropertiesChanged(QString, QVariantMap, QStringList))));
    ASSERT_TRUE(test::RulesInPlace(Client));
    // What the opening of one.img reported may arrive after this, but always before what the
    // player says later: one sender's signals keep their order on the bus.
    const QString player = QString::fromLatin1(bus::PlayerInterface);
    const QString own = QString::fromLatin1(bus::OwnInterface);
    const QStringList toTwo = {player + ": Metadata two.img", own + ": CurrentMovie two.img"};
    const QStringList toOne = {player + ": Metadata one.img", own + ": CurrentMovie one.img"};

    // The ticks go by the window (the caption names the movie on screen), the bus is only
    // awaited: how long its signals take must not change how far the movies play.
    Window->DispatchCommand(cmNextMovie);  // Page Down in the window
    ASSERT_TRUE(CaptionNames("two.img")) << Caption();
    // One signal for the MPRIS player, one for the player's own interface.
    ASSERT_TRUE(WaitFor([&] { return recorder.From("two.img").size() >= 2; }))
        << recorder.Changes.join('\n').toStdString();
    EXPECT_EQ(recorder.From("two.img"), toTwo) << recorder.Changes.join('\n').toStdString();

    // Frames go by: nothing to report. The next change is the barrier: a signal sent while the
    // frames went by would arrive before it.
    for (int tick = 0; tick < 20; ++tick) {
        ASSERT_TRUE(WaitFor([&] { return Queued() >= 1; }));
        Timers.Tick();
        QCoreApplication::processEvents();
    }
    Window->DispatchCommand(cmFirstMovie);  // Ctrl+Home
    ASSERT_TRUE(CaptionNames("one.img")) << Caption();
    ASSERT_TRUE(WaitFor([&] { return recorder.From("two.img").size() >= 4; }))
        << recorder.Changes.join('\n').toStdString();
    EXPECT_EQ(recorder.From("two.img"), toTwo + toOne) << recorder.Changes.join('\n').toStdString();
}

TEST_F(RemoteControlTest, OpenUriTakesAFileAndRefusesHttp) {
    const std::string spaced = Movie("new movie.img");
    const QString service = QString::fromLatin1(bus::MprisService);
    const QDBusMessage refused = Call(service, bus::PlayerInterface, "OpenUri",
                                      {QStringLiteral("http://example.com/two.img")});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(Engine().OnShow().Count, 3);  // nothing added, nothing replaced
    EXPECT_EQ(Caption(), "one.img [play]");

    const QDBusMessage file = Call(
        service, bus::PlayerInterface, "OpenUri",
        {QString::fromLatin1(QUrl::fromLocalFile(QString::fromStdString(spaced)).toEncoded())});
    EXPECT_EQ(file.type(), QDBusMessage::ReplyMessage) << file.errorMessage().toStdString();
    EXPECT_TRUE(CaptionNames("new movie.img")) << Caption();
    EXPECT_EQ(Engine().OnShow().Count, 1);  // Replace on open, as with a drop
}

TEST_F(RemoteControlTest, ASecondStartHandsOverItsNamesAndExits) {
    Folder.MakeFolder("sub");
    Movie("sub/late.img");
    const TProgramRun second = Torvane({"sub/late.img"});  // relative to the caller's folder
    ASSERT_TRUE(second.Finished) << second.Errors.toStdString();
    EXPECT_EQ(second.ExitCode, 0) << second.Errors.toStdString();
    std::printf("second start handed over and ended after %lld ms\n",
                static_cast<long long>(second.Milliseconds));
    EXPECT_TRUE(CaptionNames("late.img")) << Caption();
    EXPECT_EQ(Engine().OnShow().CurrentName, Folder.Prefix() + "sub/late.img");

    // --open-movie runs this player's open-movie entry; the exit status is its result.
    EXPECT_EQ(Torvane({"--open-movie", "2", "missing.img"}).ExitCode, 1);
    EXPECT_EQ(Torvane({"--open-movie", "2", "two.img"}).ExitCode, 0);
    EXPECT_TRUE(Window->AlwaysOnTop);
    EXPECT_TRUE(CaptionNames("two.img")) << Caption();

    // --full-screen puts the running player on full screen, with or without names.
    EXPECT_FALSE(Window->FullScreen());
    const TProgramRun full = Torvane({"--full-screen", "three.img"});
    EXPECT_EQ(full.ExitCode, 0) << full.Errors.toStdString();
    EXPECT_TRUE(Window->FullScreen());
    EXPECT_TRUE(CaptionNames("three.img")) << Caption();
    // A name not added: status 1, the reason on standard error.
    const TProgramRun missing = Torvane({"missing.img"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Errors.contains("missing.img: not added")) << missing.Errors.toStdString();
}

TEST_F(RemoteControlTest, NewWindowStartsAPlayerOfItsOwn) {
    QProcess second;
    second.setProcessEnvironment(PlayerEnvironment());
    second.start(TORVANE_PLAYER,
                 {"--new-window", QString::fromStdString(Folder.Prefix() + "two.img")});
    ASSERT_TRUE(second.waitForStarted());
    const QString instance =
        QStringLiteral("%1.instance%2").arg(bus::MprisService).arg(second.processId());
    EXPECT_TRUE(WaitFor([&] { return Client.interface()->isServiceRegistered(instance).value(); }));
    EXPECT_EQ(Engine().OnShow().Count, 3);  // this player got nothing

    // MPRIS Quit ends it like closing its window.
    Call(instance, bus::RootInterface, "Quit", {});
    EXPECT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
    if (second.state() != QProcess::NotRunning) second.kill();
    second.waitForFinished();
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(RemoteControlTest, WithoutASessionBusAStartOpensItsOwnWindow) {
    QProcessEnvironment environment = PlayerEnvironment();
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("TORVANE_TRACE_START", "1");
    QProcess alone;
    alone.setProcessEnvironment(environment);
    alone.start(TORVANE_PLAYER, {QString::fromStdString(Folder.Prefix() + "three.img")});
    ASSERT_TRUE(alone.waitForStarted());
    // It plays the movie in a window of its own instead of handing it over.
    QByteArray errors;
    EXPECT_TRUE(WaitFor([&] {
        errors += alone.readAllStandardError();
        return errors.contains("first frame shown") || alone.state() == QProcess::NotRunning;
    })) << errors.toStdString();
    EXPECT_TRUE(errors.contains("first frame shown")) << errors.toStdString();
    EXPECT_EQ(alone.state(), QProcess::Running);
    alone.kill();
    alone.waitForFinished();
    EXPECT_EQ(Caption(), "one.img [play]");
    EXPECT_EQ(Engine().OnShow().Count, 3);
}

}  // namespace
}  // namespace torvane

#include "remote_control_test.moc"
