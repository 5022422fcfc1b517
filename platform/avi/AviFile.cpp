/*
 * Opens an AVI through TAviInput and reads its raw stream headers from the same descriptor.
 * GetStream takes the first stream of the wanted type. For video, it builds a TAviStream from
 * FFmpeg's parameters, corrected by those headers. For audio, it wraps a TAviAudioReader that
 * reopens the file by name.
 */
#include "platform/avi/AviFile.h"

#include <algorithm>
#include <cstring>

#include "common/PictureTypes.h"

namespace torvane {
namespace {

int64_t IndexEntries(AVStream* stream) {
    return avformat_index_get_entries_count(stream);
}

// The number of frames of a video stream: the header's count, else its duration, else its index.
int64_t VideoLength(AVStream* stream) {
    // The header's count comes first. With nb_frames 0 and duration 250, the result is 250; with
    // neither, the number of index entries is used.
    if (stream->nb_frames > 0) return stream->nb_frames;
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) return stream->duration;
    return IndexEntries(stream);
}

}  // namespace

int TAviFile::Open(const std::string& fileName, std::unique_ptr<TAviFile>& file) {
    file.reset();
    std::unique_ptr<TAviFile> created(new TAviFile());
    const int result = TAviInput::Open(fileName, created->Input_);
    if (result < 0) return result;
    created->FileName_ = fileName;
    created->Headers_ = ReadAviStreamHeaders(created->Input_->Descriptor());
    file = std::move(created);
    return 0;
}

int TAviFile::GetStream(TAviStreamType type, std::unique_ptr<TAviStream>& stream) const {
    stream.reset();
    if (!Input_) return AVERROR(EINVAL);
    const AVFormatContext* context = Input_->Context();
    const AVMediaType wanted =
        type == TAviStreamType::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        // Only the first stream of the type is tried. If it fails, its error is returned and no
        // later stream is tried.
        if (context->streams[i]->codecpar->codec_type != wanted) continue;
        return type == TAviStreamType::Video ? MakeVideoStream(static_cast<int>(i), stream)
                                             : MakeAudioStream(static_cast<int>(i), stream);
    }
    return AVERROR_STREAM_NOT_FOUND;
}

int TAviFile::Release() {
    Input_.reset();
    return 0;
}

const TAviStreamHeader* TAviFile::HeaderOf(int index) const {
    // There may be fewer headers than FFmpeg streams, and such a stream then gets no header
    // values.
    return index < static_cast<int>(Headers_.size()) ? &Headers_[index] : nullptr;
}

int TAviFile::MakeVideoStream(int index, std::unique_ptr<TAviStream>& stream) const {
    AVStream* video = Input_->Context()->streams[index];
    const AVCodecParameters& parameters = *video->codecpar;
    if (parameters.width <= 0 || parameters.height <= 0) return AVERROR_INVALIDDATA;
    TAviStreamInfo info;
    info.Type = TAviStreamType::Video;
    // The time base stands in for the header's scale and rate: a 1/25 time base gives scale 1 and
    // rate 25. It is kept only when the header has no nonzero pair.
    info.Scale = static_cast<uint32_t>(video->time_base.num);
    info.Rate = static_cast<uint32_t>(video->time_base.den);
    info.Length = static_cast<int32_t>(std::clamp<int64_t>(VideoLength(video), 0, INT32_MAX));
    if (const TAviStreamHeader* header = HeaderOf(index)) {
        if (header->Scale != 0 && header->Rate != 0) {
            info.Scale = header->Scale;
            info.Rate = header->Rate;
        }
        info.Start = static_cast<int32_t>(std::min<uint32_t>(header->Start, INT32_MAX));
        info.SuggestedBufferSize = header->SuggestedBufferSize;
    }
    // Keeps Start + Length within int32: Start 10 with Length INT32_MAX becomes INT32_MAX - 10.
    info.Length = std::min(info.Length, INT32_MAX - info.Start);
    // A header may claim more frames than the file holds (a file cut short, a count that lies):
    // the movie ends where its frames end.
    const int64_t held = CountAviVideoFrames(Input_->Descriptor(), index, info.Length);
    // A negative count leaves the header's length as it is.
    if (held >= 0) info.Length = static_cast<int32_t>(std::min<int64_t>(info.Length, held));
    TBitmapInfoHeader format;
    format.Width = parameters.width;
    format.Height = parameters.height;
    format.BitCount = static_cast<uint16_t>(parameters.bits_per_coded_sample);
    format.Compression = parameters.codec_tag;
    // The format travels as the bytes of a bitmap header holding the picture size, the bit depth
    // and the codec's tag.
    std::vector<uint8_t> bytes(sizeof format);
    std::memcpy(bytes.data(), &format, sizeof format);
    stream = std::make_unique<TAviStream>(FileName_, index, info, std::move(bytes));
    return 0;
}

int TAviFile::MakeAudioStream(int index, std::unique_ptr<TAviStream>& stream) const {
    std::unique_ptr<TAviAudioReader> reader;
    // The audio reader opens the file again by name, with a demuxer of its own.
    const int result = TAviAudioReader::Open(FileName_, index, reader);
    if (result < 0) return result;
    // The file's buffer size counts the stored bytes; it serves only where those are the PCM.
    const TAviStreamHeader* header = HeaderOf(index);
    const uint32_t suggested = header && reader->PassedThrough() ? header->SuggestedBufferSize : 0;
    stream = std::make_unique<TAviStream>(FileName_, index, std::move(reader), suggested);
    return 0;
}

}  // namespace torvane
