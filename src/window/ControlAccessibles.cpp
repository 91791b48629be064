/*
 * Accessibility interfaces for a drop-down list, a value slider and the mute strip, each built on
 * QAccessibleWidget and casting widget() back to its own control type. The list reports whether it
 * is expanded from its popup view's visibility, gives that view as its one child and opens or
 * closes it on request. The slider answers Qt's value interface from the slider's own range, step
 * and value. The mute strip's only action runs the strip's PassOver.
 */
#include "ControlAccessibles.h"

#include "MuteStrip.h"
#include "ValueSlider.h"

#include <QAbstractItemView>
#include <QComboBox>

ListAccessible::ListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

QComboBox* ListAccessible::List() const { return static_cast<QComboBox*>(widget()); }

QString ListAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value || t == QAccessible::Description) return List()->currentText();
    return QAccessibleWidget::text(t);
}

QAccessible::State ListAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // Expanded follows the popup view's visibility, and collapsed is set to its opposite so that
    // exactly one of the two holds.
    state.expanded = List()->view()->isVisible();
    state.collapsed = !state.expanded;
    return state;
}

// Only index 0 exists, matching childCount's 1; any other index gives nullptr.
QAccessibleInterface* ListAccessible::child(int index) const {
    return index == 0 ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
}

// -1 for a null interface or any object but the popup view.
int ListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child && child->object() == List()->view() ? 0 : -1;
}

QStringList ListAccessible::actionNames() const {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

// Opens or closes the list, as a click on it does.
void ListAccessible::doAction(const QString& actionName) {
    if (actionName != showMenuAction() && actionName != pressAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // Both action names toggle by the popup's visibility, so each opens a closed list and closes
    // an open one.
    if (List()->view()->isVisible()) {
        List()->hidePopup();
    } else {
        List()->showPopup();
    }
}

SliderAccessible::SliderAccessible(ValueSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

ValueSlider* SliderAccessible::Slider() const { return static_cast<ValueSlider*>(widget()); }

QString SliderAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return Slider()->SpokenValue();
    // Without value text the description falls back to the base class's.
    if (t == QAccessible::Description && Slider()->HasValueText()) return Slider()->SpokenValue();
    return QAccessibleWidget::text(t);
}

void* SliderAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The value interface is this object itself, cast to that base so the pointer is adjusted; any
    // other type goes to the base class.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QVariant SliderAccessible::currentValue() const { return Slider()->value(); }
// As the user's own move: the slider's handler runs.
void SliderAccessible::setCurrentValue(const QVariant& value) { Slider()->setValue(value.toInt()); }
QVariant SliderAccessible::maximumValue() const { return Slider()->maximum(); }
QVariant SliderAccessible::minimumValue() const { return Slider()->minimum(); }
// One step is the slider's singleStep, 1 for the window's two sliders.
QVariant SliderAccessible::minimumStepSize() const { return Slider()->singleStep(); }

MuteStripAccessible::MuteStripAccessible(MuteStrip* strip) : QAccessibleWidget(strip, QAccessible::PushButton) {}

void MuteStripAccessible::doAction(const QString& actionName) {
    // Any other action name is ignored, not passed to the base class.
    if (actionName == pressAction()) static_cast<MuteStrip*>(widget())->PassOver();
}
