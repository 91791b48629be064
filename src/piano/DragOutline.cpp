/*
 * A one-pixel frame floated over the window: Begin sizes, places and shows it, Follow keeps the
 * pointer at the grab offset, End hides it.
 */
#include "DragOutline.h"

#include <QPainter>

DragOutline::DragOutline(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void DragOutline::Begin(QSize size, QPoint offset, QPoint pointerInWindow) {
    grabOffset = offset;
    resize(size);
    Follow(pointerInWindow);
    raise();
    show();
}

void DragOutline::Follow(QPoint pointerInWindow) { move(pointerInWindow - grabOffset); }

void DragOutline::End() { hide(); }

void DragOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, 1));
    // QRect's right and bottom are inside the rectangle, so the frame is drawn one pixel in to
    // stay within the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
