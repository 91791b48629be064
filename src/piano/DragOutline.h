#pragma once

#include <QWidget>

// The frame that follows the pointer while a key is dragged: one pixel wide,
// the size of the key pressed on, drawn by inverting what lies beneath so it
// shows on white and black keys alike. It floats over the window and takes
// no pointer input, so the keys under it keep their look and their events.
class DragOutline : public QWidget {
    Q_OBJECT
public:
    explicit DragOutline(QWidget* window);

    // Shows the frame with `size`; the pointer holds it at `grabOffset` from
    // its top-left corner, as it held the key.
    void Begin(QSize size, QPoint grabOffset, QPoint pointerInWindow);
    void Follow(QPoint pointerInWindow);
    void End();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint grabOffset;
};
