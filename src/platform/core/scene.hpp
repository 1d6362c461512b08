#pragma once
// Scenes: a named set of objects built by a registered builder. One scene is active at a time;
// objects marked to survive scene loads live in the persistent scene beside it.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/game_object.hpp"

namespace hm {

class Engine;

class Scene {
  public:
    Scene(Engine& engine, std::string name, int build_index);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }
    Engine& engine() const { return *engine_; }

    /// Creates an object (active) under `parent`, or as a root. Objects made while the scene
    /// is being built start their lifecycle when the build ends; objects made later start it
    /// right after the hook, handler or sequence step that made them (or at Engine::settle()).
    GameObject& create(std::string name, GameObject* parent = nullptr);
    /// The first active object with this name or path ("a/b").
    GameObject* find(std::string_view name) const;
    /// As find, inactive objects included.
    GameObject* find_any(std::string_view name) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    std::vector<GameObject*> roots() const;
    bool building() const { return building_; }

  private:
    GameObject* find_impl(std::string_view name, bool include_inactive) const;

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept
        {
            return std::hash<std::string_view>{}(s);
        }
    };
    /// Keeps the objects of each name in the order they were made, for find().
    void index_add(GameObject& obj);
    void index_remove(GameObject& obj);

    Engine* engine_;
    std::string name_;
    int build_index_;
    /// The objects of one name in creation order. One that leaves keeps its place, emptied,
    /// until half are empty: a field's thousands of plants of one name leave in creation order,
    /// and an erase from the front each time would move all the rest.
    struct Named {
        struct Entry {
            uint64_t serial = 0;
            GameObject* obj = nullptr; ///< null: gone
        };
        std::vector<Entry> list;
        size_t gone = 0;
    };
    // Declared before objects_: objects leave the index as they are deleted.
    std::unordered_map<std::string, Named, NameHash, std::equal_to<>> by_name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    bool building_ = false;
    friend class Engine;
    friend class GameObject;
    friend class SceneManager;
};

/// Data a scene prepares off the main thread before it is built (parsed tables, meshes).
using PreparedScene = std::shared_ptr<const void>;

struct SceneDef {
    std::string name;
    int build_index = -1;
    /// Optional; runs on a loader thread for background loads. Must not touch the engine.
    /// May report progress 0..1 through the given value.
    std::function<PreparedScene(std::atomic<float>& progress)> prepare;
    /// Creates the scene's objects and wires their references, on the main thread.
    std::function<void(Scene&, const PreparedScene&)> build;
};

/// A background scene load. Progress rises to exactly 0.9 and stays there while activation is
/// switched off; the switch happens at the end of a frame on the main thread.
class AsyncLoad {
  public:
    ~AsyncLoad();
    float progress() const { return progress_; }
    bool is_done() const { return done_; }
    bool allow_scene_activation() const { return allow_activation_; }
    void set_allow_scene_activation(bool allow) { allow_activation_ = allow; }
    const std::string& scene_name() const { return name_; }

  private:
    const SceneDef* def_ = nullptr;
    std::string name_;
    std::thread worker_;
    std::atomic<float> prepare_progress_{0.0f};
    std::atomic<bool> prepared_{false};
    PreparedScene data_;
    float progress_ = 0.0f;
    bool ready_ = false;
    uint64_t ready_frame_ = 0;
    double started_at_ = 0.0; ///< unscaled seconds when the load began
    bool done_ = false;
    bool allow_activation_ = true;
    friend class SceneManager;
};

class SceneManager {
  public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    void add(SceneDef def);
    bool has(std::string_view name) const;
    /// Loads at the end of this frame; the current scene's objects are destroyed then. An
    /// unknown name or index is refused with a log line.
    void load(std::string_view name);
    void load(int build_index);
    /// Starts a background load; nullptr (with a log line) for an unknown scene.
    std::shared_ptr<AsyncLoad> load_async(std::string_view name);
    std::shared_ptr<AsyncLoad> load_async(int build_index);

    Scene* active() const { return active_.get(); }
    /// "" before the first load.
    const std::string& active_name() const;
    int active_build_index() const;
    Scene& persistent() { return *persistent_; }
    const std::vector<std::unique_ptr<SceneDef>>& registered() const { return defs_; }

    /// Stretches every background load to take at least this many unscaled seconds, progress
    /// rising evenly meanwhile, so tests can see a loading screen's steps (0: as fast as it
    /// goes). Direct loads are not affected.
    void set_min_load_seconds(float seconds)
    {
        min_load_seconds_ = seconds > 0.0f ? seconds : 0.0f;
    }
    float min_load_seconds() const { return min_load_seconds_; }

    /// End of frame: applies a pending direct load, advances background loads.
    void process_pending();

  private:
    /// Destroys everything (engine shutdown).
    void unload_all();
    const SceneDef* find_def(std::string_view name) const;
    const SceneDef* find_def(int index) const;
    std::shared_ptr<AsyncLoad> start_async(const SceneDef* def);
    void switch_to(const SceneDef& def, const PreparedScene& data);

    Engine& engine_;
    std::vector<std::unique_ptr<SceneDef>> defs_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    const SceneDef* pending_ = nullptr;
    std::vector<std::shared_ptr<AsyncLoad>> async_;
    float min_load_seconds_ = 0.0f;
    friend class Engine;
};

} // namespace hm
