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

int ShowBox(const std::string& text, const std::string& caption, unsigned type) {
    if (TBoxDeferral::Active()) {
        TBoxDeferral::Keep(text, caption, type);
        return IDOK;
    }
    TMessageBoxService* service = Installed.load();
    return service ? service->Show(text, caption, type) : ConsoleBox.Show(text, caption, type);
}

}  // namespace torvane
