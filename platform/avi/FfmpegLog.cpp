#include "platform/avi/FfmpegLog.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>

extern "C" {
#include <libavutil/log.h>
}

namespace torvane {
namespace {

std::atomic<TFfmpegSink> Sink{nullptr};

void Forward(void* context, int level, const char* format, va_list arguments) {
    const TFfmpegSink sink = Sink.load(std::memory_order_acquire);
    if (!sink || level > AV_LOG_WARNING) return;
    // A message may arrive in pieces; the prefix belongs only at the start of a line.
    thread_local int printPrefix = 1;
    char line[1024];
    const int length =
        av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
    if (length <= 0) return;
    sink(std::string_view(line, std::min<std::size_t>(std::size_t(length), sizeof line - 1)));
}

}  // namespace

void RouteFfmpegMessages(TFfmpegSink sink) {
    Sink.store(sink, std::memory_order_release);
    av_log_set_callback(Forward);
}

}  // namespace torvane
