/*
 * Tests the soundfont search: the candidate paths in the order they are tried, the choice of the
 * first one that is a regular file (following links), and the recognition of a SoundFont 2 file by
 * its header. Each test gets its own fresh temporary directory, which stands in for the program's
 * directory.
 */
#include "SoundFontSearch.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

class SoundFontSearchTest : public testing::Test {
protected:
    void SetUp() override {
        // The random seed and the test name make the directory differ between tests and between
        // runs, so tests do not share files.
        dir = fs::temp_directory_path() / ("tonwick-sf2-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that stopped before TearDown.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path File(const char* name) {
        const fs::path path = dir / name;
        // The content is three bytes and not a real soundfont; these tests expect FindSoundFont to
        // take any regular file.
        std::ofstream(path) << "sf2";
        return path;
    }

    fs::path dir;
};

TEST_F(SoundFontSearchTest, DefaultBesideTheProgramComesFirst) {
    const std::vector<fs::path> candidates = SoundFontCandidates(dir);
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front(), dir / "default.sf2");

    File("default.sf2");
    EXPECT_EQ(FindSoundFont(candidates), dir / "default.sf2");
}

TEST_F(SoundFontSearchTest, SystemSoundFontsFollowInDebianOrder) {
    const std::vector<fs::path> candidates = SoundFontCandidates(dir);
    // Drops the first candidate, the default beside the program, and keeps the system paths.
    const std::vector<fs::path> system(candidates.begin() + 1, candidates.end());
    EXPECT_EQ(system, (std::vector<fs::path>{"/usr/share/sounds/sf2/default-GM.sf2",
                                             "/usr/share/sounds/sf3/default-GM.sf3",
                                             "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                             "/usr/share/sounds/sf2/TimGM6mb.sf2"}));
}

TEST_F(SoundFontSearchTest, TakesTheFirstCandidateThatIsAFile) {
    fs::create_directory(dir / "a.sf2"); // a directory is not a soundfont
    const fs::path b = File("b.sf2");
    File("c.sf2");
    EXPECT_EQ(FindSoundFont({dir / "missing.sf2", dir / "a.sf2", b, dir / "c.sf2"}), b);
}

TEST_F(SoundFontSearchTest, FollowsSymbolicLinks) {
    const fs::path target = File("target.sf2");
    fs::create_symlink(target, dir / "link.sf2");
    // This link points at a file that is never made, so it is dangling and must be passed over.
    fs::create_symlink(dir / "nowhere.sf2", dir / "dangling.sf2");
    EXPECT_EQ(FindSoundFont({dir / "dangling.sf2", dir / "link.sf2"}), dir / "link.sf2");
}

TEST_F(SoundFontSearchTest, NoneWhenNothingExists) {
    EXPECT_EQ(FindSoundFont({dir / "x.sf2", dir / "y.sf2"}), std::nullopt);
    // An empty candidate list also yields no soundfont.
    EXPECT_EQ(FindSoundFont({}), std::nullopt);
}

TEST_F(SoundFontSearchTest, RecognisesSoundFont2FilesByTheirHeader) {
    EXPECT_TRUE(IsSoundFont2File("/usr/share/sounds/sf2/TimGM6mb.sf2"));
    const struct {
        const char* name;
        std::string bytes;
    } others[] = {
        {"empty.sf2", ""},
        {"text.sf2", "this is not a soundfont"},
        {"wave.sf2", std::string("RIFF\x10\0\0\0WAVEfmt ", 16)},
        {"short.sf2", "RIFF\x10\0\0"},
    };
    for (const auto& other : others) {
        const fs::path path = dir / other.name;
        std::ofstream(path, std::ios::binary) << other.bytes;
        EXPECT_FALSE(IsSoundFont2File(path)) << other.name;
    }
    // A path that does not exist gives false rather than an exception.
    EXPECT_FALSE(IsSoundFont2File(dir / "missing.sf2"));
}

} // namespace
