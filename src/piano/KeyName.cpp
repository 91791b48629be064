/*
 * Builds spoken key names: PitchName splits a MIDI note into pitch class and octave, and KeyName
 * names the key's transposed pitch but asks the key itself whether it is black.
 */
#include "KeyName.h"

#include "PianoKeyboard.h"

#include <QCoreApplication>

QString PitchName(int note) {
    static const char* const letters[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    static constexpr bool sharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    // Negative notes get an empty name.
    if (note < 0) return {};
    const int pitchClass = note % 12;
    const QString letter = QString::fromLatin1(letters[pitchClass]);
    // Note 61 gives class 1 and octave 61/12−1 = 4, a sharp.
    const QString octave = QString::number(note / 12 - 1);
    if (!sharp[pitchClass]) return letter + octave;
    return QCoreApplication::translate("KeyName", "升%1%2").arg(letter, octave);
}

QString KeyName(int key, int transpose) {
    const QString pitch = PitchName(key + transpose);
    return PianoKeyboard::IsBlackKey(key) ? QCoreApplication::translate("KeyName", "%1 黑键").arg(pitch) : pitch;
}
