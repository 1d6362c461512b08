/*
 * Keeps each object's hierarchy, transform and active state in step, and hands lifecycle work to
 * the engine reached through its scene. Setters store local values; a change marks the object and
 * everything below it dirty, and world values are worked out from the parents when asked for.
 * Watched objects that get marked are also put on one shared list until it is taken. Activation
 * flags are refreshed down the tree first, and the engine is told only when the effective state of
 * a born object has changed. The component methods at the end forward to that same engine.
 */
#include "platform/core/game_object.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/scene.hpp"

namespace hm {

namespace {

glm::quat quat_from_euler(const glm::vec3& degrees)
{
    const glm::vec3 r = glm::radians(degrees);
    // Z first, then X, then Y: roll, then pitch, then yaw.
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// Brings an angle into [0, 360): -30 becomes 330, and 725 becomes 5.
float wrap_degrees(float d)
{
    d = std::fmod(d, 360.0f);
    if (d < 0.0f) {
        d += 360.0f;
    }
    // Values just under a full turn read as 0, so rounding noise around zero does not show up as
    // 360. A tiny negative angle plus 360 can also round to exactly 360 and is caught here.
    if (d >= 359.9995f) {
        d = 0.0f;
    }
    return d;
}

// Reads the angles back from the matrix of quat_from_euler's order, where m[2][1] is minus the
// sine of the pitch. The clamp keeps rounding from pushing asin out of its domain, which would
// give NaN.
glm::vec3 euler_from_quat(const glm::quat& q)
{
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; the rotation is Ry * Rx * Rz.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    const float x = std::asin(sx);
    float y;
    float z;
    // Within about a quarter of a degree of vertical, the terms used for yaw and roll both
    // approach zero and atan2 would return noise. Only the combined turn is left to read: pitch
    // 90, yaw 50, roll 20 comes back as pitch 90, yaw 30, roll 0, which is the same rotation.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrap_degrees(glm::degrees(x)), wrap_degrees(glm::degrees(y)),
            wrap_degrees(glm::degrees(z))};
}

} // namespace

namespace {
// One counter for all scenes, so serials still compare by age after an object moves between
// scenes.
uint64_t g_next_serial = 0;
}

GameObject::GameObject(Scene& scene, std::string name)
    : name_(std::move(name)), serial_(g_next_serial++), scene_(&scene)
{
}

namespace {
// Shared by all objects and not owning them. An object is in it exactly while its in_moved_list_
// is set, and moved_index_ is then its slot.
std::vector<GameObject*>& moved_list()
{
    static std::vector<GameObject*> list;
    return list;
}
} // namespace

GameObject::~GameObject()
{
    // The scene is used here, so it must still exist when its objects are destroyed.
    scene_->index_remove(*this);
    if (in_moved_list_) {
        // The last one takes its place: no walk along the list.
        std::vector<GameObject*>& list = moved_list();
        GameObject* last = list.back();
        // Also right when this object is itself the last: it is written over itself and then
        // popped. The order of the list is not kept.
        list[moved_index_] = last;
        last->moved_index_ = moved_index_;
        list.pop_back();
    }
}

// Surplus calls with false are ignored, so the count cannot wrap below zero. Switching the last
// watcher off does not remove an object already listed; it stays until the list is taken.
void GameObject::watch_transform(bool on)
{
    if (on) {
        ++transform_watchers_;
    } else if (transform_watchers_ > 0) {
        --transform_watchers_;
    }
}

const std::vector<GameObject*>& GameObject::moved_watched()
{
    return moved_list();
}

void GameObject::reserve_moved_watched(size_t objects)
{
    moved_list().reserve(objects);
}

// The flags must be cleared along with the list, or these objects would never be listed again.
// Clearing the vector keeps its capacity, so room reserved earlier stays usable.
void GameObject::take_moved_watched()
{
    for (GameObject* o : moved_list()) {
        o->in_moved_list_ = false;
    }
    moved_list().clear();
}

void GameObject::set_name(std::string name)
{
    // Leaves the index while the old name still stands, and enters it again once the new one is
    // set.
    scene_->index_remove(*this);
    name_ = std::move(name);
    scene_->index_add(*this);
}

void GameObject::set_active(bool value)
{
    if (active_self_ == value) {
        return;
    }
    const bool was = active_in_hierarchy_;
    active_self_ = value;
    // Under an inactive parent the effective state stays false whatever the own flag says, so the
    // comparison below finds no change and the engine is not called.
    refresh_active_in_hierarchy(parent_ ? parent_->active_in_hierarchy_ : true);
    if (!born_ || was == active_in_hierarchy_ || destroy_pending_) {
        return;
    }
    if (active_in_hierarchy_) {
        scene_->engine().activate_tree(*this);
    } else {
        scene_->engine().deactivate_tree(*this);
    }
}

// Updates flags only and runs no hooks. A child whose own flag is off stays inactive when its
// parent turns on, and so does everything below it.
void GameObject::refresh_active_in_hierarchy(bool parent_active)
{
    active_in_hierarchy_ = active_self_ && parent_active;
    for (GameObject* c : children_) {
        c->refresh_active_in_hierarchy(active_in_hierarchy_);
    }
}

void GameObject::move_to_scene(Scene& to)
{
    Scene& from = *scene_;
    if (&from == &to) {
        return;
    }
    std::vector<GameObject*> subtree{this};
    // Walks by index because push_back may move the vector's storage while it grows. Parents come
    // before their children, and they reach the new scene in that order.
    for (size_t i = 0; i < subtree.size(); ++i) {
        for (GameObject* c : subtree[i]->children_) {
            subtree.push_back(c);
        }
    }
    for (GameObject* o : subtree) {
        auto it = std::find_if(from.objects_.begin(), from.objects_.end(),
                               [o](const auto& p) { return p.get() == o; });
        if (it != from.objects_.end()) {
            // Only the owning pointer changes hands; the object stays at its address, so raw
            // pointers and parent links remain valid.
            to.objects_.push_back(std::move(*it));
            from.objects_.erase(it);
        }
        from.index_remove(*o);
        o->scene_ = &to;
        to.index_add(*o);
        // Made by a scene builder and leaving before the build ends: the build would never
        // start it, so it starts when the build has ended.
        if (from.building_ && !o->born_) {
            from.engine().note_created(*o);
        }
    }
}

void GameObject::keep_across_loads()
{
    GameObject& top = root();
    // The whole tree moves from its root, so a parent and child do not end up in different scenes.
    top.move_to_scene(top.scene_->engine().scenes().persistent());
}

// Only marks and queues, so the object can still be used until the engine destroys it; repeated
// calls do nothing.
void GameObject::destroy()
{
    if (destroy_pending_) {
        return;
    }
    destroy_pending_ = true;
    scene_->engine().queue_destroy(*this);
}

void GameObject::set_parent(GameObject* parent, bool keep_world)
{
    if (parent == parent_ || parent == this) {
        return;
    }
    for (GameObject* p = parent; p; p = p->parent_) {
        if (p == this) {
            return; // would make a cycle
        }
    }
    // The world values must be read before the link changes, since they are worked out through the
    // old parent.
    const glm::vec3 world_pos = position();
    const glm::quat world_rot = rotation();
    const glm::vec3 world_size = world_scale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        // A child lives and dies with its parent's scene.
        move_to_scene(*parent_->scene_);
    }
    // The cached matrix still holds the old parent's transform. The setters below skip equal
    // values, so they cannot be relied on to mark it.
    mark_transform_dirty();
    if (keep_world) {
        set_position(world_pos);
        set_rotation(world_rot);
        // Divides out the new parent's scale: world size 3 under a parent of scale 2 gives local
        // 1.5. An axis where the parent's scale is zero takes the world size as it is, avoiding a
        // division by zero.
        const glm::vec3 ps = parent_ ? parent_->world_scale() : glm::vec3(1.0f);
        set_local_scale({ps.x != 0 ? world_size.x / ps.x : world_size.x,
                         ps.y != 0 ? world_size.y / ps.y : world_size.y,
                         ps.z != 0 ? world_size.z / ps.z : world_size.z});
    }
    // Activation comes last, so that the engine finds the object already in its new scene and
    // place.
    const bool was = active_in_hierarchy_;
    refresh_active_in_hierarchy(parent_ ? parent_->active_in_hierarchy_ : true);
    if (born_ && was != active_in_hierarchy_) {
        if (active_in_hierarchy_) {
            scene_->engine().activate_tree(*this);
        } else {
            scene_->engine().deactivate_tree(*this);
        }
    }
}

// Follows one name per level and takes the first child that matches, without returning to a later
// sibling of the same name. An empty path gives nullptr, and "a/" gives the same child as "a".
GameObject* GameObject::find_child(std::string_view path) const
{
    const GameObject* at = this;
    while (!path.empty() && at) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* c : at->children_) {
            if (c->name_ == part) {
                next = c;
                break;
            }
        }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<GameObject*>(at);
}

size_t GameObject::sibling_index() const
{
    if (!parent_) {
        return 0;
    }
    const auto& s = parent_->children_;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

GameObject& GameObject::root()
{
    GameObject* o = this;
    while (o->parent_) {
        o = o->parent_;
    }
    return *o;
}

// Descendants are marked too, because their world matrices depend on this one. Each also raises
// its own version, and transform_version() adds up the ancestors: moving a root raises a
// grandchild's sum by 3. Only the fact that it changed has meaning, not the amount.
void GameObject::mark_transform_dirty()
{
    ++local_version_;
    world_dirty_ = true;
    if (transform_watchers_ > 0 && !in_moved_list_) {
        in_moved_list_ = true;
        moved_index_ = moved_list().size();
        moved_list().push_back(this);
    }
    for (GameObject* c : children_) {
        c->mark_transform_dirty();
    }
}

// Setting the value a transform already has changes nothing, so it marks nothing: what watches
// the version (static batches) is not woken by code that writes the same place every frame.
void GameObject::set_local_position(const glm::vec3& p)
{
    if (p == local_position_) {
        return;
    }
    local_position_ = p;
    mark_transform_dirty();
}

void GameObject::set_local_rotation(const glm::quat& q)
{
    if (q == local_rotation_) {
        return;
    }
    local_rotation_ = glm::normalize(q);
    mark_transform_dirty();
}

glm::vec3 GameObject::local_euler_angles() const
{
    return euler_from_quat(local_rotation_);
}

void GameObject::set_local_euler_angles(const glm::vec3& degrees)
{
    set_local_rotation(quat_from_euler(degrees));
}

void GameObject::set_local_scale(const glm::vec3& s)
{
    if (s == local_scale_) {
        return;
    }
    local_scale_ = s;
    mark_transform_dirty();
}

const glm::mat4& GameObject::world_matrix() const
{
    // Building a matrix first brings the parents' up to date, so an object with a clean matrix has
    // clean ancestors. The local part scales, then rotates, then translates.
    if (world_dirty_) {
        glm::mat4 local = glm::translate(glm::mat4(1.0f), local_position_) *
                          glm::mat4_cast(local_rotation_) *
                          glm::scale(glm::mat4(1.0f), local_scale_);
        world_ = parent_ ? parent_->world_matrix() * local : local;
        world_dirty_ = false;
    }
    return world_;
}

uint64_t GameObject::transform_version() const
{
    return local_version_ + (parent_ ? parent_->transform_version() : 0);
}

glm::vec3 GameObject::position() const
{
    return glm::vec3(world_matrix()[3]);
}

void GameObject::set_position(const glm::vec3& p)
{
    if (parent_) {
        // Takes the world point into the parent's space: with an unrotated parent at x 10 and
        // scale 2, world x 14 becomes local x 2.
        set_local_position(glm::vec3(glm::inverse(parent_->world_matrix()) * glm::vec4(p, 1.0f)));
    } else {
        set_local_position(p);
    }
}

glm::quat GameObject::rotation() const
{
    return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

void GameObject::set_rotation(const glm::quat& q)
{
    // Undoes the parent's rotation on the left, so that rotation() multiplies back to q.
    set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

glm::vec3 GameObject::euler_angles() const
{
    return euler_from_quat(rotation());
}

void GameObject::set_euler_angles(const glm::vec3& degrees)
{
    set_rotation(quat_from_euler(degrees));
}

// Multiplies axis by axis and leaves out any rotation between the levels.
glm::vec3 GameObject::world_scale() const
{
    return parent_ ? parent_->world_scale() * local_scale_ : local_scale_;
}

void GameObject::look_at(const glm::vec3& target, const glm::vec3& up_dir)
{
    const glm::vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation is left alone.
    if (glm::length(dir) < 1e-6f) {
        return;
    }
    const glm::vec3 f = glm::normalize(dir);
    glm::vec3 u = up_dir;
    // With the view almost along the up vector, their cross product nearly vanishes and gives no
    // usable right axis, so Z stands in as up.
    if (std::abs(glm::dot(f, glm::normalize(u))) > 0.9999f) {
        u = glm::vec3(0, 0, 1);
    }
    set_rotation(glm::quatLookAtLH(f, u));
}

glm::vec3 GameObject::forward() const
{
    return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 GameObject::right() const
{
    return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 GameObject::up() const
{
    return rotation() * glm::vec3(0, 1, 0);
}

void GameObject::rotate(const glm::vec3& euler_degrees)
{
    // Multiplied on the right, so the turn is about the object's own axes.
    set_local_rotation(local_rotation_ * quat_from_euler(euler_degrees));
}

void GameObject::attach(std::unique_ptr<Component> c, uint16_t hooks)
{
    Component& ref = *c;
    ref.owner_ = this;
    ref.hooks_ = hooks;
    components_.push_back(std::move(c));
    // A remembered "none found" for this type would otherwise hide the new component from
    // get<T>().
    forget_lookups();
    if (born_ && active_in_hierarchy_ && !destroy_pending_) {
        // On an object not yet born or not active, the component is only stored here and its
        // lifecycle waits.
        scene_->engine().activate_tree(*this);
    }
}

GameObject* GameObject::find(std::string_view name)
{
    Engine* e = Engine::current_or_null();
    if (!e) {
        return nullptr;
    }
    // The active scene is searched first, so its object wins over a persistent one of the same
    // name.
    if (Scene* s = e->scenes().active()) {
        if (GameObject* o = s->find(name)) {
            return o;
        }
    }
    return e->scenes().persistent().find(name);
}

std::vector<GameObject*> GameObject::find_with_tag(std::string_view tag)
{
    std::vector<GameObject*> out;
    Engine* e = Engine::current_or_null();
    if (!e) {
        return out;
    }
    // Scans every object of both scenes, so the cost grows with their size; the active scene may
    // be null.
    for (Scene* s : {e->scenes().active(), &e->scenes().persistent()}) {
        if (!s) {
            continue;
        }
        for (const auto& o : s->objects()) {
            if (o->active_in_hierarchy_ && o->tag_ == tag && !o->destroy_pending_) {
                out.push_back(o.get());
            }
        }
    }
    return out;
}

// --- Component ---

void Component::set_enabled(bool value)
{
    if (enabled_ == value) {
        return;
    }
    enabled_ = value;
    // The flag is kept even when the engine is not told.
    if (!owner_ || !owner_->born_ || !owner_->active_in_hierarchy_) {
        return;
    }
    Engine& e = owner_->scene_->engine();
    if (value) {
        e.enable_component(*this);
    } else {
        e.disable_component(*this);
    }
}

bool Component::is_live() const
{
    return enabled_ && owner_ && owner_->active_in_hierarchy_;
}

// Needs an attached component: the owner is used unchecked, so a call from a component's
// constructor would fail. The same holds for the three methods below.
void Component::start_sequence(Sequence sequence)
{
    owner_->scene_->engine().start_sequence(*this, std::move(sequence));
}

void Component::stop_all_sequences()
{
    owner_->scene_->engine().stop_sequences(*this);
}

void Component::schedule_call(std::function<void()> call, float delay, float period)
{
    owner_->scene_->engine().schedule_call(*this, std::move(call), delay, period);
}

void Component::schedule_method(const detail::MethodCall& call, float delay, float period)
{
    owner_->scene_->engine().schedule_method(*this, call, delay, period);
}

void HookCaller::trigger_enter(Component& c, Collider& other)
{
    c.on_trigger_enter(other);
}
void HookCaller::trigger_stay(Component& c, Collider& other)
{
    c.on_trigger_stay(other);
}
void HookCaller::trigger_exit(Component& c, Collider& other)
{
    c.on_trigger_exit(other);
}

} // namespace hm
