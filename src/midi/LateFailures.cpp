/*
 * Keeps the failure texts, one per result code, and the open-failure handler in a mutex-guarded
 * box that posted tasks share. Remember, Detail and TakeDetail work on the caller's thread. Report
 * posts a task that stores the detail and then calls the handler on the owner's thread.
 */
#include "LateFailures.h"

MidiResult LateFailures::Remember(MidiResult code, std::string detail) {
    std::lock_guard lock(box->mutex);
    if (detail.empty()) {
        box->details.erase(code);
    } else {
        box->details[code] = std::move(detail);
    }
    return code;
}

std::optional<std::string> LateFailures::Detail(MidiResult code) const {
    std::lock_guard lock(box->mutex);
    auto found = box->details.find(code);
    if (found == box->details.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> LateFailures::TakeDetail(MidiResult code) {
    std::lock_guard lock(box->mutex);
    auto found = box->details.find(code);
    if (found == box->details.end()) return std::nullopt;
    std::string text = std::move(found->second);
    box->details.erase(found);
    return text;
}

void LateFailures::SetHandler(MidiPlatform::OpenFailureHandler handler) {
    std::lock_guard lock(box->mutex);
    box->handler = std::move(handler);
}

void LateFailures::Report(MidiHandle handle, MidiResult code, std::string detail) {
    // The task holds only a weak pointer, so once the LateFailures is destroyed the lock yields
    // null and the task returns without touching texts or handler.
    post([weak = std::weak_ptr<Box>(box), handle, code, detail = std::move(detail)] {
        auto shared = weak.lock();
        if (!shared) return;
        MidiPlatform::OpenFailureHandler handler;
        {
            std::lock_guard lock(shared->mutex);
            if (detail.empty()) {
                shared->details.erase(code);
            } else {
                shared->details[code] = detail;
            }
            // The handler is copied under the lock and called after it is released, so it may call
            // back into this box without deadlocking.
            handler = shared->handler;
        }
        if (handler) handler(handle, code);
    });
}
