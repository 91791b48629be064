#pragma once

#include "DeviceList.h"

#include <QComboBox>

// A selection-only drop-down list that MidiOut can fill with devices: each
// item carries its device id.
class DeviceCombo : public QComboBox, public DeviceList {
    Q_OBJECT
public:
    explicit DeviceCombo(QWidget* parent = nullptr) : QComboBox(parent) {}

    void Clear() override { clear(); }
    void AddItem(const std::string& text) override { addItem(QString::fromStdString(text)); }
    int NewIndex() const override { return count() - 1; }
    std::int32_t ItemData(int index) const override { return itemData(index).toInt(); }
    void SetItemData(int index, std::int32_t data) override { setItemData(index, data); }
};
