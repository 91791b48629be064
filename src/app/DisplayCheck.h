#pragma once

#include <string>

// Guards the start of the toolkit: when it finds no display to put the
// window on, the program prints one line saying so and how to start it, and
// ends with NoDisplayExitCode, instead of the toolkit's own abort. The
// toolkit's messages meanwhile, through Qt's handler or straight to the
// standard error, are held back and passed on once it has started.
inline constexpr int NoDisplayExitCode = 1;

class DisplayCheck {
public:
    DisplayCheck();  // before the QApplication is made
    ~DisplayCheck(); // once it is made
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;
};

// The line printed, for the environment the program was started in.
std::string NoDisplayLine();
