#pragma once

// The name audio mixers show for the program, and the names of its other
// JACK clients.
inline constexpr const char* AudioClientName = "Tonwick";
inline constexpr const char* ControlClientName = "Tonwick-control";

// FluidSynth names its PulseAudio stream (and so PipeWire's pulse server)
// after itself; the client properties in the environment override that.
// Changes the environment: call it before other threads exist.
void NameAudioClients();

// The environment the audio libraries read: libjack never starts a server
// (JACK_NO_START_SERVER) and mixers show the program's name. Writes only
// what is not yet so; call it first in main, before other threads exist.
void PrepareAudioEnvironment();
