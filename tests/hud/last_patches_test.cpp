// The last patches of a field light up near the end: gold marks on the field and the map, a
// pointer over the nearest ones.

#include <gtest/gtest.h>

#include "hud/last_patches.hpp"
#include "hud/minimap.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::TestWorld;

// The expected counts fit one patch in fifty, rounded up, and at least three. 150 patches give
// exactly 3, 151 give 3.02 and so 4, and 6400 give 128; 42 would give only 1, so the minimum of
// three applies.
TEST(LastPatches, HowManyLightUp)
{
    struct Case {
        size_t total, lit;
    };
    for (const Case c : {Case{42, 3}, Case{150, 3}, Case{151, 4}, Case{400, 8}, Case{6400, 128}}) {
        EXPECT_EQ(hud::LastPatches::lit_below(c.total), c.lit) << c.total;
    }
}

// One index ties the row together: patches[i], marks[i] and the map's mark i all stand for the
// same patch, so a test can name a patch by its number alone. The raw pointers refer to objects
// created in `world` and are used only while it lives.
struct Field {
    TestWorld world;
    std::vector<hm::GameObject*> patches, marks;
    hud::MapMarks* map_marks = nullptr;
    hud::LastPatches* last = nullptr;
    hm::GameObject* tractor = nullptr;
    std::shared_ptr<hm::Material> todo = hm::Material::colored(hm::Color::white());
    std::shared_ptr<hm::Material> lit = hm::Material::colored(hm::Color(1, 0.8f, 0.1f));

    /// A row of `n` patches 4 m apart along +X, the tractor at the row's start.
    explicit Field(size_t n)
    {
        tractor = &world.create("Tractor");
        auto& map = world.create("Minimap").add<hud::Minimap>();
        map_marks = &world.create("Marks").add<hud::MapMarks>();
        map_marks->resize(n, {});
        map.marks = map_marks;
        auto& obj = world.create("LastPatches");
        last = &obj.add<hud::LastPatches>();
        for (size_t i = 0; i < n; ++i) {
            hm::GameObject& patch = world.create("Patch");
            // Patch i stands at x = 4 * i, which is where the pointer positions checked below come
            // from: patch 7 is at 28.
            patch.set_position({4.0f * static_cast<float>(i), 0.0f, 0.0f});
            hm::GameObject& mark = world.create("Mark");
            mark.add<hm::MeshRenderer>(hm::Mesh::plane(1, 1), todo);
            patches.push_back(&patch);
            marks.push_back(&mark);
        }
        last->patches = patches;
        last->todo_marks = marks;
        last->minimap = &map;
        last->tractors = {tractor};
        last->lit_material = lit;
        for (int k = 0; k < 2; ++k) {
            hm::GameObject& pointer = world.create("Pointer");
            // Pointers start hidden, so one found active later was switched on by LastPatches.
            pointer.set_active(false);
            last->pointers.push_back(&pointer);
        }
        world.settle();
    }
    // Compares which material object the mark holds, not its colour, so the mark must have been
    // given `lit_material` itself.
    bool lit_on_field(size_t i) const { return marks[i]->get<hm::MeshRenderer>()->material == lit; }
};

TEST(LastPatches, TheFewLeftLightUpOnTheFieldAndTheMapWithPointersOverTheNearest)
{
    Field f(10); // three light up
    // Six of ten worked leaves 1, 4, 7 and 9: one more than the three that light up.
    for (size_t i : {0u, 2u, 3u, 5u, 6u, 8u}) {
        f.last->patch_worked(i);
    }
    f.world.frame();
    EXPECT_TRUE(f.last->lit().empty()) << "four left: not yet";
    EXPECT_FALSE(f.last->pointers[0]->active_self());
    f.last->patch_worked(9);
    f.last->patch_worked(9); // reported twice: counted once
    f.world.frame();
    EXPECT_EQ(f.last->lit(), (std::vector<size_t>{1, 4, 7}));
    for (size_t i = 0; i < 10; ++i) {
        const bool left = i == 1 || i == 4 || i == 7;
        EXPECT_EQ(f.lit_on_field(i), left) << i;
        // Checked both ways: the three left must have the lit colour, and the seven worked ones
        // must not.
        EXPECT_EQ(f.map_marks->mark(i).color == f.last->lit_color, left) << i;
    }
    EXPECT_FALSE(f.map_marks->mark(1).hollow) << "filled, to stand out from the hollow to-do";
    // Two pointers for three patches: over the two nearest the tractor.
    EXPECT_NEAR(f.last->pointers[0]->position().x, 4.0f, 1e-4f);
    EXPECT_NEAR(f.last->pointers[1]->position().x, 16.0f, 1e-4f);
    // From x = 40 the order turns round: patch 7 is 12 m away, patch 4 is 24 m and patch 1 is 36
    // m, so the first pointer moves to patch 7.
    f.tractor->set_position({40.0f, 0.0f, 0.0f});
    f.world.frame();
    EXPECT_NEAR(f.last->pointers[0]->position().x, 28.0f, 1e-4f) << "they follow the tractor";
    f.last->patch_worked(7);
    f.last->patch_worked(4);
    f.world.frame();
    EXPECT_EQ(f.last->lit(), (std::vector<size_t>{1}));
    EXPECT_TRUE(f.last->pointers[0]->active_self());
    EXPECT_FALSE(f.last->pointers[1]->active_self()) << "one left, one pointer";
}

} // namespace
