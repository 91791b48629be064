// The key-map reader on any file content: every entry stays a key of the
// board, the entries the file never fills stay 0, and every problem text is
// well-formed UTF-8 that names the file.

#include "FuzzCheck.h"
#include "KeyboardPlay.h"
#include "ScratchFile.h"
#include "Utf8Oracle.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScratchDirectory::Write("tdhao.txt", data, size);
    KeyMap keyMap;
    keyMap.fill(-1);

    const std::vector<std::string> problems = LoadKeyMap(keyMap, ScratchDirectory::Path());

    constexpr std::size_t EntriesFromTheFile = 22;
    for (std::size_t i = 0; i < keyMap.size(); ++i) {
        const std::string where = "entry " + std::to_string(i) + " = " + std::to_string(keyMap[i]);
        FUZZ_CHECK(keyMap[i] >= 0 && keyMap[i] < KeyCount, where);
        if (i >= EntriesFromTheFile) FUZZ_CHECK(keyMap[i] == 0, where);
    }
    const std::string file = (ScratchDirectory::Path() / "tdhao.txt").string();
    for (const std::string& problem : problems) {
        FUZZ_CHECK(DecodeUtf8Strictly(problem).has_value(), problem);
        FUZZ_CHECK(problem.find(file) != std::string::npos, problem);
    }
    return 0;
}
