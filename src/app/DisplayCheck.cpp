/*
 * While a DisplayCheck lives, each Qt message goes to HoldOrEnd, which stores it, and
 * HeldStandardError holds the direct writes to the standard error. A fatal message drops what was
 * held, prints NoDisplayLine and ends the process at once. The destructor puts the earlier handler
 * back, releases the held standard error and replays the stored messages in the order they came.
 * The handler, the messages and the held output live at file scope, so every instance shares them.
 */
#include "DisplayCheck.h"

#include "HeldStandardError.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category;
    std::string text;
};

// Saved by the constructor and put back by the destructor before the replay, so replayed messages
// are not caught again.
QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> held;
std::unique_ptr<HeldStandardError> heldOutput;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Only a platform that cannot start calls qFatal while the application is
// made; it is the display, whichever one the toolkit tried. What the toolkit
// said before it gave up is dropped: the line says it all.
void HoldOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        if (heldOutput) heldOutput->Drop();
        const std::string line = NoDisplayLine() + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // _Exit skips exit handlers and destructors, so no toolkit teardown runs after the toolkit
        // failed to start.
        std::_Exit(NoDisplayExitCode);
    }
    // A null category is stored as an empty string, because the std::string member can't hold
    // null.
    held.push_back({type, context.category ? context.category : "", text.toStdString()});
}

} // namespace

// For example, with DISPLAY=:0 and WAYLAND_DISPLAY unset, `what` is "cannot open the display
// DISPLAY=:0". With both set, the Wayland part follows as " or WAYLAND_DISPLAY=...".
std::string NoDisplayLine() {
    const std::string x11 = Variable("DISPLAY");
    const std::string wayland = Variable("WAYLAND_DISPLAY");
    std::string what;
    if (x11.empty() && wayland.empty()) {
        what = "no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
    } else {
        what = "cannot open the display";
        if (!x11.empty()) what += " DISPLAY=" + x11;
        if (!wayland.empty()) what += (x11.empty() ? " WAYLAND_DISPLAY=" : " or WAYLAND_DISPLAY=") + wayland;
    }
    return "tonwick: " + what +
           ". Start it from your desktop session as the user logged in there (su - and sudo leave the display"
           " behind), or over ssh -X.";
}

DisplayCheck::DisplayCheck() {
    heldOutput = std::make_unique<HeldStandardError>();
    previousHandler = qInstallMessageHandler(HoldOrEnd);
}

DisplayCheck::~DisplayCheck() {
    qInstallMessageHandler(previousHandler);
    // Released before the replay, so the direct writes reach the standard error first, then every
    // Qt message. The two streams are not interleaved as they originally came.
    heldOutput.reset();
    for (const HeldMessage& message : held) {
        // Only the category is kept; file, line and function are gone from the replayed context.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, QString::fromStdString(message.text));
    }
    held.clear();
}
