// The kit's level scene as the builder makes it: every level's gates, bay and scenery are
// looks only (the task goes by the gates' places), so nothing of a level may stand in the
// tractor's way.

#include <gtest/gtest.h>

#include "kit/KitLevelTask.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "scenes/scenes.hpp"
#include "support/test_world.hpp"

namespace {

TEST(KitLevelScene, EveryLevelIsDressedAsAFarmTaskWithNothingSolidInTheWay)
{
    for (int level = 0; level < 8; ++level) {
        hm::test::TestWorld world;
        std::string error;
        ASSERT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
        world.prefs().set_int("SelectedLevel", level);
        world.load_now("KitGamePlay");
        world.frame();
        hm::GameObject* root = hm::GameObject::find("KitLevel" + std::to_string(level + 1));
        ASSERT_NE(root, nullptr) << level;
        EXPECT_TRUE(root->get_all_in_children<hm::Collider>(true).empty())
            << "level " << level + 1 << " has something solid";
        const auto* task = root->get<KitLevelTask>();
        ASSERT_NE(task, nullptr);
        for (const hm::GameObject* gate : task->points) {
            for (const char* part : {"Post", "Banner", "Ring"}) {
                const hm::GameObject* p = gate->find_child(part);
                ASSERT_NE(p, nullptr) << level << " " << gate->name() << "/" << part;
                EXPECT_NE(p->get<hm::MeshRenderer>(), nullptr);
            }
        }
        const bool delivers = task->kind == KitLevelTask::Kind::Deliver;
        EXPECT_EQ(task->points[0]->find_child("Stack") != nullptr, delivers) << level;
        EXPECT_EQ(root->find_child("DropOff") != nullptr, delivers) << level;
        if (task->bay) {
            EXPECT_EQ(task->bay->get_all_in_children<hm::MeshRenderer>(true).size(), 9u)
                << "pad, four lines and four bollards";
        }
        ASSERT_NE(task->load, nullptr);
        EXPECT_NE(task->load->get<hm::MeshRenderer>(), nullptr);
    }
}

} // namespace
