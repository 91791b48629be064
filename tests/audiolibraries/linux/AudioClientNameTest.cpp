// Audio mixers name the built-in synthesizer's output after the program.

#include "JackServerProcess.h"
#include "LibraryLog.h"
#include "LinuxMidiPlatformAssembly.h"
#include "TestSoundFont.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Opens a separate client that must not start a server, and collects every audio output port as
// "client:port"; with no server running it returns an empty list.
std::vector<std::string> AudioOutputPorts() {
    std::vector<std::string> names;
    jack_client_t* client = jack_client_open("tonwick-check", JackNoStartServer, nullptr);
    if (!client) return names;
    if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput)) {
        for (const char** name = ports; *name; ++name) names.emplace_back(*name);
        // The array jack_get_ports returned is null-terminated and belongs to the caller.
        jack_free(ports);
    }
    jack_client_close(client);
    return names;
}

// A private server plus the mapper device over the jack driver starts the synthesizer as a JACK
// client.
TEST(AudioClientName, TheSynthesizersJackClientIsTonwick) {
    JackServerProcess server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    auto platform = CreateLinuxMidiPlatform({TestSoundFont}, {"jack"});
    MidiHandle handle = 0;
    ASSERT_EQ(platform->Open(MidiMapperId, handle), midi_result::NoError) << platform->ErrorText(6);

    std::vector<std::string> ours;
    for (const std::string& name : AudioOutputPorts()) {
        // A prefix test: the server's own system ports are dropped, so what remains is the
        // synthesizer's.
        if (name.rfind("system:", 0) != 0) ours.push_back(name);
    }
    // Without this, the check below would pass on no ports at all.
    ASSERT_FALSE(ours.empty());
    for (const std::string& name : ours) EXPECT_EQ(name.substr(0, name.find(':')), "Tonwick") << name;
    EXPECT_EQ(platform->Close(handle), midi_result::NoError);
}

TEST(AudioClientName, PulseAudioClientsAreToldTheProgramsName) {
    // libpulse (and PipeWire's pulse server behind it) reads this override
    // when FluidSynth connects; FluidSynth itself would say "FluidSynth".
    library_log::Install();
    // Install must already have put the override into the environment, before any client connects.
    const char* properties = std::getenv("PULSE_PROP_OVERRIDE");
    ASSERT_NE(properties, nullptr);
    EXPECT_NE(std::string(properties).find("application.name='Tonwick'"), std::string::npos) << properties;
}

} // namespace
