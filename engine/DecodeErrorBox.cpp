/*
 * Shows a decoder error as an error box built from its code and detail, or nothing for code 0.
 */
#include "engine/DecodeErrorBox.h"

#include "platform/MessageBoxService.h"
#include "resources/StringTable.h"

namespace torvane {

void ShowDecodeError(const TDecodeError& error) {
    if (error.Code == 0) return;
    ShowBox(strings::BadImgFile, ErrorCaption(error.Code), MB_OK | MB_ICONERROR, error.Detail());
}

}  // namespace torvane
