/*
 * Turns library log error lines into a reason the stream was lost. The subscription callback keeps
 * the first reason under the mutex, and Lost returns it.
 */
#include "AudioStreamWatch.h"

std::string StreamLostReason(const std::string& driver, const std::string& line) {
    // An rfind at position 0 matches only a prefix.
    if (driver == "pulseaudio" && line.rfind("Error writing to PulseAudio connection", 0) == 0)
        return "与 PulseAudio 声音服务器的连接已断开（" + line + "）";
    return {};
}

AudioStreamWatch::AudioStreamWatch(std::string driver)
    : driver(std::move(driver)), subscription([this](const std::string& line) {
          std::string why = StreamLostReason(this->driver, line);
          if (why.empty()) return;
          std::lock_guard lock(mutex);
          if (lost.empty()) lost = std::move(why);
      }) {}

std::string AudioStreamWatch::Lost() {
    std::lock_guard lock(mutex);
    return lost;
}
