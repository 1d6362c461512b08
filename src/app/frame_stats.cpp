#include "app/frame_stats.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/render/render_system.hpp"
#include "platform/render/ui_draw_list.hpp"

namespace app {

namespace {

double resident_mb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

} // namespace

FrameStats::FrameStats(const std::filesystem::path& file)
{
    readout_.reserve(96);
    if (file.empty()) {
        return;
    }
    path_ = file;
    file_ = std::fopen(file.c_str(), "w");
    if (!file_) {
        std::fprintf(stderr, "harrowmere: cannot write the stats file %s\n", file.c_str());
    }
}

FrameStats::~FrameStats()
{
    if (file_) {
        std::fclose(file_);
    }
}

void FrameStats::frame_done(double frame_seconds, const hm::RenderStats& drawn)
{
    ++frames_;
    busy_ += frame_seconds;
    draw_calls_ += drawn.draw_calls;
    triangles_ += drawn.triangles;
    const auto now = Clock::now();
    const double span = std::chrono::duration<double>(now - second_start_).count();
    if (span < 1.0) {
        return;
    }
    ++seconds_;
    const double fps = frames_ / span;
    const double ms = busy_ * 1000.0 / frames_;
    const long long calls = draw_calls_ / frames_;
    const long long tris = triangles_ / frames_;
    char line[160];
    std::snprintf(line, sizeof line, "%.0f fps  %.2f ms  %lld draws  %lld triangles", fps, ms,
                  calls, tris);
    readout_.assign(line);
    if (file_) {
        const bool written =
            std::fprintf(
                file_,
                "time=%d fps=%.1f frame_ms=%.3f draw_calls=%lld triangles=%lld rss_mb=%.1f\n",
                seconds_, fps, ms, calls, tris, resident_mb()) > 0 &&
            std::fflush(file_) == 0; // a crash report should still hold the seconds before it
        if (!written) {
            // Said once, and the file let go: whoever asked for the figures must not take a
            // short or empty file for a short run.
            const int err = errno;
            std::fprintf(stderr,
                         "harrowmere: cannot write the stats file %s (%s); no more figures "
                         "go to it\n",
                         path_.c_str(), std::strerror(err));
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    second_start_ = now;
    frames_ = 0;
    busy_ = 0.0;
    draw_calls_ = 0;
    triangles_ = 0;
}

glm::vec4 FrameStats::box(int width, int height)
{
    // The thin band under the bottom row of buttons, scaled as the screens are: every screen
    // keeps its title, its field or time bar and its step list at the top, where the readout
    // would hide under them.
    const float s =
        std::min(static_cast<float>(width) / 1280.0f, static_cast<float>(height) / 720.0f);
    const float w = 400.0f * s;
    const float h = 22.0f * s;
    return {(static_cast<float>(width) - w) * 0.5f, static_cast<float>(height) - h - 2.0f * s, w,
            h};
}

void FrameStats::draw(hm::UiDrawList& list, int width, int height) const
{
    if (!shown_) {
        return;
    }
    const glm::vec4 r = box(width, height);
    list.rect(r, hm::Color(0.0f, 0.0f, 0.0f, 0.6f));
    hm::UiText t;
    t.text = readout_.empty() ? "measuring..." : readout_;
    t.rect = r;
    t.size = r.w * 0.68f;
    t.color = hm::Color::white();
    t.align = hm::kMiddleCenter;
    t.wrap = false;
    list.text(t);
}

} // namespace app
