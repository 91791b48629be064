#pragma once

#include <QString>

// The font families the window asks for, and the faces of this system that
// stand in for them; the file for the system is chosen at build time
// (SystemFontsLinux.cpp, SystemFontsWindows.cpp).
namespace system_fonts {

// Registers the stand-ins once, before the window builds its elements.
void RegisterSubstitutes();

// The Chinese captions' family: 黑体, the face the window was drawn in.
QString CaptionFamily();

// The title "LARK MIDI PIANO": a face whose Latin letters are as wide as
// 黑体's (half of a Chinese character), so the title fits its place.
QString TitleFamily();

} // namespace system_fonts
