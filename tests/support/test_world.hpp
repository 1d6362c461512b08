#pragma once
// A headless engine for tests: fixed frame time, in-memory store, quiet log, and an empty
// active scene "Test" to spawn into.

#include <string>
#include <utility>

#include "platform/core/engine.hpp"
#include "platform/prefs/pref_store.hpp"

namespace hm::test {

class TestWorld {
  public:
    explicit TestWorld(float frame_time = 0.02f);
    ~TestWorld();

    Engine& engine() { return *engine_; }
    Scene& scene() { return *engine_->scenes().active(); }
    Time& time() { return engine_->time(); }
    PrefStore& prefs() { return engine_->prefs(); }
    Log& log() { return engine_->log(); }

    /// An object in the test scene, lifecycle not started until settle() (or the next frame).
    GameObject& create(std::string name, GameObject* parent = nullptr)
    {
        return scene().create(std::move(name), parent);
    }
    /// An object with one component, its lifecycle started.
    template <class T, class... Args> T& spawn(std::string name = "obj", Args&&... args)
    {
        GameObject& go = create(std::move(name));
        T& c = go.add<T>(std::forward<Args>(args)...);
        engine_->settle();
        return c;
    }
    void settle() { engine_->settle(); }
    void frame() { engine_->frame(frame_time_); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            frame();
        }
    }
    /// Runs whole frames covering `s` seconds of unscaled time.
    void seconds(float s);
    /// Registers a scene and switches to it now.
    void load_now(const std::string& name);
    float frame_time() const { return frame_time_; }

  private:
    std::unique_ptr<Engine> engine_;
    float frame_time_;
};

/// The object at "Root/Child/..." of the active scene (inactive ones too), or nullptr.
GameObject* object_at(std::string_view path);

} // namespace hm::test
