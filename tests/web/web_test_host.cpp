// Serves the web page over a fake show ticking at 50 ticks a second, for the browser test and for
// trying the page by hand:
//   web_test_host --token-file FILE --movies DIR [--http [ADDR:]PORT]
// Prints "listening PORT" once the server listens and "picture ENTRY" lines are not printed: the
// browser test asks the show's picture through the API. Runs until standard input closes or a
// line "quit" comes; a line "picture" prints the current picture as 7680 hex bytes.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/support/FakeShow.h"
#include "web/WebServer.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    torvane::TWebOptions options;
    std::string movies = "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--token-file") {
            options.TokenFile = argv[i + 1];
        } else if (option == "--movies") {
            movies = argv[i + 1];
        } else if (option == "--http") {
            if (std::string problem = torvane::ParseHttpEndpoint(argv[i + 1], options);
                !problem.empty()) {
                std::cerr << "web_test_host: " << problem << "\n";
                return 2;
            }
        }
    }
    torvane::test::TFakeShow show({"dawn.img", "noon.img", "dusk.img"}, movies);
    std::string error;
    auto server = torvane::StartWebServer(show, options, error);
    if (!server) {
        std::cerr << "web_test_host: " << error << "\n";
        return 1;
    }
    show.StartTicking();
    std::cout << "listening " << server->Port() << std::endl;

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line) || line == "quit") return app.quit();
        if (line == "picture") {
            const torvane::TPanelRgb picture = show.Picture();
            for (uint8_t byte : picture) std::printf("%02x", byte);
            std::printf("\n");
            std::fflush(stdout);
        }
    });
    const int status = app.exec();
    show.StopTicking();
    server.reset();
    return status;
}
