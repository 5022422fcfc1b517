// The player's faces on a private session bus, against a fake player: the names it takes, MPRIS
// as playerctl drives it, PropertiesChanged only when the movie or the play state changes,
// OpenUri for files and nothing else, the player's own interface as the README calls it with
// gdbus, and the calling side a second start of the program uses.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QStandardPaths>

#include "remote/BusNames.h"
#include "remote/RemoteClient.h"
#include "remote/RemoteService.h"
#include "tests/remote/FakeRemoteTarget.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

using test::TFakeRemoteTarget;
using test::TProgramRun;

// Interface name for subscribing to PropertiesChanged; the helpers below spell the same name out
// as a literal for Get and Set.
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");

// Records the PropertiesChanged signals of the player's object.
class TChangeRecorder : public QObject {
    Q_OBJECT
  public:
    // Keeps the interface and the changed map of each signal, dropping the list of invalidated
    // properties, because the tests compare only those two.
    struct TChange {
        QString Interface;
        QVariantMap Changed;
    };
    std::vector<TChange> Changes;

  public slots:
    // The parameter types must match the SLOT string given to Client.connect, or the connection
    // fails; the third argument is accepted only to complete that signature.
    void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList&) {
        Changes.push_back({interface, changed});
    }
};

// A map that arrived inside a variant (a{sv} comes as a QDBusArgument).
QVariantMap MapOf(const QVariant& value) {
    // qdbus_cast demarshals the QDBusArgument into a QVariantMap; used both for the Metadata
    // property read through Get and for Metadata inside a recorded signal.
    return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
}

// Each test gets its own private bus with two connections, one for the client and one for the
// service, so calls travel through the daemon as an outside program's would.
class RemoteServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a daemon there is no bus; the test is skipped instead of failing.
        if (!Bus.Started()) GTEST_SKIP() << "dbus-daemon is not installed";
        Client = Bus.Connect("client");
        ASSERT_TRUE(Client.isConnected());
        // The first service on the bus must own the plain MPRIS name, because Call and the gdbus
        // commands address that name.
        Service = std::make_unique<TRemoteService>(Target, Bus.Connect("service"));
        ASSERT_EQ(Service->BusName(), QString::fromLatin1(bus::MprisService));
    }
    // Ends the service while the bus and the fake target it was built on are still alive; a test
    // that already reset it leaves a null pointer, and reset on null does nothing.
    void TearDown() override { Service.reset(); }

    // Addresses the well-known name and object path with a blocking call that waits in a local
    // event loop, which lets the service, served by this same thread, answer; an error comes back
    // as an ErrorMessage reply, not as an exception.
    QDBusMessage Call(const char* interface, const char* method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(bus::MprisService), QString::fromLatin1(bus::ObjectPath),
            QString::fromLatin1(interface), QString::fromLatin1(method));
        call.setArguments(arguments);
        return Client.call(call, QDBus::BlockWithGui);
    }
    // An error reply gives an invalid QVariant, so a missing property reads as an empty string or
    // false; the reply's one argument is a QDBusVariant that has to be unwrapped.
    QVariant Get(const char* interface, const char* property) {
        const QDBusMessage reply =
            Call("org.freedesktop.DBus.Properties", "Get",
                 {QString::fromLatin1(interface), QString::fromLatin1(property)});
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }
    // Runs a command-line D-Bus tool against the private bus; skips when it is not installed.
    TProgramRun Tool(const QString& program, const QStringList& arguments) {
        // findExecutable searches PATH; on failure Missing is set and a default result returned,
        // and each test checks Missing after its first run and skips.
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            Missing = program;
            return {};
        }
        // Bus.Environment() points the tool at the private bus instead of the user's session bus.
        return test::RunProgram(path, arguments, Bus.Environment());
    }
    TProgramRun Playerctl(const QStringList& arguments) {
        // "-p torvane" makes playerctl choose the player whose MPRIS name ends in torvane, which
        // is the first service's name.
        return Tool("playerctl", QStringList{"-p", "torvane"} + arguments);
    }
    // Runs this thread's events until `count` signals were recorded (the limit only keeps a
    // broken test from hanging). A signal sent before the awaited ones arrives before them: one
    // sender's signals keep their order on the bus, so a stray one shows at the front.
    static bool WaitForChanges(const TChangeRecorder& recorder, size_t count) {
        // The limit is 120000 ms; each round runs events for at most 5 ms. Callers assert the
        // exact count afterwards, so a signal beyond the awaited ones still fails the test.
        QElapsedTimer clock;
        clock.start();
        while (recorder.Changes.size() < count && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return recorder.Changes.size() >= count;
    }

    // Declared first, so the bus is built before the connections that use it and destroyed after
    // them.
    test::TPrivateSessionBus Bus;
    // A placeholder that is not connected; SetUp replaces it with a real connection.
    QDBusConnection Client{QString()};
    // Declared before Service, so the target outlives the service that refers to it.
    TFakeRemoteTarget Target;
    std::unique_ptr<TRemoteService> Service;
    // Name of the last tool that was not found; empty while every tool was found.
    QString Missing;
};

// The plain name is already taken by the fixture's service, so the second falls back to an
// instance name built from this process's id; the client still finds a player under the plain
// name.
TEST_F(RemoteServiceTest, ASecondPlayerTakesAnInstanceName) {
    TFakeRemoteTarget other;
    TRemoteService second(other, Bus.Connect("second"));
    EXPECT_EQ(second.BusName(),
              QStringLiteral("org.mpris.MediaPlayer2.torvane.instance%1").arg(::getpid()));
    TRemoteClient client(Client);
    EXPECT_TRUE(client.PlayerRuns());
}

TEST_F(RemoteServiceTest, RootAndPlayerPropertiesDescribeThePlayer) {
    // Each Get is a separate bus round trip to the service.
    EXPECT_EQ(Get(bus::RootInterface, "Identity").toString(), "Torvane Player");
    EXPECT_EQ(Get(bus::RootInterface, "DesktopEntry").toString(), "torvane");
    EXPECT_EQ(Get(bus::RootInterface, "SupportedUriSchemes").toStringList(), QStringList{"file"});
    EXPECT_TRUE(Get(bus::RootInterface, "CanQuit").toBool());
    EXPECT_TRUE(Get(bus::RootInterface, "CanRaise").toBool());
    EXPECT_EQ(Get(bus::PlayerInterface, "LoopStatus").toString(), "Playlist");
    EXPECT_TRUE(Get(bus::PlayerInterface, "CanControl").toBool());
    EXPECT_TRUE(Get(bus::PlayerInterface, "CanSeek").toBool());
    EXPECT_TRUE(Get(bus::PlayerInterface, "CanGoNext").toBool());

    const QVariantMap metadata = MapOf(Get(bus::PlayerInterface, "Metadata"));
    EXPECT_EQ(metadata.value("xesam:title").toString(), "one.img");
    EXPECT_EQ(metadata.value("xesam:url").toString(), "file:///movies/one.img");
    EXPECT_EQ(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(),
              "/org/torvane/Player/Movie1");
    // The fake never sets a length, and then the metadata carries no mpris:length.
    EXPECT_FALSE(metadata.contains("mpris:length"));

    // Playing, Paused, and Stopped while no movie is open; a single movie cannot go on.
    EXPECT_EQ(Get(bus::PlayerInterface, "PlaybackStatus").toString(), "Playing");
    // Changed only on the target, with no Service->Changed(): the next Get still sees it, so
    // property reads ask the target each time.
    Target.Now.Paused = true;
    EXPECT_EQ(Get(bus::PlayerInterface, "PlaybackStatus").toString(), "Paused");
    // A default state has no open movie and no count: Stopped, nothing to go on to, and the
    // NoTrack id in place of a movie path.
    Target.Now = {};
    EXPECT_EQ(Get(bus::PlayerInterface, "PlaybackStatus").toString(), "Stopped");
    EXPECT_FALSE(Get(bus::PlayerInterface, "CanGoNext").toBool());
    EXPECT_FALSE(Get(bus::PlayerInterface, "CanPlay").toBool());
    EXPECT_EQ(MapOf(Get(bus::PlayerInterface, "Metadata"))
                  .value("mpris:trackid")
                  .value<QDBusObjectPath>()
                  .path(),
              "/org/mpris/MediaPlayer2/TrackList/NoTrack");
}

// The first run decides whether playerctl exists; its output is checked only after the skip.
TEST_F(RemoteServiceTest, PlayerctlChangesTheMovieAndThePlayState) {
    TProgramRun title = Playerctl({"metadata", "title"});
    if (!Missing.isEmpty()) GTEST_SKIP() << Missing.toStdString() << " is not installed";
    EXPECT_EQ(title.Output, "one.img");

    // The fake wraps around: next goes from 1 to 2, and two previous calls go from 2 to 1 and then
    // to 3, the last of the three movies.
    EXPECT_EQ(Playerctl({"next"}).ExitCode, 0);
    EXPECT_EQ(Playerctl({"metadata", "title"}).Output, "two.img");
    EXPECT_EQ(Playerctl({"previous"}).ExitCode, 0);
    EXPECT_EQ(Playerctl({"previous"}).ExitCode, 0);
    EXPECT_EQ(Playerctl({"metadata", "title"}).Output, "three.avi");
    EXPECT_EQ(Playerctl({"play-pause"}).ExitCode, 0);
    EXPECT_EQ(Playerctl({"status"}).Output, "Paused");
    EXPECT_EQ(Playerctl({"play"}).ExitCode, 0);
    EXPECT_EQ(Playerctl({"stop"}).ExitCode, 0);
    // The metadata and status reads leave no call on the target, and play-pause arrives as one
    // toggle, not as play or pause.
    EXPECT_EQ(Target.Calls,
              (std::vector<std::string>{"next", "previous", "previous", "toggle", "play", "stop"}));
}

TEST_F(RemoteServiceTest, PropertiesChangedOnlyWhenTheMovieOrThePlayStateChanges) {
    TChangeRecorder recorder;
    // An empty service name takes the signal from any sender on that path.
    ASSERT_TRUE(Client.connect(QString(), QString::fromLatin1(bus::ObjectPath), Properties,
                               "PropertiesChanged", &recorder,
                               SLOT(PropertiesChanged(QString, QVariantMap, QStringList))));
    ASSERT_TRUE(test::RulesInPlace(Client));

    // As often as frames are shown, but nothing changed: nothing is reported.
    for (int frame = 0; frame < 50; ++frame) Service->Changed();
    // Only a statistics counter differs; the exact count asserted after the movie change shows
    // that this step, like the 50 calls before it, sent nothing.
    Target.Now.Statistics.QueueCount = 7;  // the counters are read, never signalled
    Service->Changed();

    // The movie changes: its two signals are the first to arrive (and the only ones, as the
    // next step shows).
    Target.Show(2);
    Service->Changed();
    // The second call sees nothing new, so the movie change gives exactly one MPRIS signal and one
    // signal on the player's own interface.
    Service->Changed();
    ASSERT_TRUE(WaitForChanges(recorder, 2));
    ASSERT_EQ(recorder.Changes.size(), 2u);
    EXPECT_EQ(recorder.Changes[0].Interface, "org.mpris.MediaPlayer2.Player");
    EXPECT_EQ(recorder.Changes[0].Changed.keys(), QStringList{"Metadata"});
    EXPECT_EQ(MapOf(recorder.Changes[0].Changed.value("Metadata")).value("xesam:title"), "two.img");
    EXPECT_EQ(recorder.Changes[1].Interface, "org.torvane.Player");
    EXPECT_EQ(recorder.Changes[1].Changed,
              (QVariantMap{{"CurrentMovie", QStringLiteral("/movies/two.img")}}));

    // A control over the bus reports its change without being told.
    recorder.Changes.clear();
    // PlayPause reaches the target as a toggle, and the service signals the new state without
    // Service->Changed().
    Call(bus::PlayerInterface, "PlayPause", {});
    ASSERT_TRUE(WaitForChanges(recorder, 2));
    ASSERT_EQ(recorder.Changes.size(), 2u);
    EXPECT_EQ(recorder.Changes[0].Changed,
              (QVariantMap{{"PlaybackStatus", QStringLiteral("Paused")}}));
    EXPECT_EQ(recorder.Changes[1].Changed, (QVariantMap{{"Paused", true}}));

    // The sequence emptied: stopped, no track, nothing to go on to.
    recorder.Changes.clear();
    // Resetting the state both stops the player and empties the sequence, so a single MPRIS signal
    // carries several properties at once.
    Target.Now = {};
    Service->Changed();
    ASSERT_TRUE(WaitForChanges(recorder, 2));
    ASSERT_EQ(recorder.Changes.size(), 2u);
    EXPECT_EQ(recorder.Changes[0].Changed.value("PlaybackStatus"), "Stopped");
    EXPECT_EQ(recorder.Changes[0].Changed.value("CanGoNext"), false);
    EXPECT_EQ(recorder.Changes[0].Changed.value("CanPlay"), false);
}

TEST_F(RemoteServiceTest, SeekAndSetPositionStayInTheMovieOnScreen) {
    // Show leaves the length alone, so each case below keeps 3 s and only the position has to be
    // reset.
    Target.Now.LengthUs = 3'000'000;
    Target.Now.PositionUs = 1'000'000;
    const QVariant track =
        QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/torvane/Player/Movie1")));
    const QVariant other =
        QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/torvane/Player/Movie2")));
    const struct {
        const char* Method;
        QVariantList Arguments;
        std::vector<std::string> Calls;  // what the target was asked
    } cases[] = {
        {"Seek", {qlonglong(500'000)}, {"seek 1500000"}},
        {"Seek", {qlonglong(-5'000'000)}, {"seek 0"}},  // before the start: the start
        {"Seek", {qlonglong(9'000'000)}, {"next"}},     // past the end: the next movie
        {"SetPosition", {track, qlonglong(2'500'000)}, {"seek 2500000"}},
        {"SetPosition", {other, qlonglong(2'500'000)}, {}},  // another movie's id
        {"SetPosition", {track, qlonglong(3'500'000)}, {}},  // past the end
        {"SetPosition", {track, qlonglong(-1)}, {}},         // before the start
    };
    for (const auto& c : cases) {
        // Names each case by its method and last argument, the offset or position.
        SCOPED_TRACE(std::string(c.Method) + " " + c.Arguments.back().toString().toStdString());
        // A case that went to the next movie would otherwise leave movie 2 on screen, and
        // SetPosition with Movie1 would then be refused.
        Target.Show(1);
        Target.Now.PositionUs = 1'000'000;
        Target.Calls.clear();
        const QDBusMessage reply = Call(bus::PlayerInterface, c.Method, c.Arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(Target.Calls, c.Calls);
    }
}

TEST_F(RemoteServiceTest, VolumeIsReadAndWrittenAndTheOwnInterfaceGoesFullScreen) {
    EXPECT_EQ(Get(bus::PlayerInterface, "Volume").toDouble(), 1.0);
    const QDBusMessage set =
        Call("org.freedesktop.DBus.Properties", "Set",
             {QString::fromLatin1(bus::PlayerInterface), QStringLiteral("Volume"),
              QVariant::fromValue(QDBusVariant(1.5))});
    EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();
    // 1.5 is clamped to 1.0; std::to_string prints six decimals.
    EXPECT_EQ(Target.Calls.back(), "volume 1.000000");  // kept within 0..1
    EXPECT_EQ(Get(bus::PlayerInterface, "Volume").toDouble(), 1.0);
    Call("org.freedesktop.DBus.Properties", "Set",
         {QString::fromLatin1(bus::PlayerInterface), QStringLiteral("Volume"),
          QVariant::fromValue(QDBusVariant(0.25))});
    EXPECT_EQ(Get(bus::PlayerInterface, "Volume").toDouble(), 0.25);
    TRemoteClient client(Client);
    // FullScreen goes through the player's own interface, not MPRIS, and the target hears
    // SetFullScreen(true).
    EXPECT_TRUE(client.FullScreen());
    EXPECT_EQ(Target.Calls.back(), "full screen");
}

TEST_F(RemoteServiceTest, OpenUriTakesLocalFilesOnly) {
    const QDBusMessage file =
        Call(bus::PlayerInterface, "OpenUri", {QStringLiteral("file:///tmp/new%20movie.img")});
    EXPECT_EQ(file.type(), QDBusMessage::ReplyMessage) << file.errorMessage().toStdString();
    // The %20 is decoded before the name reaches the target.
    EXPECT_EQ(Target.Calls, std::vector<std::string>{"names /tmp/new movie.img"});

    Target.Calls.clear();
    // Other schemes, a file URI with a host, and a bare relative name are all answered with an
    // error.
    for (const char* uri : {"http://example.com/movie.img", "smb://server/movie.img",
                            "file://server/movie.img", "movie.img"}) {
        const QDBusMessage refused =
            Call(bus::PlayerInterface, "OpenUri", {QString::fromLatin1(uri)});
        EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage) << uri;
        EXPECT_FALSE(refused.errorMessage().isEmpty()) << uri;
    }
    EXPECT_EQ(Call(bus::PlayerInterface, "OpenUri", {"http://example.com/m.img"}).errorName(),
              "org.freedesktop.DBus.Error.NotSupported");
    // A refused URI never reaches the target.
    EXPECT_TRUE(Target.Calls.empty());

    // A file that adds nothing is handled like a drop, and the caller hears of it.
    Target.NamesAdded = 0;
    const QDBusMessage missing =
        Call(bus::PlayerInterface, "OpenUri", {QStringLiteral("file:///tmp/missing.img")});
    // The name still reaches OpenNames, and only the count of 0 turns the reply into FileNotFound.
    EXPECT_EQ(missing.errorName(), "org.freedesktop.DBus.Error.FileNotFound");
    EXPECT_EQ(Target.Calls, std::vector<std::string>{"names /tmp/missing.img"});
}

TEST_F(RemoteServiceTest, TheReadmesGdbusCallsWork) {
    TProgramRun open =
        Tool("gdbus", {"call", "--session", "--dest", "org.mpris.MediaPlayer2.torvane",
                       "--object-path", "/org/mpris/MediaPlayer2", "--method",
                       "org.torvane.Player.OpenNames", "['/m/a.img', '/m/*.avi']"});
    if (!Missing.isEmpty()) GTEST_SKIP() << Missing.toStdString() << " is not installed";
    // Set after the call has already run, so the reply still shows the earlier default of 1.
    Target.NamesAdded = 2;
    // gdbus prints the reply as a tuple: the one int32 the service returned.
    EXPECT_EQ(open.Output, "(1,)");
    EXPECT_EQ(Target.Calls, std::vector<std::string>{"names /m/a.img|/m/*.avi"});

    Target.MoviePlays = false;
    const TProgramRun movie =
        Tool("gdbus", {"call", "--session", "--dest", "org.mpris.MediaPlayer2.torvane",
                       "--object-path", "/org/mpris/MediaPlayer2", "--method",
                       "org.torvane.Player.OpenMovie", "/m/a.img", "3"});
    EXPECT_EQ(movie.Output, "(false,)");
    EXPECT_EQ(Target.Calls.back(), "movie /m/a.img 3");

    // The three values, in field order, appear as QueueCount 4, Misses 2 and FailedPosts 1 in the
    // printed dictionary.
    Target.Now.Statistics = {4, 2, 1};
    Target.Now.FrameRate = TTickRate::Rate55();
    const auto get = [&](const char* property) {
        return Tool("gdbus",
                    {"call", "--session", "--dest", "org.mpris.MediaPlayer2.torvane",
                     "--object-path", "/org/mpris/MediaPlayer2", "--method",
                     "org.freedesktop.DBus.Properties.Get", "org.torvane.Player", property})
            .Output;
    };
    EXPECT_EQ(get("Statistics"), "(<{'FailedPosts': <1>, 'Misses': <2>, 'QueueCount': <4>}>,)");
    EXPECT_EQ(get("CurrentMovie"), "(<'/movies/one.img'>,)");
    EXPECT_EQ(get("FrameRate"), "(<55.5>,)");
    // Show never sets Paused, so the fake starts out playing.
    EXPECT_EQ(get("Paused"), "(<false>,)");
}

TEST_F(RemoteServiceTest, TheCallingSideHandsOverNamesAndMovies) {
    // The client shares the test's client connection and finds the player through the bus like a
    // second start of the program.
    TRemoteClient client(Client);
    ASSERT_TRUE(client.PlayerRuns());
    Target.NamesAdded = 3;
    EXPECT_EQ(client.OpenNames({"/a/one.img", "/a/list.lst"}), 3);
    EXPECT_EQ(client.OpenMovie("/a/one.img", 7), true);
    Target.MoviePlays = false;
    EXPECT_EQ(client.OpenMovie("/a/bad.img", 1), false);
    EXPECT_TRUE(client.Raise());
    // Quit is sent through the MPRIS root interface, not through the client, and is recorded after
    // raise.
    Call(bus::RootInterface, "Quit", {});
    EXPECT_EQ(Target.Calls,
              (std::vector<std::string>{"names /a/one.img|/a/list.lst", "movie /a/one.img 7",
                                        "movie /a/bad.img 1", "raise", "quit"}));

    // Once the player is gone, the caller learns that no player took the call.
    Service.reset();
    // Destroying the service releases its name, so the same client now finds nothing and records
    // why.
    EXPECT_FALSE(client.PlayerRuns());
    EXPECT_EQ(client.OpenNames({"/a/one.img"}), std::nullopt);
    EXPECT_TRUE(client.NoPlayer());
    EXPECT_FALSE(client.Error().empty());
}

}  // namespace
}  // namespace torvane

#include "remote_service_test.moc"
