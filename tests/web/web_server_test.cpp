// The web server against real clients: curl as a process for the API and its access rules, Qt's
// WebSocket client for the live picture, over a fake show.

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "platform/PeriodicTimer.h"
#include "tests/support/FakeShow.h"
#include "tests/support/PanelMovieBuilder.h"
#include "tests/support/PictureFileWriter.h"
#include "tests/support/ScratchFolder.h"
#include "web/AccessToken.h"
#include "web/HttpSettings.h"
#include "web/WebOptions.h"
#include "web/WebServer.h"

namespace torvane::test {
namespace {

// Builds one QCoreApplication for the whole test binary, as a gtest global environment, so that
// QProcess, QWebSocket and the local event loops used by every test have an application instance.
// argc and argv are static because the application object keeps referring to them for as long as
// it lives.
class TCoreApplication : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "web-tests";
        static char* argv[] = {name, nullptr};
        App_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Destroys the application in TearDown, after the last test has run and before the program
    // exits.
    void TearDown() override { App_.reset(); }

  private:
    std::unique_ptr<QCoreApplication> App_;
};
::testing::Environment* const CoreApplication =
    ::testing::AddGlobalTestEnvironment(new TCoreApplication);

// Holds one curl exchange. Status is what curl prints for -w %{http_code}, and Headers and Body
// are read back from the files curl wrote.
struct TAnswer {
    int Status = 0;
    QByteArray Headers;
    QByteArray Body;
    // Gives an empty object when the body is not a JSON object, for example on an error page, so a
    // test reading a missing key gets an undefined value rather than a crash.
    QJsonObject Json() const { return QJsonDocument::fromJson(Body).object(); }
};

// Each test gets a fresh scratch folder, a fake show with three movies, a started server whose
// token lives in the scratch folder, and that token as text.
class WebServer : public ::testing::Test {
  protected:
    // The movie folder must exist before the server starts. OnSent is installed before Start so no
    // sent tick is missed. The token is read only after Start, once the file exists and its first
    // line holds the token.
    void SetUp() override {
        std::filesystem::create_directory(Movies());
        TWebOptions options;
        options.TokenFile = (Scratch_.Prefix() + "token");
        Server_ = std::make_unique<TWebServer>(Show_, options);
        // Records the tick of each picture handed to live clients and wakes any test waiting on
        // Sent_. The lock keeps LastSent_ consistent with the waiting predicate.
        Server_->Counters().OnSent = [this](uint64_t tick) {
            std::lock_guard guard(SentLock_);
            LastSent_ = tick;
            Sent_.notify_all();
        };
        // An ASSERT in SetUp ends the test here, so no test body runs against a server that did
        // not start.
        ASSERT_TRUE(Server_->Start()) << Server_->Error();
        std::ifstream in(options.TokenFile);
        std::getline(in, Token_);
    }

    // The same folder is given to the fake show at its construction below, so uploads and playlist
    // names share one place.
    std::string Movies() const { return (Scratch_.Prefix() + "movies"); }
    // Loopback with the port the server reports, since the options above set none.
    QString Base() const { return QString("http://127.0.0.1:%1").arg(Server_->Port()); }
    QString Bearer() const { return QString::fromStdString("Authorization: Bearer " + Token_); }

    // Runs curl with the arguments and the path, and returns what the server answered.
    TAnswer Curl(const QString& path, QStringList arguments) const {
        // Headers and body go to fixed files in the scratch folder, which are removed after each
        // call, so only one Curl may run at a time. When curl cannot connect it prints "000",
        // which toInt turns into Status 0.
        const QString headers = QString::fromStdString((Scratch_.Prefix() + "headers"));
        const QString body = QString::fromStdString((Scratch_.Prefix() + "body"));
        arguments << "-s"
                  << "-D" << headers << "-o" << body << "-w"
                  << "%{http_code}" << Base() + path;
        QProcess curl;
        curl.start("curl", arguments);
        // Waits with no time limit; a hung server hangs the test.
        curl.waitForFinished(-1);
        TAnswer answer;
        answer.Status = curl.readAllStandardOutput().toInt();
        QFile headerFile(headers), bodyFile(body);
        if (headerFile.open(QIODevice::ReadOnly)) answer.Headers = headerFile.readAll();
        if (bodyFile.open(QIODevice::ReadOnly)) answer.Body = bodyFile.readAll();
        QFile::remove(headers);
        QFile::remove(body);
        return answer;
    }
    // Appends the bearer header to whatever the caller passed, so a case can add its own headers
    // and still carry the token.
    TAnswer Authorized(const QString& path, QStringList arguments = {}) const {
        return Curl(path, arguments << "-H" << Bearer());
    }
    // --data-binary sends the file's bytes unchanged, unlike -d, which would strip newlines from a
    // movie. The octet-stream type marks the body as raw bytes.
    TAnswer Upload(const QString& query, const std::string& file) const {
        return Authorized("/api/movies?" + query,
                          {"--data-binary", "@" + QString::fromStdString(file), "-H",
                           "Content-Type: application/octet-stream"});
    }

    // The last tick whose picture the server handed to the live clients.
    std::mutex SentLock_;
    std::condition_variable Sent_;
    // Compared with Show_.Ticks() by the tests to pace one tick at a time.
    uint64_t LastSent_ = 0;  // guarded by SentLock_

    TScratchFolder Scratch_;
    // Declared after Scratch_ so the folder exists when its Prefix is taken here. Members are
    // destroyed in reverse order, so Server_ goes before the show and folder it uses.
    TFakeShow Show_{{"dawn.img", "noon.img", "dusk.img"}, (Scratch_.Prefix() + "movies")};
    std::unique_ptr<TWebServer> Server_;
    std::string Token_;
};

// Each request is sent as listed and its status compared. At the end only one command may have
// reached the show.
TEST_F(WebServer, AnswersEachRequestByItsAccessAndOrigin) {
    const QString foreign = "Origin: http://evil.example";
    const QString own = "Origin: " + Base();
    const QString wrong = "Authorization: Bearer 0123456789";
    // These headers turn the GET into a WebSocket handshake, so the live endpoint applies its
    // access rules rather than answering as plain HTTP.
    const QStringList upgrade = {
        "-H", "Connection: Upgrade",       "-H", "Upgrade: websocket",
        "-H", "Sec-WebSocket-Version: 13", "-H", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="};
    const QStringList command = {"-H", "Content-Type: application/json", "-d",
                                 R"({"command": "pause"})"};
    struct TCase {
        const char* Name;
        QString Path;
        QStringList Arguments;
        bool WithToken;
        int Status;
    };
    // The upload limit case claims 536870913 bytes, which is 512 × 1024 × 1024 + 1, while sending
    // only "x"; the 413 shows the server refuses on the declared length alone.
    const std::vector<TCase> cases = {
        {"no token", "/api/status", {}, false, 401},
        {"a wrong token", "/api/status", {"-H", wrong}, false, 401},
        {"the token", "/api/status", {}, true, 200},
        {"a cookie not given by a login", "/api/status", {"-b", "torvane_session=abc"}, false, 401},
        {"a change from a foreign page", "/api/command", command + QStringList{"-H", foreign}, true,
         403},
        {"a change from the own page", "/api/command", command + QStringList{"-H", own}, true, 200},
        {"a change without a token", "/api/command", command, false, 401},
        {"an unknown command", "/api/command", {"-d", R"({"command": "dance"})"}, true, 400},
        {"a body that is no JSON", "/api/playlist", {"-d", "names=a"}, true, 400},
        {"a name with a folder going up", "/api/movies?name=..%2Fx.img", {"-d", "x"}, true, 400},
        {"a name with a folder", "/api/movies?name=sub/x.img", {"-d", "x"}, true, 400},
        {"an upload over 512 MB",
         "/api/movies?name=big.img",
         {"-H", "Content-Length: 536870913", "-d", "x"},
         true,
         413},
        {"an upload without a token", "/api/movies?name=x.img", {"-d", "x"}, false, 401},
        {"a live picture from a foreign page", "/api/live", upgrade + QStringList{"-H", foreign},
         true, 403},
        {"a live picture without a token", "/api/live", upgrade, false, 401},
        {"an entry that is not there", "/api/playlist/9/play", {"-X", "POST"}, true, 400},
        {"a malformed date", "/api/schedule?date=2026-1-2", {}, true, 400},
        {"the page, open to all", "/", {}, false, 200},
    };
    // Cases without WithToken go through Curl directly, so only their own headers, if any, carry
    // credentials.
    for (const TCase& c : cases) {
        const TAnswer answer =
            c.WithToken ? Authorized(c.Path, c.Arguments) : Curl(c.Path, c.Arguments);
        EXPECT_EQ(answer.Status, c.Status) << c.Name << ": " << answer.Body.toStdString();
    }
    // Only the change from the own page came through.
    EXPECT_EQ(Show_.Commands(), std::vector<TShowCommand>{TShowCommand::Pause});
}

// Checks the token file's mode, the token's length, that a restart keeps it, that no page carries
// it, and that a readable file is refused.
TEST_F(WebServer, TheTokenIsKeptPrivateAndNeverShown) {
    struct stat info {};
    ASSERT_EQ(stat(Server_->TokenFile().c_str(), &info), 0);
    // The mask keeps only the permission bits; 0600 means read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Token_.size(), 64u);
    // A second start keeps the token.
    TWebOptions options;
    options.TokenFile = Server_->TokenFile();
    // A second server on the same file must leave the token as it was.
    TWebServer second(Show_, options);
    ASSERT_TRUE(second.Start()) << second.Error();
    // Reading the file again must give the token read in SetUp.
    EXPECT_EQ(LoadOrCreateToken(options.TokenFile).Token, Token_);
    // Nothing the page or the API gives carries it.
    for (const char* path : {"/", "/app.js", "/app.css", "/api/status"}) {
        const TAnswer answer = Authorized(path);
        EXPECT_EQ(answer.Status, 200) << path;
        // Headers and body are joined so the token is looked for in both.
        EXPECT_FALSE((answer.Headers + answer.Body).contains(QByteArray::fromStdString(Token_)))
            << path;
    }
    // A token file others may read is refused.
    chmod(options.TokenFile.c_str(), 0644);
    TWebServer third(Show_, options);
    // After the chmod to 0644 the file is readable by group and others, so Start must fail and the
    // error must name the way to set it right.
    EXPECT_FALSE(third.Start());
    EXPECT_NE(third.Error().find("chmod 600"), std::string::npos) << third.Error();
}

// curl's -c writes the cookies it receives to a file and -b sends them back, so the cookie jar
// stands in for a browser across calls.
TEST_F(WebServer, LoginGivesAStrictHttpOnlyCookieAndTenFailuresLockTheAddressOut) {
    const QString cookies = QString::fromStdString((Scratch_.Prefix() + "cookies"));
    const QString login = "/api/login";
    const TAnswer in = Curl(
        login, {"-c", cookies, "-d", QString::fromStdString(R"({"token": ")" + Token_ + R"("})")});
    ASSERT_EQ(in.Status, 200) << in.Body.toStdString();
    EXPECT_TRUE(in.Headers.contains("HttpOnly")) << in.Headers.toStdString();
    EXPECT_TRUE(in.Headers.contains("SameSite=Strict")) << in.Headers.toStdString();
    EXPECT_EQ(Curl("/api/status", {"-b", cookies}).Status, 200);
    EXPECT_EQ(Curl("/api/logout", {"-b", cookies, "-X", "POST"}).Status, 200);
    // After logout the same cookie no longer opens the API.
    EXPECT_EQ(Curl("/api/status", {"-b", cookies}).Status, 401);

    for (int attempt = 1; attempt <= 10; ++attempt)
        EXPECT_EQ(Curl(login, {"-d", R"({"token": "guess"})"}).Status, 401) << attempt;
    // The eleventh is refused whatever it carries, the right token too.
    EXPECT_EQ(Curl(login, {"-d", R"({"token": "guess"})"}).Status, 429);
    EXPECT_EQ(
        Curl(login, {"-d", QString::fromStdString(R"({"token": ")" + Token_ + R"("})")}).Status,
        429);
    // The lockout covers the whole address, not only the login: even a bearer request to another
    // path is refused with 429.
    EXPECT_EQ(Authorized("/api/status").Status, 429);
}

// Reads the fake show's state through the API, then edits the playlist and checks the result.
TEST_F(WebServer, StatusPlaylistAndScheduleGiveTheShowsState) {
    const QJsonObject status = Authorized("/api/status").Json();
    EXPECT_EQ(status["movie"].toString().toStdString(), Movies() + "/dawn.img");
    EXPECT_EQ(status["state"].toString(), "playing");
    EXPECT_EQ(status["entries"].toInt(), 3);
    EXPECT_EQ(status["next"].toString().toStdString(), Movies() + "/noon.img");
    // The second output of the fake show reports this last error.
    EXPECT_EQ(status["outputs"].toArray()[1].toObject()["lastError"].toString(),
              "no route to host");

    // Playlist indexes are counted from 1. Adding late.img gives dawn, noon, dusk, late; moving
    // entry 4 to 1 gives late, dawn, noon, dusk; deleting entry 2 leaves late, noon, dusk; playing
    // entry 2 puts noon on the panel.
    const QStringList json = {"-H", "Content-Type: application/json"};
    EXPECT_EQ(
        Authorized("/api/playlist", json + QStringList{"-d", R"({"names": ["late.img"]})"}).Status,
        200);
    EXPECT_EQ(Authorized("/api/playlist/4/move", json + QStringList{"-d", R"({"to": 1})"}).Status,
              200);
    EXPECT_EQ(Authorized("/api/playlist/2", {"-X", "DELETE"}).Status, 200);
    EXPECT_EQ(Authorized("/api/playlist/2/play", {"-X", "POST"}).Status, 200);
    // The server gives full paths, so only the file names are compared.
    const QJsonArray entries = Authorized("/api/playlist").Json()["entries"].toArray();
    QStringList names;
    for (const QJsonValue& entry : entries)
        names << QString::fromStdString(
            std::filesystem::path(entry["name"].toString().toStdString()).filename());
    EXPECT_EQ(names, (QStringList{"late.img", "noon.img", "dusk.img"}));
    // JSON arrays count from 0, so entries[1] is noon.img, the entry played above.
    EXPECT_TRUE(entries[1]["onPanel"].toBool());

    // Third item of that day's schedule is one whose movie is missing in the fake show.
    const QJsonObject day = Authorized("/api/schedule?date=2026-12-17").Json();
    EXPECT_EQ(day["items"].toArray()[2].toObject()["outcome"].toString(), "missing");
}

// After "next", the PNG must match the picture of entry 2 byte for byte.
TEST_F(WebServer, PanelPngIsThePanelsPicture) {
    ASSERT_EQ(Authorized("/api/command", {"-d", R"({"command": "next"})"}).Status, 200);
    const TAnswer answer = Authorized("/api/panel.png");
    ASSERT_EQ(answer.Status, 200);
    EXPECT_TRUE(answer.Headers.contains("image/png"));
    // Converting to RGB888 gives three bytes per pixel, the layout of TPanelRgb.
    const QImage image =
        QImage::fromData(answer.Body, "PNG").convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(image.size(), QSize(PanelWidth, PanelHeight));
    const TPanelRgb expected = TFakeShow::EntryPicture(2, 0, false);
    // Rows are compared one at a time because QImage pads each scanline to a multiple of four
    // bytes, so the image is not one packed block like TPanelRgb.
    for (int y = 0; y < PanelHeight; ++y)
        ASSERT_EQ(
            0, memcmp(image.constScanLine(y), expected.data() + y * PanelWidth * 3, PanelWidth * 3))
            << y;
}

TEST_F(WebServer, UploadsAreSavedOnlyWhenTheyPassTheFlashCheck) {
    // Writes the builder's bytes to a scratch file outside the movie folder and returns its path
    // for Upload.
    const auto write = [&](const std::string& name, const TPanelMovieBuilder& movie) {
        const std::string path = (Scratch_.Prefix() + name);
        const TBytes bytes = movie.Bytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    TPanelMovieBuilder flashing;  // the whole panel black and white at 12.5 Hz
    for (int i = 0; i < 100; ++i) flashing.Fill(PanelColour(3, 3, 3), 2).Fill(0, 2);
    TPanelMovieBuilder calm;
    calm.Fill(PanelColour(1, 2, 3), 100).Fill(PanelColour(0, 1, 0), 100);

    // A failing movie gets 422, the check's report as lines, and no file in the movie folder.
    const TAnswer refused = Upload("name=strobe.img", write("strobe.img", flashing));
    EXPECT_EQ(refused.Status, 422) << refused.Body.toStdString();
    const QJsonArray refusedLines = refused.Json()["lines"].toArray();
    ASSERT_GE(refusedLines.size(), 2);
    EXPECT_TRUE(refusedLines[0].toString().startsWith("check strobe.img rate 50 "))
        << refusedLines[0].toString().toStdString();
    EXPECT_TRUE(refusedLines[0].toString().contains("verdict fail"));
    EXPECT_TRUE(refusedLines[1].toString().startsWith("fail general"));
    EXPECT_FALSE(std::filesystem::exists(Movies() + "/strobe.img"));

    // A passing movie is saved byte for byte, which is why the sizes of upload and saved file are
    // compared.
    const std::string calmFile = write("calm.img", calm);
    const TAnswer saved = Upload("name=calm.img", calmFile);
    EXPECT_EQ(saved.Status, 201) << saved.Body.toStdString();
    EXPECT_TRUE(saved.Json()["lines"].toArray()[0].toString().contains("verdict pass"));
    EXPECT_EQ(saved.Json()["figures"].toObject()["verdict"].toString(), "pass");
    EXPECT_EQ(std::filesystem::file_size(Movies() + "/calm.img"),
              std::filesystem::file_size(calmFile));
    // The same name again is refused with 409 unless replace=1 is given.
    EXPECT_EQ(Upload("name=calm.img", calmFile).Status, 409);
    EXPECT_EQ(Upload("name=calm.img&replace=1", calmFile).Status, 201);

    // A picture the encoder takes is made into an IMG movie first.
    const std::string png = (Scratch_.Prefix() + "sky.png");
    // The PNG is turned into a movie and saved under the .img name; the PNG itself is not kept.
    WritePictureFile(png, TPictureFileSpec("png"), {TRgbPicture(64, 40, 20, 80, 200)});
    const TAnswer made = Upload("name=sky.png", png);
    EXPECT_EQ(made.Status, 201) << made.Body.toStdString();
    EXPECT_EQ(made.Json()["saved"].toString(), "sky.img");
    EXPECT_TRUE(std::filesystem::exists(Movies() + "/sky.img"));
    // Nothing is left in the movie folder but the movies.
    int files = 0;
    // Two files, calm.img and sky.img: the refused strobe, the PNG and any working files must all
    // be gone.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Movies()))
        ++files;
    EXPECT_EQ(files, 2);

    // Each saved movie joined the playlist once (a replaced one is not added again), and plays.
    const QJsonArray entries = Authorized("/api/playlist").Json()["entries"].toArray();
    std::vector<std::string> names;
    for (const QJsonValue& entry : entries)
        names.push_back(entry.toObject()["name"].toString().toStdString());
    ASSERT_GE(names.size(), 2u);
    // The last two entries are calm then sky; a third calm entry would show the replace had been
    // added again.
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
              (std::vector<std::string>{Movies() + "/calm.img", Movies() + "/sky.img"}));
    // With 1-based indexes, names.size() - 1 is the second-to-last entry; for five entries that is
    // entry 4, calm.img, which the status must then name.
    const QString play = QString("/api/playlist/%1/play").arg(names.size() - 1);
    EXPECT_EQ(Authorized(play, {"-X", "POST"}).Status, 200);
    EXPECT_EQ(Authorized("/api/status").Json()["movie"].toString().toStdString(),
              Movies() + "/calm.img");
}

// Waits for the next binary message; empty when the socket closed or nothing came in a minute
// (the guard only ends a hung test).
QByteArray NextMessage(QWebSocket& socket) {
    // Runs a local event loop until a binary message, a disconnect or the one-minute timer ends
    // it. Connections use the loop as context, so they are dropped when the loop is destroyed on
    // return and no handler outlives the call.
    QByteArray message;
    QEventLoop loop;
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &loop, [&](const QByteArray& m) {
        message = m;
        loop.quit();
    });
    QObject::connect(&socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return message;
}

// A live client gets the picture on show as soon as it connects, then a new one after each change.
TEST_F(WebServer, LiveClientsGetEachPictureOnShow) {
    QWebSocket socket;
    QNetworkRequest request(QUrl(QString("ws://127.0.0.1:%1/api/live").arg(Server_->Port())));
    request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + Token_));
    socket.open(request);
    const auto asBytes = [](const TPanelRgb& p) {
        return QByteArray(reinterpret_cast<const char*>(p.data()),
                          static_cast<qsizetype>(p.size()));
    };
    // The picture on show at once, then each new one.
    EXPECT_EQ(NextMessage(socket), asBytes(TFakeShow::EntryPicture(1, 0, false)));
    // The command alone is followed by a tick, so the server has a new picture to send.
    ASSERT_TRUE(Show_.Command(TShowCommand::Next).Ok);
    Show_.Tick();
    const QByteArray second = NextMessage(socket);
    // 7680 bytes is the whole RGB picture, three bytes per pixel.
    EXPECT_EQ(second.size(), 7680);
    EXPECT_EQ(second, asBytes(TFakeShow::EntryPicture(2, 0, false)));
    ASSERT_TRUE(Show_.Command(TShowCommand::Blank).Ok);
    Show_.Tick();
    // Blanking sends a picture of zeros of the same size.
    EXPECT_EQ(NextMessage(socket), QByteArray(7680, '\0'));
}

// The server stops while live clients are connected: each is closed, none is left behind.
TEST_F(WebServer, StopsWithLiveClientsConnected) {
    // Each client reads its first picture before the next one opens, so all five are live clients
    // before the server stops.
    std::vector<std::unique_ptr<QWebSocket>> clients;
    for (int i = 0; i < 5; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QNetworkRequest request(QUrl(QString("ws://127.0.0.1:%1/api/live").arg(Server_->Port())));
        request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + Token_));
        socket->open(request);
        ASSERT_EQ(NextMessage(*socket).size(), 7680);
        clients.push_back(std::move(socket));
    }
    // Waits until the server itself counts all five, not only the clients' side.
    while (Server_->Counters().LiveClients < 5)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // Destroying the server must close each connection; the loop below waits until every socket is
    // unconnected.
    Server_.reset();
    for (const auto& socket : clients) {
        while (socket->state() != QAbstractSocket::UnconnectedState)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
}

TEST_F(WebServer, AClientThatStopsReadingSkipsPicturesAndHoldsBackNoOther) {
    // Stamped pictures carry their tick number, so the reader can tell which tick a picture came
    // from.
    Show_.StampTicks(true);
    // A live client that reads nothing after asking for the pictures.
    QTcpSocket stalled;
    // A small receive buffer makes the stalled client's socket fill quickly.
    stalled.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    stalled.connectToHost(QHostAddress::LocalHost, Server_->Port());
    // The handshake is written by hand so nothing ever reads the answer or the pictures after it;
    // a QWebSocket would read them.
    stalled.write(QByteArray::fromStdString(
        "GET /api/live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: "
        "Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Authorization: Bearer " +
        Token_ + "\r\n\r\n"));
    ASSERT_TRUE(stalled.waitForBytesWritten(-1));
    QWebSocket reader;
    QNetworkRequest request(QUrl(QString("ws://127.0.0.1:%1/api/live").arg(Server_->Port())));
    request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + Token_));
    reader.open(request);
    ASSERT_EQ(NextMessage(reader).size(), 7680);
    while (Server_->Counters().LiveClients < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

    // 3 MB of pictures for the stalled client: far more than its socket holds.
    constexpr uint64_t ticks = 400;
    for (uint64_t i = 0; i < ticks; ++i) {
        Show_.Tick();
        // One tick at a time, as the show's pace gives them.
        std::unique_lock guard(SentLock_);
        // Waiting until the server has sent each tick before the next one means any skipped
        // picture is due to the stalled client, not to ticks coming faster than the server sends.
        Sent_.wait(guard, [&] { return LastSent_ >= Show_.Ticks(); });
    }
    EXPECT_GT(Server_->Counters().PicturesSkipped, 0u);
    // The other client (which did not read while the test ticked either) catches up to the
    // newest picture once it reads.
    uint64_t newest = 0;
    // Queued pictures are read until one carries tick 400; older ones may have been skipped, but
    // the newest must arrive.
    while (newest != ticks) {
        const QByteArray message = NextMessage(reader);
        ASSERT_EQ(message.size(), 7680);
        newest = TFakeShow::StampedTick(reinterpret_cast<const uint8_t*>(message.constData()));
    }
}

// Several live clients, one of them with the status as text messages between the pictures: each
// gets every picture whole and in order, the same bytes as the show's picture.
TEST_F(WebServer, EveryLiveClientGetsEachPictureWholeWithTheStatusBetween) {
    // Stamped ticks make each picture differ, so a swapped or mixed order shows up in the byte
    // comparison.
    Show_.StampTicks(true);
    struct TClient {
        QWebSocket Socket;
        std::deque<QByteArray> Pictures;  // received, not yet checked
    };
    std::vector<std::unique_ptr<TClient>> clients;
    std::vector<QString> statuses;
    bool closed = false;
    // Three clients, only the third asking for status as text messages; all of them add to one
    // shared statuses list.
    for (const char* query : {"", "", "?status=1"}) {
        auto client = std::make_unique<TClient>();
        TClient* raw = client.get();
        QObject::connect(&raw->Socket, &QWebSocket::binaryMessageReceived,
                         [raw](const QByteArray& m) { raw->Pictures.push_back(m); });
        QObject::connect(&raw->Socket, &QWebSocket::textMessageReceived,
                         [&statuses](const QString& text) { statuses.push_back(text); });
        QObject::connect(&raw->Socket, &QWebSocket::disconnected, [&closed] { closed = true; });
        QNetworkRequest request(
            QUrl(QString("ws://127.0.0.1:%1/api/live%2").arg(Server_->Port()).arg(query)));
        request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + Token_));
        raw->Socket.open(request);
        clients.push_back(std::move(client));
    }
    // Runs the events until each client holds a picture (or one closed).
    const auto receive = [&] {
        while (!closed && std::any_of(clients.begin(), clients.end(),
                                      [](const auto& c) { return c->Pictures.empty(); }))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        ASSERT_FALSE(closed);
    };
    // The first picture each client gets is the one on show at connection, before any tick, so it
    // is dropped.
    receive();  // the picture on show when each connected
    for (const auto& client : clients) client->Pictures.clear();
    while (Server_->Counters().LiveClients < clients.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // 30 ticks, and with a status at least every tenth tick that gives at least 3 status messages.
    // After each tick, each client must hold exactly one picture equal to the show's.
    for (int i = 0; i < 30; ++i) {
        Show_.Tick();
        {
            std::unique_lock guard(SentLock_);
            Sent_.wait(guard, [&] { return LastSent_ >= Show_.Ticks(); });
        }
        const TPanelRgb shown = Show_.Picture();
        const QByteArray expected(reinterpret_cast<const char*>(shown.data()),
                                  static_cast<qsizetype>(shown.size()));
        receive();
        for (const auto& client : clients) {
            ASSERT_EQ(client->Pictures.size(), 1u) << "tick " << Show_.Ticks();
            ASSERT_EQ(client->Pictures.front(), expected) << "tick " << Show_.Ticks();
            client->Pictures.clear();
        }
    }
    EXPECT_EQ(Server_->Counters().PicturesSkipped, 0u);
    // The status at least every tenth tick, each the show's status as JSON.
    EXPECT_GE(statuses.size(), 3u);
    // No command changes the movie here, so each status names dawn.img, the first entry.
    for (const QString& text : statuses) {
        const QJsonObject status = QJsonDocument::fromJson(text.toUtf8()).object();
        EXPECT_EQ(status["movie"].toString().toStdString(), Movies() + "/dawn.img")
            << text.toStdString();
    }
}

// Where the system grants real-time scheduling, the server's thread runs ahead of ordinary
// threads but below the tick's timer; else it keeps ordinary scheduling.
TEST_F(WebServer, ItsThreadRunsAheadOfOrdinaryThreadsAndBelowTheTicks) {
    pid_t server = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name == "web server") server = std::stoi(task.path().filename().string());
    }
    ASSERT_NE(server, 0);
    // A throwaway thread tries SCHED_FIFO at the lowest priority to learn whether the system
    // grants real-time scheduling; it is joined at once so the test's own threads stay ordinary.
    bool realtimeGranted = false;
    std::thread([&] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        realtimeGranted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }).join();
    std::promise<pid_t> tickThread;
    std::atomic<bool> told{false};
    TPeriodicTimer timer;
    // The timer's callback runs on its own thread and sends that thread's id once; the exchange on
    // told prevents a second set_value, which would throw.
    ASSERT_TRUE(timer.Start(5, [&] {
        if (!told.exchange(true)) tickThread.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
    }));
    const pid_t ticks = tickThread.get_future().get();
    sched_param serverParam{}, tickParam{};
    ASSERT_EQ(sched_getparam(server, &serverParam), 0);
    ASSERT_EQ(sched_getparam(ticks, &tickParam), 0);
    // sched_getscheduler may return the policy with SCHED_RESET_ON_FORK or-ed in, hence the masks
    // below.
    const int policy = sched_getscheduler(server);
    if (realtimeGranted) {
        EXPECT_EQ(Server_->Priority(), TWebServer::TPriority::RealTime);
        EXPECT_EQ(policy & ~SCHED_RESET_ON_FORK, SCHED_FIFO);
        EXPECT_NE(policy & SCHED_RESET_ON_FORK, 0) << "its threads would inherit real-time";
        EXPECT_EQ(sched_getscheduler(ticks) & ~SCHED_RESET_ON_FORK, SCHED_FIFO);
        EXPECT_LT(serverParam.sched_priority, tickParam.sched_priority);
    } else {
        EXPECT_EQ(policy & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
        EXPECT_NE(Server_->Priority(), TWebServer::TPriority::RealTime);
        // errno is cleared because getpriority can return -1 as a valid nice value.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(server));
        // A negative nice value must go with the Raised priority, and only with it.
        EXPECT_EQ(nice < 0, Server_->Priority() == TWebServer::TPriority::Raised) << nice;
    }
}

TEST(WebOptions, ReadsAddressAndPort) {
    struct TCase {
        const char* Text;
        const char* Address;
        int Port;  // 0: refused
    };
    const std::vector<TCase> cases = {
        {"8080", "127.0.0.1", 8080}, {"0.0.0.0:9000", "0.0.0.0", 9000},
        {"[::1]:81", "::1", 81},     {"localhost:x", "127.0.0.1", 0},
        {":80", "127.0.0.1", 0},     {"70000", "127.0.0.1", 0},
        {"0", "127.0.0.1", 0},
    };
    for (const TCase& c : cases) {
        TWebOptions options;
        const std::string problem = ParseHttpEndpoint(c.Text, options);
        EXPECT_EQ(problem.empty(), c.Port != 0) << c.Text << ": " << problem;
        EXPECT_EQ(options.Address, c.Address) << c.Text;
        EXPECT_EQ(options.Port, c.Port) << c.Text;
    }
}

// Only the [http] section is read: a listen under [output] is ignored. enabled is set from whether
// [http] has listen, so a token-file alone leaves it false. An out-of-range listen or an unknown
// key fails.
TEST(HttpSettings, ReadsTheHttpSectionAndLeavesTheOthers) {
    struct TCase {
        const char* Text;
        bool Ok;
        bool Enabled;
        const char* Address;
        int Port;
        const char* TokenFile;
    };
    const std::vector<TCase> cases = {
        {"[output]\ntarget = sacn://10.0.0.20/1\n", true, false, "127.0.0.1", 0, ""},
        {"[output]\nlisten = 1\n[http]\nlisten = 8080\n", true, true, "127.0.0.1", 8080, ""},
        {"[http]\n# the roof\nlisten = 0.0.0.0:81\ntoken-file = /srv/t\n", true, true, "0.0.0.0",
         81, "/srv/t"},
        {"[http]\ntoken-file = /srv/t\n", true, false, "127.0.0.1", 0, "/srv/t"},
        {"[http]\nlisten = 99999\n", false, false, "127.0.0.1", 0, ""},
        {"[http]\nport = 80\n", false, false, "127.0.0.1", 0, ""},
    };
    TScratchFolder scratch;
    for (const TCase& c : cases) {
        scratch.Write("output.conf", c.Text);
        TWebOptions options;
        bool enabled = true;
        std::string error;
        // enabled starts as true so each case shows the function set it.
        EXPECT_EQ(ReadHttpSettings(scratch.Prefix() + "output.conf", options, enabled, error), c.Ok)
            << c.Text << error;
        EXPECT_EQ(enabled, c.Enabled) << c.Text;
        EXPECT_EQ(options.Address, c.Address) << c.Text;
        EXPECT_EQ(options.Port, c.Port) << c.Text;
        EXPECT_EQ(options.TokenFile, c.TokenFile) << c.Text;
        if (!c.Ok) {
            EXPECT_NE(error.find("output.conf:2: "), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace torvane::test
