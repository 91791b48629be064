#pragma once

#include <QString>

#include <string>

// The texts the MIDI platforms and the performance logic report are plain
// C++ strings in Chinese, put together from fixed phrases and the names,
// numbers and system texts of the moment, each of those marked Verbatim. In
// the window's language each fixed phrase is replaced by its translation;
// what is marked stays as it came, byte for byte.
QString ReportedText(const QString& text);
QString ReportedText(const std::string& text);

// A text of a list the program fills itself (the built-in synthesizer's name,
// the key ranges) in the window's language; any other text (a port's name)
// as it is.
QString ListText(const std::string& text);
