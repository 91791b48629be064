// The song reader and player on any song, with the user's actions between
// the steps. Input: one byte of velocity, the song up to the first 0 byte,
// then actions of three bytes each (kind, two parameters). Every note-on and
// note-off must stay within 0..127, and nothing may sound once the song has
// ended or the mute strip has been passed.

#include "FuzzCheck.h"
#include "KeyboardPlay.h"
#include "ScratchFile.h"
#include "SongPlayer.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>

namespace {

// What reached the output: the notes sounding now, and a broken property
// as soon as a message leaves the MIDI ranges.
class CheckedOutput : public NoteOutput {
public:
    std::bitset<128> sounding;

    void NoteOn(std::int16_t channel, std::int16_t note, std::int16_t velocity) override {
        const std::string what = "note on " + std::to_string(note) + " velocity " + std::to_string(velocity);
        FUZZ_CHECK(channel == 0, what);
        FUZZ_CHECK(note >= 0 && note <= 127, what);
        FUZZ_CHECK(velocity >= 0 && velocity <= 127, what);
        // A note-on with velocity 0 is a note-off to the receiver.
        sounding[static_cast<std::size_t>(note)] = velocity > 0;
    }

    void NoteOff(std::int16_t channel, std::int16_t note) override {
        const std::string what = "note off " + std::to_string(note);
        FUZZ_CHECK(channel == 0, what);
        FUZZ_CHECK(note >= 0 && note <= 127, what);
        sounding[static_cast<std::size_t>(note)] = false;
    }

    std::string Sounding() const {
        std::string notes;
        for (std::size_t n = 0; n < sounding.size(); ++n)
            if (sounding[n]) notes += std::to_string(n) + " ";
        return notes;
    }
};

// The window's side: the transpose slider acts on the state as the user's
// own change does; the clock and play button must agree with the player.
class Host : public SongHost {
public:
    explicit Host(SharedPerformance& performance) : performance(performance) {}
    bool clock = false;
    bool playButton = true;

    void SelectDeviceEntry(int) override {}
    void SelectInstrumentEntry(int) override {}
    void SetTransposeSlider(int value) override { performance.SetTranspose(static_cast<std::int16_t>(value)); }
    void SetPlayButtonEnabled(bool enabled) override { playButton = enabled; }
    void SetSongClockEnabled(bool enabled) override { clock = enabled; }

private:
    SharedPerformance& performance;
};

// A key map with both ends of the board in it.
constexpr KeyMap TestKeyMap{0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24, 26, 28, 40, 52, 60, 62, 64, 64};

enum Action : std::uint8_t { Step, Pointer, Typed, Transpose, Velocity, Button, MuteStrip, Restart, ActionCount };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* end = data + size;
    const std::int16_t velocity = size > 0 ? static_cast<std::int16_t>(data[0] % 128) : 63;
    const std::uint8_t* song = size > 0 ? data + 1 : data;
    const std::uint8_t* songEnd = std::find(song, end, 0);
    const std::uint8_t* action = songEnd == end ? end : songEnd + 1;

    ScratchDirectory::Write("haap.txt", song, static_cast<std::size_t>(songEnd - song));

    CheckedOutput out;
    SharedPerformance performance(out);
    Host host(performance);
    performance.SetVelocity(velocity);
    SongPlayer player(performance, host);
    FUZZ_CHECK(player.StartSong(ScratchDirectory::Path()).empty(), "the song did not start");

    const auto afterStep = [&](bool wasPlaying) {
        FUZZ_CHECK(host.clock == player.Playing() && host.playButton == !player.Playing(), "clock or button out of step");
        if (wasPlaying && !player.Playing()) FUZZ_CHECK(out.sounding.none(), "sounding after the song: " + out.Sounding());
    };

    for (; end - action >= 3; action += 3) {
        const std::uint8_t p = action[1];
        const std::uint8_t q = action[2];
        switch (action[0] % ActionCount) {
        case Step: {
            const bool wasPlaying = player.Playing();
            player.SongStep();
            afterStep(wasPlaying);
            break;
        }
        case Pointer:
            performance.StrikePointerKey(static_cast<std::int16_t>(p % KeyCount));
            break;
        case Typed:
            HandleTypedChar(performance, TestKeyMap, p, q % 2, (q / 2) % 6);
            break;
        case Transpose:
            performance.SetTranspose(static_cast<std::int16_t>(p % 64));
            break;
        case Velocity:
            performance.SetVelocity(static_cast<std::int16_t>(p % 128));
            break;
        case Button:
            performance.PollButton(p % 2 == 1);
            break;
        case MuteStrip:
            performance.MuteAllKeys();
            FUZZ_CHECK(out.sounding.none(), "sounding after the mute strip: " + out.Sounding());
            break;
        case Restart:
            FUZZ_CHECK(player.StartSong(ScratchDirectory::Path()).empty(), "the song did not restart");
            break;
        }
    }

    // The rest of the song to its end: each step reads one line or stops.
    const std::size_t mostSteps = static_cast<std::size_t>(songEnd - song) + 2;
    for (std::size_t steps = 0; player.Playing(); ++steps) {
        FUZZ_CHECK(steps < mostSteps, "the song does not end");
        player.SongStep();
        afterStep(true);
    }
    return 0;
}
