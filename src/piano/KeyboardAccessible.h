#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <array>

class PianoKeyboard;

// The on-screen keyboard as a screen reader sees it: a group of 65 keys,
// each a button named for the pitch it sounds at the current transposition
// ("C4", "升C4 黑键"), with its place on screen and a press action that
// strikes it as a click does. The keys take no focus and never show one:
// typing keeps reaching the board.
class KeyboardAccessible : public QAccessibleWidget {
public:
    explicit KeyboardAccessible(PianoKeyboard* keyboard);
    ~KeyboardAccessible() override;

    PianoKeyboard* Keyboard() const;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    // Ids of the key interfaces made so far; the cache owns them.
    mutable std::array<QAccessible::Id, 65> keyIds{};
};

// One key of the board; it lives as long as the board's interface.
class KeyAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    KeyAccessible(PianoKeyboard* keyboard, int key) : keyboard(keyboard), key(key) {}

    int Key() const { return key; }

    bool isValid() const override { return !keyboard.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::PushButton; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<PianoKeyboard> keyboard;
    int key;
};
