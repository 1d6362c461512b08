#pragma once
// What a frame costs, for players and benchmarks: the in-game readout (F3: frames per second,
// frame time, draw calls, triangles) and `--stats FILE`, one line a second:
//
//   time=S fps=X frame_ms=Y draw_calls=D triangles=T rss_mb=M
//
// fps counts the frames of the last second of wall time; frame_ms is the mean time the game
// spent in a frame (so a window that waits for the display shows more fps than 1000 / ms).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <glm/vec4.hpp>

namespace hm {
struct RenderStats;
class UiDrawList;
} // namespace hm

namespace app {

class FrameStats {
  public:
    /// `file` empty: no file. A file that cannot be opened is reported on stderr once.
    explicit FrameStats(const std::filesystem::path& file = {});
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    /// After each frame: the seconds the game spent in it and what the renderer drew.
    void frame_done(double frame_seconds, const hm::RenderStats& drawn);
    void toggle_readout() { shown_ = !shown_; }
    bool readout_shown() const { return shown_; }
    /// The readout's text, as of the last whole second ("" before the first).
    const std::string& readout() const { return readout_; }
    /// Where the readout stands in a window of this size: bottom centre, clear of the UI.
    static glm::vec4 box(int width, int height);
    /// Puts the readout on screen when shown.
    void draw(hm::UiDrawList& list, int width, int height) const;
    /// Seconds covered by lines so far (the file's last "time=").
    int seconds() const { return seconds_; }

  private:
    using Clock = std::chrono::steady_clock;
    std::FILE* file_ = nullptr;
    std::filesystem::path path_; ///< the --stats file, for the line that says it failed
    bool shown_ = false;
    Clock::time_point second_start_ = Clock::now();
    int frames_ = 0;
    double busy_ = 0.0;
    long long draw_calls_ = 0;
    long long triangles_ = 0;
    int seconds_ = 0;
    std::string readout_;
};

} // namespace app
