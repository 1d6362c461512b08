#pragma once
// GameObject: a named thing in a scene with a tag, an active flag, a transform (parent,
// ordered children, position, rotation, scale) and components.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.hpp"
#include "platform/core/handle.hpp"

namespace hm {

class Scene;

class GameObject : public Object {
  public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void set_name(std::string name);
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }

    /// Its own flag.
    bool active_self() const { return active_self_; }
    /// Its own flag and every ancestor's.
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    /// Activating creates the components not yet created (in the middle of this call) and
    /// enables them; deactivating disables them and stops their sequences.
    void set_active(bool value);

    Scene& scene() const { return *scene_; }
    /// Keeps this object (a root object; a child takes its root along) across scene loads.
    void keep_across_loads();
    /// Destroys this object and its children at the end of the frame.
    void destroy();
    bool destroy_pending() const { return destroy_pending_; }

    // --- hierarchy ---
    GameObject* parent() const { return parent_; }
    /// Re-parents (nullptr: a root); under a parent in another scene the object (and its
    /// children) moves into that scene. keep_world keeps the world position, rotation, scale.
    void set_parent(GameObject* parent, bool keep_world = true);
    size_t child_count() const { return children_.size(); }
    /// Child i in order; nullptr when out of range.
    GameObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<GameObject*>& children() const { return children_; }
    /// The child with this name, or a path "a/b/c" below this object; inactive ones included.
    GameObject* find_child(std::string_view path) const;
    /// Position among its parent's children.
    size_t sibling_index() const;
    GameObject& root();

    // --- transform ---
    glm::vec3 local_position() const { return local_position_; }
    void set_local_position(const glm::vec3& p);
    glm::quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(const glm::quat& q);
    /// Euler angles in degrees (x pitch, y yaw, z roll), applied as Z, then X, then Y.
    glm::vec3 local_euler_angles() const;
    void set_local_euler_angles(const glm::vec3& degrees);
    glm::vec3 local_scale() const { return local_scale_; }
    void set_local_scale(const glm::vec3& s);

    glm::vec3 position() const;
    void set_position(const glm::vec3& p);
    glm::quat rotation() const;
    void set_rotation(const glm::quat& q);
    glm::vec3 euler_angles() const;
    void set_euler_angles(const glm::vec3& degrees);
    /// The scale in the world: its own local scale times those of its parents.
    glm::vec3 world_scale() const;
    /// Turns so that forward (+Z) points at the target, with world up as up.
    void look_at(const glm::vec3& target, const glm::vec3& up = {0.0f, 1.0f, 0.0f});
    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;
    void translate(const glm::vec3& delta) { set_position(position() + delta); }
    void rotate(const glm::vec3& euler_degrees);
    /// Local to world.
    const glm::mat4& world_matrix() const;
    /// Counts transform changes of this object and its ancestors; renderers and colliders
    /// compare it to know when to re-read the matrix.
    uint64_t transform_version() const;
    /// Watched objects report their transform changes (their own or an ancestor's) in
    /// moved_watched(), once each until the list is taken: what caches world-space data (static
    /// batches) learns what moved without looking at everything every frame. Counted, so
    /// several watchers of one object can come and go.
    void watch_transform(bool on);
    /// The watched objects moved since the last take_moved_watched(), each once.
    static const std::vector<GameObject*>& moved_watched();
    /// Empties moved_watched() (its owner has handled them).
    static void take_moved_watched();
    /// Room in moved_watched() for this many objects (a loaded scene's), so objects moving in
    /// play take nothing from the heap to be listed.
    static void reserve_moved_watched(size_t objects);

    // --- components ---
    /// Adds a component. On a live, active object it is created and enabled at once.
    template <class T, class... Args> T& add(Args&&... args);
    template <class T> T* get() const;
    template <class T> T* get_in_children(bool include_inactive = false) const;
    template <class T> T* get_in_parent() const;
    template <class T> std::vector<T*> get_all_in_children(bool include_inactive = false) const;
    /// Calls `visit(T&)` for each component of type T here and below, in the order
    /// get_all_in_children lists them, without building a list (a frame can walk a subtree
    /// taking nothing from the heap).
    template <class T, class Visit>
    void for_each_in_children(Visit&& visit, bool include_inactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// Counts additions and removals of components: what keeps pointers to an object's
    /// components (the UI's layout cache) compares it to know when to look them up again.
    uint32_t component_changes() const { return component_changes_; }
    /// Order of creation, never reused: tells an object from a later one at the same address.
    uint64_t serial() const { return serial_; }

    /// The first active object with this name in the loaded scenes (a path "a/b" also works).
    static GameObject* find(std::string_view name);
    /// Every active object with this tag in the loaded scenes.
    static std::vector<GameObject*> find_with_tag(std::string_view tag);

    Handle<GameObject> handle() { return Handle<GameObject>(this); }

  private:
    void attach(std::unique_ptr<Component> c, uint16_t hooks);
    /// Moves this object and its children into another scene's keeping.
    void move_to_scene(Scene& to);
    void mark_transform_dirty();
    void refresh_active_in_hierarchy(bool parent_active);

    std::string name_;
    uint64_t serial_; ///< order of creation, for finding the first object of a name
    std::string tag_; ///< empty: untagged
    Scene* scene_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    /// Recent answers of get<T>(), forgotten whenever components_ changes.
    struct LookupEntry {
        const std::type_info* type = nullptr;
        void* found = nullptr;
    };
    mutable std::array<LookupEntry, 8> lookups_{};
    mutable uint8_t lookup_next_ = 0;
    void forget_lookups()
    {
        lookups_ = {};
        ++component_changes_;
    }
    uint32_t component_changes_ = 0;

    glm::vec3 local_position_{0.0f};
    glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 local_scale_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable bool world_dirty_ = true;
    uint64_t local_version_ = 0;
    mutable uint64_t version_cache_ = 0;
    uint16_t transform_watchers_ = 0;
    bool in_moved_list_ = false;
    size_t moved_index_ = 0; ///< its place in the moved list while in it

    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool born_ = false; ///< lifecycle started (scene built, or settled after creation)
    bool destroy_pending_ = false;

    friend class Scene;
    friend class Engine;
    friend class Component;
    friend class SceneManager;
};

template <class T, class... Args> T& GameObject::add(Args&&... args)
{
    static_assert(std::is_base_of_v<Component, T>, "add<T>: T must derive from hm::Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    attach(std::move(component), detail::HookProbe<T>::bits());
    return ref;
}

template <class T> T* GameObject::get() const
{
    // Game code asks the same objects for the same kinds every frame; the answer is kept until
    // a component is added or removed, so a repeat costs a pointer compare, not a cast.
    const std::type_info* type = &typeid(T);
    for (const LookupEntry& e : lookups_) {
        if (e.type == type) {
            return static_cast<T*>(e.found);
        }
    }
    T* found = nullptr;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            found = t;
            break;
        }
    }
    lookups_[lookup_next_++ % lookups_.size()] = {type, found};
    return found;
}

template <class T> T* GameObject::get_in_children(bool include_inactive) const
{
    if (include_inactive || active_in_hierarchy_) {
        if (T* t = get<T>()) {
            return t;
        }
    }
    for (GameObject* child : children_) {
        if (T* t = child->get_in_children<T>(include_inactive)) {
            return t;
        }
    }
    return nullptr;
}

template <class T> T* GameObject::get_in_parent() const
{
    for (const GameObject* o = this; o; o = o->parent_) {
        if (T* t = o->get<T>()) {
            return t;
        }
    }
    return nullptr;
}

template <class T, class Visit>
void GameObject::for_each_in_children(Visit&& visit, bool include_inactive) const
{
    if (!include_inactive && !active_in_hierarchy_) {
        return;
    }
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            visit(*t);
        }
    }
    for (GameObject* child : children_) {
        child->for_each_in_children<T>(visit, include_inactive);
    }
}

template <class T> std::vector<T*> GameObject::get_all_in_children(bool include_inactive) const
{
    std::vector<T*> out;
    for_each_in_children<T>([&out](T& t) { out.push_back(&t); }, include_inactive);
    return out;
}

template <class T> T* Component::get() const
{
    return owner_->get<T>();
}

/// Activates or deactivates `obj` when there is one: the game's scene references a builder may
/// leave unset, and every caller wants nothing to happen then.
inline void set_active_if_present(GameObject* obj, bool active)
{
    if (obj) {
        obj->set_active(active);
    }
}

/// How a component takes its class's single-instance handle, the static through which the
/// rest of the game reaches the one live component of that class without a search.
enum class InstanceRule : uint8_t {
    Latest,    ///< every new component takes the handle over
    First,     ///< taken only when empty: never set, or the holder's object destroyed
    FirstOnly, ///< as First, and a later component destroys its own object at once
};

/// Stores `self` in `slot` by `rule`; true when `self` holds the handle afterwards.
template <class T> bool take_instance(Handle<T>& slot, T& self, InstanceRule rule)
{
    if (rule == InstanceRule::Latest || !slot || slot.get() == &self) {
        slot = &self;
        return true;
    }
    if (rule == InstanceRule::FirstOnly) {
        self.go().destroy();
    }
    return false;
}

} // namespace hm
