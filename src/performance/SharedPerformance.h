#pragma once

#include "NoteOutput.h"
#include "PerformanceState.h"

#include <mutex>

// The keyboard's state, the output it strikes through and the lock that makes
// every strike, poll and slider change one indivisible step, in the order the
// steps take the lock, whichever thread makes them: the window's (pointer,
// typed keys, sliders, button poll) or the song clock's.
class SharedPerformance {
public:
    explicit SharedPerformance(NoteOutput& out) : out(out) {}

    // Runs `step(state, output)` under the lock as one step; what failed in
    // it is shown once the lock is let go.
    template <class Step>
    auto Act(Step&& step) {
        const AfterStepCall afterStep{out};
        const std::lock_guard guard(lock);
        return step(state, out);
    }

    void StrikePointerKey(std::int16_t key) {
        Act([key](PerformanceState& state, NoteOutput& output) { state.StrikePointerKey(output, key); });
    }
    void StrikeTypedKey(std::int16_t key) {
        Act([key](PerformanceState& state, NoteOutput& output) { state.StrikeTypedKey(output, key); });
    }
    void MuteAllKeys() {
        Act([](PerformanceState& state, NoteOutput& output) { state.MuteAllKeys(output); });
    }
    void PollButton(bool down) {
        Act([down](PerformanceState& state, NoteOutput&) { state.PollButton(down); });
    }
    void AllowRestrike() {
        Act([](PerformanceState& state, NoteOutput&) { state.AllowRestrike(); });
    }
    void SetTranspose(std::int16_t value) {
        Act([value](PerformanceState& state, NoteOutput&) { state.SetTranspose(value); });
    }
    void SetVelocity(std::int16_t value) {
        Act([value](PerformanceState& state, NoteOutput&) { state.SetVelocity(value); });
    }

    // A copy of the state as it is between steps.
    PerformanceState Snapshot() const {
        const std::lock_guard guard(lock);
        return state;
    }

private:
    // Destroyed after the lock guard, so AfterStep runs outside the lock.
    struct AfterStepCall {
        NoteOutput& out;
        ~AfterStepCall() { out.AfterStep(); }
    };

    mutable std::mutex lock;
    PerformanceState state;
    NoteOutput& out;
};
