#pragma once
// TPlaylistWindow: Options > View > "Playlist" (key Q). The movie sequence as a list: each entry's
// place, name, kind, time of day and length, the movie on screen marked. A double-click plays an
// entry, Delete removes the selected entries, dragging an entry moves it. The list follows the
// engine live: it reads the sequence again when the engine reports a change (the player window's
// PlayerStateChanged) and, while shown, whenever the sequence differs from what it shows.
//
// Threads: window thread only. Ownership: owned by the player window, which outlives it and frees
// it before the engine. Lengths are measured one entry per event-loop turn while the list is
// shown, so a long sequence never holds the window up.

#include <cstdint>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "common/RollEntry.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace torvane {

class TStretchWindow;

class TPlaylistWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* Caption = "Playlist";
    // The columns.
    enum TColumn { colMark, colPlace, colMovie, colKind, colTime, colLength, colCount };
    static constexpr const char* ShownMark = "\u25B6";  // in colMark of the movie on screen

    explicit TPlaylistWindow(TStretchWindow& player);
    ~TPlaylistWindow() override;

    // Reads the sequence and the movie on screen again.
    void Refresh();
    QTreeWidget* List() const { return List_; }

    // The user's gestures (rows count from 0, as shown).
    void PlayRow(int row);
    void RemoveSelected();
    // Moves the entry shown at row from so that it is shown at row to.
    void MoveRow(int from, int to);

    // "Kind" and "Time of day" as shown.
    static QString KindText(uint8_t kind);
    static QString TimeOfDayText(double time);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void Rebuild(const std::vector<TRollEntry>& entries);
    void MarkShown();
    // After the list's own drag has moved rows: the same moves in the sequence.
    void ApplyDraggedOrder();
    void MeasureNext();

    TStretchWindow& Player_;
    QTreeWidget* List_;
    std::vector<TRollEntry> Shown_;  // the entries the list shows, in order
    bool Rebuilding_ = false;
    bool OrderPending_ = false;
    QTimer Follow_;   // while shown: picks up additions the change handler does not report
    QTimer Measure_;  // measures one length per turn
};

}  // namespace torvane
