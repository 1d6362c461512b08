#pragma once
// Weak references to engine objects: a handle reads as empty once its object is destroyed
// (or its scene unloaded), so "is there a live instance?" is a plain test.

#include <memory>

namespace hm {

/// What handles watch: it expires when the owning object is really destroyed.
struct LifeToken {};

/// Base of everything a handle can point at (game objects and components).
class Object {
  public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    /// The token handles observe; reset when the object dies.
    const std::shared_ptr<LifeToken>& life_token() const { return token_; }

  protected:
    /// Called by the engine just before deletion, so handles read empty inside on_destroy of
    /// others that run later in the same teardown.
    void expire() { token_.reset(); }

  private:
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    friend class Scene;
    friend class GameObject;
    friend class Engine;
};

/// A weak reference to a GameObject or a component. Empty once the target is destroyed.
template <class T> class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) { reset(target); }
    Handle(T& target) { reset(&target); }

    /// The target, or nullptr when it was never set or has been destroyed.
    T* get() const { return token_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

    void reset(T* target = nullptr)
    {
        ptr_ = target;
        token_ =
            target ? std::weak_ptr<LifeToken>(target->life_token()) : std::weak_ptr<LifeToken>();
    }
    Handle& operator=(T* target)
    {
        reset(target);
        return *this;
    }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<LifeToken> token_;
};

} // namespace hm
