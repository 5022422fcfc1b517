/*
 * Holds one process-wide output stream behind a mutex. Setting the sink and every write take the
 * same lock, so each call's text and line end go out together, and a null sink drops them.
 */
#include "common/DiagnosticOutput.h"

#include <mutex>

namespace torvane {
namespace {

std::mutex SinkLock;
std::ostream* Sink = nullptr;  // guarded by SinkLock

void Write(std::string_view text, bool endLine) {
    std::lock_guard lock(SinkLock);
    if (!Sink) return;
    *Sink << text;
    if (endLine) *Sink << '\n';
    Sink->flush();
}

}  // namespace

void SetDiagnosticSink(std::ostream* sink) {
    std::lock_guard lock(SinkLock);
    Sink = sink;
}

void DiagWrite(std::string_view text) {
    Write(text, false);
}
void DiagWriteLine(std::string_view text) {
    Write(text, true);
}

}  // namespace torvane
