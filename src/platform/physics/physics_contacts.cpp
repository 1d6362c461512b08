// Contacts: this step's overlaps compared with the contacts going on, and the enter, stay and
// exit hooks delivered to the objects' components.
#include "platform/physics/physics_system.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "platform/physics/internal/physics_internal.hpp"

namespace hm {

using namespace physics_detail;

// --- delivery -----------------------------------------------------------------------------

namespace {

void call_all(GameObject& obj, HookFn fn, Collider& other)
{
    // By index: a handler may add components to this object.
    for (size_t i = 0; i < obj.components().size(); ++i) {
        Component* comp = obj.components()[i].get();
        if (!HookCaller::hears_contacts(*comp)) {
            continue;
        }
        try {
            fn(*comp, other);
        } catch (const std::exception& e) {
            log_line(std::string("contact handler on ") + obj.name() + " failed: " + e.what());
        } catch (...) {
            log_line("contact handler on " + obj.name() + " failed");
        }
    }
}

} // namespace

namespace physics_detail {

void deliver_side(HookFn fn, Collider& self, GameObject* body_obj, Collider& other)
{
    call_all(self.go(), fn, other);
    if (body_obj && body_obj != &self.go()) {
        call_all(*body_obj, fn, other);
    }
}

void exit_fn(Component& c, Collider& other)
{
    HookCaller::trigger_exit(c, other);
}

} // namespace physics_detail

namespace {

void enter_fn(Component& c, Collider& other)
{
    HookCaller::trigger_enter(c, other);
}

void stay_fn(Component& c, Collider& other)
{
    HookCaller::trigger_stay(c, other);
}

} // namespace

namespace physics_detail {

GameObject* body_object(const ColliderRec& rec)
{
    return rec.body ? &rec.body->rb->go() : nullptr;
}

} // namespace physics_detail

namespace {

/// Delivers the exits owed for switched-off colliders, including those owed by handlers of
/// this very delivery, until none are left.
void deliver_pending_exits(World& w)
{
    for (int round = 0; round < 64 && !w.exits.empty(); ++round) {
        w.exits_now.clear();
        std::swap(w.exits_now, w.exits);
        for (size_t i = 0; i < w.exits_now.size(); ++i) {
            PendingExit e = w.exits_now[i];
            deliver_side(exit_fn, *e.a, e.a_body.get(), *e.b);
            deliver_side(exit_fn, *e.b, e.b_body.get(), *e.a);
        }
    }
    w.exits_now.clear();
}

Event make_event(World& w, const Pair& p, int index)
{
    const ColliderRec& a = w.slots[static_cast<size_t>(p.a)];
    const ColliderRec& b = w.slots[static_cast<size_t>(p.b)];
    Event e;
    e.pair = index;
    e.a = a.c;
    e.b = b.c;
    e.a_body = body_object(a);
    e.b_body = body_object(b);
    return e;
}

} // namespace

namespace physics_detail {

/// Compares this step's overlaps with the contacts going on: exits, enters and stays.
void diff_pairs(World& w)
{
    for (auto& list : w.events) {
        list.clear();
    }
    w.merged.clear();
    size_t i = 0;
    size_t j = 0;
    const auto& old = w.active;
    const auto& now = w.next;
    while (i < old.size() || j < now.size()) {
        if (i < old.size() && old[i].dead) {
            ++i;
            continue;
        }
        if (j >= now.size() || (i < old.size() && old[i].key < now[j].key)) {
            if (old[i].begun) {
                w.events[0].push_back(make_event(w, old[i], -1));
            }
            ++i;
        } else if (i >= old.size() || now[j].key < old[i].key) {
            w.merged.push_back(now[j]);
            w.events[1].push_back(make_event(w, now[j], static_cast<int>(w.merged.size() - 1)));
            ++j;
        } else {
            w.merged.push_back(old[i]);
            const int at = static_cast<int>(w.merged.size() - 1);
            w.events[old[i].begun ? 2 : 1].push_back(make_event(w, old[i], at));
            ++i;
            ++j;
        }
    }
    std::swap(w.active, w.merged);
}

void size_step_lists(World& w)
{
    const size_t n = w.slots.size();
    if (n <= w.lists_sized_for) {
        return;
    }
    // Headroom, so a few colliders made during play do not size everything again; pairs and
    // events allow each collider two contacts at once (a mover touches a few, the rest none).
    const size_t colliders = n + n / 2 + 32;
    const size_t pairs = 2 * colliders;
    w.lists_sized_for = colliders;
    for (auto* list : {&w.active, &w.next, &w.merged}) {
        list->reserve(pairs);
    }
    for (auto& list : w.events) {
        list.reserve(pairs);
    }
    w.exits.reserve(pairs);
    w.exits_now.reserve(pairs);
    w.free_slots.reserve(colliders);
    w.free_later.reserve(colliders);
    w.movers.reserve(colliders);
    w.candidates.reserve(colliders);
    w.stack.reserve(colliders);
}

void deliver(World& w)
{
    w.delivering = true;
    deliver_pending_exits(w);
    for (const Event& e : w.events[0]) {
        deliver_side(exit_fn, *e.a, e.a_body, *e.b);
        deliver_side(exit_fn, *e.b, e.b_body, *e.a);
    }
    for (int kind = 1; kind <= 2; ++kind) {
        const HookFn fn = kind == 1 ? enter_fn : stay_fn;
        for (size_t k = 0; k < w.events[kind].size(); ++k) {
            const Event e = w.events[kind][k];
            Pair& p = w.active[static_cast<size_t>(e.pair)];
            if (p.dead) {
                continue; // a collider of it was switched off earlier in this delivery
            }
            p.begun = true;
            deliver_side(fn, *e.a, e.a_body, *e.b);
            deliver_side(fn, *e.b, e.b_body, *e.a);
        }
    }
    deliver_pending_exits(w);
    w.delivering = false;
    w.free_slots.insert(w.free_slots.end(), w.free_later.begin(), w.free_later.end());
    w.free_later.clear();
}

} // namespace physics_detail

} // namespace hm
