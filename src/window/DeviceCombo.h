#pragma once

#include "DeviceList.h"
#include "ReportedText.h"
#include "SelectionList.h"

// The device list, which MidiOut fills: each item carries its device id. It
// says when it is about to open, so that the devices can be read again and a
// port started since shows up.
class DeviceCombo : public SelectionList, public DeviceList {
    Q_OBJECT
public:
    explicit DeviceCombo(QWidget* parent = nullptr) : SelectionList(parent) {}

    void Clear() override { clear(); }
    void AddItem(const std::string& text) override { addItem(ListText(text)); }
    int NewIndex() const override { return count() - 1; }
    std::int32_t ItemData(int index) const override { return itemData(index).toInt(); }
    void SetItemData(int index, std::int32_t data) override { setItemData(index, data); }

    void showPopup() override {
        emit aboutToOpen();
        SelectionList::showPopup();
    }

signals:
    void aboutToOpen();
};
