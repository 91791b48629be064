#include "KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>

KeyPreview::KeyPreview(QWidget* window) : QObject(window), window(window) {
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    if (qApp) qApp->removeEventFilter(this);
}

int KeyPreview::CharacterCode(int key, const QString& text) {
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    // Tab moves the focus and Delete edits; neither is a typed character.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete: return -1;
    default: break;
    }
    if (text.isEmpty()) return -1; // Shift, arrows and the like type nothing
    return static_cast<int>(text.front().unicode());
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && IsFirstReceiver(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int code = CharacterCode(key->key(), key->text());
        if (code >= 0) emit characterTyped(code);
    }
    return false; // the focused control still gets the character
}

// An application filter sees a key event again each time it travels up to a
// parent; only its first delivery, to a widget of this window, counts.
bool KeyPreview::IsFirstReceiver(QObject* watched) const {
    if (!window || QApplication::activeModalWidget()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow()) return false;
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == window) return true;
    }
    return false;
}
