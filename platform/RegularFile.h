#pragma once
// Opening files that must be regular files. Movies and logs are never FIFOs or devices: opening a
// FIFO waits for its other end, and reading or writing a device may never end. The open itself
// never blocks (O_NONBLOCK); the opened file is checked with fstat and refused when it is not a
// regular file, then put back into blocking mode, which for a regular file changes nothing.
//
// Thread-safe: keeps no state. The descriptor is owned by the returned TFileDescriptor.

#include <string>

namespace torvane {

// An open file descriptor, closed when its owner lets go of it. Move-only.
class TFileDescriptor {
  public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd) : Fd_(fd) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& other) noexcept : Fd_(other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return Fd_; }
    explicit operator bool() const { return Fd_ >= 0; }
    int Release();
    // Closes the descriptor; the errno of a failed close, else 0.
    int Reset();

  private:
    int Fd_ = -1;
};

// Opens path with the given open(2) flags (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT, ...; files
// created get mode 0666 less the umask). O_CLOEXEC and O_NOCTTY are always added. On failure the
// result is empty and error says why: the system's text for the errno, or "not a regular file".
TFileDescriptor OpenRegularFile(const std::string& path, int flags, std::string& error);

// The text that OpenRegularFile gives for a file that is not a regular file.
extern const char* const NotRegularFileText;

}  // namespace torvane
