#pragma once

#include "InputPump.h"
#include "InputStage.h"
#include "MidiInputSystem.h"
#include "OpenInput.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The MIDI inputs the user turned on, any number at once. Listing, opening
// and closing run on a thread of their own, so the window never waits for a
// system; while any input is open that thread also looks every half second
// for inputs that have gone. An input that fails to open or goes away is
// reported once and closed; the others play on.
class MidiInputs {
public:
    struct Failure {
        std::string input;
        std::string text; // the system's
        bool vanished = false;
    };
    // Both come from the inputs' thread.
    using FailureReport = std::function<void(const Failure&)>;
    using Changed = std::function<void()>;

    MidiInputs(MidiInputSystemMaker makeSystem, InputStage& stage, FailureReport report, Changed changed,
               std::chrono::milliseconds lookInterval = std::chrono::milliseconds(500));
    ~MidiInputs();
    MidiInputs(const MidiInputs&) = delete;
    MidiInputs& operator=(const MidiInputs&) = delete;

    // Another system from now on: what is open is closed first.
    void UseSystem(MidiInputSystemMaker makeSystem);

    // Each returns at once; the work is done on the inputs' thread.
    void Refresh();
    void Open(const std::string& name);
    void Close(const std::string& name);
    void CloseAll();

    // The inputs as last listed, and those turned on (open or opening).
    std::vector<std::string> Listed() const;
    std::set<std::string> TurnedOn() const;

    // Note-offs and pedals up for everything the inputs hold. The caller
    // holds the striking lock (a device change is one step with it).
    void ReleaseHeldLocked(InputSink& out);

    // The end: no input plays any more and what they hold is released, at
    // once, under the striking lock.
    void Silence();

    std::uint64_t Dropped() const { return pump.Dropped(); }

    // Waits until the inputs' thread has done everything asked before (tests).
    void WaitUntilIdle();

private:
    struct Connected {
        std::shared_ptr<OpenInput> input;
        std::unique_ptr<MidiInputConnection> connection;
    };

    void Post(std::function<void()> job);
    void Run();
    bool EnsureSystem();
    void ListNow();
    void OpenNow(const std::string& name);
    void CloseNow(const std::string& name);
    void CloseAllNow();
    void LookForGoneInputs();
    void Play(OpenInput& input, const InputMessage& message);

    MidiInputSystemMaker makeSystem;
    InputStage& stage;
    FailureReport report;
    Changed changed;
    const std::chrono::milliseconds lookInterval;

    // Under the striking lock.
    bool silenced = false;
    std::vector<std::shared_ptr<OpenInput>> playing;

    // The inputs' thread's own.
    std::unique_ptr<MidiInputSystem> system;
    bool systemTried = false;
    std::map<std::string, Connected> connected;

    mutable std::mutex stateLock;
    std::vector<std::string> listed;
    std::set<std::string> turnedOn;

    std::mutex jobsLock;
    std::condition_variable jobsArrived;
    std::condition_variable jobsDone;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
    bool stopping = false;

    InputPump pump;
    std::thread thread;
};
