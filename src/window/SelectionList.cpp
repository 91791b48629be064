/*
 * Keeps a combo box out of the way of playing and tells screen readers when its shown entry
 * changes.
 */
#include "SelectionList.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QWheelEvent>

SelectionList::SelectionList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // Not WheelFocus: a wheel turned over the list must not give it the focus.
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        if (!QAccessible::isActive()) return;
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    });
}

void SelectionList::wheelEvent(QWheelEvent* event) {
    // An ignored wheel event goes on to the parent widget instead of changing the entry.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void SelectionList::keyPressEvent(QKeyEvent* event) {
    // Only Space with no modifiers is ignored, so it reaches the parent instead of opening the
    // list.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}
