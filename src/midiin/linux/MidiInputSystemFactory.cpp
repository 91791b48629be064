/*
 * Loads the input module from the application directory and calls its entry to make the system. On
 * failure it leaves dlerror's text, or a missing-entry text, in `error`.
 */
#include "MidiInputSystemFactory.h"

#include "MidiInputModule.h"

#include <dlfcn.h>

// The module stays loaded: its clients' threads run its code to the end.
std::unique_ptr<MidiInputSystem> CreateMidiInputSystem(const std::filesystem::path& applicationDirectory,
                                                       std::string& error) {
    const std::filesystem::path file = applicationDirectory / MidiInputModuleFile;
    // Clears any earlier error, so the text read on failure belongs to this dlopen.
    dlerror();
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = dlerror();
        return nullptr;
    }
    auto* create = reinterpret_cast<CreateMidiInputSystemEntry>(dlsym(module, MidiInputModuleEntry));
    if (!create) {
        error = file.string() + " 中没有 " + MidiInputModuleEntry;
        return nullptr;
    }
    return std::unique_ptr<MidiInputSystem>(create());
}
