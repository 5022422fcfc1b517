#pragma once
// Options > "Panel output...": the panels the player feeds over the network. A list of targets,
// each edited in a form (protocol, host, port, first universe, channel order, wiring, starting
// corner, brightness limit, levels), a switch for the whole output and a "Test pattern" button
// that sends the wiring test picture instead of the movie while it is down. A target whose form
// does not make a valid output says why, and OK waits until it does.
//
// Threads: window thread only. The test-pattern callback is called on the window thread as the
// button goes down and up; the caller owns the dialog.

#include <functional>
#include <vector>

#include <QDialog>

#include "output/OutputSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace torvane {

class TPanelOutputDialog : public QDialog {
    Q_OBJECT

  public:
    TPanelOutputDialog(const TOutputSettings& settings, std::function<void(bool on)> testPattern,
                       QWidget* parent = nullptr);
    ~TPanelOutputDialog() override;

    // The settings as the dialog shows them now.
    TOutputSettings Settings() const;
    // A line about the output from the sender (a host refusing, ...), shown under the form.
    void ShowReport(const QString& text);

    // The form as a URL (what the selected target becomes when the form is valid).
    QString FormUrl() const;

  private:
    void AddTarget();
    void RemoveTarget();
    void SelectTarget(int row);
    void FormChanged();
    void SetForm(const TOutputTarget& target);
    void UpdateButtons();

    std::vector<TOutputTarget> Targets_;
    std::function<void(bool)> TestPattern_;
    bool Filling_ = false;  // the form is being set from a target: no change events
    bool FormValid_ = true;

    QCheckBox* Enabled_;
    QListWidget* List_;
    QPushButton* Add_;
    QPushButton* Remove_;
    QComboBox* Protocol_;
    QLineEdit* Host_;
    QSpinBox* Port_;
    QLineEdit* Universe_;
    QComboBox* Order_;
    QComboBox* Wiring_;
    QComboBox* Start_;
    QSpinBox* Limit_;
    QLineEdit* Levels_;
    QLabel* Problem_;
    QLabel* Report_;
    QPushButton* Pattern_;
    QPushButton* Ok_;
};

}  // namespace torvane
