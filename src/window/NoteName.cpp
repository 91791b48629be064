/*
 * Maps a pitch class 0 to 11 to its sharp-spelled name.
 */
#include "NoteName.h"

QString NoteName(int index) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (index < 0 || index > 11) return {};
    return QString::fromLatin1(names[index]);
}
