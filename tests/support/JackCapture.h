#pragma once

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A JACK client with one MIDI input port that keeps what it receives.
class JackCapture {
public:
    using Bytes = std::vector<unsigned char>;

    explicit JackCapture(const std::string& client) : in(RtMidi::UNIX_JACK, client), port(client + ":in") {
        in.setErrorCallback([](RtMidiError::Type, const std::string&, void*) {});
        in.ignoreTypes(false, false, false);
        in.openVirtualPort("in");
    }

    const std::string& PortName() const { return port; }

    // Whether any message arrives within `timeout`.
    bool Hears(std::chrono::milliseconds timeout) { return !Receive(1, timeout).empty(); }

    // Waits for `count` messages (or `timeout`) and returns what arrived.
    std::vector<Bytes> Receive(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
        std::vector<Bytes> received;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
            Bytes message;
            in.getMessage(&message);
            if (message.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            } else {
                received.push_back(std::move(message));
            }
        }
        return received;
    }

    // As Receive, with each message's time after the first one's in
    // seconds, from the JACK server's own time stamps.
    std::vector<std::pair<Bytes, double>> ReceiveTimed(std::size_t count, std::chrono::milliseconds timeout) {
        std::vector<std::pair<Bytes, double>> received;
        double time = 0;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
            Bytes message;
            const double delta = in.getMessage(&message);
            if (message.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            time = received.empty() ? 0 : time + delta;
            received.emplace_back(std::move(message), time);
        }
        return received;
    }

private:
    RtMidiIn in;
    std::string port;
};
