/*
 * Runs the frame loop and the life cycle of objects and components. frame() drives the work in a
 * fixed order: new objects are activated, physics steps run, then starts, updates, sequences,
 * timed calls, late updates, rendering and destruction. A new object waits in pending_born_ until
 * settle() activates it; its components with frame hooks then pass through start_queue_ before
 * they join the lists that run_list() walks. Hooks may add or remove entries while a container is
 * being walked, so the code loops by index, swaps out batches, or leaves null holes and dead marks
 * to be cleared later.
 */
#include "platform/core/engine.hpp"

#include <algorithm>
#include <exception>

#include "platform/prefs/pref_store.hpp"

namespace hm {

namespace {
// Engines nest: a new one takes this over and its destructor hands it back to the one before.
Engine* g_current = nullptr;
constexpr int kMaxStepsPerFrame = 8;  // a long hitch drops the backlog instead of spiralling
constexpr double kWaitEpsilon = 1e-6; // 100 frames of 0.02 s reach a 2 s wait on frame 100

size_t index_of(FrameHook h)
{
    return static_cast<size_t>(h);
}

void report(const char* where, const std::exception* e)
{
    log_line(std::string("Error in ") + where + ": " + (e ? e->what() : "unknown exception"));
}
} // namespace

namespace detail {
// Without an engine the clock stands at zero, so a sequence can still read it.
SequenceClock sequence_clock()
{
    if (!g_current) {
        return {0.0, 0.0, 0};
    }
    const Time& t = g_current->time();
    return {t.time(), t.unscaled_time(), t.frame_count()};
}
} // namespace detail

// Rethrows the exception in flight to learn its type, and keeps it inside the coroutine.
// Engine::resume() therefore never sees a throw from a step; it finds the sequence done and
// finishes its bookkeeping as usual.
void Sequence::promise_type::unhandled_exception()
{
    failed = true;
    try {
        throw;
    } catch (const std::exception& e) {
        report("a sequence", &e);
    } catch (...) {
        report("a sequence", nullptr);
    }
}

// Links the child into the parent before running it, so that resume() can walk from the root to
// the innermost sequence. Returning false means the parent is not suspended: a child that finishes
// in its first step costs the parent no frame.
bool Sequence::await_suspend(handle_type parent)
{
    auto& p = parent.promise();
    p.wait = Wait::Child;
    p.child = handle_;
    handle_.resume(); // the first step runs now, as a started sequence's does
    if (handle_.done()) {
        p.child = {};
        p.wait = Wait::None;
        return false;
    }
    return true;
}

// The fallback takes lines logged while no engine exists.
Log& log()
{
    static Log fallback;
    return g_current ? g_current->log() : fallback;
}

void log_line(std::string_view text)
{
    log().line(text);
}

// A parent decides the scene; otherwise the active scene is used, and the persistent one when none
// is active. An engine must exist, even when a parent is given.
GameObject& create_object(std::string name, GameObject* parent)
{
    Engine& e = Engine::current();
    if (parent) {
        return parent->scene().create(std::move(name), parent);
    }
    Scene* s = e.scenes().active();
    return (s ? *s : e.scenes().persistent()).create(std::move(name));
}

Engine::Engine()
    : prefs_(PrefStore::in_memory()), scenes_(std::make_unique<SceneManager>(*this)),
      previous_(g_current)
{
    // previous_ has already taken the old value in the initialiser list, so it is not lost here.
    g_current = this;
    for (auto& l : lists_) {
        l.reserve(1024);
    }
    start_queue_.reserve(256);
    start_batch_.reserve(256);
    sequences_.reserve(64);
    timed_.reserve(64);
    timed_new_.reserve(64);
}

// The order matters: scenes unload while the systems still exist, and g_current is handed back
// last so that hooks run by the unloading can still reach this engine.
Engine::~Engine()
{
    shutdown();
    systems_.clear();
    scenes_.reset();
    if (g_current == this) {
        g_current = previous_;
    }
}

Engine& Engine::current()
{
    return *g_current;
}
Engine* Engine::current_or_null()
{
    return g_current;
}

PrefStore& Engine::prefs()
{
    return *prefs_;
}

// The old store is closed before it is replaced. The new one must not be null by the next frame,
// because frame() ticks it without a check.
void Engine::set_prefs(std::unique_ptr<PrefStore> store)
{
    if (prefs_) {
        prefs_->close();
    }
    prefs_ = std::move(store);
}

void Engine::shutdown()
{
    if (shut_down_) {
        return;
    }
    shut_down_ = true;
    // Unloading comes before closing the store, so teardown hooks still find it open.
    scenes_->unload_all();
    if (prefs_) {
        prefs_->close();
    }
}

// One whole frame. Physics comes before run_starts(), so a component that starts in this frame
// gets its on_update now but its first on_physics_step in a later frame.
void Engine::frame(float unscaled_dt)
{
    time_.begin_frame(unscaled_dt);
    input_.begin_frame();
    for (auto& s : systems_) {
        s->begin_frame();
    }
    // Objects made between frames or by the systems (a click handler, a test) start here.
    settle();

    physics_accumulator_ += time_.delta_;
    int steps = 0;
    const double step = Time::kFixedStep;
    // The 1e-9 lets a step run when rounding leaves the sum a hair short of it. With a 0.02 s
    // step, 0.05 s gives two steps and carries 0.01 s over.
    while (physics_accumulator_ + 1e-9 >= step && steps < kMaxStepsPerFrame) {
        physics_accumulator_ -= step;
        ++steps;
        time_.in_step_ = true;
        run_list(FrameHook::PhysicsStep, &Component::on_physics_step);
        for (auto& s : systems_) {
            s->physics_step(Time::kFixedStep);
        }
        settle();
        time_.in_step_ = false;
    }
    if (steps == kMaxStepsPerFrame) {
        // After 0.5 s of backlog, eight steps of 0.02 s use 0.16 s; the remaining 0.34 s is cut to
        // 0.02 s, one step for the next frame.
        physics_accumulator_ = std::min(physics_accumulator_, step);
    }

    run_starts();
    run_list(FrameHook::Update, &Component::on_update);
    run_sequences();
    run_timed_calls();
    run_list(FrameHook::LateUpdate, &Component::on_late_update);
    for (auto& s : systems_) {
        s->render();
    }
    // Destruction, scene changes and compaction wait until rendering is over and no hook list is
    // being walked, since compaction moves entries and would make run_list() skip some.
    run_destruction();
    scenes_->process_pending();
    compact_lists();
    for (auto& s : systems_) {
        s->end_frame();
    }
    input_.end_frame();
    prefs_->tick(); // a store without a writer thread saves here, between frames
}

// Every hook called in this file goes through here. A throwing hook is logged against its object
// and the frame goes on. Objects the hook made are activated as soon as it returns, so calls can
// nest: the on_create of a new object may make further objects.
void Engine::call_hook(Component& c, void (Component::*hook)())
{
    try {
        (c.*hook)();
    } catch (const std::exception& e) {
        report(c.go().name().c_str(), &e);
    } catch (...) {
        report(c.go().name().c_str(), nullptr);
    }
    if (!pending_born_.empty()) {
        settle();
    }
}

void Engine::run_list(FrameHook hook_list, void (Component::*hook)())
{
    const size_t which = index_of(hook_list);
    // Index loop: hooks may add components (appended) or remove them (holes). A component
    // switched off and on again during the pass comes back at the end of the list; the pass
    // number keeps it from being called twice.
    const uint32_t pass = ++pass_;
    for (size_t i = 0; i < lists_[which].size(); ++i) {
        Component* c = lists_[which][i];
        if (c && c->pass_[which] != pass) {
            c->pass_[which] = pass;
            call_hook(*c, hook);
        }
    }
}

// Takes the queue in batches: a component enabled by an on_start lands in start_queue_ and is
// started in the next round, still before this frame's updates.
void Engine::run_starts()
{
    while (!start_queue_.empty()) {
        start_batch_.swap(start_queue_);
        for (size_t i = 0; i < start_batch_.size(); ++i) {
            Component* c = start_batch_[i];
            if (!c) {
                continue;
            }
            // Cleared before the live check, so a component that was disabled while waiting can be
            // queued again when it is next enabled.
            c->start_queued_ = false;
            if (!c->live_ || c->started_) {
                continue;
            }
            c->started_ = true;
            if (c->hooks_ & kHookStart) {
                call_hook(*c, &Component::on_start);
            }
            // on_start may have disabled the component; it then stays off the lists, and
            // enable_component() inserts it later because started_ is set.
            if (c->live_) {
                list_insert_all(*c);
            }
        }
        start_batch_.clear();
    }
}

void Engine::list_insert_all(Component& c)
{
    for (FrameHook h : kFrameHooks) {
        if (c.hooks_ & hook_bit(h)) {
            list_insert(h, c);
        }
    }
}

// slot_ mirrors the component's index in the list, or is -1 when it is not listed. That makes a
// second insert harmless and lets list_remove() work without a search.
void Engine::list_insert(FrameHook hook_list, Component& c)
{
    const size_t which = index_of(hook_list);
    if (c.slot_[which] >= 0) {
        return;
    }
    c.slot_[which] = static_cast<int32_t>(lists_[which].size());
    lists_[which].push_back(&c);
}

void Engine::list_remove(FrameHook hook_list, Component& c)
{
    const size_t which = index_of(hook_list);
    if (c.slot_[which] < 0) {
        return;
    }
    // A null hole instead of an erase keeps the other slots right and the index of a running pass
    // valid.
    lists_[which][static_cast<size_t>(c.slot_[which])] = nullptr;
    c.slot_[which] = -1;
    ++holes_[which];
}

// Closes the holes in place and keeps the order: [A, null, B] becomes [A, B] and B's slot goes
// from 2 to 1. The write position never passes the read position, so nothing is overwritten before
// it is read.
void Engine::compact_lists()
{
    for (size_t which = 0; which < kFrameHookCount; ++which) {
        if (holes_[which] == 0) {
            continue;
        }
        auto& list = lists_[which];
        size_t out = 0;
        for (Component* c : list) {
            if (c) {
                c->slot_[which] = static_cast<int32_t>(out);
                list[out++] = c;
            }
        }
        list.resize(out);
        holes_[which] = 0;
    }
}

void Engine::note_created(GameObject& obj)
{
    pending_born_.emplace_back(&obj);
}

// Activates the objects made since the last call. The loop repeats because hooks run here may make
// more.
void Engine::settle()
{
    while (!pending_born_.empty()) {
        std::vector<Handle<GameObject>> batch;
        batch.swap(pending_born_);
        for (auto& h : batch) {
            if (GameObject* o = h.get()) {
                // The whole batch is marked born before any of it is activated, so a parent can
                // activate a child made alongside it. When the child's own turn comes, its
                // created_ and live_ flags prevent second calls.
                o->born_ = true;
            }
        }
        for (auto& h : batch) {
            GameObject* o = h.get();
            if (o && o->active_in_hierarchy_ && !o->destroy_pending_) {
                activate_tree(*o);
            }
        }
    }
}

void Engine::create_and_enable(GameObject& obj)
{
    // Components may be added by the hooks that run here: index loop.
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        // Checked again for each component, since a hook of the one before may have deactivated or
        // destroyed the object.
        if (!obj.active_in_hierarchy_ || obj.destroy_pending_) {
            return;
        }
        Component& c = *obj.components_[i];
        if (!c.created_) {
            c.created_ = true;
            call_hook(c, &Component::on_create);
        }
        // Tested after on_create, which may have disabled its own component.
        if (c.enabled_ && !c.live_ && obj.active_in_hierarchy_) {
            enable_component(c);
        }
    }
}

// The object's components go first, then its children. An unborn object is left for settle() to
// activate.
void Engine::activate_tree(GameObject& obj)
{
    if (!obj.born_ || !obj.active_in_hierarchy_) {
        return;
    }
    create_and_enable(obj);
    for (size_t i = 0; i < obj.children_.size(); ++i) {
        GameObject* child = obj.children_[i];
        if (child->active_in_hierarchy_) {
            activate_tree(*child);
        }
    }
}

void Engine::deactivate_tree(GameObject& obj)
{
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component& c = *obj.components_[i];
        // Sequences stop even on a component that is not live, because disabling a component alone
        // leaves them running. Timed calls are not touched here.
        stop_sequences(c);
        if (c.live_) {
            disable_component(c);
        }
    }
    for (size_t i = 0; i < obj.children_.size(); ++i) {
        deactivate_tree(*obj.children_[i]);
    }
}

void Engine::enable_component(Component& c)
{
    if (!c.created_ || c.live_) {
        return;
    }
    // Set before the hook, so that a disable from inside on_enable takes effect and is seen by the
    // check below.
    c.live_ = true;
    call_hook(c, &Component::on_enable);
    if (!c.live_) {
        return; // switched off again inside its own on_enable
    }
    const uint16_t frame_hooks = kHookStart | kHookUpdate | kHookLateUpdate | kHookPhysicsStep;
    // With no start or frame hook there is nothing to queue, so the component counts as started at
    // once.
    if (!(c.hooks_ & frame_hooks)) {
        c.started_ = true;
        return;
    }
    // The first time, the component goes only into the start queue; run_starts() puts it on the
    // frame lists after on_start. Later enables insert it directly.
    if (!c.started_) {
        if (!c.start_queued_) {
            c.start_queued_ = true;
            start_queue_.push_back(&c);
        }
        return;
    }
    list_insert_all(c);
}

void Engine::disable_component(Component& c)
{
    if (!c.live_) {
        return;
    }
    // Cleared and unlisted before on_disable runs, so a nested disable returns early and no pass
    // calls the component again.
    c.live_ = false;
    for (FrameHook h : kFrameHooks) {
        list_remove(h, c);
    }
    call_hook(c, &Component::on_disable);
}

void Engine::start_sequence(Component& owner, Sequence sequence)
{
    if (!sequence.valid()) {
        return;
    }
    if (owner.dying_ || owner.go().destroy_pending()) {
        return; // it would be stopped before its next step
    }
    if (!owner.go().active_in_hierarchy()) {
        log_line("Sequence not started: '" + owner.go().name() + "' is inactive");
        return;
    }
    // The engine owns the coroutine from here on. The entry goes in before its first step, so
    // stop_sequences() can find it during that step.
    sequences_.push_back({&owner, sequence.release()});
    resume(sequences_.back());
}

// Steps the innermost child of the chain. If the root waits on A and A on B, B is stepped; when B
// finishes, A goes on in the same frame, and then the root if A finishes too. Returns false once
// the whole sequence is over and its coroutine destroyed.
bool Engine::resume(SequenceEntry& entry_ref)
{
    // The vector may grow while the step runs (a step can start sequences): keep the index.
    const size_t index = static_cast<size_t>(&entry_ref - sequences_.data());
    sequences_[index].running = true;
    Sequence::handle_type node = sequences_[index].root;
    while (node.promise().child) {
        node = node.promise().child;
    }
    for (;;) {
        node.resume();
        if (!node.done()) {
            break;
        }
        Sequence::handle_type root = sequences_[index].root;
        if (node == root) {
            break;
        }
        Sequence::handle_type parent = root;
        // Children hold no link upwards, so the parent is found by walking down from the root.
        while (parent.promise().child != node) {
            parent = parent.promise().child;
        }
        parent.promise().child = {};
        parent.promise().wait = Sequence::Wait::None;
        node = parent; // the caller goes on in the same frame; its awaiter frees the child
    }
    SequenceEntry& entry = sequences_[index];
    entry.running = false;
    // A stop asked for during the step is carried out now that the coroutine is suspended. The
    // empty entry stays until run_sequences() erases it.
    if (entry.stop || entry.root.done()) {
        entry.root.destroy();
        entry.root = {};
        return false;
    }
    return true;
}

void Engine::stop_sequences(Component& owner)
{
    for (auto& e : sequences_) {
        if (e.owner != &owner || !e.root) {
            continue;
        }
        if (e.running) {
            // A coroutine must not be destroyed while it is executing, so resume() does it after
            // the step.
            e.stop = true; // the running step completes first
        } else {
            e.root.destroy();
            e.root = {};
        }
    }
}

size_t Engine::running_sequences() const
{
    return static_cast<size_t>(std::count_if(sequences_.begin(), sequences_.end(),
                                             [](const auto& e) { return bool(e.root); }));
}

void Engine::run_sequences()
{
    const uint64_t frame = time_.frame_count();
    const double now = time_.time();
    const double unscaled_now = time_.unscaled_time();
    const size_t count = sequences_.size(); // sequences started now wait for the next frame
    for (size_t i = 0; i < count; ++i) {
        if (!sequences_[i].root || sequences_[i].running) {
            continue;
        }
        Sequence::handle_type node = sequences_[i].root;
        while (node.promise().child) {
            node = node.promise().child;
        }
        const auto& p = node.promise();
        bool due = false;
        switch (p.wait) {
        case Sequence::Wait::None:
            due = true;
            break;
        case Sequence::Wait::Frame:
            // A wait begun in this frame is never due in the same frame, and the timed waits below
            // follow the same rule, so even a wait of zero seconds lasts until the next frame.
            due = frame > p.wait_frame;
            break;
        case Sequence::Wait::Scaled:
            due = frame > p.wait_frame && now + kWaitEpsilon >= p.resume_at;
            break;
        case Sequence::Wait::Unscaled:
            due = frame > p.wait_frame && unscaled_now + kWaitEpsilon >= p.resume_at;
            break;
        case Sequence::Wait::Until:
            due = frame > p.wait_frame && p.until && p.until();
            break;
        case Sequence::Wait::Child:
            break;
        }
        if (due) {
            resume(sequences_[i]);
            if (!pending_born_.empty()) {
                settle();
            }
        }
    }
    // Erased only after the loop, since erasing earlier would shift the indices that it and
    // resume() rely on.
    std::erase_if(sequences_, [](const SequenceEntry& e) { return !e.root; });
}

void Engine::schedule_call(Component& owner, std::function<void()> call, float delay, float period)
{
    if (owner.dying_ || owner.go().destroy_pending()) {
        return; // gone at the end of this frame: the call could never run
    }
    TimedCall t{
        &owner, std::move(call), {}, time_.time() + static_cast<double>(delay), time_.frame_count(),
        period};
    (in_timed_ ? timed_new_ : timed_).push_back(std::move(t));
}

void Engine::schedule_method(Component& owner, const detail::MethodCall& call, float delay,
                             float period)
{
    if (owner.dying_ || owner.go().destroy_pending()) {
        return;
    }
    // The std::function stays empty; run_timed_calls() picks the method by its non-null thunk.
    TimedCall t{&owner, {}, call, time_.time() + static_cast<double>(delay), time_.frame_count(),
                period};
    (in_timed_ ? timed_new_ : timed_).push_back(std::move(t));
}

void Engine::run_timed_calls()
{
    const uint64_t frame = time_.frame_count();
    const double now = time_.time();
    in_timed_ = true;
    for (auto& t : timed_) {
        if (t.dead || frame <= t.frame || now + kWaitEpsilon < t.due) {
            continue;
        }
        try {
            if (t.method.thunk) {
                t.method.thunk(*t.owner, t.method.bytes);
            } else {
                t.call();
            }
        } catch (const std::exception& e) {
            report("a timed call", &e);
        } catch (...) {
            report("a timed call", nullptr);
        }
        if (t.period > 0.0f) {
            // Counts from the last due time, not from now, so the rhythm does not drift. With a
            // period of 0.1 s, a call due at 1.0 but run at 1.35 is next due at 1.1; missed calls
            // are made up one per frame.
            t.due += t.period;
            t.frame = frame;
        } else {
            t.dead = true;
        }
        if (!pending_born_.empty()) {
            settle();
        }
    }
    in_timed_ = false;
    std::erase_if(timed_, [](const TimedCall& t) { return t.dead; });
    if (!timed_new_.empty()) {
        for (auto& t : timed_new_) {
            timed_.push_back(std::move(t));
        }
        timed_new_.clear();
    }
}

void Engine::queue_destroy(GameObject& obj)
{
    destroy_queue_.emplace_back(&obj);
}

void Engine::queue_destroy(Component& c)
{
    destroy_components_.emplace_back(&c);
}

// Works in batches because on_destroy may queue more objects, which are then torn down in the same
// frame. Objects queued while the components below are being retired wait for the next frame.
void Engine::run_destruction()
{
    // Last in the frame: anything that ran before may still expect the object to be there.
    while (!destroy_queue_.empty()) {
        std::vector<Handle<GameObject>> batch;
        batch.swap(destroy_queue_);
        std::vector<Scene*> touched;
        for (auto& h : batch) {
            if (GameObject* o = h.get()) {
                touched.push_back(&o->scene());
                teardown(*o);
            }
        }
        for (Scene* s : touched) {
            // Objects leave their scene only after the whole batch is torn down, so hooks run for
            // the batch do not meet objects already removed here.
            std::erase_if(s->objects_, [](const auto& o) { return !o->life_token(); });
        }
    }
    while (!destroy_components_.empty()) {
        std::vector<Handle<Component>> batch;
        batch.swap(destroy_components_);
        for (auto& h : batch) {
            Component* c = h.get();
            if (!c) {
                continue;
            }
            retire_component(*c);
            auto& list = c->owner_->components_;
            c->owner_->forget_lookups();
            std::erase_if(list, [c](const auto& p) { return p.get() == c; });
        }
    }
}

// Ends a component's life but does not free it. dying_ is set first, so that the on_disable and
// on_destroy hooks cannot start sequences or timed calls.
void Engine::retire_component(Component& c)
{
    c.dying_ = true;
    stop_sequences(c);
    for (auto* calls : {&timed_, &timed_new_}) {
        for (auto& t : *calls) {
            // Only marked, not erased, as run_timed_calls() may be walking the list.
            t.dead = t.dead || t.owner == &c;
        }
    }
    disable_component(c);
    // on_destroy pairs with on_create: a component that was never created gets neither, and
    // clearing the flag first prevents a second call.
    if (c.created_) {
        c.created_ = false;
        call_hook(c, &Component::on_destroy);
    }
    // Until created_ was cleared, enable_component() would still accept this component, so a hook
    // may have put it back on a list or in the start queue.
    for (FrameHook h : kFrameHooks) {
        list_remove(h, c);
    }
    if (c.start_queued_) {
        std::replace(start_queue_.begin(), start_queue_.end(), &c,
                     static_cast<Component*>(nullptr));
        c.start_queued_ = false;
    }
}

// Takes down an object with all its descendants in stages: mark everything dying, run on_disable
// across the tree, run on_destroy, and only then expire. The caller removes the objects from their
// scene.
void Engine::teardown(GameObject& obj)
{
    // Already done, for instance together with its parent earlier in the same batch.
    if (!obj.life_token()) {
        return;
    }
    std::vector<GameObject*> subtree{&obj};
    for (size_t i = 0; i < subtree.size(); ++i) {
        for (GameObject* c : subtree[i]->children_) {
            subtree.push_back(c);
        }
    }
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) {
            c->dying_ = true;
        }
    }
    if (obj.born_ && obj.active_in_hierarchy_) {
        obj.active_in_hierarchy_ = false;
        deactivate_tree(obj);
    }
    for (GameObject* o : subtree) {
        o->destroy_pending_ = true;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            retire_component(*o->components_[i]);
        }
    }
    // Expired in a separate pass, so that every on_destroy in the subtree has run before the first
    // object or component expires.
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) {
            c->expire();
        }
        o->expire();
    }
    if (obj.parent_ && obj.parent_->life_token()) {
        auto& siblings = obj.parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &obj), siblings.end());
        obj.parent_ = nullptr;
    }
}

// Normally the first round tears down every root and the second finds none alive and returns.
void Engine::teardown_scene(Scene& scene)
{
    // An on_destroy that makes an object in the dying scene gets it torn down as well; a
    // hook that does so every time could go on forever, so the rounds are bounded.
    for (int round = 0; round < 64; ++round) {
        bool any = false;
        for (GameObject* root : scene.roots()) {
            if (root->life_token()) {
                any = true;
                teardown(*root);
            }
        }
        if (!any) {
            return;
        }
    }
    log_line("Scene '" + scene.name() + "': objects made while it unloads keep making more");
}

} // namespace hm
