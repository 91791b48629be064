#pragma once

#include "MidiPlatform.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// A platform's texts of failures and the late-failure box: an open that fails
// on the opening thread is posted to the owner's thread, where the handler
// MidiOut gave shows it with that failure's own text. The texts and handler
// are shared with the posted tasks, so a task that runs after the platform
// has gone does nothing.
class LateFailures {
public:
    explicit LateFailures(PostToOwner post) : post(std::move(post)) {}

    // Whether failures can come late: only with an owner to post them to.
    bool HasOwner() const { return static_cast<bool>(post); }

    // Keeps `detail` for `code` (an empty detail forgets the previous one).
    MidiResult Remember(MidiResult code, std::string detail);
    std::optional<std::string> Detail(MidiResult code) const;
    // As Detail, and forgets it: a text said once.
    std::optional<std::string> TakeDetail(MidiResult code);

    void SetHandler(MidiPlatform::OpenFailureHandler handler);

    // From the opening thread: on the owner's thread, `detail` becomes the
    // text of `code` and the handler is told.
    void Report(MidiHandle handle, MidiResult code, std::string detail);

private:
    struct Box {
        mutable std::mutex mutex;
        std::map<MidiResult, std::string> details;
        MidiPlatform::OpenFailureHandler handler;
    };

    const PostToOwner post;
    const std::shared_ptr<Box> box = std::make_shared<Box>();
};
