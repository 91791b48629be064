#pragma once

#include "PerformanceState.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the song player asks of the window. Each selection and slider change
// has the same effect as the user's own change.
class SongHost {
public:
    virtual ~SongHost() = default;
    virtual void SelectDeviceEntry(int index) = 0;
    virtual void SelectInstrumentEntry(int index) = 0;
    virtual void SetTransposeSlider(int value) = 0;
    virtual void SetPlayButtonEnabled(bool enabled) = 0;
    virtual void SetSongClockEnabled(bool enabled) = 0;
};

// One line of a song: the end marker, or a step value (a note below 100,
// a rest from 100 up). Values keep their full size; they may lie outside 16 bits.
struct SongLine {
    bool IsEnd = false;
    long long Value = 0;
};
SongLine ParseSongLine(std::string_view line);

// Plays "haap.txt" one line per tick through the pointer slot.
class SongPlayer {
public:
    SongPlayer(PerformanceState& state, NoteOutput& out, SongHost& host);

    // Opens the song and sets up device, instrument and transpose. Returns the
    // problems found (a missing file); the player then stays idle.
    std::vector<std::string> StartSong(const std::filesystem::path& applicationDirectory);
    void SongStep();
    void StopSong();
    bool Playing() const;

private:
    PerformanceState& state;
    NoteOutput& out;
    SongHost& host;
    std::vector<std::string> song; // its lines, read whole at the start
    std::size_t nextLine = 0;
    bool playing = false;
};
