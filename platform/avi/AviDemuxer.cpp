/*
 * Opens the file through TAviInput for one stream and reads only that stream's packets. The kept
 * name and index let Reopen and SeekBack start over.
 */
#include "platform/avi/AviDemuxer.h"

namespace torvane {

int TAviDemuxer::Open(const std::string& fileName, int streamIndex) {
    FileName_ = fileName;
    Index_ = streamIndex;
    Input_.reset();
    const int result = TAviInput::Open(fileName, Input_);
    if (result < 0) return result;
    AVFormatContext* context = Input_->Context();
    // An index outside the file drops the input, and Stream() then gives null.
    if (streamIndex < 0 || streamIndex >= static_cast<int>(context->nb_streams)) {
        Input_.reset();
        return AVERROR_STREAM_NOT_FOUND;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        context->streams[i]->discard =
            static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    return 0;
}

int TAviDemuxer::ReadPacket(AVPacket* packet) {
    if (!Input_) return AVERROR(EINVAL);
    for (;;) {
        av_packet_unref(packet);
        const int result = av_read_frame(Input_->Context(), packet);
        if (result < 0) return result;
        if (packet->stream_index == Index_) return 0;
    }
}

int TAviDemuxer::SeekBack(int64_t timestamp) {
    if (Input_ && av_seek_frame(Input_->Context(), Index_, timestamp, AVSEEK_FLAG_BACKWARD) >= 0) {
        return 0;
    }
    return Open(FileName_, Index_);
}

}  // namespace torvane
