#pragma once
// TStretchWindow: the player window. It creates and owns the playback engine, turns the menu's
// commands and the key table's keys into calls on the engine, the ring, the sequence, the logbook
// and the statistic window, keeps the view options, shows the movie and the play state in its
// caption and receives the engine's messages (through its message queue, drained on the window
// thread). The scene itself is drawn by TFramePresenter in TPlayerView.
//
// The window calls one engine operation per command and learns of changes of the movie on screen
// and of the play state through the engine's change handler (then PlayerStateChanged).
//
// Threads: everything runs on the window thread except PauseForError, which the tick's drawing
// calls on the timer thread too, and the engine's picture listener (the picture kept for paints,
// the view's FrameTaken) on the timer thread.
//
// Ownership and order: the window owns its message queue, its timer service (unless one is
// given), the presenter and the engine; the engine is freed first when the window is destroyed,
// so that no timer or reader thread outlives what they use. The statistic and logbook windows are
// freed before the engine.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QTimer>

class QLabel;
class QSlider;

#include "engine/Engine.h"
#include "engine/EngineEvents.h"
#include "engine/EngineMessages.h"
#include "output/OutputSettings.h"
#include "platform/TimerService.h"
#include "platform/qt/CommandMenu.h"
#include "platform/qt/ScreenSaverInhibitor.h"
#include "platform/qt/WindowPoster.h"
#include "player/KeyTranslator.h"
#include "player/MovieLengths.h"
#include "player/OpenDialog.h"
#include "player/PlayerView.h"
#include "player/ShownPicture.h"
#include "presentation/DefaultSize.h"
#include "presentation/FramePresenter.h"
#include "presentation/FrameSource.h"
#include "resources/Books.h"

namespace torvane {

class TStatisticWindow;
class TLogbookWindow;
class TPanelOutput;
class TShow;
class TWebServer;
struct TWebOptions;
class TPanelOutputDialog;
class TPlaylistWindow;
class TShortcutsDialog;
class TRollsOrderLFN;

struct TStretchWindowSetup {
    TTimerService* Timers = nullptr;  // null: the window's own periodic timers; must outlive it
    std::span<const uint8_t> Books = BooksResource();  // the background picture
};

class TStretchWindow : public QMainWindow, public TFrameSource {
    Q_OBJECT
  public:
    static constexpr const char* InitialCaption = "Torvane Player";
    static constexpr const char* AboutCaption = "About Torvane Player";
    // The largest block limit of the open-movie entry (an IMG movie has at most 255 blocks).
    static constexpr int32_t MaxOpenBlocks = 255;

    explicit TStretchWindow(TStretchWindowSetup setup = {});
    ~TStretchWindow() override;

    // Options kept by the window (the others live in the engine, the sequence and the logbook).
    bool AlwaysOnTop = false;
    bool SleepWhenIdle = true;  // toggled and checked; nothing reads it
    int DefaultWidth = 0;       // outer size set by SetDefaultSize
    int DefaultHeight = 0;

    TEngine* Engine() const { return Engine_; }
    TShow& Show() { return *Show_; }

    // The panel output (Options > Panel output...): feeds the frames the tick takes to the
    // configured panels. configPath: where the dialog saves the settings (empty: nowhere).
    void SetPanelOutput(const TOutputSettings& settings, const std::string& configPath);
    const TOutputSettings& PanelSettings() const { return PanelSettings_; }
    TPanelOutput& PanelOutput();
    // Opens the Panel output dialog (modal); the chosen settings apply and are saved on OK.
    void ShowPanelOutputDialog();
    // Configures the output unless it already feeds exactly these targets.
    void ConfigurePanels(const std::vector<TOutputTarget>& targets);
    TFramePresenter& Presenter() { return *Presenter_; }
    TPlayerView& View() { return *View_; }
    TCommandMenu& Menu() { return *Menu_; }
    TWindowPoster& Poster() { return *Poster_; }
    TLogbookWindow* Logbook() const { return Logbook_.get(); }

    void CheckItem(int command, bool checked) { Menu_->CheckItem(command, checked); }
    // Sets every check mark from the state it shows (the engine's options, the window's own).
    void ShowOptionState();
    // Opens the sequence's current movie; true (after MovieChanged) when it plays.
    bool StartPlaying(int32_t maxBlocks);
    // Repaints the scene and shows the caption.
    void MovieChanged();
    // name: the movie's full name, or null for none (then the contact line).
    void UpdateCaption(const std::string* name, int32_t pause);
    void SetDefaultSize();
    // A command number from the menu or the key table: 100..150 go to the window's own handlers
    // (those without one do nothing) and give true; other numbers are not the window's (false).
    bool DispatchCommand(int command);
    // A message taken from the window's queue.
    void HandleMessage(const TWindowMessage& message);
    // Files dropped on the window or named on the command line: added to the sequence with
    // Number 1, 2, ... in the given order, replacing it (Replace on open) only when they added
    // entries and the first movie opens (TEngine::Open); when any was added and the
    // window is not always on top, the window comes to the front. What was opened and refused.
    TOpened DropFiles(const std::vector<std::string>& names);
    // The names chosen in the open dialog (see player/OpenDialog.h): added to the sequence like
    // DropFiles, then the current movie starts; the window stays where it is.
    void OpenNames(const TDialogNames& names);
    // The open-movie entry, for another component of the program. With maxBlocks 1..255: the
    // window becomes always on top, the background picture goes off, the name is added alone
    // (after a clearing when Replace on open is on) and the current movie starts with at most
    // maxBlocks blocks of an IMG movie; true when it plays. Other maxBlocks: false, and nothing
    // changes. Window thread.
    bool OpenMovie(const std::string& name, int32_t maxBlocks);
    // A message handled at once, with its result. WM_OPENMOVIE: wParam the block limit, lParam the
    // address of a NUL-terminated name that stays valid during the call; the result is 1 when the
    // movie plays, else 0. Other messages go to HandleMessage, result 0. Any thread: from another
    // thread the call waits while the window thread handles the message (the window must outlive
    // the call, and the window thread must be running its event loop).
    intptr_t SendMessage(const TWindowMessage& message);
    // Closing while the panel output is on (Esc, the close button, Exit) asks first whether to
    // end the show (player/EndShowQuestion.h); without output the window closes at once.
    bool PanelOutputOn() const { return PanelsConfigured_ && !PanelTargets_.empty(); }
    // Closes the window without asking (a signal to end the program): the show ends as on any
    // close, the panel blanked and the streams ended when the window is freed.
    void EndShow();
    // Serves the show's web page and API (web/WebServer.h) on a thread of its own until the window
    // goes; false with error when it cannot listen or has no token. Window thread, once.
    bool StartWebPage(const TWebOptions& options, std::string& error);
    // Where the page is and where its token is kept ("http://127.0.0.1:8080/; token in FILE").
    std::string WebPageNote() const;
    // While a movie plays and is not paused the screen saver is kept from starting.
    bool ScreenSaverSuppressed() const;

    // Full screen: the scene alone on the screen the window is on, without frame, menu and
    // status line; the mouse pointer hides after PointerHideMs without movement. Esc leaves it
    // first.
    static constexpr int PointerHideMs = 2000;
    void SetFullScreen(bool on);
    bool FullScreen() const { return FullScreen_; }
    bool PointerHidden() const;

    // Where the movie on screen stands: its frame of all frames (1..Frames) and its time of its
    // length at the current tick rate, running on tick by tick through a held frame. Name empty:
    // nothing on screen; Measured false: the movie's length is not known (it could not be read).
    struct TShownPosition {
        std::string Name;
        int32_t Frame = 0;
        int32_t Frames = 0;
        int64_t StartUs = 0;
        int64_t LengthUs = 0;
        bool Measured = false;
    };
    TShownPosition ShownPosition();
    // The status line's text for the movie on screen.
    std::string StatusText();
    QLabel* StatusLine() const { return Status_; }
    // The measured lengths of movies (shared by the status line, the playlist and the bus).
    TMovieLengths& Lengths() { return Lengths_; }
    TPlaylistWindow* Playlist() const { return Playlist_.get(); }
    // Plays the sequence's entry at a position from its first frame (the playlist's
    // double-click); true when it plays.
    bool PlayEntry(int32_t position);

    // Seeking in the movie on screen (the position slider, the keys, the bus): frame 1..Frames
    // (clamped to the movie's measure when it is known), or a time after its start. Paused, the
    // frame is on screen when the call returns. False when nothing is on screen or the movie
    // does not open.
    bool SeekToFrame(int32_t frame);
    bool SeekToUs(int64_t us);
    // The position slider under the scene: 1..Frames of the movie on screen; dragging seeks.
    QSlider* SeekSlider() const { return Seek_; }
    // The sound's level, 0..1 (kept for the run), and muting; the wave output scales AVI sound
    // by it from the next block on.
    static constexpr double VolumeStep = 0.05;
    double Volume() const { return Volume_; }
    void SetVolume(double volume);
    bool Muted() const { return Muted_; }
    void SetMuted(bool muted);

  signals:
    // The movie on screen or the play state changed (TEngineEvents' change bits); emitted on the
    // window thread after the caption was updated. Other faces of the player (remote control)
    // follow the engine through it.
    void PlayerStateChanged(uint32_t changes);

  public:
    // The caption's text for a name (null: none) and a pause value.
    static std::string CaptionText(const std::string* name, int32_t pause);
    // Whether the window has its default outer width (and height).
    bool HasDefaultWidth() const;
    bool HasDefaultSize() const;

    // TFrameSource, on the pictures the engine hands out: the picture on show (window thread).
    const TTickPicture* PictureForPaint() override;
    void PauseForError() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The platform reports window states late: a state that no longer matches the full-screen
    // option (after quick toggles) is set again.
    void changeEvent(QEvent* event) override;
    // Local files dragged from a file manager (text/uri-list) are taken; other URLs are ignored.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void InitWindow(TTimerService* timers);
    void FormCreate();
    void DetectPaletteDevice();
    bool TranslateKey(QObject* receiver, const QKeyEvent& key);
    struct TCommandRow;
    static std::span<const TCommandRow> CommandTable();
    void Command(int command);
    void MakeMovie();
    void ToggleGamma();
    void ToggleLogging();
    void CheckMovie();
    TEngineMessages::THandlers MessageHandlers();
    void ChangeMovie(int command);
    void ChangeFrameRate(int command);
    void TogglePause();
    void ToggleStretch();
    void ToggleBackground();
    void ToggleAlwaysOnTop();
    void Escape();
    void ShowStatistic();
    void ShowLogbook();
    void ShowPlaylist();
    void ShowAbout();
    void ShowShortcuts();
    void UpdateStatus();
    void PointerMoved();
    void HidePointer();
    void OpenDialog();
    intptr_t SendHere(const TWindowMessage& message);
    // Runs an operation under the window thread's general error handling: an error reading a
    // list file or writing the log file ends it and is shown in a box.
    template <typename F>
    void Guarded(F&& operation);
    // Expands names with `add` off the window thread (player/AdditionRunner.h), then has the
    // engine take the addition and start (TEngine::Open). Cancelled: nothing changes.
    TOpened AddAndStart(const std::function<void(TRollsOrderLFN&)>& add, int32_t maxBlocks);
    void ReportError(const std::string& text);
    void UpdateScreenSaver();
    void CaptureShown(const TTickPicture& picture);
    // The caption of the movie on screen and the play state.
    void ShowCaption();
    // The engine's change handler (window thread).
    void EngineChanged(uint32_t changes);

    TKeyTranslator Keys_;
    TDefaultSize Default_;  // from the last SetDefaultSize
    int DefaultMenuHeight_ = 0;
    int DefaultStatusHeight_ = 0;
    std::unique_ptr<TWindowPoster> Poster_;       // outlives the engine
    std::unique_ptr<TTimerService> OwnTimers_;    // outlives the engine
    std::unique_ptr<TFramePresenter> Presenter_;  // outlives the engine
    TPlayerView* View_ = nullptr;                 // the central widget
    std::unique_ptr<TCommandMenu> Menu_;
    std::unique_ptr<TStatisticWindow> Statistic_;  // freed before the engine
    std::unique_ptr<TLogbookWindow> Logbook_;      // freed before the engine
    TOutputSettings PanelSettings_;
    std::string PanelConfigPath_;
    TPanelOutputDialog* PanelDialog_ = nullptr;  // while the dialog is open
    QString PanelReport_;                        // the sender's last report
    std::vector<TOutputTarget> PanelTargets_;    // what the output was configured with last
    bool PanelsConfigured_ = false;
    std::unique_ptr<TPlaylistWindow> Playlist_;  // freed before the engine
    std::unique_ptr<TShortcutsDialog> Shortcuts_;
    QLabel* Status_ = nullptr;  // the status line; owned by the status bar
    QTimer StatusTimer_;
    QTimer PointerTimer_;  // full screen: hides the pointer after a while without movement
    bool FullScreen_ = false;
    bool PointerHidden_ = false;
    bool WasMaximized_ = false;  // the window's state before full screen
    QRect NormalGeometry_;       // and its place and size
    int32_t ShownFrame_ = 0;     // the frame number of the slot delivered last
    int32_t ShownHold_ = 0;      // and its hold (ticks)
    int32_t HeldTicks_ = 0;      // ticks it has been held since
    TMovieLengths Lengths_;
    TScreenSaverInhibitor ScreenSaver_;
    QTimer ScreenSaverTimer_;
    bool ErrorBoxOpen_ = false;  // ReportError's box is open
    bool EndAsked_ = false;      // the end-of-show question is open
    bool EndWithoutAsking_ = false;
    QSlider* Seek_ = nullptr;     // owned by the status bar
    bool SeekFollowing_ = false;  // the slider is being moved to the frame on screen
    double Volume_ = 1.0;
    bool Muted_ = false;
    void BuildSeekSlider();
    void FollowSeekSlider(const TShownPosition& position);
    void StepBack();
    void JumpSeconds(int seconds);
    void ApplyVolume();
    TShownPicture Shown_;  // the picture on show; outlives the engine
    // The show's host on the tick's thread: keeps and draws each picture taken; outlives the show.
    std::unique_ptr<TPictureEvents> Pictures_;
    // The show: engine, panel output and their wiring, composed as every program composes it.
    std::unique_ptr<TShow> Show_;
    TEngine* Engine_ = nullptr;        // the show's
    std::unique_ptr<TWebServer> Web_;  // stopped before the show ends
};

}  // namespace torvane
