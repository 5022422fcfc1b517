#include "player/CheckReportWindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "checks/CheckNames.h"
#include "checks/CheckReport.h"
#include "player/OpenDialog.h"

namespace torvane {
namespace {

constexpr int32_t RateTicks[] = {20, 18};  // 50 and 55.5 ticks per second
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

QString StretchText(const TFailStretch& stretch) {
    const QString kind = stretch.Kind == TFlashKind::Red ? "Red flashes" : "Flashes";
    return kind + " from " + Seconds(stretch.FromSeconds) + " to " + Seconds(stretch.ToSeconds) +
           ": " + Text(FlashesText(stretch.Transitions)) + " in one second";
}

enum class TMovieVerdict { Passes, Fails, Unreadable };

TMovieVerdict VerdictOf(const TCheckReportWindow::TRow& row) {
    if (!row.Outcome.Result) return TMovieVerdict::Unreadable;
    return row.Outcome.Result->Passes() ? TMovieVerdict::Passes : TMovieVerdict::Fails;
}

}  // namespace

TCheckReportWindow* TCheckReportWindow::ShowFor(QWidget* owner, const std::string& movie,
                                                bool gamma) {
    auto* window = owner->findChild<TCheckReportWindow*>(QString(), Qt::FindDirectChildrenOnly);
    // The player window owns its report through Qt's parent ownership.
    if (!window) window = std::make_unique<TCheckReportWindow>(owner).release();
    window->GammaCorrection = gamma;
    window->show();
    window->raise();
    window->activateWindow();
    window->CheckNames(movie.empty() ? std::vector<std::string>{} : std::vector{movie});
    return window;
}

TCheckReportWindow::TCheckReportWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Check before showing");
    setAcceptDrops(true);
    setSizeGripEnabled(true);
    resize(720, 380);

    Verdict_ = new QLabel(this);  // children: owned by the window
    QFont big = Verdict_->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    Verdict_->setFont(big);
    Detail_ = new QLabel(this);
    Detail_->setWordWrap(true);

    Table_ = new QTreeWidget(this);
    Table_->setColumnCount(8);
    Table_->setHeaderLabels({"Movie", "Rate", "Verdict", "Flashes", "Red flashes", "Brightness",
                             "Brightest tick", "Brightest second"});
    Table_->setRootIsDecorated(true);
    Table_->setUniformRowHeights(true);
    Table_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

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
    layout->addWidget(Table_, 1);
    layout->addLayout(buttons);

    ProgressTimer_.setInterval(100);
    connect(&ProgressTimer_, &QTimer::timeout, this, &TCheckReportWindow::ShowProgress);
    ShowVerdict();
}

TCheckReportWindow::~TCheckReportWindow() {
    ProgressTimer_.stop();
    Stop();
    Join();
}

void TCheckReportWindow::Stop() {
    Worker_.request_stop();
}

void TCheckReportWindow::Join() {
    if (Worker_.joinable()) Worker_.join();
}

void TCheckReportWindow::CheckNames(const std::vector<std::string>& names) {
    Stop();
    Join();
    Rows_.clear();
    Table_->clear();
    Arrived_.clear();
    Stopped_ = false;
    Error_.clear();
    if (names.empty()) {
        ShowVerdict();
        return;
    }
    JobsDone_ = 0;
    Jobs_ = 0;
    JobDone_ = 0;
    Done_ = false;
    TCheckOptions options;
    options.GammaCorrection = GammaCorrection;
    Worker_ = std::jthread(
        [this, names, options](std::stop_token stop) { Run(std::move(stop), names, options); });

    Progress_ = std::make_unique<QProgressDialog>("Checking...", "Cancel", 0, ProgressSteps, this);
    Progress_->setWindowTitle("Check before showing");
    Progress_->setWindowModality(Qt::WindowModal);
    Progress_->setMinimumDuration(400);
    Progress_->setAutoClose(false);
    Progress_->setAutoReset(false);
    connect(Progress_.get(), &QProgressDialog::canceled, this, &TCheckReportWindow::Stop);
    ProgressTimer_.start();
    ShowVerdict();
}

// The checking thread.
void TCheckReportWindow::Run(std::stop_token stop, std::vector<std::string> names,
                             TCheckOptions options) {
    auto finish = [this](bool stopped, QString error) {
        QMetaObject::invokeMethod(
            this, [this, stopped, error] { Finished(stopped, error); }, Qt::QueuedConnection);
    };
    std::vector<TRollEntry> movies;
    try {
        movies = ExpandNames(names);
    } catch (const std::exception& error) {
        finish(false, QString::fromLocal8Bit(error.what()));
        return;
    }
    Jobs_ = static_cast<int>(movies.size() * std::size(RateTicks));
    for (const TRollEntry& movie : movies) {
        for (const int32_t tickMs : RateTicks) {
            options.TickMs = tickMs;
            {
                std::lock_guard lock(Lock_);
                Checking_ = movie.Name + " at " + options.RateName() + " ticks per second";
            }
            JobDone_ = 0;
            TRow row{movie, options,
                     TMovieChecker::Check(movie.Name, movie.Kind, options, [&](double done) {
                         JobDone_ = done;
                         return !stop.stop_requested();
                     })};
            if (row.Outcome.Stopped) return finish(true, {});
            const bool unreadable = !row.Outcome.Result;
            {
                std::lock_guard lock(Lock_);
                Arrived_.push_back(std::move(row));
            }
            ++JobsDone_;
            if (unreadable) {  // the other rate reads the same file
                ++JobsDone_;
                break;
            }
        }
    }
    finish(false, {});
}

void TCheckReportWindow::ShowProgress() {
    std::vector<TRow> arrived;
    QString checking;
    {
        std::lock_guard lock(Lock_);
        arrived.swap(Arrived_);
        checking = Text(Checking_);
    }
    for (TRow& row : arrived) {
        AddRow(row);
        Rows_.push_back(std::move(row));
    }
    if (!Progress_) return;
    const int jobs = Jobs_;
    if (jobs > 0) {
        const double done = (JobsDone_ + std::min(JobDone_.load(), 1.0)) / jobs;
        Progress_->setValue(std::min(ProgressSteps - 1, static_cast<int>(done * ProgressSteps)));
        Progress_->setLabelText(QString("Checking %1 of %2:\n%3")
                                    .arg(std::min(JobsDone_ + 1, jobs))
                                    .arg(jobs)
                                    .arg(checking));
    }
}

void TCheckReportWindow::Finished(bool stopped, const QString& error) {
    Join();
    ShowProgress();
    ProgressTimer_.stop();
    Progress_.reset();
    Stopped_ = stopped;
    Error_ = error;
    Done_ = true;
    ShowVerdict();
}

void TCheckReportWindow::AddRow(const TRow& row) {
    auto* item = new QTreeWidgetItem(Table_);  // owned by the table
    item->setText(0, QFileInfo(Text(row.Movie.Name)).fileName());
    item->setToolTip(0, Text(row.Movie.Name));
    item->setText(1, Text(row.Options.RateName()));
    const TMovieVerdict verdict = VerdictOf(row);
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
    for (const TFailStretch& stretch : result.Stretches) {
        auto* child = new QTreeWidgetItem(item);
        child->setFirstColumnSpanned(true);
        child->setText(0, StretchText(stretch));
    }
    item->setExpanded(true);
}

QString TCheckReportWindow::Verdict() const {
    return Verdict_->text();
}

QString TCheckReportWindow::Detail() const {
    return Detail_->text();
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
        if (row.Options.TickMs == RateTicks[0]) {
            ++movies;
            movieFails = false;
            if (v == TMovieVerdict::Unreadable) ++unreadable;
        }
        if (v == TMovieVerdict::Fails) {
            if (!movieFails) ++fails;
            movieFails = true;
            if (!failingRates.contains(Text(row.Options.RateName())))
                failingRates << Text(row.Options.RateName());
        }
    }

    if (!Done_) {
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
        detail = Text(Rows_[0].Movie.Name) + " is not a movie the player can read.";
    } else if (movies == 1) {
        if (fails) {
            verdict = "Fails: do not show it in public as it is";
            colour = "#c62828";
            detail = "More than three flashes in one second at " + failingRates.join(" and ") +
                     " ticks per second, which can trigger seizures in people with "
                     "photosensitive epilepsy. The stretches that fail are listed under the "
                     "movie.";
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
            verdict = QString("%1 of %2 movies fail").arg(fails).arg(movies);
            colour = fails ? "#c62828" : "#b35c00";
            if (unreadable) verdict += QString(", %1 cannot be read").arg(unreadable);
        }
        detail =
            "Each movie is checked on its own at 50 and at 55.5 ticks per second; more "
            "than three flashes or red flashes in one second fail.";
    }
    if (Done_ && Stopped_ && movies > 0) {
        verdict += " (check stopped)";
        detail = "The check was stopped: only the movies listed were checked. " + detail;
    }
    Verdict_->setText(verdict);
    Verdict_->setStyleSheet("color: " + colour);
    Detail_->setText(detail);
}

void TCheckReportWindow::ChooseFiles() {
    const auto dialog = CreateOpenDialog(this);
    dialog->setWindowTitle("Check files");
    if (dialog->exec() != QDialog::Accepted) return;
    std::vector<std::string> names;
    for (const QString& file : dialog->selectedFiles()) names.push_back(file.toStdString());
    CheckNames(names);
}

void TCheckReportWindow::dragEnterEvent(QDragEnterEvent* event) {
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
    if (names.empty()) return;
    event->acceptProposedAction();
    CheckNames(names);
}

}  // namespace torvane
