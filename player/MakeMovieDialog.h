#pragma once
// File > "Make IMG movie...": a source is chosen (a video, an animated or still picture, or one
// picture of a numbered series), one small dialog asks for the output name, the tick rate, the
// fit, the dither, the colour table, the part of the source (start and duration), how long a
// still picture shows and the background colour (as `torvane-tool encode` does), and the movie is
// made on a worker thread behind a
// progress dialog that can cancel (a cancelled or failed encode leaves nothing behind).
//
// Threads: everything here runs on the window thread, except the encode and the check of the made
// movie, which run on the worker thread of a TProgressJob (player/ProgressJob.h). Ownership: the
// caller owns the dialogs it creates.

#include <optional>
#include <string>

#include <QDialog>
#include <QString>

#include "encoder/EncodeOptions.h"
#include "workflow/EncodeGuard.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace torvane {

class TMakeMovieDialog : public QDialog {
    Q_OBJECT

  public:
    // source: the chosen input file. The output name starts as the source's with ".img".
    TMakeMovieDialog(const QString& source, QWidget* parent = nullptr);

    // The choices, as options of an encode; Force when the user agreed to replace the output.
    TEncodeOptions Options() const;

    // For a name ending in a frame number before its extension ("walk007.png"): the series
    // pattern ("walk%03d.png"); empty otherwise.
    static QString SeriesPattern(const QString& source);

    void accept() override;

  private:
    void BrowseOutput();

    QString Source_;
    bool Replace_ = false;
    QLineEdit* Output_;
    QComboBox* Rate_;
    QComboBox* Fit_;
    QComboBox* Dither_;
    QCheckBox* Gamma_;
    QCheckBox* Series_;
    QDoubleSpinBox* SeriesRate_;
    QDoubleSpinBox* Start_;
    QDoubleSpinBox* Duration_;  // 0: up to the end
    QDoubleSpinBox* Still_;
    QLineEdit* Background_;  // RRGGBB
};

// How an encode with progress ended.
struct TMakeOutcome {
    enum TKind { Made, Cancelled, Failed } Kind = Failed;
    TEncodeResult Result;                   // when Made
    std::string Message;                    // when Failed: the line for the user
    std::optional<TEncodeVerdict> Verdict;  // when Made: the check of the made movie
};

// The check's verdict on a made movie, for the user: passes or fails, and when the encoding made
// the flashes, which dithering avoids them.
QString MadeVerdictText(const TEncodeOptions& options, const TEncodeVerdict& verdict);

// Encodes on a worker thread while a window-modal progress dialog shows the input time done and
// offers Cancel; returns when the worker has ended.
TMakeOutcome MakeWithProgress(QWidget* parent, const TEncodeOptions& options);

// The whole command: source, dialog, progress, and a box for a failure. The made movie's name, or
// nothing when there is none (cancelled anywhere, or failed).
std::optional<std::string> MakeImgMovie(QWidget* parent);

}  // namespace torvane
