/*
 * A horizontal scroll bar that can give a screen reader its value as text and announce a
 * description change when the value moves.
 */
#include "ValueSlider.h"

#include <QAccessible>

ValueSlider::ValueSlider(QWidget* parent, ValueText text) : QScrollBar(Qt::Horizontal, parent), valueText(std::move(text)) {
    // Without a text function no notice is connected, and SpokenValue gives the number.
    if (!valueText) return;
    // The value's text is also its description (see SliderAccessible).
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (!QAccessible::isActive()) return;
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    });
}

QString ValueSlider::SpokenValue() const { return valueText ? valueText(value()) : QString::number(value()); }
