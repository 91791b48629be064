#pragma once

#include <QScrollBar>

#include <functional>

// A horizontal slider whose value a screen reader may hear as a text of its
// own (the transposition as the lowest key's pitch name). It looks and
// behaves like any scroll bar.
class ValueSlider : public QScrollBar {
    Q_OBJECT
public:
    using ValueText = std::function<QString(int value)>;

    explicit ValueSlider(QWidget* parent = nullptr, ValueText valueText = {});

    // The value as a screen reader says it; the number when no text is given.
    QString SpokenValue() const;
    bool HasValueText() const { return static_cast<bool>(valueText); }

private:
    ValueText valueText;
};
