// The kit's level scene as the builder makes it: every level's gates, bay and scenery are
// looks only (the task goes by the gates' places), so nothing of a level may stand in the
// tractor's way.

#include <gtest/gtest.h>

#include "kit/KitLevelTask.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/ui_system.hpp"
#include "scenes/scenes.hpp"
#include "support/test_world.hpp"

namespace {

// Loads each level in a world of its own and looks only at the objects under the level's root, so
// one frame is enough and the objective needn't be dismissed. A part added to the builder with a
// collider fails here, as does a gate part that is renamed or has no renderer.
TEST(KitLevelScene, EveryLevelIsDressedAsAFarmTaskWithNothingSolidInTheWay)
{
    for (int level = 0; level < 8; ++level) {
        hm::test::TestWorld world;
        std::string error;
        ASSERT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
        world.prefs().set_int("SelectedLevel", level);
        world.load_now("KitGamePlay");
        world.frame();
        // The preference counts levels from 0, the root's name from 1.
        hm::GameObject* root = hm::GameObject::find("KitLevel" + std::to_string(level + 1));
        ASSERT_NE(root, nullptr) << level;
        EXPECT_TRUE(root->get_all_in_children<hm::Collider>(true).empty())
            << "level " << level + 1 << " has something solid";
        const auto* task = root->get<KitLevelTask>();
        ASSERT_NE(task, nullptr);
        // The points of a delivery are dressed as gates too, so every point of every kind of level
        // needs all three parts.
        for (const hm::GameObject* gate : task->points) {
            for (const char* part : {"Post", "Banner", "Ring"}) {
                const hm::GameObject* p = gate->find_child(part);
                ASSERT_NE(p, nullptr) << level << " " << gate->name() << "/" << part;
                EXPECT_NE(p->get<hm::MeshRenderer>(), nullptr);
            }
        }
        const bool delivers = task->kind == KitLevelTask::Kind::Deliver;
        // Compared with delivers rather than just required, so it works both ways: a delivery must
        // have the stack at its first point, and a checkpoints or park level must not. The
        // drop-off below is held to the same rule.
        EXPECT_EQ(task->points[0]->find_child("Stack") != nullptr, delivers) << level;
        EXPECT_EQ(root->find_child("DropOff") != nullptr, delivers) << level;
        // A bay is optional and levels without one skip this; the count is 1 pad + 4 lines + 4
        // bollards = 9.
        if (task->bay) {
            EXPECT_EQ(task->bay->get_all_in_children<hm::MeshRenderer>(true).size(), 9u)
                << "pad, four lines and four bollards";
        }
        // Required on every level, not just on the deliveries.
        ASSERT_NE(task->load, nullptr);
        EXPECT_NE(task->load->get<hm::MeshRenderer>(), nullptr);
    }
}

// Goes through real pointer presses on the laid-out HUD, not a drive override, so it covers the
// whole way from a finger on the screen to the tractor moving.
TEST(KitLevelScene, TheThumbControlsDriveTheTractorAndBrakeIt)
{
    // A phone has no keys: the kit's level drives by the same controls as the campaign's, in
    // either layout. With the pedals GAS drives off and BRAKE stops the tractor and backs it;
    // with the pad, up the pad drives off and BRAKE holds it.
    for (const bool pedals : {true, false}) {
        SCOPED_TRACE(pedals ? "pedals" : "pad");
        hm::test::TestWorld world;
        world.engine().screen().resize(1280, 720);
        // The presses below are aimed with this system's rects. The window is sized before the
        // scene loads, so the layout is made for 1280x720.
        auto& ui = world.engine().add_system(std::make_unique<hm::UiSystem>());
        std::string error;
        ASSERT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
        world.prefs().set_int("SelectedLevel", 0); // no cut scene
        // 0 chooses the pedals, 1 the pad; it is set before the load, like the level.
        world.prefs().set_int("game.hud.controls", pedals ? 0 : 1);
        world.load_now("KitGamePlay");
        world.seconds(6.0f); // the loading panel's time
        hm::GameObject* start = hm::test::object_at("Canvas/ObjectiveDialog/Card/Ok");
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(start->active_in_hierarchy()) << "the objective waits for START";
        ASSERT_TRUE(start->get<hm::Button>()->click());
        world.frames(5);

        hm::GameObject* drive =
            hm::test::object_at(pedals ? "Canvas/Hud/BtnGas" : "Canvas/Hud/DrivePad");
        hm::GameObject* brake = hm::test::object_at("Canvas/Hud/BtnBrake");
        hm::GameObject* tractor = hm::test::object_at("Player");
        ASSERT_TRUE(drive && brake && tractor);
        ASSERT_TRUE(drive->active_in_hierarchy());
        // Rects are x, y, width and height in window pixels with y growing downwards. The controls
        // are checked to be there first, because a rect is read without a test for a missing one.
        const glm::vec4 p = *ui.rect_of(*drive);
        const glm::vec4 b = *ui.rect_of(*brake);
        hm::Input& in = world.engine().input();
        const glm::vec3 from = tractor->position();
        // In the middle across and 2 pixels below the top edge. On the pad that is almost fully
        // up, which is why the throttle is only expected to pass 0.9; on the GAS pedal it is
        // simply a point inside the button.
        const glm::vec2 gas{p.x + p.z * 0.5f, p.y + 2.0f};
        in.pointer_event({hm::PointerEvent::Kind::Down, gas, 1});
        world.seconds(2.0f);
        EXPECT_GT(in.drive().throttle, 0.9f);
        const float driven = glm::distance(tractor->position(), from);
        EXPECT_GT(driven, 2.0f) << "the tractor drove off";
        // The same pointer number as the press, so this finger is lifted before the second one
        // goes down on BRAKE and the two inputs don't mix.
        in.pointer_event({hm::PointerEvent::Kind::Up, gas, 1});

        const glm::vec2 stop{b.x + b.z * 0.5f, b.y + b.w * 0.5f};
        in.pointer_event({hm::PointerEvent::Kind::Down, stop, 2});
        // Time to come to a stop from the drive. The place is noted after it, and one more second
        // shows what BRAKE does from then on.
        world.seconds(3.0f);
        const glm::vec3 braked = tractor->position();
        world.seconds(1.0f);
        if (pedals) {
            EXPECT_FLOAT_EQ(in.drive().throttle, -1.0f);
            // Backing shows as a shrinking distance to the start: after the extra second the
            // tractor must be nearer to it than it was at the note.
            EXPECT_LT(glm::distance(tractor->position(), from), glm::distance(braked, from))
                << "stopped, then backing towards the start";
        } else {
            // On the pad layout BRAKE sets the brake itself instead of a reverse throttle, so the
            // tractor may move less than 0.1 in that second.
            EXPECT_TRUE(in.drive().brake);
            EXPECT_LT(glm::distance(tractor->position(), braked), 0.1f) << "held by the brake";
        }
        in.pointer_event({hm::PointerEvent::Kind::Up, stop, 2});
    }
}

} // namespace
