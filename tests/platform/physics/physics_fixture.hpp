#pragma once
// Small scenes for the physics tests: boxes that record their contacts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/collider.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/rigidbody.hpp"
#include "support/test_world.hpp"

namespace hm::test {

/// Writes "enter other", "stay other", "exit other" (other = the other collider's object name).
class ContactLog : public Component {
  public:
    std::vector<std::string> events;
    std::vector<std::string> tags;
    int count(const std::string& e) const
    {
        int n = 0;
        for (const auto& s : events) {
            n += s == e ? 1 : 0;
        }
        return n;
    }

  protected:
    void on_trigger_enter(Collider& o) override { note("enter", o); }
    void on_trigger_stay(Collider& o) override { note("stay", o); }
    void on_trigger_exit(Collider& o) override { note("exit", o); }

  private:
    void note(const char* what, Collider& o)
    {
        events.push_back(std::string(what) + " " + o.go().name());
        tags.push_back(o.go().tag());
    }
};

struct PhysicsScene {
    TestWorld world;

    /// A box object with a collider and a contact log; `moving` gives it a kinematic body.
    GameObject& box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger,
                    bool moving, GameObject* parent = nullptr)
    {
        GameObject& go = world.create(name, parent);
        go.set_position(pos);
        auto& c = go.add<BoxCollider>(size);
        c.is_trigger = trigger;
        if (moving) {
            go.add<Rigidbody>().is_kinematic = true;
        }
        go.add<ContactLog>();
        return go;
    }
    static ContactLog& log(GameObject& go) { return *go.get<ContactLog>(); }
    PhysicsSystem& physics() { return PhysicsSystem::of(world.engine()); }
    void step(int n = 1) { world.frames(n); }
};

} // namespace hm::test
