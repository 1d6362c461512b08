#pragma once
// A shared record of engine calls for the core tests: Probe components and a ProbeSystem write
// "who.hook" lines, and tests compare the record with the order they expect.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"

namespace hm::test {

inline std::vector<std::string>& trace()
{
    static std::vector<std::string> lines;
    return lines;
}

/// Returns the record so far and clears it.
inline std::vector<std::string> take_trace()
{
    std::vector<std::string> out;
    out.swap(trace());
    return out;
}

/// Records every hook under its object's name. `on_hook` lets a test act inside a hook.
class Probe : public Component {
  public:
    std::function<void(const std::string& hook)> on_hook;

    void mark(const std::string& what) { trace().push_back(go().name() + "." + what); }

  protected:
    void on_create() override { note("create"); }
    void on_enable() override { note("enable"); }
    void on_start() override { note("start"); }
    void on_update() override { note("update"); }
    void on_late_update() override { note("late"); }
    void on_physics_step() override { note("physics"); }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }

  private:
    void note(const std::string& hook)
    {
        mark(hook);
        if (on_hook) {
            on_hook(hook);
        }
    }
};

/// Records the system moments of the frame.
class ProbeSystem : public EngineSystem {
  public:
    void begin_frame() override { trace().push_back("sys.begin_frame"); }
    void physics_step(float dt) override
    {
        trace().push_back(dt == Time::kFixedStep ? "sys.physics" : "sys.physics(wrong dt)");
    }
    void render() override { trace().push_back("sys.render"); }
    void end_frame() override { trace().push_back("sys.end_frame"); }
    void scene_unloading(Scene& s) override { trace().push_back("sys.unloading " + s.name()); }
    void scene_built(Scene& s) override { trace().push_back("sys.built " + s.name()); }
};

} // namespace hm::test
