#include "PianoKeyboard.h"

#include "Twips.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Geometry of the board, in twips from the board's own top-left corner.
constexpr int WhiteStep = 240;
constexpr int WhiteWidth = 255;
constexpr int WhiteHeight = 1035;
constexpr int BlackOffset = 180;
constexpr int BlackWidth = 135;
constexpr int BlackHeight = 615;

int WhiteKeysBefore(int key) {
    static constexpr int whiteBeforeInOctave[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    return (key / 12) * 7 + whiteBeforeInOctave[key % 12];
}

} // namespace

PianoKeyboard::PianoKeyboard(QWidget* parent) : QWidget(parent) {
    const QRect last = KeyRect(KeyCount - 1);
    setFixedSize(last.right() + 1, Px(WhiteHeight));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool PianoKeyboard::IsBlackKey(int key) {
    switch (key % 12) {
    case 1: case 3: case 6: case 8: case 10: return true;
    default: return false;
    }
}

QRect PianoKeyboard::KeyRect(int key) {
    if (IsBlackKey(key)) {
        const int whiteBelow = WhiteKeysBefore(key) - 1;
        return TwipsRect(WhiteStep * whiteBelow + BlackOffset, 0, BlackWidth, BlackHeight);
    }
    return TwipsRect(WhiteStep * WhiteKeysBefore(key), 0, WhiteWidth, WhiteHeight);
}

int PianoKeyboard::KeyAt(QPoint point) {
    for (int key = 0; key < KeyCount; ++key) {
        if (IsBlackKey(key) && KeyRect(key).contains(point)) return key;
    }
    // Neighbouring white keys overlap by a pixel; the right-hand one lies on top.
    for (int key = KeyCount - 1; key >= 0; --key) {
        if (!IsBlackKey(key) && KeyRect(key).contains(point)) return key;
    }
    return -1;
}

void PianoKeyboard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(64, 64, 64));
    for (int pass = 0; pass < 2; ++pass) {
        const bool black = pass == 1;
        for (int key = 0; key < KeyCount; ++key) {
            if (IsBlackKey(key) != black) continue;
            const QRect rect = KeyRect(key);
            painter.fillRect(rect, black ? QColor(Qt::black) : palette().color(QPalette::Base));
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
}

void PianoKeyboard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging = true;
    const QPoint point = event->position().toPoint();
    const int key = KeyAt(point);
    if (key >= 0) {
        // The toolkit's drag feedback: no drag icon is set, so the key's own
        // outline goes with the pointer.
        if (!outline) outline = new DragOutline(window());
        outline->Begin(KeyRect(key).size(), point - KeyRect(key).topLeft(), InWindow(point));
    }
    ReportKeyAt(point);
}

void PianoKeyboard::mouseMoveEvent(QMouseEvent* event) {
    // While the button is held this widget keeps the pointer, also when it
    // leaves the board, so the key under the pointer is found here.
    if (!dragging) return;
    if (!(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a message box took the pointer).
        dragging = false;
        if (outline) outline->End();
        return;
    }
    const QPoint point = event->position().toPoint();
    if (outline) outline->Follow(InWindow(point));
    ReportKeyAt(point);
}

void PianoKeyboard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging = false;
    if (outline) outline->End();
}

QPoint PianoKeyboard::InWindow(QPoint point) const { return mapTo(window(), point); }

void PianoKeyboard::ReportKeyAt(QPoint point) {
    const int key = KeyAt(point);
    if (key >= 0) emit keyDraggedOver(key);
}

void PianoKeyboard::PressKey(int key) {
    if (key >= 0 && key < KeyCount) emit keyDraggedOver(key);
}

void PianoKeyboard::NameKeysFrom(int transpose) {
    if (transpose == namesTranspose) return;
    namesTranspose = transpose;
    if (!QAccessible::isActive()) return;
    for (int key = 0; key < KeyCount; ++key) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(key);
        QAccessible::updateAccessibility(&event);
    }
}
