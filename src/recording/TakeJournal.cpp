/*
 * Keeps a take in an append-only binary journal and reads one back. Open truncates the file and
 * writes the header line. CatchUp appends one 12-byte record for each message past `written`, then
 * flushes. Remove closes and deletes the file. `written` is the cursor shared across CatchUp
 * calls, and Open and Remove reset it to 0. ReadTakeJournal reverses the record layout and stops
 * at the first incomplete record.
 */
#include "TakeJournal.h"

#include "MidiFileReader.h"

#include <array>
#include <string>
#include <system_error>

namespace {

const std::string Header = "Tonwick take journal 1\n";
constexpr std::size_t RecordSize = 12;

} // namespace

bool TakeJournal::Open(const std::filesystem::path& where) {
    // Closes and deletes any journal already open, and restarts `written` at 0, before the new
    // path is taken.
    Remove();
    path = where;
    file.open(path, std::ios::binary | std::ios::trunc);
    file << Header;
    file.flush();
    // A failed open makes the header write fail too, so this one check covers both; Remove then
    // deletes whatever was created.
    if (!file) {
        Remove();
        return false;
    }
    return true;
}

bool TakeJournal::CatchUp(const MidiMessages& messages) {
    if (!file.is_open()) return false;
    // Nothing new since the last call, so there is no write and no flush.
    if (written >= messages.Count()) return true;
    std::string records;
    records.reserve((messages.Count() - written) * RecordSize);
    for (; written < messages.Count(); ++written) {
        const MidiFileEvent& message = messages.At(written);
        const auto time = static_cast<std::uint64_t>(message.microseconds);
        // Little-endian: byte k holds bits 8k to 8k+7, so 1000 µs (0x3E8) gives E8 03 and then six
        // zero bytes.
        for (int shift = 0; shift < 64; shift += 8) records.push_back(static_cast<char>((time >> shift) & 0xFF));
        records.push_back(static_cast<char>(message.status));
        records.push_back(static_cast<char>(message.data1));
        records.push_back(static_cast<char>(message.data2));
        // A padding byte that brings the record to RecordSize.
        records.push_back('\0');
    }
    // All new records go out in one write. On failure `written` has already advanced, and the
    // journal is closed so later calls return false until Open.
    file.write(records.data(), static_cast<std::streamsize>(records.size()));
    file.flush();
    if (!file) {
        file.close();
        return false;
    }
    return true;
}

void TakeJournal::Remove() {
    if (file.is_open()) file.close();
    // Resets failure flags left by a failed write or open.
    file.clear();
    if (!path.empty()) {
        // Errors from removing the file are ignored; the path is forgotten either way.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    path.clear();
    written = 0;
}

std::optional<std::vector<MidiFileEvent>> ReadTakeJournal(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string header(Header.size(), '\0');
    // A file shorter than the header, or with a different header, is not a journal.
    if (!in.read(header.data(), static_cast<std::streamsize>(header.size())) || header != Header) return std::nullopt;
    std::vector<MidiFileEvent> messages;
    std::array<char, RecordSize> record{};
    // read fails on a short final record, so a record cut off by a crash is dropped.
    while (in.read(record.data(), RecordSize)) {
        // More messages than a take may hold means the file is no take's journal, and it is
        // rejected whole.
        if (messages.size() >= midi_file_limits::MaxTakeMessages) return std::nullopt;
        std::uint64_t time = 0;
        // Rebuilds the time from byte 7 down to byte 0, the inverse of the writer's loop.
        for (int i = 7; i >= 0; --i) time = time << 8 | static_cast<std::uint8_t>(record[static_cast<std::size_t>(i)]);
        messages.push_back({static_cast<std::int64_t>(time), static_cast<std::uint8_t>(record[8]),
                            static_cast<std::uint8_t>(record[9]), static_cast<std::uint8_t>(record[10])});
    }
    return messages;
}
