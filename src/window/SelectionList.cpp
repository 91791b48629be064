#include "SelectionList.h"

#include <QKeyEvent>
#include <QWheelEvent>

SelectionList::SelectionList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // Not WheelFocus: a wheel turned over the list must not give it the focus.
    setFocusPolicy(Qt::StrongFocus);
}

void SelectionList::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void SelectionList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}
