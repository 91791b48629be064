// A JACK peer for the screen-reader test: one MIDI input port named
// "<client>:in"; prints "ready", then every message it receives as hex
// bytes on a line of its own ("90 3c 3f"), until its standard input closes.
#include "JackCapture.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CLIENT\n", argv[0]);
        return 2;
    }
    setenv("JACK_NO_START_SERVER", "1", 1); // only the test's own server
    JackCapture capture(argv[1]);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        for (const JackCapture::Bytes& message : capture.Receive(64, std::chrono::milliseconds(5))) {
            for (std::size_t i = 0; i < message.size(); ++i) std::printf(i ? " %02x" : "%02x", message[i]);
            std::printf("\n");
        }
        std::fflush(stdout);
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) == 1) {
            char c;
            if (read(STDIN_FILENO, &c, 1) <= 0) return 0;
        }
    }
}
