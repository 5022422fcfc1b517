/*
 * Builds the export form from the given settings and returns them with the user's choices laid
 * over them. A folder remembered for the whole process, set only when the dialog is accepted,
 * steers the file offered by later dialogs. Switching between scene and panel resets the scale to
 * that picture's usual value. Export stays disabled while the file field is blank.
 */
#include "player/ExportDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace torvane {
namespace {

// A function-local static, so it starts empty and lasts for the process; only accept() writes it.
QString& RememberedFolder() {
    static QString folder;  // window thread only
    return folder;
}

}  // namespace

QString TExportDialog::LastFolder() {
    return RememberedFolder();
}

TExportDialog::TExportDialog(const TExportSettings& initial, QWidget* parent)
    : QDialog(parent), Initial_(initial) {
    setWindowTitle("Export video");
    Scene_ = new QRadioButton("The &scene: the building with the panel", this);
    Panel_ = new QRadioButton("The &panel alone", this);
    (initial.Scene ? Scene_ : Panel_)->setChecked(true);
    Scale_ = new QSpinBox(this);
    Scale_->setRange(1, 16);
    Scale_->setSuffix(" x");
    // A positive initial scale is kept. Otherwise the mode's usual scale is used: 4 for the scene,
    // 8 for the panel.
    Scale_->setValue(initial.Scale > 0 ? initial.Scale : (initial.Scene ? 4 : 8));
    Passes_ = new QSpinBox(this);
    Passes_->setRange(1, 1000);
    Passes_->setValue(initial.Passes);
    QString proposed = QString::fromStdString(initial.Output);
    // Only the proposal's file name is kept and placed in the last folder: a/intro.mp4 with last
    // folder b gives b/intro.mp4.
    if (!LastFolder().isEmpty())
        proposed = QDir(LastFolder()).filePath(QFileInfo(proposed).fileName());
    File_ = new QLineEdit(proposed, this);
    auto* browse = new QPushButton("&Browse...", this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(File_, 1);
    fileRow->addWidget(browse);

    auto* form = new QFormLayout;
    form->addRow("Picture:", Scene_);
    form->addRow("", Panel_);
    form->addRow("S&cale:", Scale_);
    form->addRow("P&asses of each movie:", Passes_);
    auto* fileLabel = new QLabel("&File:", this);
    fileLabel->setBuddy(File_);
    form->addRow(fileLabel, fileRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&Export");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &TExportDialog::Browse);
    connect(Scene_, &QRadioButton::toggled, this, &TExportDialog::ModeChanged);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Follows each edit. The call below sets the state once for the initial text, which was given
    // before this connection existed.
    connect(File_, &QLineEdit::textChanged, this, [this, buttons] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!File_->text().trimmed().isEmpty());
    });
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!File_->text().trimmed().isEmpty());
}

// Each picture has its usual scale: 1280 x 800 for the scene, 512 x 320 for the panel.
void TExportDialog::ModeChanged() {
    // toggled fires both when Scene_ is checked and when it is unchecked, so choosing either
    // button lands here and replaces any scale typed before.
    Scale_->setValue(Scene_->isChecked() ? 4 : 8);
}

void TExportDialog::Browse() {
    const QString name = QFileDialog::getSaveFileName(
        this, "Export video", File_->text(),
        "MP4 video (*.mp4);;Matroska video (*.mkv);;WebM video (*.webm);;GIF animation (*.gif)",
        nullptr, QFileDialog::DontConfirmOverwrite);
    if (!name.isEmpty()) File_->setText(name);
}

void TExportDialog::accept() {
    const QString file = File_->text().trimmed();
    // absolutePath resolves a relative name against the current directory, so the remembered
    // folder is always absolute.
    if (!file.isEmpty()) RememberedFolder() = QFileInfo(file).absolutePath();
    QDialog::accept();
}

TExportSettings TExportDialog::Settings() const {
    TExportSettings settings = Initial_;
    settings.Scene = Scene_->isChecked();
    settings.Scale = Scale_->value();
    settings.Passes = Passes_->value();
    // Seconds is always reset to 0, while the names, rate and gamma of Initial_ pass through
    // unchanged.
    settings.Seconds = 0;
    settings.Output = File_->text().trimmed().toStdString();
    return settings;
}

}  // namespace torvane
