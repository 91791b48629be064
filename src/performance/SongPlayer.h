#pragma once

#include "SharedPerformance.h"

#include <atomic>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the song player asks of the window. Each selection and slider change
// has the same effect as the user's own change. At the song's end the clock
// is disabled and the play button enabled from the clock's own thread: the
// first must not wait for that thread, the second must reach the window's.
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

// Plays "haap.txt" one line per tick through the pointer slot. The ticks come
// from the song clock's thread (or straight from a test); each step reads its
// line and strikes under the performance's lock, so it is one indivisible
// step among the pointer's and the keys'. StartSong and StopSong belong to
// the window's thread.
class SongPlayer {
public:
    SongPlayer(SharedPerformance& performance, SongHost& host);

    // Opens the song and sets up device, instrument and transpose. Returns the
    // problems found (a missing file); the player then stays idle.
    std::vector<std::string> StartSong(const std::filesystem::path& applicationDirectory);
    // One tick. Returns whether the song plays on.
    bool SongStep();
    void StopSong();
    bool Playing() const;

private:
    void EndSong(PerformanceState& state, NoteOutput& out);

    SharedPerformance& performance;
    SongHost& host;
    std::vector<std::string> song; // its lines, read whole at the start
    std::size_t nextLine = 0;
    std::atomic<bool> playing = false;
};
