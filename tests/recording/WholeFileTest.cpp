#include "WholeFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(WholeFile, WritesUnderAChineseNameAndLeavesTheTargetAloneOnFailure) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / u8"录音测试";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / u8"演奏.mid";
    ASSERT_FALSE(WriteWholeFile(target, "first"));
    {
        // Closed before the folder goes: Windows removes no open file.
        std::ifstream in(target, std::ios::binary);
        const std::string read((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(read, "first");
    }
    const auto failure = WriteWholeFile(folder / "missing" / "x.mid", "second");
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1); // no temporary left
    std::filesystem::remove_all(folder);
}

// Two writers of one name never share a temporary file, and each write
// leaves nothing but the target behind.
TEST(WholeFile, EachWriteHasATemporaryOfItsOwnAndLeavesNoneBehind) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "whole-file-test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / "take.mid";
    // What the old fixed name was: a write must not be confused by it.
    { std::ofstream(folder / "take.mid.part") << "someone else's"; }
    for (const char* content : {"one", "two", "three"}) {
        ASSERT_FALSE(WriteWholeFile(target, content));
        EXPECT_EQ(Contents(target), content);
    }
    EXPECT_EQ(Contents(folder / "take.mid.part"), "someone else's");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
    std::filesystem::remove_all(folder);
}
