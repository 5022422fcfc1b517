#include "engine/AudioPlayWave.h"

#include <utility>

#include "platform/av/SdlWaveDevice.h"

namespace torvane {

TAudioPlayWave::TAudioPlayWave(std::unique_ptr<TWaveDevice> device)
    : Device_(device ? std::move(device) : std::make_unique<TSdlWaveDevice>()) {}

TAudioPlayWave::~TAudioPlayWave() {
    Stop();
}

bool TAudioPlayWave::Start(TMessagePoster* window, const TWaveFormatEx* format) {
    if (Active) Stop();
    if (!OpenDevice(window, format)) return false;
    Active = true;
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
    if (!Device_->Write(header)) return false;  // the block is freed on return
    Held_.emplace(header, std::move(block));
    Active = true;
    return true;
}

uint64_t TAudioPlayWave::PlayedBytes() const {
    return Device_->PlayedBytes();
}

void TAudioPlayWave::BlockDone(TWaveHdr* header) {
    Held_.erase(header);
}

void TAudioPlayWave::Stop() {
    if (!Device_->IsOpen()) return;
    Active = false;
    Device_->Reset();
    Device_->Close();
}

}  // namespace torvane
