#include "player/PanelOutputDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace torvane {
namespace {

const char* const Orders[] = {"rgb", "grb", "bgr", "brg", "rbg", "gbr"};
const char* const Wirings[][2] = {{"rows", "Rows"},
                                  {"serpentine-rows", "Serpentine rows"},
                                  {"columns", "Columns"},
                                  {"serpentine-columns", "Serpentine columns"}};
const char* const Corners[][2] = {{"top-left", "Top left"},
                                  {"top-right", "Top right"},
                                  {"bottom-left", "Bottom left"},
                                  {"bottom-right", "Bottom right"}};

TOutputTarget NewTarget() {
    TOutputTarget target;
    std::string error;
    ParseOutputUrl("sacn://multicast/1", target, error);
    return target;
}

}  // namespace

TPanelOutputDialog::TPanelOutputDialog(const TOutputSettings& settings,
                                       std::function<void(bool on)> testPattern, QWidget* parent)
    : QDialog(parent), Targets_(settings.Targets), TestPattern_(std::move(testPattern)) {
    setWindowTitle(tr("Panel output"));
    auto* layout = new QVBoxLayout(this);
    Enabled_ = new QCheckBox(tr("Send the frames to the panel"), this);
    Enabled_->setChecked(settings.Enabled);
    layout->addWidget(Enabled_);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    List_ = new QListWidget(this);
    List_->setMinimumWidth(420);
    left->addWidget(new QLabel(tr("Panels:"), this));
    left->addWidget(List_);
    auto* listButtons = new QHBoxLayout;
    Add_ = new QPushButton(tr("Add"), this);
    Remove_ = new QPushButton(tr("Remove"), this);
    listButtons->addWidget(Add_);
    listButtons->addWidget(Remove_);
    listButtons->addStretch();
    left->addLayout(listButtons);
    middle->addLayout(left);

    auto* formBox = new QGroupBox(tr("Selected panel"), this);
    auto* form = new QFormLayout(formBox);
    Protocol_ = new QComboBox(this);
    Protocol_->addItems({tr("sACN (E1.31)"), tr("Art-Net")});
    Host_ = new QLineEdit(this);
    Host_->setPlaceholderText(tr("address, or multicast (sACN)"));
    Port_ = new QSpinBox(this);
    Port_->setRange(1, 65535);
    Universe_ = new QLineEdit(this);
    Universe_->setToolTip(tr("sACN: 1..63999; Art-Net: NET.SUBNET.UNIVERSE"));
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
    middle->addWidget(formBox);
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
           "bottom right white) and a line walking down the rows"));
    bottom->addWidget(Pattern_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Ok_ = buttons->button(QDialogButtonBox::Ok);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    const std::pair<QWidget*, const char*> names[] = {
        {Enabled_, "enabled"}, {List_, "targets"},      {Add_, "add"},
        {Remove_, "remove"},   {Protocol_, "protocol"}, {Host_, "host"},
        {Port_, "port"},       {Universe_, "universe"}, {Order_, "order"},
        {Wiring_, "wiring"},   {Start_, "start"},       {Limit_, "limit"},
        {Levels_, "levels"},   {Problem_, "problem"},   {Pattern_, "testPattern"}};
    for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));

    for (const TOutputTarget& target : Targets_) {
        List_->addItem(QString::fromStdString(target.Url()));
        List_->item(List_->count() - 1)->setToolTip(List_->item(List_->count() - 1)->text());
    }
    connect(List_, &QListWidget::currentRowChanged, this, &TPanelOutputDialog::SelectTarget);
    connect(Add_, &QPushButton::clicked, this, &TPanelOutputDialog::AddTarget);
    connect(Remove_, &QPushButton::clicked, this, &TPanelOutputDialog::RemoveTarget);
    connect(Pattern_, &QPushButton::toggled, this, [this](bool on) {
        if (TestPattern_) TestPattern_(on);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto changed = [this] { FormChanged(); };
    connect(Protocol_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Filling_) return;
        // A protocol of its own brings its own port and universe form.
        Filling_ = true;
        Port_->setValue(index == 0 ? TOutputTarget::SacnPort : TOutputTarget::ArtNetPort);
        Universe_->setText(index == 0 ? QStringLiteral("1") : QStringLiteral("0.0.0"));
        if (index == 1 && Host_->text() == QLatin1String("multicast")) Host_->clear();
        Filling_ = false;
        FormChanged();
    });
    for (QLineEdit* edit : {Host_, Universe_, Levels_})
        connect(edit, &QLineEdit::textChanged, this, changed);
    connect(Port_, &QSpinBox::valueChanged, this, changed);
    connect(Limit_, &QSpinBox::valueChanged, this, changed);
    for (QComboBox* box : {Order_, Wiring_, Start_})
        connect(box, &QComboBox::currentIndexChanged, this, changed);

    if (!Targets_.empty()) List_->setCurrentRow(0);
    UpdateButtons();
}

TPanelOutputDialog::~TPanelOutputDialog() {
    if (Pattern_->isChecked() && TestPattern_) TestPattern_(false);
}

TOutputSettings TPanelOutputDialog::Settings() const {
    TOutputSettings settings;
    settings.Enabled = Enabled_->isChecked();
    settings.Targets = Targets_;
    return settings;
}

void TPanelOutputDialog::ShowReport(const QString& text) {
    Report_->setText(text);
}

QString TPanelOutputDialog::FormUrl() const {
    const bool sacn = Protocol_->currentIndex() == 0;
    QString url = sacn ? QStringLiteral("sacn://") : QStringLiteral("artnet://");
    url += Host_->text().trimmed();
    url += QStringLiteral(":%1/").arg(Port_->value());
    url += Universe_->text().trimmed();
    url += QStringLiteral("?order=%1&wiring=%2&start=%3&limit=%4")
               .arg(QString::fromLatin1(Orders[std::max(0, Order_->currentIndex())]),
                    QString::fromLatin1(Wirings[std::max(0, Wiring_->currentIndex())][0]),
                    QString::fromLatin1(Corners[std::max(0, Start_->currentIndex())][0]))
               .arg(Limit_->value());
    const QString levels = Levels_->text().remove(QLatin1Char(' '));
    if (!levels.isEmpty()) url += QStringLiteral("&levels=") + levels;
    return url;
}

void TPanelOutputDialog::SetForm(const TOutputTarget& target) {
    Filling_ = true;
    Protocol_->setCurrentIndex(target.Protocol == TProtocol::Sacn ? 0 : 1);
    Host_->setText(QString::fromStdString(target.Host));
    Port_->setValue(target.Port);
    Universe_->setText(target.Protocol == TProtocol::Sacn ? QString::number(target.Universe)
                                                          : QStringLiteral("%1.%2.%3")
                                                                .arg(target.Universe >> 8)
                                                                .arg((target.Universe >> 4) & 15)
                                                                .arg(target.Universe & 15));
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
}

void TPanelOutputDialog::SelectTarget(int row) {
    if (row < 0 || row >= static_cast<int>(Targets_.size())) return;
    SetForm(Targets_[row]);
    UpdateButtons();
}

void TPanelOutputDialog::FormChanged() {
    if (Filling_) return;
    const int row = List_->currentRow();
    if (row < 0 || row >= static_cast<int>(Targets_.size())) return;
    TOutputTarget target;
    std::string error;
    FormValid_ = ParseOutputUrl(FormUrl().toStdString(), target, error);
    if (FormValid_) {
        Targets_[row] = target;
        List_->item(row)->setText(QString::fromStdString(target.Url()));
        List_->item(row)->setToolTip(List_->item(row)->text());
        Problem_->clear();
    } else {
        Problem_->setText(QString::fromStdString(error));
    }
    UpdateButtons();
}

void TPanelOutputDialog::AddTarget() {
    Targets_.push_back(NewTarget());
    List_->addItem(QString::fromStdString(Targets_.back().Url()));
    List_->setCurrentRow(static_cast<int>(Targets_.size()) - 1);
    UpdateButtons();
}

void TPanelOutputDialog::RemoveTarget() {
    const int row = List_->currentRow();
    if (row < 0 || row >= static_cast<int>(Targets_.size())) return;
    Targets_.erase(Targets_.begin() + row);
    delete List_->takeItem(row);
    FormValid_ = true;
    Problem_->clear();
    if (!Targets_.empty()) SelectTarget(std::min<int>(row, static_cast<int>(Targets_.size()) - 1));
    UpdateButtons();
}

void TPanelOutputDialog::UpdateButtons() {
    const bool selected = List_->currentRow() >= 0 && !Targets_.empty();
    Remove_->setEnabled(selected);
    for (QWidget* field : std::initializer_list<QWidget*>{Protocol_, Host_, Port_, Universe_,
                                                          Order_, Wiring_, Start_, Limit_, Levels_})
        field->setEnabled(selected);
    List_->setEnabled(FormValid_);
    Add_->setEnabled(FormValid_);
    Ok_->setEnabled(FormValid_);
}

}  // namespace torvane
