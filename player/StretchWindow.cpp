#include "player/StretchWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "common/DiagnosticOutput.h"
#include "engine/AudioPlayWave.h"
#include "logs/LogBook.h"
#include "output/InstallationCid.h"
#include "output/PanelOutput.h"
#include "platform/MessageBoxService.h"
#include "platform/PathParts.h"
#include "platform/PosixTimerService.h"
#include "platform/WindowMessages.h"
#include "platform/audio/SdlWaveDevice.h"
#include "player/AdditionRunner.h"
#include "player/CheckReportWindow.h"
#include "player/EndShowQuestion.h"
#include "player/ExportJob.h"
#include "player/FailureBox.h"
#include "player/LogbookWindow.h"
#include "player/MakeMovieDialog.h"
#include "player/PanelOutputDialog.h"
#include "player/PlaylistWindow.h"
#include "player/ShortcutsDialog.h"
#include "player/StatisticWindow.h"
#include "resources/Commands.h"
#include "resources/MenuTable.h"
#include "resources/StringTable.h"
#include "sequence/NameKind.h"
#include "sequence/RollsOrderLFN.h"
#include "show/Show.h"
#include "web/WebServer.h"

namespace torvane {
namespace {

// A menu's option toggle: the engine's option flips, the others stay.
void ToggleOption(TEngine& engine, bool TEngineOptions::*option) {
    TEngineOptions options = engine.Options();
    options.*option = !(options.*option);
    engine.SetOptions(options);
}

constexpr std::size_t MaxStateWord = 14;
constexpr std::size_t MaxNamePart = 126;
constexpr std::size_t MaxCaption = 127;

// Cuts UTF-8 text to at most limit bytes without splitting a character.
std::string CutText(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// The local files among the URLs of a drag, in their order, in the file system's encoding.
std::vector<std::string> LocalFiles(const QMimeData& data) {
    std::vector<std::string> names;
    if (!data.hasUrls()) return names;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) names.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return names;
}

// A drop only names files: it is taken as a copy, so that the source never deletes what it
// offered for moving.
void AcceptAsCopy(QDropEvent& event) {
    if (event.possibleActions() & Qt::CopyAction) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.acceptProposedAction();
    }
}

// Keeps the wait cursor up while it lives.
class TWaitCursor {
  public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TStretchWindow::TStretchWindow(TStretchWindowSetup setup) {
    setWindowTitle(QString::fromUtf8(InitialCaption));
    Poster_ =
        std::make_unique<TWindowPoster>([this](const TWindowMessage& m) { HandleMessage(m); });
    // The background picture gives the panel's place and the picture's size.
    Presenter_ = std::make_unique<TFramePresenter>(*this, setup.Books);
    Presenter_->CrossWhenEmpty = false;  // the empty scene carries the hint how to open movies
    View_ = new TPlayerView(*Presenter_, this);
    setCentralWidget(View_);
    BuildSeekSlider();
    statusBar()->setSizeGripEnabled(false);
    View_->setMouseTracking(true);  // full screen: a moving pointer shows again
    setAcceptDrops(true);           // files dropped anywhere on the window
    menuBar()->setNativeMenuBar(false);
    InitWindow(setup.Timers);
    FormCreate();
}

void TStretchWindow::InitWindow(TTimerService* timers) {
    Presenter_->StretchToWindow = true;
    DetectPaletteDevice();
    SetDefaultSize();
    if (!timers) {
        OwnTimers_ = std::make_unique<TPosixTimerService>();
        timers = OwnTimers_.get();
    }
    TShow::TSetup show;
    show.Window = &Poster_->Queue();
    show.Timers = timers;
    show.Audio = std::make_unique<TAudioPlayWave>(std::make_unique<TSdlWaveDevice>());
    show.PanelReport = [this](const std::string& message) {
        // From the sender thread: reported once per panel, on the terminal and in the dialog.
        std::fprintf(stderr, "torvane: %s\n", message.c_str());
        QMetaObject::invokeMethod(
            this,
            [this, text = QString::fromStdString(message)] {
                PanelReport_ = text;
                if (PanelDialog_) PanelDialog_->ShowReport(text);
            },
            Qt::QueuedConnection);
    };
    Show_ = std::make_unique<TShow>(std::move(show));
    Engine_ = &Show_->Engine();
    // The tick uses what lives until the engine's timer has been stopped (see the destructor).
    Pictures_ = std::make_unique<TPictureEvents>(
        [this](const TTickPicture& picture) { CaptureShown(picture); });
    Show_->AddEventsHost(Pictures_.get());
    Show_->SetChangeListener([this](uint32_t changes) { EngineChanged(changes); });
    Show_->SetMessageHandlers(MessageHandlers());
    Show_->SetFailureListener(ShowFailureBox);
}

TPanelOutput& TStretchWindow::PanelOutput() {
    return Show_->Output();
}

void TStretchWindow::FormCreate() {
    Menu_ = std::make_unique<TCommandMenu>(*menuBar(), MenuMIVO,
                                           [this](int command) { DispatchCommand(command); });
    SetDefaultSize();  // again, now that the menu bar has its height
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, &TStretchWindow::ShowOptionState);
    ShowOptionState();
    qApp->installEventFilter(this);
    connect(&ScreenSaverTimer_, &QTimer::timeout, this, &TStretchWindow::UpdateScreenSaver);
    ScreenSaverTimer_.start(1000);
    connect(&StatusTimer_, &QTimer::timeout, this, &TStretchWindow::UpdateStatus);
    StatusTimer_.start(200);
    PointerTimer_.setSingleShot(true);
    connect(&PointerTimer_, &QTimer::timeout, this, &TStretchWindow::HidePointer);
    UpdateStatus();
}

TStretchWindow::~TStretchWindow() {
    if (Web_) {
        Show_->RefuseCalls();  // a request waiting for the window thread learns that it ends
        Web_.reset();
    }
    // No tick may run past this point: it draws into the view and reads the engine, both of
    // which go below (and Engine_ reads null while the engine's destructor runs).
    Engine_->StopTicking();
    Shown_.Clear();
    qApp->removeEventFilter(this);
    Statistic_.reset();
    Logbook_.reset();
    Playlist_.reset();
    Shortcuts_.reset();
    Show_.reset();  // the timer and the reader stop, the panel is blanked, the streams end
    Engine_ = nullptr;
    ScreenSaver_.SetInhibited(false);
}

void TStretchWindow::DetectPaletteDevice() {
    const QScreen* s = screen();
    Presenter_->PaletteDevice = s && s->depth() <= 8;
}

// --- Frame source -------------------------------------------------------------------------

// The tick's picture listener: the picture is kept until the next one is taken (a frame without
// a picture leaves the last picture on show), and drawn at once.
void TStretchWindow::CaptureShown(const TTickPicture& picture) {
    Shown_.Capture(picture);
    View_->FrameTaken(picture);
}

// A paint on the window thread draws the whole picture on show.
const TTickPicture* TStretchWindow::PictureForPaint() {
    return Shown_.ForPaint();
}

void TStretchWindow::PauseForError() {
    if (Engine_) Engine_->PauseForError();
}

// --- Size and caption --------------------------------------------------------------------

// The default size is chosen for the screen the window is on and must fit the part of it a
// window may take, with the menu bar and the status line.
void TStretchWindow::SetDefaultSize() {
    const QScreen* s = screen();
    const QSize screenSize = s ? s->size() : QSize(640, 480);
    const QRect available = s ? s->availableGeometry() : QRect(QPoint(0, 0), screenSize);
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    TScreenMetrics metrics{screenSize.width(), screenSize.height(), frame.width() - client.width(),
                           frame.height() - client.height(), 0};
    metrics.AvailableWidth = available.width();
    metrics.AvailableHeight = available.height();
    metrics.ExtraHeight = statusBar()->isHidden() ? 0 : statusBar()->sizeHint().height();
    const TRect32& picture = Presenter_->PictureRect();
    const TDefaultSize size =
        ComputeDefaultSize(metrics, picture.Right, picture.Bottom, Presenter_->ShowBackground);
    metrics.MenuHeight = menuBar()->heightForWidth(size.ClientWidth);
    if (metrics.MenuHeight <= 0) metrics.MenuHeight = menuBar()->sizeHint().height();
    Default_ =
        ComputeDefaultSize(metrics, picture.Right, picture.Bottom, Presenter_->ShowBackground);
    DefaultMenuHeight_ = metrics.MenuHeight;
    DefaultStatusHeight_ = metrics.ExtraHeight;
    DefaultWidth = Default_.DefaultWidth;
    DefaultHeight = Default_.DefaultHeight;
    if (FullScreen_) return;  // taken when full screen is left
    // Kept on the available area (coordinates relative to its corner).
    TScreenMetrics area = metrics;
    area.ScreenWidth = available.width();
    area.ScreenHeight = available.height();
    const QRect outer = frame.translated(-available.topLeft());
    int left = 0, top = 0;
    const bool move =
        KeepOnScreen(area, {outer.left(), outer.top(), outer.right() + 1, outer.bottom() + 1},
                     Default_, left, top);
    resize(Default_.ClientWidth, Default_.ClientHeight + DefaultMenuHeight_ + DefaultStatusHeight_);
    if (move) this->move(left + available.left(), top + available.top());
}

bool TStretchWindow::HasDefaultWidth() const {
    return width() == Default_.ClientWidth;
}

bool TStretchWindow::HasDefaultSize() const {
    return HasDefaultWidth() &&
           height() == Default_.ClientHeight + DefaultMenuHeight_ + DefaultStatusHeight_;
}

std::string TStretchWindow::CaptionText(const std::string* name, int32_t pause) {
    const std::string state = CutText(pause < 0 ? strings::Pause : strings::Play, MaxStateWord);
    std::string part;
    if (name) {
        part = FileNamePart(*name);
    } else {
        part = CutText(strings::ContactLine, MaxNamePart);
    }
    return CutText(part + " [" + state + "]", MaxCaption);
}

void TStretchWindow::UpdateCaption(const std::string* name, int32_t pause) {
    setWindowTitle(QString::fromUtf8(CaptionText(name, pause)));
}

// The caption names the movie whose frame is on screen (the reader runs up to a ring ahead).
void TStretchWindow::ShowCaption() {
    const TEngine::TOnShow show = Engine_->OnShow();
    UpdateCaption(show.ShownName.empty() ? nullptr : &show.ShownName, show.Paused ? -1 : 0);
}

void TStretchWindow::MovieChanged() {
    View_->Invalidate(false);
    ShowCaption();
}

void TStretchWindow::EngineChanged(uint32_t changes) {
    // A pause after a drawing error leaves the caption as it is; Pause view shows its own.
    if (changes & TEngineEvents::ShownMovieChanged) ShowCaption();
    ShowOptionState();
    UpdateScreenSaver();
    emit PlayerStateChanged(changes);
}

bool TStretchWindow::StartPlaying(int32_t maxBlocks) {
    if (!Engine_->Step(TEngine::TStep::Current, maxBlocks)) return false;
    MovieChanged();
    return true;
}

// --- Keys and commands --------------------------------------------------------------------

bool TStretchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (FullScreen_ && event->type() == QEvent::MouseMove) PointerMoved();
    if (event->type() == QEvent::KeyPress && TranslateKey(watched, *static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TStretchWindow::TranslateKey(QObject* receiver, const QKeyEvent& key) {
    // A menu, a message box or a dialog runs its own loop: the key table waits for it.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return false;
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    if (!widget) return false;
    int command = Keys_.VirtualKeyCommand(key);
    // Esc in another of the player's windows (a report, the playlist, the statistic) closes that
    // window only; the show goes on.
    if (command == cmEscape && widget->window() != this) {
        widget->window()->close();
        return true;
    }
    // Character entries act only while the player window has the focus.
    if (command == 0 && widget->window() == this) command = Keys_.CharacterCommand(key);
    if (command == 0) return false;
    DispatchCommand(command);
    return true;
}

bool TStretchWindow::DispatchCommand(int command) {
    if (command < cmFirstOwn || command > cmLastOwn) return false;
    Guarded([&] { Command(command); });
    ShowOptionState();
    UpdateScreenSaver();
    return true;
}

template <typename F>
void TStretchWindow::Guarded(F&& operation) {
    try {
        operation();
    } catch (const std::exception& error) {
        ReportError(error.what());
    }
}

// A box runs an event loop, which goes on delivering frames (and with them, say, the log's write
// errors). An error that comes up while one of the player's boxes is open goes to the diagnostic
// output instead of opening a box inside the box; so does the same error again while its box is
// open.
void TStretchWindow::ReportError(const std::string& text) {
    const bool boxOpen =
        ErrorBoxOpen_ || qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
    if (boxOpen) {
        DiagWriteLine(std::string(InitialCaption) + ": " + text);
        return;
    }
    ErrorBoxOpen_ = true;
    ShowBox(text, InitialCaption, MB_ICONERROR);
    ErrorBoxOpen_ = false;
}

// The window's commands: what each does and, for an item with a check mark, the state the mark
// shows. The marks are read from their state (most of it the engine's) after every command, when
// the engine reports a change and when a menu opens; no command sets a mark itself.
struct TStretchWindow::TCommandRow {
    int Command;
    void (*Run)(TStretchWindow& window, int command);
    bool (*Checked)(const TStretchWindow& window);  // null: the item has no check mark
};

std::span<const TStretchWindow::TCommandRow> TStretchWindow::CommandTable() {
    using W = TStretchWindow;
    static constexpr TCommandRow rows[] = {
        {cmOpen, [](W& w, int) { w.OpenDialog(); }, nullptr},
        {cmMakeMovie, [](W& w, int) { w.MakeMovie(); }, nullptr},
        {cmExportVideo, [](W& w, int) { ExportVideo(w); }, nullptr},
        {cmCheckMovie, [](W& w, int) { w.CheckMovie(); }, nullptr},
        {cmFirstFrame,
         [](W& w, int) {
             if (w.Engine_->Step(TEngine::TStep::Restart)) w.MovieChanged();
         },
         nullptr},
        {cmNextFrame,
         [](W& w, int) {
             // Paused, each press shows the movie's next frame, however long the frame on show
             // is held; playing, it is one tick.
             w.Engine_->StepFrame(w.Engine_->OnShow().Paused ? TEngine::TFrameStep::Frame
                                                             : TEngine::TFrameStep::Tick);
         },
         nullptr},
        {cmNextKeyFrame, [](W& w, int) { w.Engine_->StepFrame(TEngine::TFrameStep::KeyFrame); },
         nullptr},
        {cmPreviousFrame, [](W& w, int) { w.StepBack(); }, nullptr},
        {cmSecondForward, [](W& w, int) { w.JumpSeconds(1); }, nullptr},
        {cmSecondBack, [](W& w, int) { w.JumpSeconds(-1); }, nullptr},
        {cmVolumeUp, [](W& w, int) { w.SetVolume(w.Volume_ + VolumeStep); }, nullptr},
        {cmVolumeDown, [](W& w, int) { w.SetVolume(w.Volume_ - VolumeStep); }, nullptr},
        {cmMute, [](W& w, int) { w.SetMuted(!w.Muted_); }, [](const W& w) { return w.Muted_; }},
        {cmPauseView, [](W& w, int) { w.TogglePause(); },
         [](const W& w) { return w.Engine_->OnShow().Paused; }},
        {cmFirstMovie,
         [](W& w, int) {
             if (w.Engine_->Step(TEngine::TStep::First)) w.MovieChanged();
         },
         nullptr},
        {cmPreviousMovie, [](W& w, int command) { w.ChangeMovie(command); }, nullptr},
        {cmNextMovie, [](W& w, int command) { w.ChangeMovie(command); }, nullptr},
        {cmExit, [](W& w, int) { w.close(); }, nullptr},
        {cmSleepWhenIdle, [](W& w, int) { w.SleepWhenIdle = !w.SleepWhenIdle; },
         [](const W& w) { return w.SleepWhenIdle; }},
        {cmWriteLog, [](W& w, int) { w.ToggleLogging(); },
         [](const W& w) { return w.Engine_->LogBook().IsOpen(); }},
        {cmPanelOutput, [](W& w, int) { w.ShowPanelOutputDialog(); }, nullptr},
        {cmForward, [](W& w, int) { ToggleOption(*w.Engine_, &TEngineOptions::Backward); },
         [](const W& w) { return !w.Engine_->Options().Backward; }},
        {cmReplaceOnOpen,
         [](W& w, int) { ToggleOption(*w.Engine_, &TEngineOptions::ReplaceOnOpen); },
         [](const W& w) { return w.Engine_->Options().ReplaceOnOpen; }},
        {cm50Fps, [](W& w, int command) { w.ChangeFrameRate(command); }, nullptr},
        {cm55Fps, [](W& w, int command) { w.ChangeFrameRate(command); }, nullptr},
        {cmFileBuffering,
         [](W& w, int) { ToggleOption(*w.Engine_, &TEngineOptions::FileBuffering); },
         [](const W& w) { return w.Engine_->Options().FileBuffering; }},
        {cmGammaCorrection, [](W& w, int) { w.ToggleGamma(); },
         [](const W& w) { return w.Engine_->Options().Gamma; }},
        {cmRefresh, [](W& w, int) { w.View_->Invalidate(true); }, nullptr},
        {cmBackgroundPicture, [](W& w, int) { w.ToggleBackground(); },
         [](const W& w) { return w.Presenter_->ShowBackground.load(); }},
        {cmStretchToWindow, [](W& w, int) { w.ToggleStretch(); },
         [](const W& w) { return w.Presenter_->StretchToWindow.load(); }},
        {cmAlwaysOnTop, [](W& w, int) { w.ToggleAlwaysOnTop(); },
         [](const W& w) { return w.AlwaysOnTop; }},
        {cmDefaultSize, [](W& w, int) { w.SetDefaultSize(); }, nullptr},
        {cmFullScreen, [](W& w, int) { w.SetFullScreen(!w.FullScreen_); },
         [](const W& w) { return w.FullScreen_; }},
        {cmStatistic, [](W& w, int) { w.ShowStatistic(); }, nullptr},
        {cmLogbook, [](W& w, int) { w.ShowLogbook(); }, nullptr},
        {cmPlaylist, [](W& w, int) { w.ShowPlaylist(); }, nullptr},
        {cmAbout, [](W& w, int) { w.ShowAbout(); }, nullptr},
        {cmShortcuts, [](W& w, int) { w.ShowShortcuts(); }, nullptr},
        {cmMinimize,
         [](W& w, int) {
             QMetaObject::invokeMethod(&w, &QWidget::showMinimized, Qt::QueuedConnection);
         },
         nullptr},
        {cmEscape, [](W& w, int) { w.Escape(); }, nullptr},
    };
    return rows;
}

// Commands without a row (100 and 128..150 but those above) do nothing.
void TStretchWindow::Command(int command) {
    for (const TCommandRow& row : CommandTable()) {
        if (row.Command == command) {
            row.Run(*this, command);
            return;
        }
    }
}

void TStretchWindow::ShowOptionState() {
    if (!Menu_ || !Engine_) return;
    for (const TCommandRow& row : CommandTable())
        if (row.Checked) Menu_->CheckItem(row.Command, row.Checked(*this));
}

void TStretchWindow::MakeMovie() {
    // The new movie then opens as a chosen file would.
    if (const auto made = MakeImgMovie(this)) OpenNames(DialogNames({1, *made}));
}

void TStretchWindow::ToggleGamma() {
    ToggleOption(*Engine_, &TEngineOptions::Gamma);
    Shown_.ReplaceColours(Engine_->ImgColours());
    View_->Invalidate(true);
    View_->UpdateNow();
}

void TStretchWindow::ToggleLogging() {
    TLogBook& log = Engine_->LogBook();
    if (!log.SetLogging(!log.IsOpen()) && !log.OpenError().empty())
        ShowBox(log.OpenError(), InitialCaption, MB_ICONERROR);
}

void TStretchWindow::CheckMovie() {
    // With more than one movie open, the whole sequence, each movie on its own.
    const TEngine& engine = *Engine_;
    const std::vector<TRollEntry> movies = engine.Entries();
    if (movies.size() > 1) {
        TCheckReportWindow::ShowForSequence(this, movies, engine.Options().Gamma);
        return;
    }
    const TEngine::TOnShow show = engine.OnShow();
    const std::string name = show.ShownName.empty() ? show.CurrentName : show.ShownName;
    TCheckReportWindow::ShowFor(this, name, engine.Options().Gamma);
}

void TStretchWindow::SetPanelOutput(const TOutputSettings& settings,
                                    const std::string& configPath) {
    PanelSettings_ = settings;
    PanelConfigPath_ = configPath;
    ConfigurePanels(settings.Active());
}

void TStretchWindow::ConfigurePanels(const std::vector<TOutputTarget>& targets) {
    if (PanelsConfigured_ && targets == PanelTargets_) return;  // the streams go on unbroken
    PanelsConfigured_ = true;
    PanelTargets_ = targets;
    std::string note;
    const TCid cid = targets.empty() ? TCid{} : InstallationCid(TorvaneConfigFolder(), &note);
    if (!note.empty()) std::fprintf(stderr, "torvane: %s\n", note.c_str());
    Show_->Output().Configure(targets, cid);
}

void TStretchWindow::ShowPanelOutputDialog() {
    // The test pattern goes to the panels as the dialog shows them (edited, not yet applied,
    // even while the output is switched off), so that the wiring can be checked before OK.
    // While it is sent, the scene shows the pattern's step the sender sent last.
    TPanelOutputDialog* shown = nullptr;
    QTimer patternView;
    int patternShown = -1;
    connect(&patternView, &QTimer::timeout, this, [this, &patternShown] {
        const int step = Show_->Output().PatternStep();
        if (step < 0 || step == patternShown) return;
        patternShown = step;
        View_->SetPanelPicture(TPanelOutputDialog::PatternPicture(step));
    });
    TPanelOutputDialog dialog(
        PanelSettings_,
        [this, &shown, &patternView, &patternShown](bool on) {
            ConfigurePanels(on && shown ? shown->Settings().Targets : PanelSettings_.Active());
            Show_->Output().SetTestPattern(on);
            patternShown = on ? 0 : -1;
            View_->SetPanelPicture(on ? TPanelOutputDialog::PatternPicture(0) : QImage());
            if (on)
                patternView.start(TPanelOutput::PatternStepMs / 4);
            else
                patternView.stop();
        },
        this);
    shown = &dialog;
    PanelDialog_ = &dialog;
    dialog.ShowReport(PanelReport_);
    dialog.SetHealthSource([this] { return Show_->Output().Health(); });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    PanelDialog_ = nullptr;
    shown = nullptr;
    if (!accepted) return;
    const TOutputSettings chosen = dialog.Settings();
    SetPanelOutput(chosen, PanelConfigPath_);
    if (PanelConfigPath_.empty()) return;
    if (const TResult<void> written = chosen.Write(PanelConfigPath_); !written)
        ReportError("The panel output settings could not be saved: " + written.Failure().Line());
}

void TStretchWindow::ToggleStretch() {
    const bool on = !Presenter_->StretchToWindow;
    Presenter_->StretchToWindow = on;
    View_->Invalidate(!on);  // erase only when the scene shrinks back to its own size
}

void TStretchWindow::ToggleBackground() {
    const bool on = !Presenter_->ShowBackground;
    Presenter_->ShowBackground = on;
    if (HasDefaultSize()) SetDefaultSize();  // the default size depends on this option
    View_->Invalidate(true);
}

void TStretchWindow::TogglePause() {
    Engine_->TogglePause();
    ShowCaption();
}

void TStretchWindow::ChangeMovie(int command) {
    if (Engine_->Step(command == cmPreviousMovie ? TEngine::TStep::Previous : TEngine::TStep::Next))
        MovieChanged();
}

void TStretchWindow::ChangeFrameRate(int command) {
    TEngineOptions options = Engine_->Options();
    options.Rate = command == cm50Fps ? TTickRate::Rate50() : TTickRate::Rate55();
    if (!Engine_->SetOptions(options)) return;
    CheckItem(cm50Fps, command == cm50Fps);
    CheckItem(cm55Fps, command == cm55Fps);
}

void TStretchWindow::ToggleAlwaysOnTop() {
    AlwaysOnTop = !AlwaysOnTop;
    setWindowFlag(Qt::WindowStaysOnTopHint, AlwaysOnTop);
    show();  // changing the flag hides the window
}

void TStretchWindow::Escape() {
    if (FullScreen_) {
        SetFullScreen(false);  // a stray Esc never ends a show on full screen
    } else if (HasDefaultWidth()) {
        close();
    } else if (isMaximized()) {
        QMetaObject::invokeMethod(this, &QWidget::showNormal, Qt::QueuedConnection);
    } else {
        SetDefaultSize();
    }
}

void TStretchWindow::ShowStatistic() {
    if (Statistic_) {
        Statistic_->show();
        Statistic_->raise();
        Statistic_->activateWindow();
        return;
    }
    Statistic_ = std::make_unique<TStatisticWindow>();
    Statistic_->Statistics = [engine = Engine_] { return engine->Statistics(); };
    Statistic_->show();
}

void TStretchWindow::ShowLogbook() {
    if (!Logbook_)
        Logbook_ =
            std::make_unique<TLogbookWindow>([this] { return Engine_->LogBook().LogPath(); });
    Logbook_->Follow();
    Logbook_->show();
    Logbook_->raise();
    Logbook_->activateWindow();
}

void TStretchWindow::ShowPlaylist() {
    if (!Playlist_) Playlist_ = std::make_unique<TPlaylistWindow>(*this);
    Playlist_->Refresh();
    Playlist_->show();
    Playlist_->raise();
    Playlist_->activateWindow();
}

bool TStretchWindow::PlayEntry(int32_t position) {
    bool started = false;
    Guarded([&] {
        started = Engine_->PlayEntry(position);
        if (started) MovieChanged();
    });
    UpdateScreenSaver();
    return started;
}

// --- Full screen and the status line ---------------------------------------------------------

void TStretchWindow::SetFullScreen(bool on) {
    if (on == FullScreen_) return;
    FullScreen_ = on;
    ShowOptionState();
    QPalette palette = View_->palette();
    if (on) {
        WasMaximized_ = isMaximized();
        NormalGeometry_ = geometry();
        menuBar()->hide();
        statusBar()->hide();
        palette.setColor(QPalette::Window, Qt::black);  // beside the scene: black, not grey
        View_->setPalette(palette);
        // On the screen the window is on. A desktop without a window manager does not act on
        // the full-screen state: the window then takes the screen's area itself.
        const QScreen* s = screen();
        showFullScreen();
        if (s) setGeometry(s->geometry());
        PointerMoved();
    } else {
        View_->setPalette(QPalette());
        PointerTimer_.stop();
        if (PointerHidden_) {
            PointerHidden_ = false;
            View_->unsetCursor();
        }
        menuBar()->show();
        statusBar()->show();
        if (WasMaximized_) {
            showMaximized();
        } else {
            showNormal();
            if (NormalGeometry_.isValid()) setGeometry(NormalGeometry_);
        }
        UpdateStatus();
    }
    View_->Invalidate(true);
}

void TStretchWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || isFullScreen() == FullScreen_) return;
    QTimer::singleShot(0, this, [this] {
        if (isFullScreen() == FullScreen_) return;
        if (FullScreen_) {
            showFullScreen();
            if (const QScreen* s = screen()) setGeometry(s->geometry());
        } else if (WasMaximized_) {
            showMaximized();
        } else {
            showNormal();
            if (NormalGeometry_.isValid()) setGeometry(NormalGeometry_);
        }
    });
}

bool TStretchWindow::PointerHidden() const {
    return PointerHidden_;
}

void TStretchWindow::PointerMoved() {
    if (PointerHidden_) {
        PointerHidden_ = false;
        View_->unsetCursor();
    }
    if (FullScreen_) PointerTimer_.start(PointerHideMs);
}

void TStretchWindow::HidePointer() {
    if (!FullScreen_) return;
    PointerHidden_ = true;
    View_->setCursor(Qt::BlankCursor);
}

TStretchWindow::TShownPosition TStretchWindow::ShownPosition() {
    TShownPosition position;
    position.Name = Engine_->OnShow().ShownName;
    if (position.Name.empty()) return position;
    position.Frame = ShownFrame_;
    const std::optional<TMovieLength>& length =
        Lengths_.Get(position.Name, KindOfName(position.Name), Engine_->Options().Rate);
    if (!length) return position;
    position.Measured = true;
    position.Frames = length->Frames;
    // Frames count 1..N as users count them: an IMG movie numbers its last frame 0.
    if (position.Frame <= 0 && position.Frames > 0) position.Frame = position.Frames;
    position.LengthUs = length->LengthUs();
    position.StartUs = std::min(
        length->StartUs(position.Frame) + length->Rate.TicksToUs(HeldTicks_), position.LengthUs);
    return position;
}

std::string TStretchWindow::StatusText() {
    const TShownPosition position = ShownPosition();
    if (position.Name.empty()) return "No movie on screen";
    std::string text(FileNamePart(position.Name));
    if (!position.Measured)
        return text + "   frame " + std::to_string(position.Frame) + "   (length not known)";
    text += "   frame " + std::to_string(position.Frame) + " of " +
            std::to_string(position.Frames) + "   " + MinutesText(position.StartUs) + " of " +
            MinutesText(position.LengthUs) + "   at " +
            std::string(Engine_->Options().Rate.Name()) + " fps";
    return text;
}

void TStretchWindow::UpdateStatus() {
    if (FullScreen_ || !Status_) return;
    const TShownPosition position = ShownPosition();
    const QString text = QString::fromStdString(StatusText());
    if (Status_->text() != text) Status_->setText(text);
    FollowSeekSlider(position);
}

// --- Seeking and sound -----------------------------------------------------------------------

// The slider sits above the status text, both in the status bar, so that the default size counts
// it and full screen hides it with the status line.
void TStretchWindow::BuildSeekSlider() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Seek_ = new QSlider(Qt::Horizontal, box);
    Seek_->setObjectName(QStringLiteral("SeekSlider"));
    Seek_->setFocusPolicy(Qt::NoFocus);  // the keys stay the player's
    Seek_->setRange(1, 1);
    Seek_->setEnabled(false);
    Seek_->setToolTip(QStringLiteral("Position in the movie on screen"));
    Status_ = new QLabel(box);
    Status_->setObjectName(QStringLiteral("StatusLine"));
    layout->addWidget(Seek_);
    layout->addWidget(Status_);
    statusBar()->addWidget(box, 1);
    connect(Seek_, &QSlider::valueChanged, this, [this](int frame) {
        if (!SeekFollowing_) SeekToFrame(frame);
    });
}

void TStretchWindow::FollowSeekSlider(const TShownPosition& position) {
    if (!Seek_ || Seek_->isSliderDown()) return;  // the user's hand wins
    SeekFollowing_ = true;
    const bool known = position.Measured && position.Frames > 0;
    Seek_->setEnabled(known);
    Seek_->setRange(1, known ? position.Frames : 1);
    Seek_->setValue(known ? std::clamp(position.Frame, 1, position.Frames) : 1);
    SeekFollowing_ = false;
}

bool TStretchWindow::SeekToFrame(int32_t frame) {
    const TShownPosition position = ShownPosition();
    if (position.Name.empty() && Engine_->OnShow().Current <= 0) return false;
    if (position.Measured && position.Frames > 0) frame = std::min(frame, position.Frames);
    frame = std::max(frame, 1);
    bool done = false;
    Guarded([&] { done = Engine_->Seek(frame); });
    if (done) {
        // The frame on screen is the one asked for from here on (its slot may still be on its
        // way to the window), and the clock starts at its beginning.
        ShownFrame_ = frame;
        HeldTicks_ = 0;
    }
    UpdateStatus();
    return done;
}

bool TStretchWindow::SeekToUs(int64_t us) {
    const std::string name = Engine_->OnShow().ShownName;
    if (name.empty()) return false;
    const std::optional<TMovieLength>& length =
        Lengths_.Get(name, KindOfName(name), Engine_->Options().Rate);
    if (!length) return false;
    return SeekToFrame(length->FrameAtUs(us));
}

void TStretchWindow::StepBack() {
    const TShownPosition position = ShownPosition();
    if (position.Name.empty()) return;
    SeekToFrame(std::max(position.Frame - 1, 1));
}

void TStretchWindow::JumpSeconds(int seconds) {
    const TShownPosition position = ShownPosition();
    if (!position.Measured) return;
    SeekToUs(std::max<int64_t>(position.StartUs + int64_t{seconds} * 1'000'000, 0));
}

void TStretchWindow::SetVolume(double volume) {
    // Whole steps, so that up and down come back to the same level.
    Volume_ = std::clamp(std::round(volume / VolumeStep) * VolumeStep, 0.0, 1.0);
    ApplyVolume();
}

void TStretchWindow::SetMuted(bool muted) {
    Muted_ = muted;
    ApplyVolume();
}

void TStretchWindow::ApplyVolume() {
    TEngineOptions options = Engine_->Options();
    options.SoundLevel = Muted_ ? 0.0 : Volume_;
    Engine_->SetOptions(options);
    ShowOptionState();
    emit PlayerStateChanged(0);
}

void TStretchWindow::ShowShortcuts() {
    if (!Shortcuts_) Shortcuts_ = std::make_unique<TShortcutsDialog>(this);
    Shortcuts_->show();
    Shortcuts_->raise();
    Shortcuts_->activateWindow();
}

void TStretchWindow::ShowAbout() {
    ShowBox(std::string("Torvane Player\nVersion ") + TORVANE_VERSION +
                "\nPreviews movies made for the 64 x 40 pixel roof display panel.",
            AboutCaption, MB_ICONINFORMATION);
}

// --- Messages -----------------------------------------------------------------------------

void TStretchWindow::HandleMessage(const TWindowMessage& message) {
    Guarded([&] { Show_->Handle(message); });
}

// The caption follows the engine through its change handler; the status line reads the frame
// number of the slot delivered last; the statistic window counts the ticks.
TEngineMessages::THandlers TStretchWindow::MessageHandlers() {
    TEngineMessages::THandlers handlers;
    handlers.Draw = [this](const TFrameFacts& frame) {
        ShownFrame_ = frame.FrameNumber;
        ShownHold_ = frame.HoldCount;
        HeldTicks_ = 0;
    };
    handlers.Delivered = [this](const TFrameFacts&) {
        if (Statistic_) Statistic_->FrameTick(true);
    };
    handlers.Ticked = [this](bool held) {
        if (held && HeldTicks_ + 1 < ShownHold_) ++HeldTicks_;  // the clock runs through a hold
        if (held && Statistic_) Statistic_->FrameTick(false);
    };
    return handlers;  // a delivery's error goes to Guarded
}

void TStretchWindow::OpenDialog() {
    const std::unique_ptr<QFileDialog> dialog = CreateOpenDialog(this);
    if (dialog->exec() != QDialog::Accepted) {
        DiagWrite("0");  // cancelled: the dialog has no other error to report
        return;
    }
    std::vector<std::string> files;
    for (const QString& file : dialog->selectedFiles())
        files.push_back(QFile::encodeName(file).toStdString());
    OpenNames(DialogNames(files));
}

void TStretchWindow::OpenNames(const TDialogNames& names) {
    Guarded([&] {
        TWaitCursor wait;
        const auto add = [&](TRollsOrderLFN& order) {
            order.AddNames(names.Buffer, names.FileOffset);
        };
        if (AddAndStart(add, 0).Started) MovieChanged();
    });
    UpdateScreenSaver();
}

bool TStretchWindow::OpenMovie(const std::string& name, int32_t maxBlocks) {
    if (maxBlocks < 1 || maxBlocks > MaxOpenBlocks) return false;
    bool started = false;
    Guarded([&] {
        TWaitCursor wait;
        if (!AlwaysOnTop) ToggleAlwaysOnTop();
        if (Presenter_->ShowBackground) ToggleBackground();
        started =
            AddAndStart([&](TRollsOrderLFN& order) { order.AddNames(name, 0); }, maxBlocks).Started;
        if (started) MovieChanged();
    });
    ShowOptionState();  // always on top and the background may have changed
    UpdateScreenSaver();
    return started;
}

intptr_t TStretchWindow::SendMessage(const TWindowMessage& message) {
    if (thread() == QThread::currentThread()) return SendHere(message);
    intptr_t result = 0;
    QMetaObject::invokeMethod(
        this, [&] { result = SendHere(message); }, Qt::BlockingQueuedConnection);
    return result;
}

intptr_t TStretchWindow::SendHere(const TWindowMessage& message) {
    if (message.Message != WM_OPENMOVIE) {
        HandleMessage(message);
        return 0;
    }
    const auto* name = reinterpret_cast<const char*>(message.LParam);
    if (!name || message.WParam < 1 || message.WParam > MaxOpenBlocks) return 0;
    return OpenMovie(name, static_cast<int32_t>(message.WParam)) ? 1 : 0;
}

void TStretchWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (LocalFiles(*event->mimeData()).empty()) return;  // not ours: refused
    AcceptAsCopy(*event);
}

void TStretchWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> names = LocalFiles(*event->mimeData());
    if (names.empty()) return;
    AcceptAsCopy(*event);
    // The drop is finished first, so that the file manager does not wait for the movie to open
    // (or for an error box); the names are opened right after, on the window thread.
    QMetaObject::invokeMethod(
        this, [this, names = std::move(names)] { DropFiles(names); }, Qt::QueuedConnection);
}

TOpened TStretchWindow::DropFiles(const std::vector<std::string>& names) {
    TOpened opened;
    Guarded([&] {
        TWaitCursor wait;
        opened = AddAndStart([&](TRollsOrderLFN& order) { order.AddDropped(names); }, 0);
        if (opened.Added > 0 && !AlwaysOnTop) {
            raise();
            activateWindow();
        }
        if (opened.Started) MovieChanged();
    });
    UpdateScreenSaver();
    return opened;
}

TOpened TStretchWindow::AddAndStart(const std::function<void(TRollsOrderLFN&)>& add,
                                    int32_t maxBlocks) {
    const std::unique_ptr<TRollsOrderLFN> order = Engine_->NewAddition();
    const TAdditionRunner::TResult result = TAdditionRunner::Run(this, *order, add);
    if (result.Cancelled) return {};  // the user changed their mind: nothing changes
    return Engine_->Open(*order, result.Error, maxBlocks, result.ListSources);
}

// --- Screen saver and closing --------------------------------------------------------------

bool TStretchWindow::ScreenSaverSuppressed() const {
    if (!Engine_) return false;
    const TEngine::TOnShow show = Engine_->OnShow();
    return !show.Paused && show.Kind != rkNone;
}

void TStretchWindow::UpdateScreenSaver() {
    ScreenSaver_.SetInhibited(ScreenSaverSuppressed());
}

bool TStretchWindow::StartWebPage(const TWebOptions& options, std::string& error) {
    Web_ = StartWebServer(*Show_, options, error);
    return Web_ != nullptr;
}

std::string TStretchWindow::WebPageNote() const {
    return Web_ ? Web_->Url() + "; token in " + Web_->TokenFile() : std::string();
}

void TStretchWindow::EndShow() {
    EndWithoutAsking_ = true;
    // A box or dialog open on the window runs its own loop: it is left first (quit ends every
    // loop of the thread), and the window closes from the main loop.
    if (QApplication::activeModalWidget()) QCoreApplication::quit();
    close();
}

void TStretchWindow::closeEvent(QCloseEvent* event) {
    if (PanelOutputOn() && !EndWithoutAsking_) {
        // One question at a time: a close asked for while it is open waits for its answer.
        if (EndAsked_) {
            event->ignore();
            return;
        }
        EndAsked_ = true;
        const bool end = AskEndShow(this);
        EndAsked_ = false;
        // A signal while the question was open ends the show whatever the answer.
        if (!end && !EndWithoutAsking_) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        // The program ends with its main window, whatever other windows are open.
        if (Statistic_) Statistic_->hide();
        if (Logbook_) Logbook_->hide();
        QCoreApplication::quit();
    }
}

}  // namespace torvane
