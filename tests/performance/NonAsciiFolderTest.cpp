/*
 * Checks that data files are found in a folder whose name lies outside ASCII. The first test
 * copies the three shipped data files into such a folder and expects the key map to match the
 * shipped one, a song to start without problems, and the instrument list's first line to read
 * back. The second leaves the folder empty and expects the key-map loader and the song player each
 * to report exactly one problem that names the folder in UTF-8.
 */
#include "KeyboardPlay.h"
#include "PerformanceTestSupport.h"
#include "SongPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The program is installed wherever its user chooses. The application
// directory arrives as UTF-16 (as main builds it), and a folder name outside
// the ANSI code page must still lead to the data files.
const std::filesystem::path DataDir = TONWICK_DATA_DIR;
// Built from UTF-16, as the application directory is; FolderNameUtf8 is the same name in UTF-8,
// for searching problem text.
const std::filesystem::path FolderName = std::u16string(u"音乐 ü");
constexpr const char* FolderNameUtf8 = "音乐 ü";

std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(NonAsciiFolderTest, TheThreeDataFilesAreFoundThere) {
    TempDir temp;
    const std::filesystem::path folder = temp.path / FolderName;
    std::filesystem::create_directories(folder);
    for (const char* name : {"tdhao.txt", "genmidi.txt", "haap.txt"})
        std::filesystem::copy_file(DataDir / name, folder / name);

    KeyMap fromFolder;
    KeyMap shipped;
    const std::vector<std::string> problems = LoadKeyMap(fromFolder, folder);
    EXPECT_TRUE(problems.empty()) << problems.front();
    LoadKeyMap(shipped, DataDir);
    // Comparing with the shipped map, not with fixed values, ties the check to the folder alone,
    // not to the file's contents.
    EXPECT_EQ(fromFolder, shipped);

    RecordingOutput out;
    SharedPerformance performance(out);
    RecordingHost host(performance);
    SongPlayer player(performance, host);
    const std::vector<std::string> songProblems = player.StartSong(folder);
    EXPECT_TRUE(songProblems.empty()) << songProblems.front();
    EXPECT_TRUE(player.Playing());
    player.StopSong();

    // The window reads the instrument names through the same path.
    EXPECT_EQ(FirstLine(folder / "genmidi.txt"), FirstLine(DataDir / "genmidi.txt"));
    EXPECT_FALSE(FirstLine(folder / "genmidi.txt").empty());
}

TEST(NonAsciiFolderTest, AMissingFileIsNamedWithTheFolderInUtf8) {
    TempDir temp;
    const std::filesystem::path folder = temp.path / FolderName;
    std::filesystem::create_directories(folder);

    KeyMap map;
    const std::vector<std::string> keyMapProblems = LoadKeyMap(map, folder);
    ASSERT_EQ(keyMapProblems.size(), 1u);
    const std::string fileName =
        FolderNameUtf8 + std::string(1, static_cast<char>(std::filesystem::path::preferred_separator)) + "tdhao.txt";
    EXPECT_NE(keyMapProblems[0].find(fileName), std::string::npos) << keyMapProblems[0];

    RecordingOutput out;
    SharedPerformance performance(out);
    RecordingHost host(performance);
    SongPlayer player(performance, host);
    // With no song data in the folder, the player reports one problem.
    const std::vector<std::string> songProblems = player.StartSong(folder);
    ASSERT_EQ(songProblems.size(), 1u);
    EXPECT_NE(songProblems[0].find(FolderNameUtf8), std::string::npos) << songProblems[0];
}

} // namespace
