#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Sees every character typed while the window is active, before the control
// that has the focus, and lets that control have it as well.
class KeyPreview : public QObject {
    Q_OBJECT
public:
    explicit KeyPreview(QWidget* window);
    ~KeyPreview() override;

    // The character code of a key press: Backspace 8, Enter and Return 13,
    // Esc 27, otherwise the character it types; -1 when it types nothing (or
    // only moves the focus or deletes: Tab, Delete).
    static int CharacterCode(int key, const QString& text);

signals:
    void characterTyped(int code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsFirstReceiver(QObject* watched) const;

    QPointer<QWidget> window;
};
