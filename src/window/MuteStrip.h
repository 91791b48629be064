#pragma once

#include <QLabel>
#include <QMouseEvent>

// The strip above the keys: every pointer move over it silences the board.
class MuteStrip : public QLabel {
    Q_OBJECT
public:
    explicit MuteStrip(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {
        setMouseTracking(true);
    }

    // What the pointer passing over the strip does, for those who do not use
    // one (a screen reader's press action).
    void PassOver() { emit pointerMoved(); }

signals:
    void pointerMoved();

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        emit pointerMoved();
        QLabel::mouseMoveEvent(event);
    }
};
