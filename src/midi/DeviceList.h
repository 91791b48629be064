#pragma once

#include <cstdint>
#include <string>

// A list control as MidiOut::ListDevices fills it: items kept in the order
// they were appended, each with a 32-bit integer attached.
class DeviceList {
public:
    virtual ~DeviceList() = default;
    virtual void Clear() = 0;
    virtual void AddItem(const std::string& text) = 0; // UTF-8
    virtual int NewIndex() const = 0;                  // index of the item appended last
    virtual std::int32_t ItemData(int index) const = 0;
    virtual void SetItemData(int index, std::int32_t data) = 0;
};
