#pragma once
// The engine: owns time, scenes, input, the store, services and the systems (physics,
// rendering, audio), and runs one frame at a time in a fixed order, written down in
// docs/engine.md:
//
//   1. time advances; input starts the frame; systems' begin_frame (window events)
//   2. objects made since the last settle point start (on_create, on_enable)
//   3. physics steps due (each: on_physics_step hooks, systems' physics_step with contacts)
//   4. on_start of components due to start
//   5. on_update
//   6. sequences, then timed calls, that are due
//   7. on_late_update
//   8. systems' render
//   9. destruction of objects destroyed this frame
//  10. background loads advance; a pending scene change
//  11. systems' end_frame (audio); input ends the frame

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/log.hpp"
#include "platform/core/random.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/services.hpp"
#include "platform/core/time.hpp"
#include "platform/input/input.hpp"

namespace hm {

class PrefStore;

/// A part of the engine with its own moments in the frame (physics, rendering, audio).
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void begin_frame() {}
    /// One physics step of `dt` scaled seconds: simulate and deliver contacts.
    virtual void physics_step(float /*dt*/) {}
    virtual void render() {}
    virtual void end_frame() {}
    /// Before the scene's objects are destroyed.
    virtual void scene_unloading(Scene&) {}
    /// After the scene is built, before its components start their lifecycle.
    virtual void scene_built(Scene&) {}
};

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running engine (the last one constructed that still lives).
    static Engine& current();
    static Engine* current_or_null();

    Time& time() { return time_; }
    SceneManager& scenes() { return *scenes_; }
    Log& log() { return log_; }
    Analytics& analytics() { return analytics_; }
    Platform& platform() { return platform_; }
    Screen& screen() { return screen_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    PrefStore& prefs();
    /// Installs the store (the engine starts with an in-memory one).
    void set_prefs(std::unique_ptr<PrefStore> store);

    /// Adds a system; the engine owns it. Systems run in the order added.
    template <class T> T& add_system(std::unique_ptr<T> system)
    {
        T& ref = *system;
        systems_.push_back(std::move(system));
        return ref;
    }
    template <class T> T* system() const
    {
        for (const auto& s : systems_) {
            if (auto* t = dynamic_cast<T*>(s.get())) {
                return t;
            }
        }
        return nullptr;
    }

    /// Runs one frame of `unscaled_dt` seconds.
    void frame(float unscaled_dt);
    /// Starts the lifecycle of objects created since the last settle point.
    void settle();
    /// Ends everything: scenes unloaded (on_disable, on_destroy), the store flushed.
    void shutdown();

    /// Sequences started and not yet ended (for tests and benchmarks).
    size_t running_sequences() const;

  private:
    // The engine's plumbing: only objects, components and scenes call these.
    void note_created(GameObject& obj);
    void queue_destroy(GameObject& obj);
    void queue_destroy(Component& c);
    void activate_tree(GameObject& obj);
    void deactivate_tree(GameObject& obj);
    void enable_component(Component& c);
    void disable_component(Component& c);
    void start_sequence(Component& owner, Sequence sequence);
    void stop_sequences(Component& owner);
    void schedule_call(Component& owner, std::function<void()> call, float delay, float period);
    /// As schedule_call, for one of the owner's own methods (what invoke uses; no allocation).
    void schedule_method(Component& owner, const detail::MethodCall& call, float delay,
                         float period);
    /// Tears an object down now (scene unload, end-of-frame destruction).
    void teardown(GameObject& obj);
    /// Tears down every object of a scene, also those its on_destroy hooks make meanwhile.
    void teardown_scene(Scene& scene);

    struct SequenceEntry {
        Component* owner;
        Sequence::handle_type root;
        bool running = false;
        bool stop = false;
    };
    struct TimedCall {
        Component* owner;
        std::function<void()> call; ///< used when method.thunk is empty
        detail::MethodCall method;
        double due;
        uint64_t frame;
        float period;
        bool dead = false;
    };
    using HookList = std::vector<Component*>;

    void list_insert(FrameHook which, Component& c);
    void list_remove(FrameHook which, Component& c);
    /// Puts a live, started component on the list of every frame hook its class overrides.
    void list_insert_all(Component& c);
    void compact_lists();
    void run_list(FrameHook which, void (Component::*hook)());
    /// What a component leaves behind when it is destroyed, alone or with its object: its
    /// sequences and timed calls stop, it is switched off, hears on_destroy once, and leaves
    /// the frame lists and the start queue.
    void retire_component(Component& c);
    void run_starts();
    void run_sequences();
    void run_timed_calls();
    void run_destruction();
    bool resume(SequenceEntry& entry);
    void create_and_enable(GameObject& obj);
    void call_hook(Component& c, void (Component::*hook)());

    Time time_;
    Log log_;
    Analytics analytics_;
    Platform platform_;
    Screen screen_;
    Input input_;
    Random random_;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;

    HookList lists_[kFrameHookCount];
    size_t holes_[kFrameHookCount] = {0, 0, 0};
    uint32_t pass_ = 0; ///< counts passes over the hook lists
    std::vector<Component*> start_queue_;
    std::vector<Component*> start_batch_;
    std::vector<SequenceEntry> sequences_;
    std::vector<TimedCall> timed_;
    std::vector<TimedCall> timed_new_;
    std::vector<Handle<GameObject>> pending_born_;
    std::vector<Handle<GameObject>> destroy_queue_;
    std::vector<Handle<Component>> destroy_components_;
    double physics_accumulator_ = 0.0;
    bool in_timed_ = false;
    Engine* previous_ = nullptr;
    bool shut_down_ = false;
    friend class GameObject;
    friend class Component;
    friend class Scene;
    friend class SceneManager;
    friend void destroy(Component& c);
};

// Shorthands for game code: the running engine's parts.
inline Engine& engine()
{
    return Engine::current();
}
inline Time& time()
{
    return Engine::current().time();
}
inline SceneManager& scenes()
{
    return Engine::current().scenes();
}
inline Input& input()
{
    return Engine::current().input();
}
inline Analytics& analytics()
{
    return Engine::current().analytics();
}
inline Platform& platform()
{
    return Engine::current().platform();
}
inline Screen& screen()
{
    return Engine::current().screen();
}
inline PrefStore& prefs()
{
    return Engine::current().prefs();
}
/// A random float in [lo, hi].
inline float random_range(float lo, float hi)
{
    return Engine::current().random().range(lo, hi);
}
/// Creates an object in the active scene (or under `parent`, in the parent's scene).
GameObject& create_object(std::string name, GameObject* parent = nullptr);
/// Destroys an object at the end of the frame.
inline void destroy(GameObject& obj)
{
    obj.destroy();
}
/// Removes a component at the end of the frame.
inline void destroy(Component& c)
{
    Engine::current().queue_destroy(c);
}
inline void destroy(GameObject* obj)
{
    if (obj) {
        obj->destroy();
    }
}

} // namespace hm
