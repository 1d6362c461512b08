#pragma once
// A private X display for runs without one (CI, benchmarks, screenshots on a server): starts
// Xvfb as a child process when DISPLAY is unset, points DISPLAY at it and asks Mesa for its
// software renderer; the display goes away with this object.

#include <memory>
#include <string>

namespace hm {

class VirtualDisplay {
  public:
    /// nullptr when DISPLAY is already set (nothing to do) or Xvfb could not be started;
    /// `error` then says why ("" when a display was already there).
    static std::unique_ptr<VirtualDisplay> start_if_needed(std::string* error = nullptr,
                                                           int width = 1280, int height = 720);
    /// Whether an Xvfb program is on the PATH.
    static bool xvfb_installed();

    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// ":93" and the like.
    const std::string& name() const { return name_; }

  private:
    VirtualDisplay() = default;
    int pid_ = -1;
    std::string name_;
};

} // namespace hm
