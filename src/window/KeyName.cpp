/*
 * Spells note numbers as pitch names, and names a board key by the pitch it sounds once
 * transposed, marking black keys.
 */
#include "KeyName.h"

#include "PianoKeyboard.h"

QString PitchName(int note) {
    static const char* const letters[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    static constexpr bool sharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    if (note < 0) return {};
    const int pitchClass = note % 12;
    // Note 61 gives class 1 and octave 61/12-1=4, so the name is 升C4.
    const QString name = QString::fromLatin1(letters[pitchClass]) + QString::number(note / 12 - 1);
    return sharp[pitchClass] ? QStringLiteral("升") + name : name;
}

QString KeyName(int key, int transpose) {
    const QString pitch = PitchName(key + transpose);
    return PianoKeyboard::IsBlackKey(key) ? pitch + QStringLiteral(" 黑键") : pitch;
}
