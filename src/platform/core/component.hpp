#pragma once
// Components: behaviour attached to a GameObject. A class overrides only the hooks it needs;
// the engine keeps one list per hook of the components that override it, so a component that
// only listens for contacts costs nothing per frame.
//
// Hooks are called only by the engine. Declare overrides `protected` (or public), never
// private: the engine finds out at compile time which hooks a class overrides.

#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/core/handle.hpp"
#include "platform/core/sequence.hpp"

namespace hm {

class Component;
class GameObject;
class Collider;
class Scene;
class Engine;

namespace detail {
/// One of a component's own methods, kept without the heap: `thunk` calls the method whose
/// pointer is stored in `bytes`, so a timed call costs no allocation.
struct MethodCall {
    using Thunk = void (*)(Component&, const unsigned char* bytes);
    Thunk thunk = nullptr;
    alignas(void*) unsigned char bytes[16] = {};
};
} // namespace detail

/// Bits of the hooks a component class overrides.
enum HookBits : uint16_t {
    kHookUpdate = 1 << 0,
    kHookLateUpdate = 1 << 1,
    kHookPhysicsStep = 1 << 2,
    kHookStart = 1 << 3,
    kHookTriggers = 1 << 4,
};

/// The engine's frame hook lists: each holds the live components whose class overrides that
/// hook, in the order they were switched on.
enum class FrameHook : uint8_t { Update, LateUpdate, PhysicsStep };
inline constexpr size_t kFrameHookCount = 3;
inline constexpr FrameHook kFrameHooks[kFrameHookCount] = {FrameHook::Update, FrameHook::LateUpdate,
                                                           FrameHook::PhysicsStep};
/// The bit of HookBits that puts a component on a frame hook's list.
constexpr uint16_t hook_bit(FrameHook h)
{
    return h == FrameHook::Update       ? kHookUpdate
           : h == FrameHook::LateUpdate ? kHookLateUpdate
                                        : kHookPhysicsStep;
}

class Component : public Object {
  public:
    ~Component() override = default;

    /// The object this component is on.
    GameObject& go() const { return *owner_; }

    bool enabled() const { return enabled_; }
    /// Enabling an active component calls on_enable (and on_start before its first frame);
    /// disabling calls on_disable. Sequences go on either way.
    void set_enabled(bool value);
    /// Enabled, and its object active in the hierarchy.
    bool is_live() const;

    /// First component of type T on the same object, or nullptr.
    template <class T> T* get() const;

    /// Starts a sequence owned by this component; its first step runs now. Refused (with a log
    /// line) when the object is inactive.
    void start_sequence(Sequence sequence);
    /// Stops every sequence this component owns.
    void stop_all_sequences();
    /// Calls one of this component's own methods after `delay` seconds of scaled time. Never
    /// cancelled while the component lives.
    template <class T> void invoke(void (T::*method)(), float delay);
    /// As invoke, then again every `period` seconds.
    template <class T> void invoke_repeating(void (T::*method)(), float delay, float period);

    /// Its on_create has run.
    bool created() const { return created_; }

  protected:
    Component() = default;

    virtual void on_create() {}       ///< once, when its object is first active
    virtual void on_enable() {}       ///< every time it becomes enabled and active
    virtual void on_start() {}        ///< once, before its first on_update
    virtual void on_update() {}       ///< every frame
    virtual void on_late_update() {}  ///< every frame, after all on_update calls
    virtual void on_physics_step() {} ///< every 0.02 s of scaled time
    virtual void on_trigger_enter(Collider& /*other*/) {} ///< a contact began in the last step
    virtual void on_trigger_stay(Collider& /*other*/) {}  ///< every step while it lasts
    virtual void on_trigger_exit(Collider& /*other*/) {}  ///< the contact ended
    virtual void on_disable() {} ///< when it stops being enabled and active
    virtual void on_destroy() {} ///< once, before it is deleted

  private:
    void schedule_call(std::function<void()> call, float delay, float period);
    void schedule_method(const detail::MethodCall& call, float delay, float period);
    template <class T> static detail::MethodCall method_call(void (T::*method)());

    GameObject* owner_ = nullptr;
    uint16_t hooks_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false; ///< on_enable ran and on_disable has not
    bool started_ = false;
    bool start_queued_ = false;
    bool dying_ = false; ///< being torn down: no new sequences or timed calls
    int32_t slot_[kFrameHookCount] = {-1, -1, -1}; ///< place in each frame hook's list
    uint32_t pass_[kFrameHookCount] = {0, 0, 0};   ///< the last pass over each list that called it

    friend class GameObject;
    friend class Scene;
    friend class Engine;
    friend struct HookCaller;
};

/// Lets the physics layer deliver contacts to a component's protected hooks.
struct HookCaller {
    /// The component's class overrides a contact hook, and the component has been created.
    static bool hears_contacts(const Component& c)
    {
        return (c.hooks_ & kHookTriggers) != 0 && c.created_;
    }
    static void trigger_enter(Component& c, Collider& other);
    static void trigger_stay(Component& c, Collider& other);
    static void trigger_exit(Component& c, Collider& other);
};

namespace detail {
/// Which hooks T overrides, found at compile time.
template <class T> struct HookProbe : T {
    static constexpr uint16_t bits()
    {
        uint16_t b = 0;
        if constexpr (!std::is_same_v<decltype(&HookProbe::on_update), void (Component::*)()>) {
            b |= kHookUpdate;
        }
        if constexpr (!std::is_same_v<decltype(&HookProbe::on_late_update),
                                      void (Component::*)()>) {
            b |= kHookLateUpdate;
        }
        if constexpr (!std::is_same_v<decltype(&HookProbe::on_physics_step),
                                      void (Component::*)()>) {
            b |= kHookPhysicsStep;
        }
        if constexpr (!std::is_same_v<decltype(&HookProbe::on_start), void (Component::*)()>) {
            b |= kHookStart;
        }
        using Trigger = void (Component::*)(Collider&);
        if constexpr (!std::is_same_v<decltype(&HookProbe::on_trigger_enter), Trigger> ||
                      !std::is_same_v<decltype(&HookProbe::on_trigger_stay), Trigger> ||
                      !std::is_same_v<decltype(&HookProbe::on_trigger_exit), Trigger>) {
            b |= kHookTriggers;
        }
        return b;
    }
};
} // namespace detail

template <class T> detail::MethodCall Component::method_call(void (T::*method)())
{
    static_assert(std::is_base_of_v<Component, T>, "invoke: a component's own method");
    static_assert(sizeof(method) <= sizeof(detail::MethodCall::bytes));
    detail::MethodCall call;
    call.thunk = [](Component& c, const unsigned char* bytes) {
        void (T::*m)();
        std::memcpy(&m, bytes, sizeof(m));
        (static_cast<T&>(c).*m)();
    };
    std::memcpy(call.bytes, &method, sizeof(method));
    return call;
}

template <class T> void Component::invoke(void (T::*method)(), float delay)
{
    schedule_method(method_call(method), delay, -1.0f);
}

template <class T> void Component::invoke_repeating(void (T::*method)(), float delay, float period)
{
    schedule_method(method_call(method), delay, period);
}

} // namespace hm
