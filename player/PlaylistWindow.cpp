/*
 * Lists the engine's sequence of movies with place, name, kind, given time of day and length, and
 * marks the entry on show in bold. Refresh reads the engine's entries and rebuilds the tree only
 * when they differ from Shown_, then updates the mark. It runs on player state changes and every
 * 500 ms while the window is visible. Lengths are filled in one row per zero-interval timer turn.
 * The tree moves dragged rows itself, and a queued ApplyDraggedOrder then replays the new order on
 * the engine as single moves before rebuilding.
 */
#include "player/PlaylistWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/MovieKind.h"
#include "engine/Engine.h"
#include "player/StretchWindow.h"

namespace torvane {
namespace {

// Stored on the mark column and read back by ApplyDraggedOrder, so each row still knows its old
// place after the tree has moved it.
constexpr int PlaceRole = Qt::UserRole;  // an item's 1-based place when the list was built

// The four-iterator std::equal returns false when the lengths differ. Fields not compared here
// never cause a rebuild.
bool SameEntries(const std::vector<TRollEntry>& a, const std::vector<TRollEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TRollEntry& x, const TRollEntry& y) {
                          return x.Name == y.Name && x.Kind == y.Kind && x.Time == y.Time &&
                                 x.TimeGiven == y.TimeGiven && x.Number == y.Number;
                      });
}

}  // namespace

TPlaylistWindow::TPlaylistWindow(TStretchWindow& player)
    : QWidget(nullptr, Qt::Window), Player_(player) {
    setWindowTitle(QString::fromLatin1(Caption));
    List_ = new QTreeWidget(this);
    List_->setObjectName(QStringLiteral("PlaylistList"));
    List_->setColumnCount(colCount);
    List_->setHeaderLabels(
        {QString(), tr("#"), tr("Movie"), tr("Kind"), tr("Time of day"), tr("Length")});
    List_->setRootIsDecorated(false);
    List_->setUniformRowHeights(true);
    List_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List_->setDragDropMode(QAbstractItemView::InternalMove);
    List_->setDragEnabled(true);
    List_->setDropIndicatorShown(true);
    List_->header()->setSectionResizeMode(colMovie, QHeaderView::Stretch);
    List_->header()->setStretchLastSection(false);
    List_->installEventFilter(this);
    auto* hint = new QLabel(
        tr("Double-click plays a movie; Delete removes the selected ones; drag to reorder."), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List_);
    layout->addWidget(hint);
    resize(640, 360);

    connect(List_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { PlayRow(List_->indexOfTopLevelItem(item)); });
    // The list's drag moves its rows itself; the sequence follows once the drop is over.
    connect(List_->model(), &QAbstractItemModel::rowsInserted, this, [this] {
        // Rebuild's clear and addTopLevelItem also emit rowsInserted, so Rebuilding_ keeps a
        // rebuild from posing as a drop. OrderPending_ folds the several inserts of a multi-row
        // drop into one queued call.
        if (Rebuilding_ || OrderPending_) return;
        OrderPending_ = true;
        // A zero-delay shot runs only after the drop has finished and the tree has removed the
        // source rows.
        QTimer::singleShot(0, this, &TPlaylistWindow::ApplyDraggedOrder);
    });
    connect(&Player_, &TStretchWindow::PlayerStateChanged, this, [this] {
        if (isVisible()) Refresh();
    });
    connect(&Follow_, &QTimer::timeout, this, [this] {
        if (isVisible()) Refresh();
    });
    // Polling picks up changes to the sequence made elsewhere, not only those signalled as player
    // state changes.
    Follow_.start(500);
    connect(&Measure_, &QTimer::timeout, this, &TPlaylistWindow::MeasureNext);
}

TPlaylistWindow::~TPlaylistWindow() = default;

QString TPlaylistWindow::KindText(uint8_t kind) {
    switch (kind) {
        case rkIMG:
            return tr("IMG movie");
        case rkAVI:
            return tr("AVI movie");
        default:
            return tr("other");
    }
}

QString TPlaylistWindow::TimeOfDayText(double time) {
    // The whole part counts days and the fraction is the time of day. For example, 45000.75 gives
    // 0.75 * 86400 = 64800 s, which is 18:00:00. The % 86400 turns a fraction that rounds up to a
    // full day into 00:00:00.
    double fraction = time - std::floor(time);
    int64_t seconds = std::llround(fraction * 86400.0) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return QString::fromLatin1(text);
}

void TPlaylistWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
    Measure_.start(0);
}

void TPlaylistWindow::Refresh() {
    if (OrderPending_) return;  // a drop is being applied; it refreshes afterwards
    const std::vector<TRollEntry> entries = Player_.Engine()->Entries();
    if (!SameEntries(entries, Shown_)) Rebuild(entries);
    MarkShown();
}

void TPlaylistWindow::Rebuild(const std::vector<TRollEntry>& entries) {
    Rebuilding_ = true;
    // The current row is kept by index, not by entry. It is restored only if still in range, and
    // NoUpdate leaves the selection as it is.
    const int current = List_->currentIndex().row();
    List_->clear();
    const TTickRate rate = Player_.Engine()->Options().Rate;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TRollEntry& entry = entries[i];
        auto* item = new QTreeWidgetItem;
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
        item->setData(colMark, PlaceRole, static_cast<int>(i) + 1);
        item->setText(colPlace, QString::number(i + 1));
        const QString name = QFile::decodeName(QByteArray::fromStdString(entry.Name));
        item->setText(colMovie, QFileInfo(name).fileName());
        item->setToolTip(colMovie, name);
        item->setText(colKind, KindText(entry.Kind));
        // Only a time the list gives: the moment of adding or a time carried on means nothing.
        if (entry.TimeGiven) item->setText(colTime, TimeOfDayText(entry.Time));
        // Only lengths already known are filled in here, so a rebuild reads no movie. Cells left
        // empty are measured later by MeasureNext.
        if (Player_.Lengths().Known(entry.Name, rate)) {
            const auto& length = Player_.Lengths().Get(entry.Name, entry.Kind, rate);
            item->setText(colLength, length
                                         ? QString::fromStdString(MinutesText(length->LengthUs()))
                                         : tr("unreadable"));
        }
        List_->addTopLevelItem(item);
    }
    for (int column : {colMark, colPlace, colKind, colTime, colLength})
        List_->resizeColumnToContents(column);
    if (current >= 0 && current < List_->topLevelItemCount())
        List_->setCurrentItem(List_->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
    Shown_ = entries;
    Rebuilding_ = false;
    // A rebuild can leave new empty length cells, so measuring starts again.
    if (isVisible()) Measure_.start(0);
}

void TPlaylistWindow::MarkShown() {
    // Shown is the 1-based place on show. A value that matches no row marks nothing.
    const int32_t shown = Player_.Engine()->OnShow().Shown;
    bool changed = false;
    for (int row = 0; row < List_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = List_->topLevelItem(row);
        const bool onScreen = row + 1 == shown;
        const QString mark = onScreen ? QString::fromUtf8(ShownMark) : QString();
        if (item->text(colMark) != mark) item->setText(colMark, mark);
        QFont font = item->font(colMovie);
        // Fonts are touched only when the bold state flips, so the 500 ms refresh leaves unchanged
        // rows alone.
        if (font.bold() != onScreen) {
            font.setBold(onScreen);
            for (int column = 0; column < colCount; ++column) item->setFont(column, font);
            changed = true;
        }
    }
    // The bold row needs wider columns.
    if (changed)
        for (int column : {colMark, colPlace, colKind, colTime, colLength})
            List_->resizeColumnToContents(column);
}

void TPlaylistWindow::MeasureNext() {
    const TTickRate rate = Player_.Engine()->Options().Rate;
    // The loop is bounded by both the tree and Shown_, since a drop can leave them out of step.
    // Rows that already have a length text are skipped, so no movie is measured twice.
    for (int row = 0; row < List_->topLevelItemCount() && row < int(Shown_.size()); ++row) {
        QTreeWidgetItem* item = List_->topLevelItem(row);
        if (!item->text(colLength).isEmpty()) continue;
        const TRollEntry& entry = Shown_[static_cast<std::size_t>(row)];
        const auto& length = Player_.Lengths().Get(entry.Name, entry.Kind, rate);
        item->setText(colLength, length ? QString::fromStdString(MinutesText(length->LengthUs()))
                                        : tr("unreadable"));
        // Each timer turn reads at most one movie, and the next empty row is found on the
        // following turn.
        return;  // one per turn; the timer comes back
    }
    // Once no row is left empty, the timer stops and the length column is sized a single time.
    Measure_.stop();
    List_->resizeColumnToContents(colLength);
}

void TPlaylistWindow::PlayRow(int row) {
    if (row < 0) return;
    // Engine places are 1-based and rows are 0-based.
    Player_.PlayEntry(row + 1);
    Refresh();
}

void TPlaylistWindow::RemoveSelected() {
    std::vector<int32_t> positions;
    for (QTreeWidgetItem* item : List_->selectedItems())
        positions.push_back(List_->indexOfTopLevelItem(item) + 1);
    if (positions.empty()) return;
    Player_.Engine()->RemoveEntries(positions);
    Refresh();
}

void TPlaylistWindow::MoveRow(int from, int to) {
    Player_.Engine()->MoveEntry(from + 1, to + 1);
    Refresh();
}

void TPlaylistWindow::ApplyDraggedOrder() {
    // The places the rows had when the list was built, in their order now.
    std::vector<int32_t> order;
    for (int row = 0; row < List_->topLevelItemCount(); ++row)
        order.push_back(List_->topLevelItem(row)->data(colMark, PlaceRole).toInt());
    // The same moves, one entry at a time: entry order[i] goes to place i + 1.
    std::vector<int32_t> places;  // the old place of the entry at each place now
    // places starts as the identity 1..n, matching Shown_ before any move.
    for (int32_t place = 1; place <= static_cast<int32_t>(Shown_.size()); ++place)
        places.push_back(place);
    TEngine& engine = *Player_.Engine();
    // Places before i are already settled, so the search starts at i. For example, with three
    // entries dragged to [3,1,2]: at i=0, 3 is found at index 2, so MoveEntry(3,1) runs and places
    // becomes [3,1,2]. At i=1 and i=2 the entries are already in place, so one move suffices.
    for (std::size_t i = 0; i < order.size() && i < places.size(); ++i) {
        const auto at =
            std::find(places.begin() + static_cast<std::ptrdiff_t>(i), places.end(), order[i]);
        if (at == places.end()) break;  // the sequence changed meanwhile: read it again
        const auto from = static_cast<int32_t>(at - places.begin());
        if (from == static_cast<int32_t>(i)) continue;
        // If the engine refuses a move, the replay stops. The rebuild below then shows whatever
        // order the engine holds.
        if (!engine.MoveEntry(from + 1, static_cast<int32_t>(i) + 1)) break;
        const int32_t moved = *at;
        places.erase(at);
        places.insert(places.begin() + static_cast<std::ptrdiff_t>(i), moved);
    }
    OrderPending_ = false;
    // With Shown_ empty, the comparison in Refresh fails for any non-empty sequence. The tree's
    // own dragged arrangement is therefore replaced by the engine's.
    Shown_.clear();  // built anew from the engine
    Refresh();
}

bool TPlaylistWindow::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the tree from handling Delete and Enter itself. Enter with no current
    // row passes -1, which PlayRow ignores.
    if (watched == List_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            RemoveSelected();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            PlayRow(List_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace torvane
