// torvane: the player program. Builds the player window, opens the movies named on the command
// line like a drop once the window is up, and runs the window's message loop.
//
// With TORVANE_TRACE_START set, one line on standard error tells when the first frame was shown:
//   torvane: first frame shown <ms since main> ms after start (epoch ms <wall-clock ms>)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "platform/MessageBoxService.h"
#include "platform/qt/QtMessageBox.h"
#include "player/StretchWindow.h"

namespace {

void TraceFirstFrame(std::chrono::steady_clock::time_point start) {
    const auto now = std::chrono::steady_clock::now();
    const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    const auto epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::fprintf(stderr, "torvane: first frame shown %lld ms after start (epoch ms %lld)\n",
                 static_cast<long long>(sinceStart.count()), static_cast<long long>(epoch.count()));
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    QApplication app(argc, argv);  // takes Qt's own options out of argv
    QApplication::setApplicationName(QStringLiteral("torvane"));
    QApplication::setApplicationVersion(QStringLiteral(TORVANE_VERSION));
    const std::vector<std::string> names(argv + 1, argv + argc);

    torvane::TQtMessageBox boxes;
    torvane::SetMessageBoxService(&boxes);
    // Boxes asked for by the engine's threads are answered before those threads are joined.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&boxes] { boxes.Shutdown(); });
    int status = 0;
    {
        torvane::TStretchWindow window;
        boxes.SetOwner(&window);
        if (std::getenv("TORVANE_TRACE_START"))
            window.View().FirstFrameShown = [start] { TraceFirstFrame(start); };
        window.show();
        if (!names.empty())
            QTimer::singleShot(0, &window, [&window, &names] { window.DropFiles(names); });
        status = QApplication::exec();
        boxes.Shutdown();
    }
    torvane::SetMessageBoxService(nullptr);
    return status;
}
