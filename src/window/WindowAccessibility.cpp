/*
 * Registers one Qt accessibility factory that turns four of the window's control classes into
 * accessible wrappers, each built around the matched object.
 */
#include "WindowAccessibility.h"

#include "ControlAccessibles.h"
#include "KeyboardAccessible.h"
#include "MuteStrip.h"
#include "PianoKeyboard.h"
#include "SelectionList.h"
#include "ValueSlider.h"

#include <QAccessible>

namespace {

// Asked for each class of an object, most derived first.
QAccessibleInterface* WindowElementInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("PianoKeyboard")) return new KeyboardAccessible(static_cast<PianoKeyboard*>(object));
    if (className == QLatin1String("MuteStrip")) return new MuteStripAccessible(static_cast<MuteStrip*>(object));
    if (className == QLatin1String("ValueSlider")) return new SliderAccessible(static_cast<ValueSlider*>(object));
    if (className == QLatin1String("SelectionList")) return new ListAccessible(static_cast<SelectionList*>(object));
    // No match here lets Qt go on to the object's base classes and its built-in interfaces.
    return nullptr;
}

} // namespace

void InstallWindowAccessibility() {
    // The static's initializer runs once even if first calls race, so the factory is added only
    // once.
    static const bool installed = [] {
        QAccessible::installFactory(WindowElementInterface);
        return true;
    }();
    (void)installed;
}
