#include "engine/AudioPlayWave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace torvane {

namespace {

constexpr uint16_t WaveFormatFloat = 3;  // IEEE float samples

// Stands in when the program hands in no device: nothing opens, so every movie plays silently.
class TNoWaveDevice : public TWaveDevice {
  public:
    bool Open(TMessagePoster*, const TWaveFormatEx&) override { return false; }
    bool Write(TWaveHdr*) override { return false; }
    void Reset() override {}
    void Close() override {}
    bool IsOpen() const override { return false; }
    uint64_t PlayedBytes() const override { return 0; }
    uint64_t Skip(uint64_t) override { return 0; }
    void InsertSilence(uint64_t) override {}
};

}  // namespace

TAudioPlayWave::TAudioPlayWave(std::unique_ptr<TWaveDevice> device)
    : Device_(device ? std::move(device) : std::make_unique<TNoWaveDevice>()) {}

TAudioPlayWave::~TAudioPlayWave() {
    Stop();
}

bool TAudioPlayWave::Start(TMessagePoster* window, const TWaveFormatEx* format) {
    if (Active) Stop();
    if (!OpenDevice(window, format)) return false;
    Active = true;
    Format_ = *format;
    Queued_ = 0;
    QueuedEnd_ = -1;
    return true;
}

bool TAudioPlayWave::OpenDevice(TMessagePoster* window, const TWaveFormatEx* format) {
    if (Device_->IsOpen()) Stop();
    if (!format || !window) return false;
    return Device_->Open(window, *format);
}

bool TAudioPlayWave::Play(TWaveBlockPtr block) {
    if (!block) return false;
    TWaveHdr* header = &block->Header;
    if (Volume_ < 1.0) Scale(header->Data, header->BufferLength);
    if (!Device_->Write(header)) return false;  // the block is freed on return
    Queued_ += header->BufferLength;
    if (Format_.BlockAlign > 0)
        QueuedEnd_ = int64_t(block->FirstSample) + header->BufferLength / Format_.BlockAlign;
    Held_.emplace(header, std::move(block));
    Active = true;
    return true;
}

void TAudioPlayWave::SetVolume(double volume) {
    Volume_ = std::clamp(volume, 0.0, 1.0);
}

// Integer samples are signed little-endian but for 8 bits, which are unsigned around 128.
void TAudioPlayWave::Scale(uint8_t* data, uint32_t bytes) const {
    if (!data) return;
    const double level = Volume_;
    const bool isFloat = Format_.FormatTag == WaveFormatFloat && Format_.BitsPerSample == 32;
    switch (isFloat ? 0 : Format_.BitsPerSample) {
        case 0:
            for (uint32_t i = 0; i + 4 <= bytes; i += 4) {
                float sample;
                std::memcpy(&sample, data + i, 4);
                sample = static_cast<float>(sample * level);
                std::memcpy(data + i, &sample, 4);
            }
            break;
        case 8:
            for (uint32_t i = 0; i < bytes; ++i)
                data[i] = static_cast<uint8_t>(std::lround((data[i] - 128) * level) + 128);
            break;
        case 16:
        case 24:
        case 32: {
            const uint32_t width = Format_.BitsPerSample / 8;
            for (uint32_t i = 0; i + width <= bytes; i += width) {
                int64_t sample = 0;
                for (uint32_t b = 0; b < width; ++b) sample |= int64_t(data[i + b]) << (8 * b);
                const int shift = 64 - 8 * int(width);
                sample = (sample << shift) >> shift;  // sign-extended
                sample = std::llround(double(sample) * level);
                for (uint32_t b = 0; b < width; ++b)
                    data[i + b] = static_cast<uint8_t>(uint64_t(sample) >> (8 * b));
            }
            break;
        }
        default:
            break;  // a depth not known: played as it is
    }
}

uint64_t TAudioPlayWave::PlayedBytes() const {
    return Device_->PlayedBytes();
}

void TAudioPlayWave::KeepSoundWithPictures(int32_t frameSample) {
    const uint64_t align = Format_.BlockAlign;
    const double bytesPerMs = Format_.SamplesPerSec * align / 1000.0;
    // Queued sound that ends before the frame is all late: the lag below is then larger than
    // what is left, and all of it is dropped. Sound that ends more than a second after the frame
    // belongs to a later pass than the frame's.
    if (frameSample < 0 || QueuedEnd_ < 0 || !Device_->IsOpen() || align == 0 || bytesPerMs <= 0 ||
        QueuedEnd_ - frameSample > int64_t(Format_.SamplesPerSec))
        return;
    const uint64_t played = std::min(Device_->PlayedBytes(), Queued_);
    const double left = double(Queued_ - played);
    const double due = double(QueuedEnd_ - frameSample) * align;
    const double leadMs = (due - left) / bytesPerMs;
    const auto whole = [&](double ms) { return uint64_t(ms * bytesPerMs) / align * align; };
    if (leadMs > LeadLimitMs) {
        const uint64_t silence = whole(leadMs - TargetMs);
        Device_->InsertSilence(silence);
        SilenceInserted += silence;
    } else if (leadMs < -LagLimitMs) {
        SoundSkipped += Device_->Skip(whole(TargetMs - leadMs));
    }
}

void TAudioPlayWave::BlockDone(TWaveHdr* header) {
    Held_.erase(header);
}

void TAudioPlayWave::Stop() {
    if (!Device_->IsOpen()) return;
    Active = false;
    Queued_ = 0;
    QueuedEnd_ = -1;
    Device_->Reset();
    Device_->Close();
}

}  // namespace torvane
