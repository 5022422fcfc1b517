/*
 * Picks the box's icon from the failure's warning flag, then shows it at once or queued, according
 * to whether the show was playing.
 */
#include "player/FailureBox.h"

#include "platform/MessageBoxService.h"

namespace torvane {

void ShowFailureBox(const TEngineFailure& failure) {
    const TFailureText text = FailureText(failure);
    const unsigned type = MB_OK | (text.Warning ? MB_ICONEXCLAMATION : MB_ICONERROR);
    if (failure.DuringShow)
        ShowBoxLater(text.Text, text.Title, type, text.Detail);
    else
        ShowBox(text.Text, text.Title, type, text.Detail);
}

}  // namespace torvane
