// The device core both systems' platforms share: what a word does to a
// handle in each state, and the late-failure box.

#include "DeviceHandles.h"
#include "LateFailures.h"

#include "OwnerLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// Pending and Opening queue the word, so TakeForDevice gives back one; Failed drops it quietly,
// Lost reports the loss, and Ready sends it at once, so nothing is queued.
TEST(DeviceHandles, AWordWaitsWhileTheDeviceOpensIsQuietAfterAFailureAndGoesToAReadyOne) {
    struct Case {
        DeviceState state;
        WordFate fate;
        std::size_t queued;
    };
    for (const Case& c : {Case{DeviceState::Pending, WordFate::Queued, 1}, Case{DeviceState::Opening, WordFate::Queued, 1},
                          Case{DeviceState::Failed, WordFate::Quiet, 0}, Case{DeviceState::Lost, WordFate::Lost, 0},
                          Case{DeviceState::Ready, WordFate::Send, 0}}) {
        // Tags a failure with the state's number, so the failing row among the five shows.
        SCOPED_TRACE(static_cast<int>(c.state));
        DeviceHandles<int> handles;
        const MidiHandle handle = handles.Add(7, c.state);
        auto* entry = handles.Find(handle);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->device, 7);
        const auto now = PendingMessages::Clock::now();
        // Admit is static and works on the entry alone, without the handle table.
        EXPECT_EQ(DeviceHandles<int>::Admit(*entry, 0x3F3C90, now), c.fate);
        EXPECT_EQ(entry->queued.TakeForDevice(now).size(), c.queued);
    }
}

TEST(DeviceHandles, AFailedOpenDropsWhatWaitedAndAClosedHandleIsGone) {
    DeviceHandles<int> handles;
    const MidiHandle first = handles.Add(1, DeviceState::Opening);
    const MidiHandle second = handles.Add(2, DeviceState::Opening);
    EXPECT_NE(first, second);
    // The first handle handed out is not 0.
    EXPECT_NE(first, 0u);
    auto* entry = handles.Find(first);
    const auto now = PendingMessages::Clock::now();
    DeviceHandles<int>::Admit(*entry, 0x002CC0, now);
    // MarkFailed also empties the queue, so the program change admitted while opening never
    // reaches the device.
    DeviceHandles<int>::MarkFailed(*entry);
    EXPECT_EQ(entry->state, DeviceState::Failed);
    EXPECT_TRUE(entry->queued.TakeForDevice(now).empty());
    // Erase removes only that handle, and the second stays findable.
    handles.Erase(first);
    EXPECT_EQ(handles.Find(first), nullptr);
    EXPECT_NE(handles.Find(second), nullptr);
}

TEST(LateFailures, ALateFailureReachesTheHandlerOnTheOwnersThreadWithItsOwnText) {
    OwnerLoop owner;
    LateFailures failures(owner.Poster());
    // Built with a poster to the owner's loop, the object has an owner to report to.
    ASSERT_TRUE(failures.HasOwner());
    std::vector<std::pair<MidiHandle, std::string>> seen;
    failures.SetHandler([&](MidiHandle handle, MidiResult code) {
        seen.emplace_back(handle, failures.Detail(code).value_or("(none)"));
    });
    failures.Remember(midi_result::NoDriver, "older text");
    failures.Report(3, midi_result::NoDriver, "驱动无法打开");
    // Report posts the handler call to the owner's loop instead of making it inline, so nothing is
    // seen until the loop is pumped.
    EXPECT_TRUE(seen.empty()); // not on the reporting thread
    ASSERT_TRUE(owner.PumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, (std::vector<std::pair<MidiHandle, std::string>>{{3, "驱动无法打开"}}));
    // An empty text forgets the older one: the platform's own text is said.
    failures.Report(4, midi_result::NoDriver, "");
    // An empty text leaves no detail for the code, so Detail gives nullopt.
    ASSERT_TRUE(owner.PumpUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back().second, "(none)");
}

TEST(LateFailures, ATextIsTakenOnceAndAReportAfterThePlatformHasGoneDoesNothing) {
    OwnerLoop owner;
    int calls = 0;
    {
        LateFailures failures(owner.Poster());
        EXPECT_EQ(failures.Remember(midi_result::BadDeviceId, "找不到音色库"), midi_result::BadDeviceId);
        EXPECT_EQ(failures.TakeDetail(midi_result::BadDeviceId), "找不到音色库");
        EXPECT_EQ(failures.TakeDetail(midi_result::BadDeviceId), std::nullopt);
        failures.SetHandler([&](MidiHandle, MidiResult) { ++calls; });
        failures.Report(1, midi_result::NoDriver, "gone");
    }
    // Pumps for 50 ms with a condition that never holds, so every posted call runs; the report
    // made before the object was destroyed must not reach the handler.
    owner.PumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(calls, 0);
    // Built with an empty poster, the object has no owner.
    EXPECT_FALSE(LateFailures({}).HasOwner());
}

} // namespace
