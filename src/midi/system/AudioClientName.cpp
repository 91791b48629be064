#include "AudioClientName.h"

#include <cstdlib>
#include <string>

void NameAudioClients() {
    const std::string name = AudioClientName;
    // libpulse merges PULSE_PROP_OVERRIDE over what the client itself says.
    const std::string properties = "application.name='" + name + "' application.icon_name='tonwick' media.name='" +
                                   name + "' application.process.binary='tonwick'";
    setenv("PULSE_PROP_OVERRIDE", properties.c_str(), 0);
}
