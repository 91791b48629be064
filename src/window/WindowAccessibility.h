#pragma once

// Makes the window's own controls known to screen readers: the board's 65
// keys, the mute strip's press, the lists' and sliders' names and values.
// Safe to call more than once.
void InstallWindowAccessibility();
