/*
 * Creates the winmm input system on Windows, ignoring both arguments.
 */
#include "MidiInputSystemFactory.h"

#include "WinmmInputSystem.h"

std::unique_ptr<MidiInputSystem> CreateMidiInputSystem(const std::filesystem::path&, std::string&) {
    return std::make_unique<WinmmInputSystem>();
}
