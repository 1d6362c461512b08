/*
 * Owns game objects, finds them by name or path, and replaces the active scene with another. A
 * load request is only recorded, or prepared on a worker thread where there are threads;
 * process_pending later carries out at most one switch per call. The switch tears the old scene
 * down, builds the new one, then activates its roots. A persistent scene lives beside the active
 * one and stays through switches. Systems hear of a scene before its teardown and after its build.
 */
#include "platform/core/scene.hpp"

#include <algorithm>
#include <iterator>

#include "platform/core/engine.hpp"
#include "platform/core/threads.hpp"

namespace hm {

Scene::Scene(Engine& engine, std::string name, int build_index)
    : engine_(&engine), name_(std::move(name)), build_index_(build_index)
{
}

Scene::~Scene() = default;

GameObject& Scene::create(std::string name, GameObject* parent)
{
    // A child belongs to its parent's scene, so the object may land in another scene than the one
    // create was called on.
    Scene& home = parent ? parent->scene() : *this;
    auto obj = std::make_unique<GameObject>(home, std::move(name));
    GameObject& ref = *obj;
    if (parent) {
        ref.parent_ = parent;
        parent->children_.push_back(&ref);
        ref.active_in_hierarchy_ = parent->active_in_hierarchy_;
    }
    home.objects_.push_back(std::move(obj));
    home.index_add(ref);
    // Objects made during a build are not announced one by one; switch_to marks them born and
    // activates them by root once the build is over.
    if (!home.building_) {
        engine_->note_created(ref);
    }
    return ref;
}

void Scene::index_add(GameObject& obj)
{
    Named& named = by_name_[obj.name_];
    std::vector<Named::Entry>& same = named.list;
    // Usually the newest object: an append. A renamed or moved object goes to its place, or
    // back into the place it left.
    auto at =
        std::upper_bound(same.begin(), same.end(), obj.serial_,
                         [](uint64_t serial, const Named::Entry& e) { return serial < e.serial; });
    // The search lands just past any entry with this serial, so the object's own blank is the one
    // before. With serials 3, 7 (blank), 9, adding 7 lands on 9 and refills the blank.
    if (at != same.begin() && std::prev(at)->serial == obj.serial_ && !std::prev(at)->obj) {
        std::prev(at)->obj = &obj;
        --named.gone;
        return;
    }
    same.insert(at, {obj.serial_, &obj});
}

void Scene::index_remove(GameObject& obj)
{
    // The object must still bear the name it was indexed under, so a rename has to remove first
    // and add afterwards.
    auto it = by_name_.find(obj.name_);
    if (it == by_name_.end()) {
        return;
    }
    // Kept in creation order, so the object is found by halving, not by a walk past every
    // object of its name.
    Named& named = it->second;
    auto at =
        std::lower_bound(named.list.begin(), named.list.end(), obj.serial_,
                         [](const Named::Entry& e, uint64_t serial) { return e.serial < serial; });
    if (at == named.list.end() || at->obj != &obj) {
        return;
    }
    // The blank keeps its serial, so the list stays sorted for both searches and nothing shifts.
    // Blanks are swept once they pass half: with 5 entries, 2 blanks stay and the third leaves a
    // list of 2.
    at->obj = nullptr;
    ++named.gone;
    if (named.gone == named.list.size()) {
        by_name_.erase(it);
    } else if (named.gone * 2 > named.list.size()) {
        std::erase_if(named.list, [](const Named::Entry& e) { return e.obj == nullptr; });
        named.gone = 0;
    }
}

GameObject* Scene::find_impl(std::string_view name, bool include_inactive) const
{
    // "a/b/c" looks up "a" here and leaves "b/c" to find_child. Without a slash the whole name is
    // looked up. Among equal names the lowest serial that qualifies wins.
    const size_t slash = name.find('/');
    const std::string_view first = name.substr(0, slash);
    auto named = by_name_.find(first);
    if (named == by_name_.end()) {
        return nullptr;
    }
    for (const Named::Entry& e : named->second.list) {
        GameObject* o = e.obj;
        if (!o || o->destroy_pending_) {
            continue;
        }
        if (slash != std::string_view::npos) {
            if (o->parent_) {
                continue; // a path starts at a root
            }
            GameObject* found = o->find_child(name.substr(slash + 1));
            if (found && (include_inactive || found->active_in_hierarchy())) {
                return found;
            }
            continue;
        }
        if (include_inactive || o->active_in_hierarchy_) {
            return o;
        }
    }
    return nullptr;
}

GameObject* Scene::find(std::string_view name) const
{
    return find_impl(name, false);
}
GameObject* Scene::find_any(std::string_view name) const
{
    return find_impl(name, true);
}

std::vector<GameObject*> Scene::roots() const
{
    std::vector<GameObject*> out;
    for (const auto& o : objects_) {
        if (!o->parent_) {
            out.push_back(o.get());
        }
    }
    return out;
}

AsyncLoad::~AsyncLoad()
{
    // The worker writes into this object through a raw pointer, so destruction waits until the
    // preparation has ended.
    if (worker_.joinable()) {
        worker_.join();
    }
}

SceneManager::SceneManager(Engine& engine)
    : engine_(engine), persistent_(std::make_unique<Scene>(engine, "Persistent", -1))
{
}

SceneManager::~SceneManager() = default;

void SceneManager::add(SceneDef def)
{
    for (auto& d : defs_) {
        if (d->name == def.name) {
            *d = std::move(def);
            return;
        }
    }
    defs_.push_back(std::make_unique<SceneDef>(std::move(def)));
}

bool SceneManager::has(std::string_view name) const
{
    return find_def(name) != nullptr;
}

const SceneDef* SceneManager::find_def(std::string_view name) const
{
    for (const auto& d : defs_) {
        if (d->name == name) {
            return d.get();
        }
    }
    return nullptr;
}

const SceneDef* SceneManager::find_def(int index) const
{
    for (const auto& d : defs_) {
        // A negative index never matches, so a scene registered with one can be loaded by name
        // only.
        if (d->build_index == index && index >= 0) {
            return d.get();
        }
    }
    return nullptr;
}

void SceneManager::load(std::string_view name)
{
    // The last request before process_pending wins; an unknown name also cancels an earlier one.
    pending_ = find_def(name);
    if (!pending_) {
        log_line("Scene '" + std::string(name) +
                 "' is not registered; staying on the current scene");
    }
}

void SceneManager::load(int build_index)
{
    pending_ = find_def(build_index);
    if (!pending_) {
        log_line("No scene has build index " + std::to_string(build_index) +
                 "; staying on the current scene");
    }
}

std::shared_ptr<AsyncLoad> SceneManager::load_async(std::string_view name)
{
    const SceneDef* def = find_def(name);
    if (!def) {
        log_line("Scene '" + std::string(name) + "' is not registered; nothing to load");
        return nullptr;
    }
    return start_async(def);
}

std::shared_ptr<AsyncLoad> SceneManager::load_async(int build_index)
{
    const SceneDef* def = find_def(build_index);
    if (!def) {
        log_line("No scene has build index " + std::to_string(build_index) + "; nothing to load");
        return nullptr;
    }
    return start_async(def);
}

std::shared_ptr<AsyncLoad> SceneManager::start_async(const SceneDef* def)
{
    auto op = std::make_shared<AsyncLoad>();
    op->def_ = def;
    op->name_ = def->name;
    op->started_at_ = engine_.time().unscaled_time();
    if (def->prepare && !kHasThreads) {
        // Without threads the scene is prepared now, within this frame: the loader's bar
        // jumps to its end instead of creeping.
        try {
            op->data_ = def->prepare(op->prepare_progress_);
        } catch (...) {
            op->data_ = nullptr; // the build reports what is missing
        }
        op->prepared_ = true;
    } else if (def->prepare) {
        // Not a shared_ptr: the thread could then be the last owner and would have to join itself.
        AsyncLoad* raw = op.get();
        // The thread keeps its own copy of the preparation: the registry may change meanwhile.
        op->worker_ = std::thread([raw, prepare = def->prepare] {
            try {
                raw->data_ = prepare(raw->prepare_progress_);
            } catch (...) {
                raw->data_ = nullptr; // the build reports what is missing
            }
            // Set after data_, since process_pending takes it as the sign that the result can be
            // collected.
            raw->prepared_ = true;
        });
    } else {
        op->prepared_ = true;
    }
    async_.push_back(op);
    return op;
}

const std::string& SceneManager::active_name() const
{
    // Gives the returned reference something that outlives the call when no scene is active.
    static const std::string none;
    return active_ ? active_->name() : none;
}

int SceneManager::active_build_index() const
{
    return active_ ? active_->build_index() : -1;
}

void SceneManager::process_pending()
{
    const uint64_t frame = engine_.time().frame_count();
    std::shared_ptr<AsyncLoad> activate;
    for (auto& op : async_) {
        if (!op->ready_) {
            // A stretched load shows the smaller of the real progress and the time elapsed.
            float stretched = 1.0f;
            if (min_load_seconds_ > 0.0f) {
                const double elapsed = engine_.time().unscaled_time() - op->started_at_;
                stretched = static_cast<float>(std::min(1.0, elapsed / min_load_seconds_));
            }
            if (op->prepared_ && stretched >= 1.0f) {
                if (op->worker_.joinable()) {
                    op->worker_.join();
                }
                op->ready_ = true;
                op->ready_frame_ = frame;
                op->progress_ = 0.9f;
            } else {
                const float real = op->prepared_ ? 1.0f : op->prepare_progress_.load();
                // With a minimum of 4 seconds, 2 elapsed and the preparation done, this shows 0.9
                // * 0.5 = 0.45. The cap keeps 0.9 for a load that is ready.
                op->progress_ = std::min(0.9f * std::min(real, stretched), 0.89f);
            }
        } else if (op->allow_activation_ && op->ready_frame_ < frame && !activate) {
            // Needs a frame later than the one it became ready in, so 0.9 can be seen before the
            // switch. The earliest started load goes first.
            activate = op;
        }
    }
    if (pending_) {
        const SceneDef* def = pending_;
        // Cleared before the switch, so a load requested during the build is kept for the next
        // call.
        pending_ = nullptr;
        std::atomic<float> progress{0.0f};
        PreparedScene data;
        if (def->prepare) {
            try {
                data = def->prepare(progress);
            } catch (...) {
                data = nullptr;
            }
        }
        // A plain load beats the async ones and drops them all. This can block on a worker when
        // the list holds the last reference to its load.
        async_.clear();
        switch_to(*def, data);
        return;
    }
    if (activate) {
        // The local pointer keeps the chosen load alive. Clearing first spares loads that the new
        // scene starts while it is built.
        async_.clear();
        switch_to(*activate->def_, activate->data_);
        activate->progress_ = 1.0f;
        activate->done_ = true;
    }
}

void SceneManager::switch_to(const SceneDef& def, const PreparedScene& data)
{
    if (active_) {
        for (auto& s : engine_.systems_) {
            // Told before the teardown, while the scene's objects still exist.
            s->scene_unloading(*active_);
        }
        engine_.teardown_scene(*active_);
        active_.reset();
    }
    active_ = std::make_unique<Scene>(engine_, def.name, def.build_index);
    Scene& scene = *active_;
    scene.building_ = true;
    try {
        def.build(scene, data);
    } catch (const std::exception& e) {
        // The switch goes on with whatever was built before the exception.
        log_line("Scene '" + def.name + "' failed to build: " + e.what());
    }
    scene.building_ = false;
    GameObject::reserve_moved_watched(scene.objects_.size() + persistent_->objects_.size());
    for (auto& s : engine_.systems_) {
        s->scene_built(scene);
    }
    for (const auto& o : scene.objects_) {
        o->born_ = true;
    }
    // Objects the build sent to the persistent scene start first: they were made first.
    engine_.settle();
    // roots() returns its own list, so objects created during activation do not disturb the walk.
    // The checks run at each root's turn, as an earlier one may have changed it.
    for (GameObject* root : scene.roots()) {
        if (root->active_in_hierarchy() && !root->destroy_pending()) {
            engine_.activate_tree(*root);
        }
    }
    engine_.settle();
}

void SceneManager::unload_all()
{
    async_.clear();
    pending_ = nullptr;
    for (Scene* s : {active_.get(), persistent_.get()}) {
        if (!s) {
            continue;
        }
        for (auto& sys : engine_.systems_) {
            sys->scene_unloading(*s);
        }
        engine_.teardown_scene(*s);
        // The persistent scene itself is kept and only emptied, while the active one is destroyed
        // below.
        s->objects_.clear();
    }
    active_.reset();
}

} // namespace hm
