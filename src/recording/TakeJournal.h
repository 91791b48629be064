#pragma once

#include "MidiFileEvent.h"
#include "MidiMessages.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

// A take written down as it grows, so that a crash or a kill loses only its
// last moment: whatever has been handed to the system survives the process.
// A header line, then 12 bytes a message: the time in microseconds (64 bits,
// little-endian), status, data1, data2, 0.
class TakeJournal {
public:
    // Starts the journal afresh at `path`; false when it cannot be written.
    bool Open(const std::filesystem::path& path);
    bool IsOpen() const { return file.is_open(); }
    const std::filesystem::path& Path() const { return path; }
    // Writes the messages after those written so far and hands them to the
    // system; false on a failure (the journal is then closed).
    bool CatchUp(const MidiMessages& messages);
    std::size_t Written() const { return written; }
    // Closes it and removes its file.
    void Remove();

private:
    std::filesystem::path path;
    std::ofstream file;
    std::size_t written = 0;
};

// The messages of a journal a process left behind (a cut-off last record is
// left out), or nothing when the file is no journal.
std::optional<std::vector<MidiFileEvent>> ReadTakeJournal(const std::filesystem::path& path);
