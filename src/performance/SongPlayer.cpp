#include "SongPlayer.h"
#include "Verbatim.h"

#include "DataFile.h"
#include "TextFile.h"

#include <climits>
#include <system_error>

namespace {

// A step strikes key v+7 and then key v+31 of the pointer slot; values from
// 100 up are rests.
constexpr long long RestFrom = 100;
constexpr long long LowOffset = 7;
constexpr long long HighOffset = 31;

// What the song player sets up before the first step.
constexpr int SongDeviceEntry = 0;
constexpr int SongInstrumentEntry = 9;
constexpr int SongTranspose = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view line) {
    const auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && trimmed(line.front())) line.remove_prefix(1);
    while (!line.empty() && trimmed(line.back())) line.remove_suffix(1);
    return line;
}

} // namespace

SongLine ParseSongLine(std::string_view line) {
    line = Trim(line);
    if (line == "End") return {true, 0};

    // The leading number: optional sign, digits, optional fraction. Text after
    // it is ignored; a line without one is 0.
    std::size_t i = 0;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';

    // Digit strings too long for a long long stop growing at its largest
    // value, which is a rest (or, negative, a step off the board) either way.
    long long magnitude = 0;
    bool saturated = false;
    for (; i < line.size() && IsDigit(line[i]); ++i) {
        const int digit = line[i] - '0';
        if (saturated || magnitude > (LLONG_MAX - digit) / 10) {
            magnitude = LLONG_MAX;
            saturated = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }

    // Round the fraction to the nearest whole number, a half to the even one,
    // by looking at its digits rather than through floating point.
    if (i < line.size() && line[i] == '.') {
        ++i;
        int firstDigit = -1;
        bool laterNonZero = false;
        for (; i < line.size() && IsDigit(line[i]); ++i) {
            if (firstDigit < 0)
                firstDigit = line[i] - '0';
            else if (line[i] != '0')
                laterNonZero = true;
        }
        const bool up = firstDigit > 5 || (firstDigit == 5 && (laterNonZero || magnitude % 2 != 0));
        if (up && !saturated) ++magnitude;
    }

    return {false, negative ? -magnitude : magnitude};
}

SongPlayer::SongPlayer(SharedPerformance& performance, SongHost& host) : performance(performance), host(host) {}

std::vector<std::string> SongPlayer::StartSong(const std::filesystem::path& applicationDirectory) {
    // Starting again while a song plays begins from a clean stop.
    StopSong();

    const std::filesystem::path file = applicationDirectory / "haap.txt";
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return {"找不到乐曲文件 " + Verbatim(DataFileName(file))};
    if (std::filesystem::is_directory(file, error)) return {"无法打开乐曲文件 " + Verbatim(DataFileName(file))};
    std::optional<std::vector<std::string>> lines = ReadTextLines(file);
    if (!lines) return {"无法打开乐曲文件 " + Verbatim(DataFileName(file))};
    // Under the lock: a clock that ended the last song may still be leaving.
    performance.Act([&](PerformanceState&, NoteOutput&) {
        song = std::move(*lines);
        nextLine = 0;
        playing = true;
    });

    host.SelectDeviceEntry(SongDeviceEntry);
    host.SelectInstrumentEntry(SongInstrumentEntry);
    host.SetTransposeSlider(SongTranspose);
    host.SetSongClockEnabled(true);
    host.SetPlayButtonEnabled(false);
    return {};
}

bool SongPlayer::SongStep() {
    const bool ended = performance.Act([this](PerformanceState& state, NoteOutput& out) {
        if (!playing) return false;

        if (nextLine == song.size()) {
            // A song without its end marker ends at the end of the file.
            EndSong(state, out);
            return true;
        }

        const SongLine step = ParseSongLine(song[nextLine++]);
        if (step.IsEnd) {
            EndSong(state, out);
            return true;
        }
        if (step.Value < RestFrom) {
            const long long low = step.Value + LowOffset;
            const long long high = step.Value + HighOffset;
            // Both keys must lie on the board; a step reaching past it is silent.
            if (low >= 0 && high < KeyCount) {
                state.StrikePointerKey(out, static_cast<std::int16_t>(low));
                state.StrikePointerKey(out, static_cast<std::int16_t>(high));
            }
        }
        // Every step lets the next one strike the same key again.
        state.AllowRestrike();
        return false;
    });
    // The window's side changes outside the lock: stopping the clock from
    // the window's thread waits for a step that may be waiting for the lock.
    if (ended) {
        host.SetSongClockEnabled(false);
        host.SetPlayButtonEnabled(true);
    }
    return playing;
}

void SongPlayer::StopSong() {
    if (!playing) return;
    // The clock stops first, so that no step comes after the silence.
    host.SetSongClockEnabled(false);
    const bool stopped = performance.Act([this](PerformanceState& state, NoteOutput& out) {
        if (!playing) return false; // the song reached its end meanwhile
        EndSong(state, out);
        return true;
    });
    if (stopped) host.SetPlayButtonEnabled(true);
}

void SongPlayer::EndSong(PerformanceState& state, NoteOutput& out) {
    playing = false;
    song.clear();
    state.MuteAllKeys(out);
}

bool SongPlayer::Playing() const {
    return playing;
}
