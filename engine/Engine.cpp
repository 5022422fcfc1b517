/*
 * Wraps the engine proper (TBufferIO) and the handler of its window messages, and passes each of
 * the host's requests on to the engine. Every operation that can change the movie on show or the
 * play state calls CheckChanges after the engine returns, so the events hear of the change before
 * the host's call returns. Queries and the any-thread operations pass straight through. The
 * message handler is built on the engine and holds it by reference, so it is created after the
 * engine and destroyed before it.
 */
#include "engine/Engine.h"

#include "engine/AudioPlayWave.h"
#include "engine/BufferIO.h"
#include "sequence/RollsOrderLFN.h"

namespace torvane {

TEngine::TEngine(TMessagePoster* window, TTimerService& timers,
                 std::unique_ptr<TAudioPlayWave> audio, TEngineEvents* events)
    : Io_(std::make_unique<TBufferIO>(window, timers, std::move(audio))) {
    // SetEvents must come before the first movie; nothing can have started one yet at this point.
    Io_->SetEvents(events);
    // Starts with empty host handlers until SetMessageHandlers replaces this handler.
    Messages_ = std::make_unique<TEngineMessages>(*Io_, TEngineMessages::THandlers{});
}

// Members are destroyed in reverse order, so Messages_, which refers to *Io_, goes before Io_.
TEngine::~TEngine() = default;

void TEngine::CheckChanges() {
    Io_->CheckChanges();
}

void TEngine::SetMessageHandlers(TEngineMessages::THandlers handlers) {
    Messages_ = std::make_unique<TEngineMessages>(*Io_, std::move(handlers));
}

bool TEngine::Handle(const TWindowMessage& message) {
    return Messages_->Handle(message);
}

TOpened TEngine::Open(const std::vector<std::string>& names, TOpenMode mode) {
    TOpened opened;
    // Appending starts nothing, so only Added is filled and no change is checked.
    if (mode == TOpenMode::AddOnly) {
        opened.Added = Io_->AddDropped(names);
        return opened;
    }
    opened = Io_->OpenDropped(names);
    CheckChanges();
    return opened;
}

std::unique_ptr<TRollsOrderLFN> TEngine::NewAddition() const {
    return Io_->NewAddition();
}

TOpened TEngine::Open(TRollsOrderLFN& addition, std::exception_ptr error, int32_t maxBlocks,
                      const std::vector<std::pair<int32_t, std::string>>& listSources) {
    TOpened opened;
    // The change check runs on both paths, so the events hear of a movie started from the partial
    // addition before the error is rethrown.
    try {
        opened = Io_->TakeAddition(addition, std::move(error), maxBlocks, listSources);
    } catch (...) {
        CheckChanges();  // what was added before the error is taken
        throw;
    }
    CheckChanges();
    return opened;
}

bool TEngine::Step(TStep step, int32_t maxBlocks) {
    bool started = false;
    switch (step) {
        case TStep::Current:
            started = Io_->StartSequence(maxBlocks);
            break;
        case TStep::First:
            started = Io_->StartFirstMovie();
            break;
        case TStep::Restart:
            started = Io_->RestartShownMovie();
            break;
        case TStep::Next:
        case TStep::Previous:
            // Previous steps backward; maxBlocks reaches only the Current command.
            started = Io_->StepMovie(step == TStep::Previous);
            break;
    }
    CheckChanges();
    return started;
}

bool TEngine::PlayEntry(int32_t position) {
    const bool started = Io_->PlayEntry(position);
    CheckChanges();
    return started;
}

bool TEngine::Seek(int32_t frame) {
    const bool done = Io_->SeekFrame(frame);
    CheckChanges();
    return done;
}

void TEngine::SetPaused(bool paused) {
    Io_->SetPaused(paused);
    CheckChanges();
}

bool TEngine::TogglePause() {
    const bool paused = Io_->TogglePause();
    CheckChanges();
    return paused;
}

void TEngine::StepFrame(TFrameStep step) {
    // Frame passes the rest of the held frame's time at once; Tick and KeyFrame both go to
    // StepFrames and differ only in its flag.
    switch (step) {
        case TFrameStep::Tick:
            Io_->StepFrames(false);
            break;
        case TFrameStep::Frame:
            Io_->StepWholeFrame();
            break;
        case TFrameStep::KeyFrame:
            Io_->StepFrames(true);
            break;
    }
    CheckChanges();
}

TPlayState TEngine::State() const {
    return Io_->State();
}

TEngine::TOnShow TEngine::OnShow() const {
    // Each field comes from its own call, so the snapshot is not read under one hold of the engine
    // lock, and the reader may move between the reads.
    TOnShow show;
    show.Count = Io_->MovieCount();
    show.Current = Io_->CurrentIndex();
    Io_->CurrentName(show.CurrentName);
    show.Shown = Io_->ShownIndex();
    show.ShownName = Io_->ShownName();
    show.Kind = Io_->MovieKind();
    show.Paused = Io_->IsPaused();
    return show;
}

TEngineOptions TEngine::Options() const {
    return Io_->Options();
}

bool TEngine::SetOptions(const TEngineOptions& options) {
    const bool restarted = Io_->SetOptions(options);
    CheckChanges();
    return restarted;
}

std::vector<TRollEntry> TEngine::Entries() const {
    return Io_->Entries();
}

int32_t TEngine::RemoveEntries(const std::vector<int32_t>& positions) {
    const int32_t removed = Io_->RemoveEntries(positions);
    CheckChanges();
    return removed;
}

bool TEngine::MoveEntry(int32_t from, int32_t to) {
    const bool moved = Io_->MoveEntry(from, to);
    CheckChanges();
    return moved;
}

TEngineStatistics TEngine::Statistics() const {
    return Io_->Statistics();
}

const TAudioPlayWave& TEngine::WaveOutput() const {
    return Io_->WaveOutput();
}

TLogBook& TEngine::LogBook() {
    return Io_->LogBook();
}

TFrameWait TEngine::WaitForFrame(std::chrono::milliseconds timeout) {
    return Io_->WaitForFrame(timeout);
}

void TEngine::StopTicking() {
    Io_->StopTicking();
}

void TEngine::SetOnTake(std::function<void(const TFrameFacts& frame)> onTake) {
    Io_->SetOnTake(std::move(onTake));
}

std::array<std::array<uint8_t, 3>, PanelColours> TEngine::ImgColours() const {
    return Io_->ImgColours();
}

uint8_t TEngine::MovieKind() const {
    return Io_->MovieKind();
}

float TEngine::AviMovieRate(int32_t sequenceIndex) const {
    return Io_->AviMovieRate(sequenceIndex);
}

// There is no CheckChanges here: this may run on any thread, while the change check belongs to the
// window thread.
void TEngine::PauseForError() {
    Io_->PauseForError();
}

}  // namespace torvane
