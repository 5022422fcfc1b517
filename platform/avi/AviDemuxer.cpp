#include "platform/avi/AviDemuxer.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace torvane {

int TAviDemuxer::OpenFile(const std::string& fileName, TFormatContextPtr& context) {
    context.reset();
    const AVInputFormat* avi = av_find_input_format("avi");
    if (!avi) return AVERROR_DEMUXER_NOT_FOUND;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return AVERROR(ENOMEM);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int result =
        avformat_open_input(&raw, fileName.c_str(), avi, &options);  // frees raw on failure
    av_dict_free(&options);
    if (result < 0) return result;
    context.reset(raw);
    return 0;
}

int TAviDemuxer::Open(const std::string& fileName, int streamIndex) {
    FileName_ = fileName;
    Index_ = streamIndex;
    int result = OpenFile(fileName, Context_);
    if (result < 0) return result;
    if (streamIndex < 0 || streamIndex >= static_cast<int>(Context_->nb_streams)) {
        Context_.reset();
        return AVERROR_STREAM_NOT_FOUND;
    }
    for (unsigned i = 0; i < Context_->nb_streams; ++i) {
        Context_->streams[i]->discard =
            static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    return 0;
}

int TAviDemuxer::ReadPacket(AVPacket* packet) {
    if (!Context_) return AVERROR(EINVAL);
    for (;;) {
        av_packet_unref(packet);
        const int result = av_read_frame(Context_.get(), packet);
        if (result < 0) return result;
        if (packet->stream_index == Index_) return 0;
    }
}

int TAviDemuxer::SeekBack(int64_t timestamp) {
    if (Context_ && av_seek_frame(Context_.get(), Index_, timestamp, AVSEEK_FLAG_BACKWARD) >= 0) {
        return 0;
    }
    return Open(FileName_, Index_);
}

}  // namespace torvane
