/*
 * Looks through the arguments in order and answers the first help or version flag it meets by
 * writing to `out`. The exit code is 0 when `out` flushes and 1 when the flush fails, so a closed
 * or full output shows in the code. With neither flag it returns nothing.
 */
#include "VersionAndHelp.h"

#include <string_view>

namespace {

// TONWICK_VERSION has to expand to a string literal, because it is joined to its neighbours at
// compile time.
constexpr std::string_view Help =
    "Usage: tonwick [Qt options]\n"
    "Tonwick " TONWICK_VERSION ", a desktop MIDI keyboard: a 65-key piano played with the mouse or the\n"
    "computer keyboard, sounding on a built-in General MIDI synthesizer or a MIDI port.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  -v, --version  print the version and exit\n"
    "  --lang zh|en   show the window in Chinese or English for this run (by default\n"
    "                 English when the desktop's language is English, else Chinese)\n"
    "\n"
    "There are no settings: every other argument is Qt's own (-platform, -style, ...).\n"
    "The key map, instrument names and song are read from tdhao.txt, genmidi.txt and\n"
    "haap.txt beside the program. See tonwick(1).\n";

} // namespace

std::optional<int> AnswerVersionOrHelp(int argc, char* argv[], std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fwrite(Help.data(), 1, Help.size(), out);
            // Only the flush result is checked, because a failed write leaves the stream's error
            // set and the flush then reports failure too.
            return std::fflush(out) == 0 ? 0 : 1;
        }
        if (argument == "--version" || argument == "-v") {
            std::fputs("tonwick " TONWICK_VERSION "\n", out);
            return std::fflush(out) == 0 ? 0 : 1;
        }
    }
    return std::nullopt;
}
