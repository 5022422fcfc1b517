/*
 * Runs flash checks of movies on a TProgressJob worker and builds the report's verdict, table and
 * plot from the rows it sends back. Start clears the report and launches Run, which checks each
 * movie at the two tick lengths in RateTicks and pushes each finished row into Arrived_ under
 * Lock_. Whenever the job calls OnShow, TakeArrived moves those rows into Rows_ and the table, and
 * the job's end callback records a cancel or error before ShowVerdict recounts all rows into the
 * headline and detail. Rows_ and the table's top-level items share one index, which
 * ShowPlotOfCurrent relies on.
 */
#include "player/CheckReportWindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "checks/CheckNames.h"
#include "checks/CheckReport.h"
#include "player/CheckPlotView.h"
#include "player/OpenDialog.h"
#include "player/ProgressJob.h"

namespace torvane {
namespace {

// Run checks the rates in this order and ShowVerdict starts a new movie at each RateTicks[0] row,
// so the first entry has to stay the one checked first.
constexpr int32_t RateTicks[] = {20, 18};  // 50 and 55.5 ticks per second
// With 1000 steps, a check's own callbacks report at most 0.999, so they never report the whole
// job as complete.
constexpr int ProgressSteps = 1000;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QString Percent(double value) {
    return QString::number(value, 'f', 1) + " %";
}

QString Seconds(double value) {
    return QString::number(value, 'f', 2) + " s";
}

// A pattern stretch gets no flash count; the others name red or general flashes and FlashesText's
// count, and each ends with the advice.
QString StretchText(const TFailStretch& stretch) {
    const QString span =
        " from " + Seconds(stretch.FromSeconds) + " to " + Seconds(stretch.ToSeconds);
    if (stretch.Kind == TFlashKind::Pattern)
        return "A regular pattern" + span + ". " + Text(AdviceText(stretch));
    const QString kind = stretch.Kind == TFlashKind::Red ? "Red flashes" : "Flashes";
    return kind + span + ": " + Text(FlashesText(stretch.Transitions)) + " in one second. " +
           Text(AdviceText(stretch));
}

// AddRow draws these rows in the warning colour, under the failing stretches.
QString ExtendedText(const TFailStretch& stretch) {
    return "Warning: flashing kept up from " + Seconds(stretch.FromSeconds) + " to " +
           Seconds(stretch.ToSeconds) + " (up to " + Text(FlashesText(stretch.Transitions)) +
           " in one second); keep runs of two or more flashes a second shorter than five "
           "seconds.";
}

// Any value other than Source and Shown reads as panel levels.
QString MeasuredText(TMeasured measured) {
    switch (measured) {
        case TMeasured::Source:
            return "source pictures";
        case TMeasured::Shown:
            return "as shown";
        default:
            return "panel levels";
    }
}

// A row without a Result counts as unreadable whatever else its outcome holds.
enum class TMovieVerdict { Passes, Fails, Unreadable };

TMovieVerdict VerdictOf(const TCheckReportWindow::TRow& row) {
    if (!row.Outcome.Result) return TMovieVerdict::Unreadable;
    return row.Outcome.Result->Passes() ? TMovieVerdict::Passes : TMovieVerdict::Fails;
}

}  // namespace

// Looks only among the owner's direct children, so each owner keeps one report; a later call
// reuses it and restarts the check.
TCheckReportWindow* TCheckReportWindow::ShowFor(QWidget* owner, const std::string& movie,
                                                bool gamma) {
    auto* window = owner->findChild<TCheckReportWindow*>(QString(), Qt::FindDirectChildrenOnly);
    // The player window owns its report through Qt's parent ownership.
    if (!window) window = std::make_unique<TCheckReportWindow>(owner).release();
    // Set before CheckNames, because Start copies GammaCorrection into the check options.
    window->GammaCorrection = gamma;
    window->show();
    window->raise();
    window->activateWindow();
    // An empty name becomes an empty list, which Start turns into the "Nothing to check" verdict.
    window->CheckNames(movie.empty() ? std::vector<std::string>{} : std::vector{movie});
    return window;
}

TCheckReportWindow::TCheckReportWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Check before showing");
    setAcceptDrops(true);
    setSizeGripEnabled(true);
    resize(820, 640);

    Verdict_ = new QLabel(this);  // children: owned by the window
    QFont big = Verdict_->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    Verdict_->setFont(big);
    Detail_ = new QLabel(this);
    Detail_->setWordWrap(true);

    Table_ = new QTreeWidget(this);
    Table_->setColumnCount(8);
    Table_->setColumnCount(9);
    Table_->setHeaderLabels({"Movie", "Rate", "Verdict", "Flashes", "Red flashes", "Brightness",
                             "Brightest tick", "Brightest second", "Measured"});
    Table_->setRootIsDecorated(true);
    Table_->setUniformRowHeights(true);
    Table_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Plot_ = new TCheckPlotView(this);
    // Any change of current item, by the user or by AddRow, redraws the plot for that item's movie
    // row.
    connect(Table_, &QTreeWidget::currentItemChanged, this, &TCheckReportWindow::ShowPlotOfCurrent);

    auto* hint = new QLabel(
        "Drop movies, lists or patterns here to check them as a whole. "
        "Flashes: the most in any one second (more than three fail).",
        this);
    hint->setWordWrap(true);
    auto* choose = new QPushButton("Check &files...", this);
    auto* close = new QPushButton("&Close", this);
    connect(choose, &QPushButton::clicked, this, &TCheckReportWindow::ChooseFiles);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    buttons->addWidget(choose);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Verdict_);
    layout->addWidget(Detail_);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(Table_);
    split->addWidget(Plot_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    // No rows and no job yet: this shows "Nothing to check" with the how-to text.
    ShowVerdict();
}

TCheckReportWindow::~TCheckReportWindow() = default;  // the job stops the check and waits

void TCheckReportWindow::Stop() {
    // Only asks the job to cancel; the rows already taken stay, and the verdict changes when the
    // job's end reports it as cancelled.
    if (Job_) Job_->Cancel();
}

bool TCheckReportWindow::Busy() const {
    return Job_ && Job_->Running();
}

TCheckReportWindow* TCheckReportWindow::ShowForSequence(QWidget* owner,
                                                        const std::vector<TRollEntry>& movies,
                                                        bool gamma) {
    // The empty name makes ShowFor clear the report without starting a check, so CheckMovies
    // starts from an empty report.
    TCheckReportWindow* window = ShowFor(owner, std::string(), gamma);
    window->CheckMovies(movies);
    return window;
}

void TCheckReportWindow::CheckNames(const std::vector<std::string>& names) {
    Start(names, {});
}

void TCheckReportWindow::CheckMovies(const std::vector<TRollEntry>& movies) {
    Start({}, movies);
}

void TCheckReportWindow::Start(std::vector<std::string> names, std::vector<TRollEntry> movies) {
    Job_.reset();  // a running check stops here; its end, still on its way, is dropped
    // Rows_, the table and Arrived_ are cleared together so that top-level item i keeps matching
    // Rows_[i].
    Rows_.clear();
    Table_->clear();
    Plot_->Show(std::nullopt, {});
    Arrived_.clear();
    Stopped_ = false;
    Error_.clear();
    // With nothing to check no job is made, so Busy() is false and the verdict reads "Nothing to
    // check".
    if (names.empty() && movies.empty()) {
        ShowVerdict();
        return;
    }
    TCheckOptions options;
    options.GammaCorrection = GammaCorrection;
    Job_ = std::make_unique<TProgressJob>(this, "Check before showing", "Checking...", 400);
    // Rows reach the table only through this callback; Run never touches widgets.
    Job_->OnShow = [this] { TakeArrived(); };
    Job_->Start(
        [this, names = std::move(names), movies = std::move(movies),
         options](TJobProgress& progress) mutable {
            return Run(progress, std::move(names), std::move(movies), options);
        },
        [this](const TJobEnd& end) {
            Stopped_ = end.Kind == TJobEnd::Cancelled;
            // An empty end.Error leaves Error_ empty, which ShowVerdict takes as no error.
            Error_ = QString::fromLocal8Bit(end.Error.c_str());
            ShowVerdict();
        });
    // Shows "Checking..." while the job reports itself running.
    ShowVerdict();
}

// The checking thread: each movie at both rates, the rows handed over as they are made.
bool TCheckReportWindow::Run(TJobProgress& progress, std::vector<std::string> names,
                             std::vector<TRollEntry> movies, TCheckOptions options) {
    if (!names.empty()) movies = ExpandNames(names);  // an error ends the job as failed
    // Each movie counts as two jobs, one per rate: 3 movies give 6.
    const int jobs = static_cast<int>(movies.size() * std::size(RateTicks));
    int jobsDone = 0;
    for (const TRollEntry& movie : movies) {
        for (const int32_t tickMs : RateTicks) {
            options.TickMs = tickMs;
            const QString label =
                QString("Checking %1 of %2:\n%3")
                    .arg(std::min(jobsDone + 1, jobs))
                    .arg(jobs)
                    .arg(Text(movie.Name + " at " + options.RateName() + " ticks per second"));
            // Example: of 6 jobs, the third (jobsDone 2) starts at 2/6 ≈ 0.333, and its check's
            // fraction done adds up to 1/6 more, capped at 0.999.
            const double share = static_cast<double>(jobsDone) / jobs;
            progress.Set(share, label);
            TRow row{movie, options,
                     TMovieChecker::Check(movie.Name, movie.Kind, options, [&](double done) {
                         progress.Set(std::min(share + std::min(done, 1.0) / jobs,
                                               (ProgressSteps - 1.0) / ProgressSteps),
                                      label);
                         // The callback's result tells the checker whether to go on, so a cancel
                         // in the dialog reaches the running check.
                         return !progress.Cancelled();
                     })};
            // A stopped check's row is not pushed, so the report lists only rows checked to their
            // end; those already in Arrived_ stay.
            if (row.Outcome.Stopped) return false;
            const bool unreadable = !row.Outcome.Result;
            {
                // TakeArrived swaps Arrived_ out under the same lock on the window thread.
                std::lock_guard lock(Lock_);
                Arrived_.push_back(std::move(row));
            }
            ++jobsDone;
            if (unreadable) {  // the other rate reads the same file
                // The skipped rate still counts as done so the next movie's share starts in its
                // place: an unreadable first movie of 3 leaves jobsDone at 2 of 6.
                ++jobsDone;
                break;
            }
        }
    }
    return true;
}

void TCheckReportWindow::TakeArrived() {
    std::vector<TRow> arrived;
    {
        std::lock_guard lock(Lock_);
        // Swapping holds the lock only for the exchange, not while table items are built.
        arrived.swap(Arrived_);
    }
    for (TRow& row : arrived) {
        // Rows_ and the table's top-level items grow in step, so a top-level index is a Rows_
        // index.
        Rows_.push_back(std::move(row));
        AddRow(Rows_.back());
    }
}

void TCheckReportWindow::AddRow(const TRow& row) {
    auto* item = new QTreeWidgetItem(Table_);  // owned by the table
    item->setText(0, QFileInfo(Text(row.Movie.Name)).fileName());
    item->setToolTip(0, Text(row.Movie.Name));
    item->setText(1, Text(row.Options.RateName()));
    const TMovieVerdict verdict = VerdictOf(row);
    // An unreadable row gets only its verdict text with the error code: no figures and no child
    // rows.
    if (verdict == TMovieVerdict::Unreadable) {
        item->setText(2, QString("cannot be read (error %1)").arg(row.Outcome.ErrorCode));
        return;
    }
    const TCheckResult& result = *row.Outcome.Result;
    item->setText(2, verdict == TMovieVerdict::Passes ? "passes" : "fails");
    item->setForeground(
        2, verdict == TMovieVerdict::Passes ? QColor(0x1a, 0x7f, 0x37) : QColor(0xc6, 0x28, 0x28));
    item->setText(3, Text(FlashesText(result.GeneralTransitions)));
    item->setText(4, Text(FlashesText(result.RedTransitions)));
    item->setText(5, Percent(result.BrightnessMean));
    item->setText(6, Percent(result.BrightnessMax));
    item->setText(7, Percent(result.BrightnessSecondMax));
    item->setText(8, MeasuredText(result.Measured));
    // Failing stretches become spanned child rows, followed by the extended-flashing warnings.
    for (const TFailStretch& stretch : result.Stretches) {
        auto* child = new QTreeWidgetItem(item);
        child->setFirstColumnSpanned(true);
        child->setText(0, StretchText(stretch));
        child->setToolTip(0, child->text(0));
    }
    for (const TFailStretch& stretch : result.Extended) {
        auto* child = new QTreeWidgetItem(item);
        child->setFirstColumnSpanned(true);
        child->setText(0, ExtendedText(stretch));
        child->setForeground(0, QColor(0xb3, 0x5c, 0x00));
    }
    // The test below reads column 2 of the current item, so a failing row takes over from any
    // current item whose text there is not "fails", child rows included, since their column 2 is
    // empty.
    item->setExpanded(true);
    // The first failing row (or the first row) is plotted until the user chooses another.
    if (!Table_->currentItem() ||
        (verdict == TMovieVerdict::Fails && Table_->currentItem()->text(2) != "fails"))
        Table_->setCurrentItem(item);
}

void TCheckReportWindow::ShowPlotOfCurrent() {
    QTreeWidgetItem* item = Table_->currentItem();
    while (item && item->parent()) item = item->parent();
    const int index = item ? Table_->indexOfTopLevelItem(item) : -1;
    // No item, an index past Rows_ or an unreadable row leaves the plot empty.
    if (index < 0 || index >= static_cast<int>(Rows_.size()) || !Rows_[index].Outcome.Result) {
        Plot_->Show(std::nullopt, {});
        return;
    }
    const TRow& row = Rows_[index];
    Plot_->Show(row.Outcome.Result, QFileInfo(Text(row.Movie.Name)).fileName() + " at " +
                                        Text(row.Options.RateName()) + " ticks a second, " +
                                        MeasuredText(row.Outcome.Result->Measured));
}

QString TCheckReportWindow::Verdict() const {
    return Verdict_->text();
}

QString TCheckReportWindow::Detail() const {
    return Detail_->text();
}

// What fails in the one movie checked, and what to do about its first failing stretch.
QString TCheckReportWindow::FailDetail(const QStringList& failingRates) const {
    // first is the first stretch of the first failing row in Rows_ order, so the 50-tick row's
    // stretch gets the advice when it has one.
    const TFailStretch* first = nullptr;
    bool flashes = false, pattern = false;
    for (const TRow& row : Rows_) {
        if (!row.Outcome.Result) continue;
        for (const TFailStretch& s : row.Outcome.Result->Stretches) {
            if (!first) first = &s;
            (s.Kind == TFlashKind::Pattern ? pattern : flashes) = true;
        }
    }
    QString what;
    // For example, failing flashes at both rates and a pattern give "More than three flashes in
    // one second at R1 and R2 ticks per second, and a regular pattern on show too long", R1 and R2
    // being the rate names.
    if (flashes)
        what = "More than three flashes in one second at " + failingRates.join(" and ") +
               " ticks per second";
    if (pattern) what += QString(flashes ? ", and a" : "A") + " regular pattern on show too long";
    QString detail = what +
                     ", which can trigger seizures in people with photosensitive "
                     "epilepsy. The stretches that fail are listed under the movie.";
    if (first) detail += " " + Text(AdviceText(*first));
    return detail;
}

void TCheckReportWindow::ShowVerdict() {
    QString verdict;
    QString detail;
    QString colour = "palette(text)";
    // Rows of one movie follow each other, from the 50-tick row; a movie fails when it fails at
    // either rate.
    int movies = 0, fails = 0, unreadable = 0;
    bool movieFails = false;
    QStringList failingRates;
    for (const TRow& row : Rows_) {
        const TMovieVerdict v = VerdictOf(row);
        // A RateTicks[0] row starts a new movie and the other rate's row adds to it; an unreadable
        // movie has only this row, since Run skips its other rate.
        if (row.Options.TickMs == RateTicks[0]) {
            ++movies;
            movieFails = false;
            if (v == TMovieVerdict::Unreadable) ++unreadable;
        }
        if (v == TMovieVerdict::Fails) {
            // movieFails counts a movie once even when both rates fail: rows pass/fail for one
            // movie and fail/fail for another give fails 2 of movies 2.
            if (!movieFails) ++fails;
            movieFails = true;
            // Each failing rate is listed once, in the order first met.
            if (!failingRates.contains(Text(row.Options.RateName())))
                failingRates << Text(row.Options.RateName());
        }
    }

    // While a job runs, the counts are ignored and "Checking..." shows even with rows already in.
    const bool done = !Busy();
    if (!done) {
        verdict = "Checking...";
    } else if (!Error_.isEmpty()) {
        verdict = "Cannot check";
        detail = Error_;
    } else if (movies == 0) {
        verdict = Stopped_ ? "Check stopped" : "Nothing to check";
        detail =
            "No movie on screen. Drop movies, lists or patterns here, or choose "
            "Check files..., to check them at 50 and at 55.5 ticks per second.";
    } else if (movies == 1 && unreadable == 1) {
        verdict = "Cannot be read";
        colour = "#b35c00";
        // With one movie unreadable, Rows_[0] is its only row.
        detail = Text(Rows_[0].Movie.Name) + " is not a movie the player can read.";
    } else if (movies == 1) {
        if (fails) {
            verdict = "Fails: do not show it in public as it is";
            colour = "#c62828";
            detail = FailDetail(failingRates);
        } else {
            verdict = "Passes";
            colour = "#1a7f37";
            detail =
                "No more than three flashes or red flashes in any second at 50 and at 55.5 "
                "ticks per second.";
        }
    } else {
        if (fails == 0 && unreadable == 0) {
            verdict = QString("All %1 movies pass").arg(movies);
            colour = "#1a7f37";
        } else {
            // Also reached with no failures when only unreadable movies spoil it: 3 movies, none
            // failing, 1 unreadable give "0 of 3 movies fail, 1 cannot be read" in orange.
            verdict = QString("%1 of %2 movies fail").arg(fails).arg(movies);
            colour = fails ? "#c62828" : "#b35c00";
            if (unreadable) verdict += QString(", %1 cannot be read").arg(unreadable);
        }
        detail =
            "Each movie is checked on its own at 50 and at 55.5 ticks per second; more "
            "than three flashes or red flashes in one second fail.";
    }
    // A stop keeps the rows checked so far, so their verdict is qualified rather than replaced;
    // with no rows, "Check stopped" already says it.
    if (done && Stopped_ && movies > 0) {
        verdict += " (check stopped)";
        detail = "The check was stopped: only the movies listed were checked. " + detail;
    }
    Verdict_->setText(verdict);
    // colour is a style-sheet colour; palette(text) keeps the neutral verdicts in the normal text
    // colour.
    Verdict_->setStyleSheet("color: " + colour);
    Detail_->setText(detail);
}

void TCheckReportWindow::ChooseFiles() {
    // The chosen files go through CheckNames, so lists and patterns are expanded as a drop would
    // expand them.
    const auto dialog = CreateOpenDialog(this);
    dialog->setWindowTitle("Check files");
    if (dialog->exec() != QDialog::Accepted) return;
    std::vector<std::string> names;
    for (const QString& file : dialog->selectedFiles()) names.push_back(file.toStdString());
    CheckNames(names);
}

void TCheckReportWindow::dragEnterEvent(QDragEnterEvent* event) {
    // One local file among the URLs is enough to accept the drag; dropEvent later leaves out the
    // non-local ones.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TCheckReportWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> names;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
    }
    // A drop with no local file is not accepted and leaves the report as it is.
    if (names.empty()) return;
    event->acceptProposedAction();
    CheckNames(names);
}

}  // namespace torvane
