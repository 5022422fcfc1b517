/*
 * Edits a copy of the output settings' panel list, which Settings() hands back. Each row shows a
 * target's URL and, when a health source is set, a line on how it is being sent; a timer refreshes
 * those lines. The form edits the selected target by rebuilding a URL from its fields and parsing
 * it with ParseOutputUrl, and the target is replaced only when that parse succeeds. A pasted URL
 * adds a new target once it parses and is not listed already. Filling_ silences the form's
 * handlers while code writes the fields, and FormValid_ and UrlValid_ decide what UpdateButtons
 * enables.
 */
#include "player/PanelOutputDialog.h"

#include <algorithm>
#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "output/Protocols.h"
#include "output/TestPattern.h"
#include "player/WiringView.h"

namespace torvane {
namespace {

// The index of an entry is the index in Order_. The text is the URL value, and its upper-case form
// is the label; SetForm searches all six.
const char* const Orders[] = {"rgb", "grb", "bgr", "brg", "rbg", "gbr"};
// The first column is the URL value and the second the label; the row index is the index in
// Wiring_.
const char* const Wirings[][2] = {{"rows", "Rows"},
                                  {"serpentine-rows", "Serpentine rows"},
                                  {"columns", "Columns"},
                                  {"serpentine-columns", "Serpentine columns"}};
// Same layout as Wirings, for the Start_ box.
const char* const Corners[][2] = {{"top-left", "Top left"},
                                  {"top-right", "Top right"},
                                  {"bottom-left", "Bottom left"},
                                  {"bottom-right", "Bottom right"}};
// The protocol box's entries, in order.
const TProtocol Protocols[] = {TProtocol::Sacn, TProtocol::ArtNet, TProtocol::Ddp};

// A protocol not in the box's three entries selects the first one.
int ProtocolIndex(TProtocol protocol) {
    for (int i = 0; i < 3; ++i)
        if (Protocols[i] == protocol) return i;
    return 0;
}

// The settings of a target's URL that the form does not show (pixels, sync, priority, ...), as
// "&key=value" pairs, keeping those the protocol `now` takes.
QString KeptSettings(const TOutputTarget& target, TProtocol now) {
    // Example: "...?order=grb&pixels=300&foo=1" keeps "&pixels=300", and keeps "&foo=1" only when
    // foo is among the words of the new protocol's Settings text. Switching protocol therefore
    // drops settings the new protocol does not take, and form keys are dropped because FormUrl
    // writes them afresh.
    const std::string url = target.Url();
    const size_t question = url.find('?');
    if (question == std::string::npos) return {};
    const QString settings = QString::fromLatin1(ProtocolInfo(now).Settings);
    const QStringList own = settings.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList formKeys = {QStringLiteral("order"), QStringLiteral("wiring"),
                                  QStringLiteral("start"), QStringLiteral("limit"),
                                  QStringLiteral("levels")};
    QString kept;
    for (const QString& pair : QString::fromStdString(url.substr(question + 1))
                                   .split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // The key is the text before the first '='; a pair without '=' is its own key.
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        if (formKeys.contains(key)) continue;
        if (key == QLatin1String("pixels") || own.contains(key)) kept += QLatin1Char('&') + pair;
    }
    return kept;
}

}  // namespace

// WantEnabled_ is held apart from the check box, because the box is shown off whenever the list is
// empty.
TPanelOutputDialog::TPanelOutputDialog(const TOutputSettings& settings,
                                       std::function<void(bool on)> testPattern, QWidget* parent)
    : QDialog(parent),
      Targets_(settings.Targets),
      TestPattern_(std::move(testPattern)),
      WantEnabled_(settings.Enabled) {
    setWindowTitle(tr("Panel output"));
    auto* layout = new QVBoxLayout(this);
    Enabled_ = new QCheckBox(tr("Send the frames to the panels"), this);
    layout->addWidget(Enabled_);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    List_ = new QListWidget(this);
    List_->setMinimumWidth(440);
    List_->setMinimumHeight(170);  // room for three panels of two lines
    List_->setWordWrap(true);
    left->addWidget(new QLabel(tr("Panels:"), this));
    // The stretch factor gives the list the spare height of the left column.
    left->addWidget(List_, 1);
    auto* urlRow = new QHBoxLayout;
    Url_ = new QLineEdit(this);
    Url_->setPlaceholderText(
        tr("paste a URL: sacn://10.0.0.20/1, artnet://10.0.0.21/0.0.0, "
           "ddp://10.0.0.22"));
    Url_->setToolTip(
        QString::fromStdString("A panel's URL, as --output takes it: " + ProtocolForms() +
                               ", with ?order=grb&wiring=...&start=...&limit=..."));
    Add_ = new QPushButton(tr("Add"), this);
    Remove_ = new QPushButton(tr("Remove"), this);
    urlRow->addWidget(new QLabel(tr("URL:"), this));
    urlRow->addWidget(Url_, 1);
    urlRow->addWidget(Add_);
    urlRow->addWidget(Remove_);
    left->addLayout(urlRow);
    UrlProblem_ = new QLabel(this);
    UrlProblem_->setStyleSheet(QStringLiteral("color: #b00000"));
    UrlProblem_->setWordWrap(true);
    left->addWidget(UrlProblem_);

    auto* formBox = new QGroupBox(tr("Selected panel"), this);
    auto* form = new QFormLayout(formBox);
    Protocol_ = new QComboBox(this);
    // These labels must stay in the order of the Protocols array, because indexes are shared.
    Protocol_->addItems({tr("sACN (E1.31)"), tr("Art-Net"), tr("DDP")});
    Host_ = new QLineEdit(this);
    Host_->setPlaceholderText(tr("address, or multicast (sACN)"));
    Port_ = new QSpinBox(this);
    Port_->setRange(1, 65535);
    Universe_ = new QLineEdit(this);
    Universe_->setToolTip(tr("sACN: 1..63999; Art-Net: NET.SUBNET.UNIVERSE; DDP: none"));
    Order_ = new QComboBox(this);
    for (const char* order : Orders) Order_->addItem(QString::fromLatin1(order).toUpper());
    Wiring_ = new QComboBox(this);
    for (const auto& wiring : Wirings) Wiring_->addItem(tr(wiring[1]));
    Start_ = new QComboBox(this);
    for (const auto& corner : Corners) Start_->addItem(tr(corner[1]));
    Limit_ = new QSpinBox(this);
    Limit_->setRange(1, 100);
    Limit_->setSuffix(QStringLiteral(" %"));
    Levels_ = new QLineEdit(this);
    Levels_->setPlaceholderText(tr("the displayed colours"));
    Levels_->setToolTip(tr("Output values of the panel's levels 0..3, such as 0,85,170,255"));
    form->addRow(tr("Protocol:"), Protocol_);
    form->addRow(tr("Host:"), Host_);
    form->addRow(tr("Port:"), Port_);
    form->addRow(tr("First universe:"), Universe_);
    form->addRow(tr("Channel order:"), Order_);
    form->addRow(tr("Wiring:"), Wiring_);
    form->addRow(tr("Starts at:"), Start_);
    form->addRow(tr("Brightness limit:"), Limit_);
    form->addRow(tr("Levels:"), Levels_);
    left->addWidget(formBox);
    middle->addLayout(left);

    auto* wiringBox = new QGroupBox(tr("Wiring of the selected panel"), this);
    auto* wiringLayout = new QVBoxLayout(wiringBox);
    WiringView_ = new TWiringView(this);
    wiringLayout->addWidget(WiringView_);
    middle->addWidget(wiringBox, 1);
    layout->addLayout(middle);

    Problem_ = new QLabel(this);
    Problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    Problem_->setWordWrap(true);
    layout->addWidget(Problem_);
    Report_ = new QLabel(this);
    Report_->setWordWrap(true);
    layout->addWidget(Report_);

    auto* bottom = new QHBoxLayout;
    Pattern_ = new QPushButton(tr("&Test pattern"), this);
    Pattern_->setCheckable(true);
    Pattern_->setToolTip(
        tr("Each corner a different colour (top left red, top right green, bottom left blue, "
           "bottom right white) and a line walking down the rows; the window shows it too"));
    bottom->addWidget(Pattern_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Ok_ = buttons->button(QDialogButtonBox::Ok);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    // Object names let each widget be found with findChild.
    const std::pair<QWidget*, const char*> names[] = {{Enabled_, "enabled"},
                                                      {List_, "targets"},
                                                      {Url_, "url"},
                                                      {UrlProblem_, "urlProblem"},
                                                      {Add_, "add"},
                                                      {Remove_, "remove"},
                                                      {Protocol_, "protocol"},
                                                      {Host_, "host"},
                                                      {Port_, "port"},
                                                      {Universe_, "universe"},
                                                      {Order_, "order"},
                                                      {Wiring_, "wiring"},
                                                      {Start_, "start"},
                                                      {Limit_, "limit"},
                                                      {Levels_, "levels"},
                                                      {Problem_, "problem"},
                                                      {Pattern_, "testPattern"},
                                                      {WiringView_, "wiringView"}};
    for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));

    // UpdateItem does nothing for a row the list does not have yet, so the empty item is added
    // first.
    for (std::size_t i = 0; i < Targets_.size(); ++i) {
        List_->addItem(QString());
        UpdateItem(static_cast<int>(i));
    }
    connect(List_, &QListWidget::currentRowChanged, this, &TPanelOutputDialog::SelectTarget);
    connect(Url_, &QLineEdit::textChanged, this, &TPanelOutputDialog::UrlChanged);
    Url_->installEventFilter(this);  // Enter there adds the panel, and leaves the dialog open
    connect(Add_, &QPushButton::clicked, this, &TPanelOutputDialog::AddTarget);
    connect(Remove_, &QPushButton::clicked, this, &TPanelOutputDialog::RemoveTarget);
    // With no panels the box is forced off by UpdateButtons, so only a change made while panels
    // exist counts as the user's wish. The rows are refreshed because their health text depends on
    // it.
    connect(Enabled_, &QCheckBox::toggled, this, [this](bool on) {
        if (!Targets_.empty()) WantEnabled_ = on;
        for (int row = 0; row < List_->count(); ++row) UpdateItem(row);
    });
    connect(Pattern_, &QPushButton::toggled, this, [this](bool on) {
        if (TestPattern_) TestPattern_(on);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Any field change reparses the whole form.
    const auto changed = [this] { FormChanged(); };
    // A protocol change goes through ProtocolChanged, which first resets the port and universe and
    // then calls FormChanged.
    connect(Protocol_, &QComboBox::currentIndexChanged, this, &TPanelOutputDialog::ProtocolChanged);
    for (QLineEdit* edit : {Host_, Universe_, Levels_})
        connect(edit, &QLineEdit::textChanged, this, changed);
    connect(Port_, &QSpinBox::valueChanged, this, changed);
    connect(Limit_, &QSpinBox::valueChanged, this, changed);
    for (QComboBox* box : {Order_, Wiring_, Start_})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    // The timer only runs while a health source is set; see SetHealthSource.
    connect(&HealthTimer_, &QTimer::timeout, this, &TPanelOutputDialog::RefreshHealth);

    // Selecting row 0 fires currentRowChanged, and so SelectTarget fills the form. UrlChanged then
    // sets UrlValid_ for the empty field before the buttons are set.
    if (!Targets_.empty()) List_->setCurrentRow(0);
    UrlChanged();
    UpdateButtons();
}

// The pattern is switched off through the callback when the dialog goes while the button is still
// down.
TPanelOutputDialog::~TPanelOutputDialog() {
    if (Pattern_->isChecked() && TestPattern_) TestPattern_(false);
}

// Enter in the URL field is swallowed even when Add is disabled, so it never reaches the dialog's
// default OK button.
bool TPanelOutputDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Url_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (Add_->isEnabled()) AddTarget();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Rows are copied one at a time because QImage scanlines are padded to 4-byte boundaries, while
// the frame's Rgb has exactly PanelWidth * 3 bytes per row.
QImage TPanelOutputDialog::PatternPicture(int step) {
    const TPanelFrame frame = TestPatternFrame(step);
    QImage picture(PanelWidth, PanelHeight, QImage::Format_RGB888);
    for (int y = 0; y < PanelHeight; ++y)
        std::memcpy(picture.scanLine(y), &frame.Rgb[static_cast<std::size_t>(y) * PanelWidth * 3],
                    PanelWidth * 3);
    return picture;
}

// The result carries WantEnabled_, not the check box state, so a switch the user set stays as set
// even while the list was empty.
TOutputSettings TPanelOutputDialog::Settings() const {
    TOutputSettings settings;
    settings.Enabled = WantEnabled_;
    settings.Targets = Targets_;
    return settings;
}

void TPanelOutputDialog::ShowReport(const QString& text) {
    Report_->setText(text);
}

// The health is refreshed at once. An empty source clears the health lines and stops the timer.
void TPanelOutputDialog::SetHealthSource(THealthSource source) {
    HealthSource_ = std::move(source);
    RefreshHealth();
    if (HealthSource_)
        HealthTimer_.start(HealthRefreshMs);
    else
        HealthTimer_.stop();
}

void TPanelOutputDialog::RefreshHealth() {
    Health_ = HealthSource_ ? HealthSource_() : std::vector<TPanelHealth>{};
    for (int row = 0; row < List_->count(); ++row) UpdateItem(row);
}

// A target is matched to its health by its URL text. With no source the line is empty, so rows
// show only the URL.
QString TPanelOutputDialog::HealthLine(const TOutputTarget& target) const {
    const std::string url = target.Url();
    for (const TPanelHealth& health : Health_)
        if (health.Url == url) return QString::fromStdString(HealthText(health));
    if (!HealthSource_) return {};
    if (!WantEnabled_) return tr("not sent: the output is switched off");
    return tr("not sent yet: OK applies it");
}

// A row outside either the target list or the widget list is ignored. UserRole holds the bare URL,
// apart from the two-line display text.
void TPanelOutputDialog::UpdateItem(int row) {
    if (row < 0 || row >= static_cast<int>(Targets_.size()) || row >= List_->count()) return;
    const QString url = QString::fromStdString(Targets_[row].Url());
    const QString health = HealthLine(Targets_[row]);
    QListWidgetItem* item = List_->item(row);
    item->setData(Qt::UserRole, url);
    item->setText(health.isEmpty() ? url : url + QStringLiteral("\n    ") + health);
    item->setToolTip(item->text());
}

QString TPanelOutputDialog::FormUrl() const {
    const TProtocol protocol = Protocols[std::max(0, Protocol_->currentIndex())];
    const TProtocolInfo& info = ProtocolInfo(protocol);
    QString url = QString::fromLatin1(info.Scheme) + QStringLiteral("://");
    const QString host = Host_->text().trimmed();
    url += host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    url += QStringLiteral(":%1").arg(Port_->value());
    // The universe path is only written for protocols that have universes (LastUniverse > 0).
    if (info.LastUniverse > 0) url += QLatin1Char('/') + Universe_->text().trimmed();
    url += QStringLiteral("?order=%1&wiring=%2&start=%3&limit=%4")
               .arg(QString::fromLatin1(Orders[std::max(0, Order_->currentIndex())]),
                    QString::fromLatin1(Wirings[std::max(0, Wiring_->currentIndex())][0]),
                    QString::fromLatin1(Corners[std::max(0, Start_->currentIndex())][0]))
               .arg(Limit_->value());
    // Blanks are removed; an empty field writes no levels key.
    const QString levels = Levels_->text().remove(QLatin1Char(' '));
    if (!levels.isEmpty()) url += QStringLiteral("&levels=") + levels;
    // The settings the form does not show come from the target being edited, so editing the form
    // keeps them.
    const int row = List_->currentRow();
    if (row >= 0 && row < static_cast<int>(Targets_.size()))
        url += KeptSettings(Targets_[row], protocol);
    return url;
}

// Filling_ keeps each setter from calling FormChanged with a half-filled form. A text matching no
// table entry leaves that box at its previous index. FormValid_ is set because every listed target
// was parsed before.
void TPanelOutputDialog::SetForm(const TOutputTarget& target) {
    Filling_ = true;
    Protocol_->setCurrentIndex(ProtocolIndex(target.Protocol));
    Host_->setText(QString::fromStdString(target.Host));
    Port_->setValue(target.Port);
    const TProtocolInfo& info = ProtocolInfo(target.Protocol);
    Universe_->setText(info.LastUniverse > 0
                           ? QString::fromStdString(info.UniverseText(target.Universe))
                           : QString());
    Universe_->setPlaceholderText(info.LastUniverse > 0 ? QString() : tr("(none for DDP)"));
    const std::string order = OrderText(target.Map.Order);
    for (int i = 0; i < 6; ++i)
        if (order == Orders[i]) Order_->setCurrentIndex(i);
    const std::string wiring = WiringText(target.Map.Wiring, target.Map.Serpentine);
    for (int i = 0; i < 4; ++i)
        if (wiring == Wirings[i][0]) Wiring_->setCurrentIndex(i);
    const std::string corner = CornerText(target.Map.Start);
    for (int i = 0; i < 4; ++i)
        if (corner == Corners[i][0]) Start_->setCurrentIndex(i);
    Limit_->setValue(target.Map.LimitPercent);
    if (target.Map.Levels) {
        const auto& l = *target.Map.Levels;
        Levels_->setText(QStringLiteral("%1,%2,%3,%4").arg(l[0]).arg(l[1]).arg(l[2]).arg(l[3]));
    } else {
        Levels_->clear();
    }
    Filling_ = false;
    Problem_->clear();
    FormValid_ = true;
    WiringView_->SetMap(target.Map, info.LastUniverse > 0);
}

// An out-of-range row (-1 when the list is emptied) clears the wiring view. The fields keep their
// old text, but UpdateButtons disables them.
void TPanelOutputDialog::SelectTarget(int row) {
    if (row < 0 || row >= static_cast<int>(Targets_.size())) {
        WiringView_->Clear();
        UpdateButtons();
        return;
    }
    SetForm(Targets_[row]);
    UpdateButtons();
}

// The port, universe and host are set under Filling_, then one FormChanged parses the finished
// form. The host word "multicast" is cleared when the new protocol has no multicast.
void TPanelOutputDialog::ProtocolChanged(int index) {
    if (Filling_) return;
    // A protocol of its own brings its own port and universe form.
    const TProtocolInfo& info = ProtocolInfo(Protocols[std::max(0, index)]);
    Filling_ = true;
    Port_->setValue(info.DefaultPort);
    Universe_->setText(info.LastUniverse == 0             ? QString()
                       : info.Protocol == TProtocol::Sacn ? QStringLiteral("1")
                                                          : QStringLiteral("0.0.0"));
    Universe_->setPlaceholderText(info.LastUniverse > 0 ? QString() : tr("(none for DDP)"));
    if (!info.Multicast && Host_->text() == QLatin1String("multicast")) Host_->clear();
    Filling_ = false;
    FormChanged();
}

// An invalid form leaves the listed target as it was and shows the parse failure. Through
// FormValid_ it disables OK, Add and the list, so another panel cannot be selected until the form
// parses.
void TPanelOutputDialog::FormChanged() {
    if (Filling_) return;
    const int row = List_->currentRow();
    if (row < 0 || row >= static_cast<int>(Targets_.size())) return;
    const TResult<TOutputTarget> target = ParseOutputUrl(FormUrl().toStdString());
    FormValid_ = target.Ok();
    if (FormValid_) {
        Targets_[row] = *target;
        UpdateItem(row);
        Problem_->clear();
        WiringView_->SetMap(target->Map, ProtocolInfo(target->Protocol).LastUniverse > 0);
    } else {
        Problem_->setText(QString::fromStdString(target.Failure().Line()));
    }
    UpdateButtons();
}

// There are three outcomes: empty (no message), an unparsable URL (the parse failure), and a
// target equal to one already listed. Only a parsed, unlisted URL sets UrlValid_.
void TPanelOutputDialog::UrlChanged() {
    const std::string url = Url_->text().trimmed().toStdString();
    UrlValid_ = false;
    const TResult<TOutputTarget> target = ParseOutputUrl(url);
    if (url.empty()) {
        UrlProblem_->clear();
    } else if (!target) {
        UrlProblem_->setText(QString::fromStdString(target.Failure().Line()));
    } else if (std::find(Targets_.begin(), Targets_.end(), *target) != Targets_.end()) {
        UrlProblem_->setText(tr("%1 is listed already").arg(QString::fromStdString(target->Url())));
    } else {
        UrlValid_ = true;
        UrlProblem_->clear();
    }
    UpdateButtons();
}

// The duplicate check is left to the Add button, which UrlChanged disables, and to eventFilter,
// which tests that button. Clearing the field calls UrlChanged again, which resets UrlValid_.
// Selecting the new row fills the form.
void TPanelOutputDialog::AddTarget() {
    const TResult<TOutputTarget> target = ParseOutputUrl(Url_->text().trimmed().toStdString());
    if (!target) return;
    Targets_.push_back(*target);
    List_->addItem(QString());
    UpdateItem(static_cast<int>(Targets_.size()) - 1);
    Url_->clear();
    List_->setCurrentRow(static_cast<int>(Targets_.size()) - 1);
    UpdateButtons();
}

// takeItem only unlinks the item, so it is deleted here. FormValid_ is reset because an invalid
// form belonged to the removed target. The same index, now the next panel, or else the last one,
// is selected.
void TPanelOutputDialog::RemoveTarget() {
    const int row = List_->currentRow();
    if (row < 0 || row >= static_cast<int>(Targets_.size())) return;
    Targets_.erase(Targets_.begin() + row);
    delete List_->takeItem(row);
    FormValid_ = true;
    Problem_->clear();
    if (!Targets_.empty())
        SelectTarget(std::min<int>(row, static_cast<int>(Targets_.size()) - 1));
    else
        SelectTarget(-1);
    UrlChanged();  // a URL listed before may be new again
    UpdateButtons();
}

// The QSignalBlocker keeps the forced check state from reaching the toggled handler and
// overwriting WantEnabled_. Disabling the list while the form is invalid keeps the selection on
// the bad form.
void TPanelOutputDialog::UpdateButtons() {
    const bool selected = List_->currentRow() >= 0 && !Targets_.empty();
    Remove_->setEnabled(selected);
    for (QWidget* field : std::initializer_list<QWidget*>{Protocol_, Host_, Port_, Order_, Wiring_,
                                                          Start_, Limit_, Levels_})
        field->setEnabled(selected);
    const bool universe =
        selected &&
        ProtocolInfo(Protocols[std::max(0, Protocol_->currentIndex())]).LastUniverse > 0;
    Universe_->setEnabled(universe);
    // No panel, no output: the switch shows off until one is listed, then as it was set.
    const QSignalBlocker quiet(Enabled_);
    Enabled_->setEnabled(!Targets_.empty());
    Enabled_->setChecked(!Targets_.empty() && WantEnabled_);
    List_->setEnabled(FormValid_);
    Add_->setEnabled(FormValid_ && UrlValid_);
    Ok_->setEnabled(FormValid_);
}

}  // namespace torvane
