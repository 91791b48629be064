#pragma once

#include <QString>

// What a screen reader calls a MIDI note: its pitch and octave, middle C
// (note 60) being "C4"; a sharp is spoken as "升", so note 61 is "升C4".
QString PitchName(int note);

// What a screen reader calls a key of the board at a transposition: the
// pitch it sounds, and "黑键" after it for a black key ("升C4 黑键").
QString KeyName(int key, int transpose);
