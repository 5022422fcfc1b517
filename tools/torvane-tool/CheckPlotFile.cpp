/*
 * Draws each check result's plot into its own 960 x 420 band of one white image and returns the
 * image as PNG bytes in png. Qt needs a Gui application for painting, so one is made off-screen
 * for the duration of the call when none exists. Builds without TORVANE_CHECK_PLOT always fail
 * with a message.
 */
#include "tools/torvane-tool/CheckPlotFile.h"

#include <algorithm>
#include <memory>

#ifdef TORVANE_CHECK_PLOT
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "checks/plot/CheckPlot.h"
#endif

namespace torvane::tool {

bool RenderCheckPlot(const std::vector<TPlotPart>& parts, std::string& png, std::string& error) {
#ifdef TORVANE_CHECK_PLOT
    // The application made here is destroyed when the function returns. An application that
    // already runs is used as it is.
    std::unique_ptr<QGuiApplication> application;
    if (!qGuiApp) {
        // A platform the user has set is respected; otherwise drawing needs no display.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, because QGuiApplication keeps references to argc and argv for as long as it
        // exists.
        static int argc = 1;
        static char name[] = "torvane-tool";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    constexpr int Width = 960, PartHeight = 420;
    // With no parts the image is still one band tall: a blank white picture.
    const int count = std::max<int>(static_cast<int>(parts.size()), 1);
    QImage image(Width, PartHeight * count, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < static_cast<int>(parts.size()); ++i)
        TCheckPlot::Paint(painter, QRect(0, i * PartHeight, Width, PartHeight), *parts[i].Result,
                          QString::fromStdString(parts[i].Title));
    // Painting is ended before saving, so the saved image holds every plot.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        error = "cannot make the plot picture";
        return false;
    }
    png.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
#else
    (void)parts;
    (void)png;
    error = "this build draws no pictures (built without Qt)";
    return false;
#endif
}

}  // namespace torvane::tool
