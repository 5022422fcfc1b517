#pragma once
// Options > "Panel output...": the panels the player feeds over the network. A panel is added by
// its URL (sacn://, artnet:// or ddp://, as on the command line), checked as it is typed: Add
// waits until it is valid and the reason shows until then. Each listed panel shows a live line
// of its health (state, frames a second, packets, errors, the last error), refreshed twice a
// second. The selected panel is edited in a form (protocol, host, port, first universe, channel
// order, wiring, starting corner, brightness limit, levels; its other URL settings are kept), and
// its wiring is drawn: the pixel chain through the 64 x 40 grid, numbered from the start corner.
// A switch turns the whole output on and off (off while no panel is listed), and a "Test
// pattern" button sends the wiring test picture instead of the movie while it is down. A form
// that does not make a valid output says why, and OK waits until it does.
//
// Threads: window thread only. The test-pattern callback is called on the window thread as the
// button goes down and up, the health source on the window thread by the dialog's timer; the
// caller owns the dialog.

#include <functional>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QTimer>

#include "output/OutputSettings.h"
#include "output/PanelHealth.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace torvane {

class TWiringView;

class TPanelOutputDialog : public QDialog {
    Q_OBJECT

  public:
    using THealthSource = std::function<std::vector<TPanelHealth>()>;

    TPanelOutputDialog(const TOutputSettings& settings, std::function<void(bool on)> testPattern,
                       QWidget* parent = nullptr);
    ~TPanelOutputDialog() override;

    // The settings as the dialog shows them now.
    TOutputSettings Settings() const;
    // A line about the output from the sender (a host refusing, ...), shown under the form.
    void ShowReport(const QString& text);
    // Where the listed panels' health comes from (the running output's); read at once and every
    // HealthRefreshMs from then on.
    void SetHealthSource(THealthSource source);
    // Reads the health source now and updates the panels' lines.
    void RefreshHealth();

    // The form as a URL (what the selected target becomes when the form is valid).
    QString FormUrl() const;

    // The test pattern's picture at a step (TestPatternFrame), 64 x 40, for the window's scene.
    static QImage PatternPicture(int step);

    static constexpr int HealthRefreshMs = 500;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void AddTarget();
    void RemoveTarget();
    void SelectTarget(int row);
    void FormChanged();
    void UrlChanged();
    void ProtocolChanged(int index);
    void SetForm(const TOutputTarget& target);
    void UpdateButtons();
    void UpdateItem(int row);
    QString HealthLine(const TOutputTarget& target) const;

    std::vector<TOutputTarget> Targets_;
    std::function<void(bool)> TestPattern_;
    THealthSource HealthSource_;
    std::vector<TPanelHealth> Health_;  // as last read
    QTimer HealthTimer_;
    bool Filling_ = false;  // the form is being set from a target: no change events
    bool FormValid_ = true;
    bool UrlValid_ = false;
    bool WantEnabled_ = true;  // the switch as set, shown while a panel is listed

    QCheckBox* Enabled_;
    QListWidget* List_;
    QLineEdit* Url_;
    QLabel* UrlProblem_;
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
    TWiringView* WiringView_;
    QLabel* Problem_;
    QLabel* Report_;
    QPushButton* Pattern_;
    QPushButton* Ok_;
};

}  // namespace torvane
