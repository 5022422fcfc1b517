#pragma once
// The message box of torvane-tool's playing subcommands: it blocks nothing, writes the box to
// standard error and keeps the code of the first decoder error ("#<code>" captions), which the
// subcommand prints as "error <code>". Installs itself for its lifetime; one per subcommand run,
// on the main thread.

#include <optional>
#include <string>

#include "decoders/DecodeError.h"
#include "platform/MessageBoxService.h"

namespace torvane::tool {

class TToolErrorBox : public TMessageBoxService {
  public:
    TToolErrorBox() { SetMessageBoxService(this); }
    ~TToolErrorBox() override { SetMessageBoxService(nullptr); }
    TToolErrorBox(const TToolErrorBox&) = delete;
    TToolErrorBox& operator=(const TToolErrorBox&) = delete;

    int Show(const std::string& text, const std::string& caption, unsigned type) override;

    // The code as the first error box showed it; empty when none was shown.
    const std::optional<std::string>& Code() const { return Code_; }
    // Prints "error <code>" and gives the exit status 2.
    int PrintError() const;

  private:
    std::optional<std::string> Code_;
};

// A decoder's error as the playing subcommands have always shown it: text "Bad IMG file", caption
// "#" and the whole code (which TToolErrorBox keeps), the file's name and reason under it. Code 0
// shows nothing.
void ShowDecodeError(const TDecodeError& error);

}  // namespace torvane::tool
