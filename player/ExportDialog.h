#pragma once
// File > Export video...: the small dialog that asks how to export the current sequence (the scene
// or the panel alone, the scale, the passes through every movie) and where to. The rate, the gamma
// correction and the sound follow the window's settings. The folder of the last accepted output
// is offered again for the next export of the run (in place of the proposed file's folder).
//
// Threads: window thread. Ownership: a Qt dialog, owned by its creator.

#include <QDialog>

#include "export/MovieExport.h"

class QButtonGroup;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace torvane {

class TExportDialog : public QDialog {
    Q_OBJECT
  public:
    // initial: the names, rate and gamma to export with, and the proposed output file.
    TExportDialog(const TExportSettings& initial, QWidget* parent = nullptr);

    // The folder of the output last accepted in this run; empty before the first.
    static QString LastFolder();
    void accept() override;

    // The settings as chosen (valid after the dialog was accepted).
    TExportSettings Settings() const;

    // The widgets, for tests.
    QRadioButton* SceneButton() const { return Scene_; }
    QRadioButton* PanelButton() const { return Panel_; }
    QSpinBox* ScaleBox() const { return Scale_; }
    QSpinBox* PassesBox() const { return Passes_; }
    QLineEdit* FileEdit() const { return File_; }

  private:
    void Browse();
    void ModeChanged();

    TExportSettings Initial_;
    QRadioButton* Scene_;
    QRadioButton* Panel_;
    QSpinBox* Scale_;
    QSpinBox* Passes_;
    QLineEdit* File_;
};

}  // namespace torvane
