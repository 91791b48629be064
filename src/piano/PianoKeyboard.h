#pragma once

#include "DragOutline.h"

#include <QPointer>
#include <QWidget>

// The 65 keys of the on-screen board, chromatic from C (0) to E (64). Keys
// never change their look. A press of the primary button on a key, and every
// pointer move while that button stays down, reports the key under the
// pointer; moves over anything that is not a key report nothing. While the
// button is held, an outline of the key pressed on follows the pointer.
class PianoKeyboard : public QWidget {
    Q_OBJECT
public:
    static constexpr int KeyCount = 65;

    explicit PianoKeyboard(QWidget* parent = nullptr);

    static bool IsBlackKey(int key);
    // A key's rectangle in this widget's coordinates.
    static QRect KeyRect(int key);
    // The key under `point`, black keys first; -1 when there is none.
    static int KeyAt(QPoint point);

    // The frame shown while a key is dragged (hidden otherwise); null before
    // the first press.
    const DragOutline* Outline() const { return outline; }

    // Strikes a key as a click on it does, for those who play without a
    // pointer (a screen reader's press action).
    void PressKey(int key);

    // The transposition the keys' spoken names follow; a change tells
    // screen readers that all 65 names changed.
    void NameKeysFrom(int transpose);
    int NamesTranspose() const { return namesTranspose; }

signals:
    void keyDraggedOver(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ReportKeyAt(QPoint point);
    QPoint InWindow(QPoint point) const;

    bool dragging = false;
    int namesTranspose = 0;
    QPointer<DragOutline> outline;
};
