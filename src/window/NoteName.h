#pragma once

#include <QString>

// The pitch name of a transpose value's pitch class ("C" to "B"), naming the
// board's lowest key; an index outside 0 to 11 gives the empty text.
QString NoteName(int index);
