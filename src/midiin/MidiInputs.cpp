/*
 * Keeps the user's MIDI inputs. Public calls record the wish under stateLock and post a job to one
 * worker thread, which makes the system and lists, opens and closes connections. System callbacks
 * classify each message and push it into the pump, whose own thread plays it through the stage
 * under the striking lock. The worker thread alone owns `connected` and `system`, the striking
 * lock guards `playing` and `silenced`, and stateLock guards `listed` and `turnedOn`. While
 * anything is connected, the worker also wakes every lookInterval to look for inputs that have
 * gone.
 */
#include "MidiInputs.h"

#include <algorithm>

MidiInputs::MidiInputs(MidiInputSystemMaker makeSystem, InputStage& stage, FailureReport report, Changed changed,
                       std::chrono::milliseconds lookInterval)
    : makeSystem(std::move(makeSystem)),
      stage(stage),
      report(std::move(report)),
      changed(std::move(changed)),
      lookInterval(lookInterval),
      pump([this](OpenInput& input, const InputMessage& message) { Play(input, message); }) {
    // Started in the body, after every member, the pump included, has been built.
    thread = std::thread([this] { Run(); });
}

// The connections close before the pump stops, so no callback pushes into
// a pump that is gone; the system goes last.
MidiInputs::~MidiInputs() {
    {
        const std::lock_guard guard(jobsLock);
        stopping = true;
    }
    jobsArrived.notify_one();
    thread.join();
    for (auto& [name, entry] : connected) entry.connection.reset();
    connected.clear();
    system.reset();
}

void MidiInputs::UseSystem(MidiInputSystemMaker maker) {
    Post([this, maker = std::move(maker)]() mutable {
        CloseAllNow();
        system.reset();
        // Cleared so that EnsureSystem tries the new maker once.
        systemTried = false;
        makeSystem = std::move(maker);
        ListNow();
    });
}

void MidiInputs::Refresh() {
    Post([this] { ListNow(); });
}

void MidiInputs::Open(const std::string& name) {
    {
        const std::lock_guard guard(stateLock);
        // turnedOn changes at once, so TurnedOn shows the input as opening before its job runs;
        // OpenNow checks the wish again when its turn comes.
        turnedOn.insert(name);
    }
    Post([this, name] { OpenNow(name); });
}

void MidiInputs::Close(const std::string& name) {
    {
        const std::lock_guard guard(stateLock);
        turnedOn.erase(name);
    }
    Post([this, name] { CloseNow(name); });
}

void MidiInputs::CloseAll() {
    {
        const std::lock_guard guard(stateLock);
        turnedOn.clear();
    }
    Post([this] { CloseAllNow(); });
}

std::vector<std::string> MidiInputs::Listed() const {
    const std::lock_guard guard(stateLock);
    return listed;
}

std::set<std::string> MidiInputs::TurnedOn() const {
    const std::lock_guard guard(stateLock);
    return turnedOn;
}

void MidiInputs::ReleaseHeldLocked(InputSink& out) {
    for (const std::shared_ptr<OpenInput>& input : playing) input->router.Release(out);
}

void MidiInputs::Silence() {
    stage.Act([this](int, InputSink& out) {
        // Set under the striking lock, so no message played after this step sounds; nothing here
        // clears it again.
        silenced = true;
        ReleaseHeldLocked(out);
    });
}

void MidiInputs::WaitUntilIdle() {
    std::unique_lock guard(jobsLock);
    // Waits for an empty queue with nothing running. `busy` covers a job already taken off the
    // queue but not yet finished, and a look for gone inputs.
    jobsDone.wait(guard, [this] { return jobs.empty() && !busy; });
}

void MidiInputs::Post(std::function<void()> job) {
    {
        const std::lock_guard guard(jobsLock);
        jobs.push_back(std::move(job));
    }
    jobsArrived.notify_one();
}

void MidiInputs::Run() {
    std::unique_lock guard(jobsLock);
    for (;;) {
        // With an input connected, the wait times out after lookInterval, and an empty queue then
        // means it is time to look for gone inputs. With none connected, the thread sleeps until a
        // job arrives.
        const bool looking = !connected.empty();
        if (looking) {
            jobsArrived.wait_for(guard, lookInterval, [this] { return stopping || !jobs.empty(); });
        } else {
            jobsArrived.wait(guard, [this] { return stopping || !jobs.empty(); });
        }
        // Stopping wins over queued jobs: jobs still waiting are dropped.
        if (stopping) return;
        if (jobs.empty()) {
            busy = true;
            guard.unlock();
            LookForGoneInputs();
            guard.lock();
            busy = false;
            jobsDone.notify_all();
            continue;
        }
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        busy = true;
        guard.unlock();
        job();
        guard.lock();
        busy = false;
        // jobsDone is told only once the queue has emptied, which is what WaitUntilIdle waits for.
        if (jobs.empty()) jobsDone.notify_all();
    }
}

// A system that cannot be made lists nothing and says nothing: as with the
// outputs, a missing library or server is not the user's doing.
bool MidiInputs::EnsureSystem() {
    if (system) return true;
    // A failed maker is not tried again until UseSystem clears systemTried, so later lists and
    // opens do not retry a library that does not load.
    if (systemTried) return false;
    systemTried = true;
    std::string error;
    if (makeSystem) system = makeSystem(error);
    return system != nullptr;
}

void MidiInputs::ListNow() {
    std::vector<std::string> names;
    if (EnsureSystem()) names = system->ListInputs();
    {
        const std::lock_guard guard(stateLock);
        // An unchanged list does not fire `changed`.
        if (names == listed) return;
        listed = std::move(names);
    }
    if (changed) changed();
}

void MidiInputs::OpenNow(const std::string& name) {
    {
        // Turned off again before its turn came.
        const std::lock_guard guard(stateLock);
        if (!turnedOn.count(name)) return;
    }
    // An input already connected is left as it is, so a second Open of the same name does nothing.
    if (connected.count(name)) return;
    std::string error;
    std::unique_ptr<MidiInputConnection> connection;
    // The OpenInput exists before the connection because the receiver captures it. The shared
    // pointer keeps it alive for messages still in the pump after the input closes.
    auto input = std::make_shared<OpenInput>(name);
    if (!EnsureSystem()) {
        error = "MIDI 输入不可用";
    } else {
        connection = system->Open(
            name,
            [this, input](const unsigned char* bytes, std::size_t size) {
                // Runs on the system's thread: classifying and pushing take no striking lock, and
                // Ignored messages never reach the pump.
                const InputMessage message = ClassifyInput(bytes, size);
                if (message.kind != InputKind::Ignored) pump.Push(input, message);
            },
            error);
    }
    if (!connection) {
        {
            // A failed open takes the name out of turnedOn, so the input shows as off again, and
            // it is reported with vanished false.
            const std::lock_guard guard(stateLock);
            turnedOn.erase(name);
        }
        if (report) report({name, error, false});
        if (changed) changed();
        return;
    }
    // Joins `playing` under the striking lock, so Silence and ReleaseHeldLocked release what it
    // holds.
    stage.Act([this, &input](int, InputSink&) { playing.push_back(input); });
    connected[name] = {input, std::move(connection)};
}

// The connection closes first: after that no message of it is pushed, and
// those still queued find it closed.
void MidiInputs::CloseNow(const std::string& name) {
    const auto found = connected.find(name);
    if (found == connected.end()) return;
    found->second.connection.reset();
    const std::shared_ptr<OpenInput> input = found->second.input;
    connected.erase(found);
    stage.Act([this, &input](int, InputSink& out) {
        input->closed = true;
        // What it still holds is released in the same step that marks it closed, so no note of a
        // closed input keeps sounding.
        input->router.Release(out);
        playing.erase(std::remove(playing.begin(), playing.end(), input), playing.end());
    });
}

void MidiInputs::CloseAllNow() {
    std::vector<std::string> names;
    // The names are copied first because CloseNow erases from `connected`.
    for (const auto& [name, entry] : connected) names.push_back(name);
    for (const std::string& name : names) CloseNow(name);
}

void MidiInputs::LookForGoneInputs() {
    if (connected.empty() || !system) return;
    const std::vector<std::string> names = system->LookAgain();
    std::vector<Failure> gone;
    for (const auto& [name, entry] : connected) {
        std::string why = entry.connection->Lost();
        // An input is gone when its connection reports a loss or its name is missing from the
        // fresh list. The connection's own text wins over the missing-name text.
        if (why.empty() && std::find(names.begin(), names.end(), name) == names.end()) why = "MIDI 输入已消失";
        if (!why.empty()) gone.push_back({name, why, true});
    }
    // Gone inputs are closed and taken out of turnedOn before any report, and the stored list
    // becomes the one just taken.
    for (const Failure& failure : gone) CloseNow(failure.input);
    {
        const std::lock_guard guard(stateLock);
        for (const Failure& failure : gone) turnedOn.erase(failure.input);
        listed = names;
    }
    for (const Failure& failure : gone)
        if (report) report(failure);
    if (!gone.empty() && changed) changed();
}

void MidiInputs::Play(OpenInput& input, const InputMessage& message) {
    stage.Act([&](int transpose, InputSink& out) {
        // Messages queued before Silence, or before their input closed, are dropped here, under
        // the same lock that set those flags.
        if (silenced || input.closed) return;
        input.router.Play(message, transpose, out);
    });
}
