/*
 * The installed service is held in an atomic pointer, so any thread can install or read it. With
 * none installed, a file-local console box prints the boxes. ShowBox first defers to a
 * TBoxDeferral on the calling thread, while ShowBoxLater goes straight to the service.
 */
#include "platform/MessageBoxService.h"

#include <atomic>

#include "platform/BoxDeferral.h"
#include "platform/ConsoleMessageBox.h"

namespace torvane {
namespace {

TConsoleMessageBox ConsoleBox;
std::atomic<TMessageBoxService*> Installed{nullptr};

}  // namespace

void SetMessageBoxService(TMessageBoxService* service) {
    Installed = service;
}

int ShowBox(const std::string& text, const std::string& caption, unsigned type,
            const std::string& detail) {
    // A deferral on this thread takes precedence over any service: the box is stored and IDOK is
    // returned without anything being shown.
    if (TBoxDeferral::Active()) {
        TBoxDeferral::Keep(text, caption, type, detail);
        return IDOK;
    }
    TMessageBoxService* service = Installed.load();
    // An empty detail goes to Show and any other detail to ShowDetailed, for both the installed
    // service and the console box.
    if (detail.empty())
        return service ? service->Show(text, caption, type) : ConsoleBox.Show(text, caption, type);
    return service ? service->ShowDetailed(text, caption, type, detail)
                   : ConsoleBox.ShowDetailed(text, caption, type, detail);
}

void ShowBoxLater(const std::string& text, const std::string& caption, unsigned type,
                  const std::string& detail) {
    // No deferral check here, so a box asked for inside a TBoxDeferral reaches the service at
    // once.
    TMessageBoxService* service = Installed.load();
    if (service) {
        service->ShowLater(text, caption, type, detail);
    } else {
        ConsoleBox.ShowDetailed(text, caption, type, detail);
    }
}

}  // namespace torvane
