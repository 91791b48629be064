/*
 * Exposes the board to screen readers. child() makes each key's interface on first request,
 * registers it with Qt's cache and keeps its id, so later calls return the same one; the
 * destructor deletes those ids. Keys reach the board through a guarded pointer and report invalid
 * and invisible once it is gone.
 */
#include "KeyboardAccessible.h"

#include "KeyName.h"
#include "PianoKeyboard.h"

#include <QWidget>
#include <QWindow>

KeyboardAccessible::KeyboardAccessible(PianoKeyboard* keyboard) : QAccessibleWidget(keyboard, QAccessible::Grouping) {}

KeyboardAccessible::~KeyboardAccessible() {
    for (QAccessible::Id id : keyIds) {
        if (id) QAccessible::deleteAccessibleInterface(id);
    }
}

PianoKeyboard* KeyboardAccessible::Keyboard() const { return static_cast<PianoKeyboard*>(widget()); }

int KeyboardAccessible::childCount() const { return PianoKeyboard::KeyCount; }

QAccessibleInterface* KeyboardAccessible::child(int index) const {
    if (index < 0 || index >= PianoKeyboard::KeyCount) return nullptr;
    // The cache is mutable so const lookups can fill it; a zero id means not made yet.
    QAccessible::Id& id = keyIds[static_cast<std::size_t>(index)];
    if (!id) id = QAccessible::registerAccessibleInterface(new KeyAccessible(Keyboard(), index));
    return QAccessible::accessibleInterface(id);
}

int KeyboardAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Only a button whose parent is this board is one of its keys, which makes the cast sound; its
    // key number is its index.
    if (!child || child->role() != QAccessible::PushButton || child->parent() != this) return -1;
    return static_cast<const KeyAccessible*>(child)->Key();
}

QAccessibleInterface* KeyboardAccessible::childAt(int x, int y) const {
    // KeyAt answers -1 off the keys, which child() turns into null.
    return child(PianoKeyboard::KeyAt(Keyboard()->mapFromGlobal(QPoint(x, y))));
}

QWindow* KeyAccessible::window() const { return keyboard ? keyboard->window()->windowHandle() : nullptr; }

QAccessibleInterface* KeyAccessible::parent() const { return QAccessible::queryAccessibleInterface(keyboard.data()); }

QString KeyAccessible::text(QAccessible::Text t) const {
    if (!keyboard || t != QAccessible::Name) return {};
    return KeyName(key, keyboard->NamesTranspose());
}

QRect KeyAccessible::rect() const {
    if (!keyboard) return {};
    const QRect local = PianoKeyboard::KeyRect(key);
    // KeyRect is in board coordinates: only its corner is mapped to the screen, and its size is
    // kept.
    return QRect(keyboard->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State KeyAccessible::state() const {
    QAccessible::State state;
    if (!keyboard || !keyboard->isVisible()) state.invisible = true;
    if (keyboard && !keyboard->isEnabled()) state.disabled = true;
    return state;
}

void* KeyAccessible::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

void KeyAccessible::doAction(const QString& actionName) {
    // The press goes through PressKey, the same signal a drag over the key sends.
    if (keyboard && actionName == pressAction()) keyboard->PressKey(key);
}
