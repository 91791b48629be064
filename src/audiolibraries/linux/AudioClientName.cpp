/*
 * Sets two environment variables before threads start. JACK_NO_START_SERVER is forced to 1, and
 * PULSE_PROP_OVERRIDE is filled with the program's names only when it isn't already set.
 */
#include "AudioClientName.h"

#include <cstdlib>
#include <cstring>
#include <string>

void NameAudioClients() {
    const std::string name = AudioClientName;
    // libpulse merges PULSE_PROP_OVERRIDE over what the client itself says.
    const std::string properties = "application.name='" + name + "' application.icon_name='tonwick' media.name='" +
                                   name + "' application.process.binary='tonwick'";
    // The getenv check and setenv's overwrite flag 0 each keep a value the user set.
    if (!std::getenv("PULSE_PROP_OVERRIDE")) setenv("PULSE_PROP_OVERRIDE", properties.c_str(), 0);
}

void PrepareAudioEnvironment() {
    const char* noStart = std::getenv("JACK_NO_START_SERVER");
    if (!noStart || std::strcmp(noStart, "1") != 0) setenv("JACK_NO_START_SERVER", "1", 1);
    NameAudioClients();
}
