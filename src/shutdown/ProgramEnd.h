#pragma once

#include "MidiPlatform.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

// How the program ends when the user does not end it from the window. None
// of these ways shows a box or waits for one: nobody is there to answer it.
// - SIGTERM, SIGINT, SIGHUP (or the console's events on Windows) release the
//   sounding notes quietly, close the device and end the program with
//   128 + the signal's number, also while a box is up and also when a
//   release fails because the device has gone.
// - The desktop session's end on Windows reaches Qt as a quit with no window
//   closed (the process is killed right after): the device is released then.
// - When the toolkit calls exit() itself (Qt's X11 plugin does when the
//   display connection is lost), an exit hook releases the sounding notes
//   and shuts the MIDI platform down before the process goes.
// Power and the window's close box are the window's own ending, with boxes.
// Made in main, after the window and the platform; it must go before them.
class ProgramEnd : public QObject {
public:
    // `releaseQuietly` releases the sounding notes and closes the device
    // showing no box; called on the window's thread, perhaps more than once.
    ProgramEnd(std::function<void()> releaseQuietly, std::unique_ptr<MidiPlatform>& platform);
    ~ProgramEnd() override;

    // Registers the exit hook. exit() runs its handlers in the reverse order
    // of their registration: call this once the MIDI platform's libraries
    // are loaded (MidiPlatform::Load), so that the hook runs before their
    // own handlers tear them down. Later calls do nothing more.
    void ArmExitHook();

private:
    void OnRequest();
    void AtExit();

    std::function<void()> releaseQuietly;
    std::unique_ptr<MidiPlatform>& platform;
    const std::thread::id windowThread = std::this_thread::get_id();
    bool ending = false;
};
