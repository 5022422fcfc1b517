/*
 * Lets the user pick a source video or picture, choose encoding options in a form, and encode the
 * choice into an IMG movie. MakeImgMovie runs the steps in order: a file dialog, TMakeMovieDialog,
 * then MakeWithProgress. MakeWithProgress encodes and then checks the result on a progress job's
 * thread, sharing one cancel flag across both steps. A successful make returns the output path.
 * The check's verdict opens as a non-modal box beside the new movie, while failures get a warning
 * and a cancel returns nothing.
 */
#include "player/MakeMovieDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "checks/CheckReport.h"
#include "encoder/EncodeError.h"
#include "encoder/MovieMaker.h"
#include "player/ProgressJob.h"

namespace torvane {
namespace {

constexpr const char* Caption = "Make IMG movie";

const char* const SourceFilter =
    "Videos and pictures (*.mp4 *.m4v *.mkv *.webm *.mov *.avi *.mpg *.mpeg *.ts *.ogv *.flv "
    "*.wmv *.gif *.png *.apng *.jpg *.jpeg *.bmp *.webp *.tif *.tiff);;All files (*)";

// The name in the file system's local 8-bit encoding, which is what the encoder's options carry.
std::string LocalName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

// Group 1 is everything up to a non-digit, or empty. Group 2 is 2 to 9 digits. Group 3 is the
// extension. Example: shot0099.png splits into shot, 0099 and .png.
QRegularExpression NumberedPicture() {
    // A number of at least two digits right before a still picture's extension.
    return QRegularExpression(
        QStringLiteral("^(.*\\D|)(\\d{2,9})(\\.(?:png|jpe?g|bmp|tiff?|webp|ppm|pgm|tga))$"),
        QRegularExpression::CaseInsensitiveOption);
}

// The name with its frame number one higher: the next picture of a series.
QString NextInSeries(const QString& source) {
    // The padding width is that of the old number, and the number may grow past it: shot0099.png
    // gives shot0100.png, shot99.png gives shot100.png. A name without a match gives an empty
    // string.
    const QRegularExpressionMatch match = NumberedPicture().match(source);
    if (!match.hasMatch()) return {};
    const int width = static_cast<int>(match.capturedLength(2));
    return match.captured(1) +
           QStringLiteral("%1").arg(match.captured(2).toLongLong() + 1, width, 10,
                                    QLatin1Char('0')) +
           match.captured(3);
}

}  // namespace

TMakeMovieDialog::TMakeMovieDialog(const QString& source, QWidget* parent)
    : QDialog(parent), Source_(source) {
    setWindowTitle(QString::fromLatin1(Caption));
    const QFileInfo info(source);
    auto* form = new QFormLayout;
    form->addRow(tr("Source:"), new QLabel(info.fileName()));

    // The default output sits beside the source with only the last extension replaced:
    // clip.final.mp4 gives clip.final.img.
    Output_ = new QLineEdit(info.dir().filePath(info.completeBaseName() + QStringLiteral(".img")));
    Output_->setObjectName(QStringLiteral("Output"));
    Output_->setMinimumWidth(360);
    auto* browse = new QPushButton(tr("&Browse..."));
    connect(browse, &QPushButton::clicked, this, &TMakeMovieDialog::BrowseOutput);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(Output_);
    outputRow->addWidget(browse);
    auto* outputLabel = new QLabel(tr("&IMG movie:"));
    outputLabel->setBuddy(Output_);
    form->addRow(outputLabel, outputRow);

    Rate_ = new QComboBox;
    // The item order matters: Options reads index 1 as 55.5 ticks a second.
    Rate_->addItem(tr("50 ticks a second (20 ms)"));
    Rate_->addItem(tr("55.5 ticks a second (18 ms)"));
    form->addRow(tr("&Rate:"), Rate_);
    Fit_ = new QComboBox;
    // Options casts the selected index straight to TFit, so these items follow the order of that
    // enum; Dither below works the same way with TDither.
    Fit_->addItems({tr("Contain: whole picture, black bars"), tr("Cover: fill the panel, cut"),
                    tr("Stretch: whole picture over the panel")});
    form->addRow(tr("&Fit:"), Fit_);
    Dither_ = new QComboBox;
    Dither_->addItems({tr("None"), tr("Ordered (steady in video)"), tr("Error diffusion")});
    Dither_->setCurrentIndex(1);
    form->addRow(tr("&Dither:"), Dither_);
    Gamma_ = new QCheckBox(tr("Match the &gamma-corrected panel colours"));
    Gamma_->setChecked(true);
    form->addRow(QString(), Gamma_);

    Series_ = new QCheckBox(tr("Numbered picture &series"));
    SeriesRate_ = new QDoubleSpinBox;
    SeriesRate_->setRange(0.5, 100);
    SeriesRate_->setValue(25);
    SeriesRate_->setSuffix(tr(" pictures a second"));
    // Offered for a numbered picture; chosen at first when the next picture is there too.
    const bool numbered = !SeriesPattern(source).isEmpty();
    Series_->setEnabled(numbered);
    Series_->setChecked(numbered && QFileInfo::exists(NextInSeries(source)));
    SeriesRate_->setEnabled(Series_->isChecked());
    connect(Series_, &QCheckBox::toggled, SeriesRate_, &QWidget::setEnabled);
    auto* seriesRow = new QHBoxLayout;
    seriesRow->addWidget(Series_);
    seriesRow->addWidget(SeriesRate_);
    form->addRow(QString(), seriesRow);

    Start_ = new QDoubleSpinBox;
    Start_->setObjectName(QStringLiteral("Start"));
    Start_->setRange(0, 24 * 3600);
    Start_->setDecimals(2);
    Start_->setSuffix(tr(" s into the source"));
    form->addRow(tr("S&tart:"), Start_);
    Duration_ = new QDoubleSpinBox;
    Duration_->setObjectName(QStringLiteral("Duration"));
    Duration_->setRange(0, 24 * 3600);
    Duration_->setDecimals(2);
    Duration_->setSuffix(tr(" s"));
    // A duration of 0 shows this text in place of the number.
    Duration_->setSpecialValueText(tr("up to the end"));  // shown for 0
    form->addRow(tr("D&uration:"), Duration_);
    Still_ = new QDoubleSpinBox;
    Still_->setObjectName(QStringLiteral("Still"));
    Still_->setRange(0.02, 3600);
    Still_->setDecimals(2);
    Still_->setValue(TEncodeOptions{}.StillSeconds);
    Still_->setSuffix(tr(" s for a still picture"));
    form->addRow(tr("St&ill shows:"), Still_);
    Background_ = new QLineEdit(QStringLiteral("000000"));
    Background_->setObjectName(QStringLiteral("Background"));
    Background_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f]{6}")), Background_));
    Background_->setToolTip(tr("Bars and transparent parts: red, green, blue as RRGGBB"));
    auto* chooseColour = new QPushButton(tr("C&hoose..."));
    connect(chooseColour, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(QColor(QLatin1Char('#') + Background_->text()),
                                                     this, tr("Background colour"));
        // QColor::name() gives #rrggbb; dropping the # and upper-casing gives the RRGGBB the
        // validator accepts.
        if (chosen.isValid()) Background_->setText(chosen.name().mid(1).toUpper());
    });
    auto* backgroundRow = new QHBoxLayout;
    backgroundRow->addWidget(Background_);
    backgroundRow->addWidget(chooseColour);
    auto* backgroundLabel = new QLabel(tr("Bac&kground:"));
    backgroundLabel->setBuddy(Background_);
    form->addRow(backgroundLabel, backgroundRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Make"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    setLayout(form);
}

// Builds a printf-style pattern for the whole series: shot0099.png gives shot%04d.png.
QString TMakeMovieDialog::SeriesPattern(const QString& source) {
    const QRegularExpressionMatch match = NumberedPicture().match(source);
    if (!match.hasMatch()) return {};
    return match.captured(1) + QStringLiteral("%0") + QString::number(match.capturedLength(2)) +
           QStringLiteral("d") + match.captured(3);
}

TEncodeOptions TMakeMovieDialog::Options() const {
    TEncodeOptions options;
    // A series is used only when it was offered and checked; otherwise the single source file is
    // the input.
    const bool series = Series_->isEnabled() && Series_->isChecked();
    options.Input = LocalName(series ? SeriesPattern(Source_) : Source_);
    options.Output = LocalName(Output_->text());
    options.Rate55 = Rate_->currentIndex() == 1;
    options.Fit = static_cast<TFit>(Fit_->currentIndex());
    options.Dither = static_cast<TDither>(Dither_->currentIndex());
    options.Gamma = Gamma_->isChecked();
    options.SeriesRate = SeriesRate_->value();
    options.Start = Start_->value();
    options.Duration = Duration_->value();
    options.StillSeconds = Still_->value();
    // FF8000 gives 0xFF8000, split into 255, 128 and 0. Text that is not six hex digits leaves the
    // encoder's default background.
    const uint32_t rgb = Background_->text().toUInt(nullptr, 16);
    if (Background_->hasAcceptableInput())
        options.Background = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                              static_cast<uint8_t>(rgb)};
    // Set when the user agreed to replace an existing file, either in the file dialog or in
    // accept().
    options.Force = Replace_;
    return options;
}

void TMakeMovieDialog::BrowseOutput() {
    const QString name = QFileDialog::getSaveFileName(this, tr("IMG movie"), Output_->text(),
                                                      tr("Torvane movie (*.img)"));
    if (name.isEmpty()) return;
    Output_->setText(name);
    Replace_ = QFileInfo::exists(name);  // the file dialog asked already
}

void TMakeMovieDialog::accept() {
    const QString output = Output_->text().trimmed();
    // An empty output name leaves the dialog open without a message.
    if (output.isEmpty()) return;
    if (!Background_->hasAcceptableInput()) {  // six hex digits, as RRGGBB
        Background_->setFocus();
        return;
    }
    Output_->setText(output);
    // Asked only when no earlier dialog confirmed replacing the file; a No keeps the dialog open.
    if (!Replace_ && QFileInfo::exists(output)) {
        if (QMessageBox::question(this, QString::fromLatin1(Caption),
                                  tr("%1 exists already.\nReplace it?").arg(output)) !=
            QMessageBox::Yes)
            return;
        Replace_ = true;
    }
    QDialog::accept();
}

// A check counts as failing when it has no result or its result does not pass. The advice comes
// from the first failing stretch found.
QString MadeVerdictText(const TEncodeOptions& options, const TEncodeVerdict& verdict) {
    const QString name = QFileInfo(QFile::decodeName(options.Output.c_str())).fileName();
    if (!verdict.MadeFails)
        return QObject::tr("Check before showing: %1 passes at 50 and at 55.5 ticks per second.")
            .arg(name);
    QStringList rates;
    const TFailStretch* first = nullptr;
    for (const TGuardedCheck& check : verdict.Made) {
        if (check.Result && check.Result->Passes()) continue;
        rates << QString::fromStdString(check.Options.RateName());
        if (!first && check.Result && !check.Result->Stretches.empty())
            first = &check.Result->Stretches.front();
    }
    QString text = QObject::tr("Check before showing: %1 fails at %2 ticks per second.")
                       .arg(name, rates.join(QObject::tr(" and ")));
    if (first) text += " " + QString::fromStdString(AdviceText(*first));
    // Explains that the encoding itself caused the flashes, and names another dither if the
    // verdict found one that avoids them.
    if (verdict.NewFailure()) {
        text += "\n\n" + QObject::tr(
                             "Its source passes: the panel's colour steps and the "
                             "dithering made the flashes.");
        if (verdict.Remedy)
            text += " " + QObject::tr("Dithering \"%1\" avoids them.")
                              .arg(QString::fromLatin1(DitherName(*verdict.Remedy)));
    }
    return text;
}

// Runs on the job's thread. The encoder's hooks point at the job's cancel flag, and the check
// after it reuses the same flag.
TMakeOutcome MakeWithProgress(QWidget* parent, const TEncodeOptions& options) {
    const QString name = QFileInfo(QFile::decodeName(options.Output.c_str())).fileName();
    TMakeOutcome outcome;
    TProgressJob job(parent, QString::fromLatin1(Caption), QObject::tr("Making %1...").arg(name));
    const TJobEnd end = job.Exec([&](TJobProgress& progress) {
        TEncodeHooks hooks;
        hooks.Cancel = &progress.CancelFlag();
        hooks.Progress = [&](double done, double total) {
            progress.Set(
                total > 0 ? done / total : -1,
                QObject::tr("Making %1... %2 s of the source done").arg(name).arg(done, 0, 'f', 1));
        };
        try {
            outcome.Result = TMovieMaker::Make(options, hooks);
        } catch (const TEncodeError& error) {
            // A cancelled encode ends the job as cancelled. Any other encode error is rethrown out
            // of the job function.
            if (error.Kind == TEncodeError::Cancelled) return false;
            throw;
        }
        // The check's progress is reported with a negative share and a new message only.
        progress.Set(-1, QObject::tr("Checking %1 before showing...").arg(name));
        outcome.Verdict = TEncodeGuard::Check(options, &progress.CancelFlag());
        return true;
    });
    // Done maps to Made, Cancelled to Cancelled, and every other end to Failed.
    outcome.Kind = end.Kind == TJobEnd::Done        ? TMakeOutcome::Made
                   : end.Kind == TJobEnd::Cancelled ? TMakeOutcome::Cancelled
                                                    : TMakeOutcome::Failed;
    outcome.Message = end.Error;
    return outcome;
}

std::optional<std::string> MakeImgMovie(QWidget* parent) {
    const QString source = QFileDialog::getOpenFileName(
        parent, QObject::tr("Make IMG movie from"), QString(), QString::fromLatin1(SourceFilter));
    if (source.isEmpty()) return std::nullopt;
    TMakeMovieDialog dialog(source, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const TEncodeOptions options = dialog.Options();
    const TMakeOutcome outcome = MakeWithProgress(parent, options);
    if (outcome.Kind == TMakeOutcome::Failed)
        QMessageBox::warning(parent, QString::fromLatin1(Caption),
                             QString::fromLocal8Bit(outcome.Message.c_str()));
    // A failure or a cancel returns nothing, so nothing is opened.
    if (outcome.Kind != TMakeOutcome::Made) return std::nullopt;
    if (outcome.Verdict) {
        // Shown beside the new movie, which starts playing meanwhile.
        auto* box = new QMessageBox(
            outcome.Verdict->MadeFails ? QMessageBox::Warning : QMessageBox::Information,
            QString::fromLatin1(Caption), MadeVerdictText(options, *outcome.Verdict),
            QMessageBox::Ok, parent);
        // The box deletes itself when closed; nothing else keeps it.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    }
    // Returned even when the check failed; the verdict box warns about it.
    return options.Output;
}

}  // namespace torvane
