/*
 * Records what a caller puts in the device list as text and data pairs, in order, so a test can
 * read the list back; AddItem gives each new item data 0.
 */
#pragma once

#include "DeviceList.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A plain device list for tests: the items and their data, in order.
class VectorDeviceList : public DeviceList {
public:
    std::vector<std::pair<std::string, std::int32_t>> items;

    void Clear() override { items.clear(); }
    void AddItem(const std::string& text) override { items.emplace_back(text, 0); }
    // The index of the item added last, or -1 while the list is empty.
    int NewIndex() const override { return static_cast<int>(items.size()) - 1; }
    // at() throws std::out_of_range for a bad index, so a wrong index fails the test instead of
    // reading past the vector.
    std::int32_t ItemData(int index) const override { return items.at(static_cast<std::size_t>(index)).second; }
    void SetItemData(int index, std::int32_t data) override { items.at(static_cast<std::size_t>(index)).second = data; }
};
