/*
 * Builds the wiring test frame by painting a walking white row across the full width, then four 4
 * x 4 corner blocks, so the corners overwrite the row where they meet.
 */
#include "output/TestPattern.h"

namespace torvane {

TPanelFrame TestPatternFrame(int step) {
    TPanelFrame frame;
    const auto paint = [&frame](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* pixel = &frame.Rgb[static_cast<std::size_t>(y * PanelWidth + x) * 3];
        pixel[0] = r, pixel[1] = g, pixel[2] = b;
    };
    // The double modulo keeps negative steps in range: step -1 gives row PanelHeight - 1.
    const int line = ((step % PanelHeight) + PanelHeight) % PanelHeight;
    for (int x = 0; x < PanelWidth; ++x) paint(x, line, 255, 255, 255);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            paint(x, y, 255, 0, 0);
            paint(PanelWidth - 1 - x, y, 0, 255, 0);
            paint(x, PanelHeight - 1 - y, 0, 0, 255);
            paint(PanelWidth - 1 - x, PanelHeight - 1 - y, 255, 255, 255);
        }
    }
    return frame;
}

}  // namespace torvane
