#pragma once
// The process-wide diagnostic output: traces of list reading, the logbook's mirror and closing
// errors go here. By default it discards everything; a tool or test binds it to a stream.
// Writes from several threads are serialised; each call's text stays together.

#include <ostream>
#include <string_view>

namespace torvane {

// Binds the output to a stream (which must outlive the binding); nullptr discards again.
void SetDiagnosticSink(std::ostream* sink);

void DiagWrite(std::string_view text);      // text as it is, then flush
void DiagWriteLine(std::string_view text);  // text and a line end, then flush

}  // namespace torvane
