#pragma once
// The modal message box. ShowBox blocks the calling thread until the box is dismissed and returns
// the button pressed. Where the box appears is up to the installed service: the player window
// installs one that shows a real box on the window thread (and, asked from another thread, waits
// for it there); tools print to the console; tests record.

#include <string>

namespace torvane {

// Box types: the icon bits of the original system, which callers combine with MB_OK.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;

class TMessageBoxService {
  public:
    virtual ~TMessageBoxService() = default;
    // Shows the box and blocks until it is dismissed; returns the button (IDOK).
    virtual int Show(const std::string& text, const std::string& caption, unsigned type) = 0;
    // The same with a detail text under the box's own text (which names what failed and why).
    // Services that have no place for it show the box without it.
    virtual int ShowDetailed(const std::string& text, const std::string& caption, unsigned type,
                             const std::string& detail) {
        (void)detail;
        return Show(text, caption, type);
    }
    // Shows the box without waiting for it to be dismissed, where the service can (the player's
    // boxes open on the window thread); the others show it as ShowDetailed does.
    virtual void ShowLater(const std::string& text, const std::string& caption, unsigned type,
                           const std::string& detail) {
        ShowDetailed(text, caption, type, detail);
    }
};

// Installs the process-wide service; nullptr restores the console box. The service must outlive
// its installation.
void SetMessageBoxService(TMessageBoxService* service);

// Shows a box through the installed service, or keeps it for later when the calling thread holds a
// TBoxDeferral (then returns IDOK at once). detail: a further text under the box's own (empty:
// none).
int ShowBox(const std::string& text, const std::string& caption, unsigned type,
            const std::string& detail = {});

// Shows a box through the installed service without waiting for it (TMessageBoxService::
// ShowLater). A thread that must keep working, such as the engine's reader, reports this way.
void ShowBoxLater(const std::string& text, const std::string& caption, unsigned type,
                  const std::string& detail = {});

}  // namespace torvane
