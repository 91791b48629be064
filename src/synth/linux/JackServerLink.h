#pragma once

#include <memory>
#include <string>

// What the synthesizer's JACK output needs of the program's JACK session:
// whether its server runs, the server's period, and a watch that says when
// the server has gone. The MIDI platform, which owns the session, provides it.
class JackServerLink {
public:
    class ServerWatch {
    public:
        virtual ~ServerWatch() = default;
        // Why the server cannot be reached any more, or "" while it can.
        virtual std::string Lost() = 0;
    };

    virtual ~JackServerLink() = default;
    virtual bool ServerRunning() const = 0;
    // Frames per period of the server.
    virtual int BufferFrames() = 0;
    // nullptr and `error` set when the server has gone.
    virtual std::unique_ptr<ServerWatch> WatchServer(std::string& error) = 0;
};
