/*
 * Adapts the shared JackSession to the JackServerLink interface: whether the server runs and the
 * buffer size come from the session and its client, and watching the server wraps a JackPortWatch
 * started on that same session, so its Lost text reaches the caller.
 */
#pragma once

#include "JackServerLink.h"
#include "JackSession.h"

#include <jack/jack.h>

#include <memory>
#include <string>

// The program's JACK session as the synthesizer's JACK output sees it.
class SessionLink final : public JackServerLink {
public:
    explicit SessionLink(std::shared_ptr<JackSession> session) : session(std::move(session)) {}
    bool ServerRunning() const override { return session && session->ServerRunning(); }
    int BufferFrames() override { return static_cast<int>(jack_get_buffer_size(session->Client())); }
    std::unique_ptr<ServerWatch> WatchServer(std::string& error) override {
        auto watch = JackPortWatch::Start(session, {}, error);
        // A watch that fails to start yields null; error is handed to Start for the reason.
        if (!watch) return nullptr;
        return std::make_unique<Watch>(std::move(watch));
    }

private:
    class Watch final : public ServerWatch {
    public:
        explicit Watch(std::unique_ptr<JackPortWatch> watch) : watch(std::move(watch)) {}
        std::string Lost() override { return watch->Lost(); }

    private:
        std::unique_ptr<JackPortWatch> watch;
    };

    std::shared_ptr<JackSession> session;
};
