/*
 * Turns a picture into a panel frame, passing IMG codes and table through and fitting AVI
 * pictures, and sends it to the output only on success.
 */
#include "show/PanelFeed.h"

#include "output/PanelOutput.h"

namespace torvane {

bool TPanelFeed::ToFrame(const TTickPicture& picture, TPanelFrame& frame) {
    if (!picture.IsImg()) return Fitter_.Fit(picture, frame);
    frame.Coded = true;
    frame.Codes = picture.Codes;
    frame.Displayed = picture.Table;
    return true;
}

void TPanelFeed::Show(const TTickPicture& picture) {
    if (ToFrame(picture, Frame_)) Output_.ShowFrame(Frame_);
}

}  // namespace torvane
