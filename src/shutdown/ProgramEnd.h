#pragma once

#include "MidiPlatform.h"

#include <QObject>

#include <memory>
#include <thread>

class Form1;

// How the program ends when the user does not end it from the window:
// - SIGTERM, SIGINT, SIGHUP (or the console's close events on Windows) close
//   the window, as Power does: the sounding notes are released, the device
//   is closed and the program ends.
// - The desktop session's end on Windows reaches Qt as a quit with no window
//   closed (the process is killed right after): the device is released then.
// - When the toolkit calls exit() itself (Qt's X11 plugin does when the
//   display connection is lost), an exit hook releases the sounding notes
//   and shuts the MIDI platform down before the process goes.
// Made in main, after the window; it must go before them.
class ProgramEnd : public QObject {
public:
    ProgramEnd(Form1& window, std::unique_ptr<MidiPlatform>& platform);
    ~ProgramEnd() override;

private:
    void OnRequest();
    void AtExit();

    Form1& window;
    std::unique_ptr<MidiPlatform>& platform;
    const std::thread::id windowThread = std::this_thread::get_id();
};
