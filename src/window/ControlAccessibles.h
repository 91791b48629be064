#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

class MuteStrip;
class QComboBox;
class ValueSlider;

// Qt's AT-SPI bridge (Qt 6.4) carries no value text, only numbers; where a
// control's value is a text (a list's entry, the transposition's pitch
// name), its description carries it too, so that Orca users hear it.

// A drop-down list named by its caption (Qt names lists by their entry on
// Linux); the entry is its value. Its child is the open list.
class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(QComboBox* list);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    QComboBox* List() const;
};

// A slider named by its caption, its value spoken as the slider says it.
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(ValueSlider* slider);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    ValueSlider* Slider() const;
};

// The mute strip: a button whose press silences every note, as the pointer
// passing over it does.
class MuteStripAccessible : public QAccessibleWidget {
public:
    explicit MuteStripAccessible(MuteStrip* strip);

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override;
};
