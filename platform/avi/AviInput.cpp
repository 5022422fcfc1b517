/*
 * Opens a path as a regular file and lets FFmpeg's AVI reader read it through Read and Seek, which
 * work on the descriptor directly. Open builds the buffer, then the I/O context, then the format
 * context. The destructor releases the contexts before the descriptor closes.
 */
#include "platform/avi/AviInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/RegularFile.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace torvane {
namespace {

constexpr int IoBufferBytes = 64 * 1024;

// The reader may not open other files or addresses that a file names.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

}  // namespace

int TAviInput::Open(const std::string& path, std::unique_ptr<TAviInput>& input) {
    input.reset();
    const AVInputFormat* avi = av_find_input_format("avi");
    if (!avi) return AVERROR_DEMUXER_NOT_FOUND;
    std::unique_ptr<TAviInput> created(new TAviInput());
    std::string error;
    created->File_ = OpenRegularFile(path, O_RDONLY, error);
    if (!created->File_) {
        // A path that exists but is not a regular file maps to EINVAL. Other failures keep errno,
        // or EIO when errno is 0.
        const int code = error == NotRegularFileText ? EINVAL : errno;
        return AVERROR(code != 0 ? code : EIO);
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferBytes));
    if (!buffer) return AVERROR(ENOMEM);
    created->Io_ = avio_alloc_context(buffer, IoBufferBytes, 0, created.get(), &TAviInput::Read,
                                      nullptr, &TAviInput::Seek);
    if (!created->Io_) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context) return AVERROR(ENOMEM);
    context->pb = created->Io_;
    // With this flag, avformat_close_input leaves pb alone, so the destructor frees the I/O
    // context and its buffer itself.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = &RefuseNestedOpen;
    // The name only labels FFmpeg's messages; with our own I/O it is never opened.
    const int result = avformat_open_input(&context, path.c_str(), avi, nullptr);
    if (result < 0) return result;  // the context is freed on failure
    created->Context_ = context;
    input = std::move(created);
    return 0;
}

TAviInput::~TAviInput() {
    if (Context_) avformat_close_input(&Context_);
    if (Io_) {
        // Frees the buffer the context holds now, which may not be the one Open allocated.
        av_freep(&Io_->buffer);
        avio_context_free(&Io_);
    }
}

int TAviInput::Read(void* self, uint8_t* buffer, int size) {
    const int fd = static_cast<TAviInput*>(self)->File_.Get();
    for (;;) {
        const ssize_t got = ::read(fd, buffer, static_cast<std::size_t>(size));
        if (got > 0) return static_cast<int>(got);
        // A read of zero bytes means the end of the file; interrupted reads are retried.
        if (got == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

int64_t TAviInput::Seek(void* self, int64_t offset, int whence) {
    const int fd = static_cast<TAviInput*>(self)->File_.Get();
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is cleared so that lseek gets a plain SEEK_SET, SEEK_CUR or SEEK_END.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

}  // namespace torvane
