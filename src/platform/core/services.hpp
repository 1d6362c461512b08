#pragma once
// The small outside-world services every build has: analytics events, opening a URL,
// quitting, and the screen's size and safe area. Headless runs record instead of acting.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/rotating_file.hpp"

namespace hm {

using EventValue = std::variant<int32_t, float, std::string>;
using EventParams = std::vector<std::pair<std::string, EventValue>>;

struct AnalyticsEvent {
    std::string name;
    EventParams params;
    /// The parameter's value as text ("" when absent), e.g. "3" for lvl = 3.
    std::string param_text(std::string_view key) const;
};

/// Custom analytics events: written as JSON lines to a file in the data directory and kept
/// in memory for tests and scenarios.
class Analytics {
  public:
    ~Analytics();
    /// Records the event, unless the consent asked says no: then it is dropped, neither kept
    /// nor written.
    void custom_event(std::string_view name, EventParams params = {});
    /// Asked before every event whether the player allows recording (the game decides); with
    /// none set, every event is recorded.
    void set_consent(std::function<bool()> allowed) { consent_ = std::move(allowed); }
    const std::vector<AnalyticsEvent>& events() const { return events_; }
    /// Appends the events to this file as well (at 1 MB it becomes "<file>.1").
    void open_file(const std::filesystem::path& file);
    void clear() { events_.clear(); }

  private:
    std::vector<AnalyticsEvent> events_;
    std::function<bool()> consent_;
    RotatingFile file_; ///< at 1 MB it becomes "<file>.1"
};

/// Opening links, sharing and quitting. Only http and https links are opened; others are
/// refused with a log line. Every accepted link is recorded.
class Platform {
  public:
    /// Returns whether the link was accepted.
    bool open_url(std::string_view url);
    const std::vector<std::string>& opened_urls() const { return urls_; }
    /// Asks the application to end after this frame.
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }
    void clear_quit() { quit_requested_ = false; }
    /// The window build hands accepted links to the desktop through this.
    std::function<void(const std::string&)> url_opener;
    /// Where a share's message goes when the build has its own way (the browser: its share
    /// sheet, else its clipboard); unset, the message is copied to the window's clipboard.
    std::function<void(const std::string& subject, const std::string& text)> sharer;
    /// A share's message really reached the clipboard. The browser copies asynchronously, so
    /// this may come frames after the share; a screen compares share_copies() with the count it
    /// saw to tell the player.
    void share_copied() { ++share_copies_; }
    uint64_t share_copies() const { return share_copies_; }

  private:
    std::vector<std::string> urls_;
    uint64_t share_copies_ = 0;
    bool quit_requested_ = false;
};

/// The screen in pixels, and the safe area (the part free of cut-outs) as x, y, w, h with the
/// origin at the bottom left, as phones report it.
struct Screen {
    int width = 1280;
    int height = 720;
    glm::vec4 safe_area{0.0f, 0.0f, 1280.0f, 720.0f};
    float dpi_scale = 1.0f;
    bool safe_area_overridden = false;
    void resize(int w, int h)
    {
        width = w;
        height = h;
        if (!safe_area_overridden) {
            safe_area = {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
        }
    }
};

} // namespace hm
