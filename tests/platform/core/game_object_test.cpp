// Objects: hierarchy, active flags, components, and the transform (positions, Euler angles,
// look-at) in the engine's left-handed frame: +X right, +Y up, +Z forward.

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "support/test_world.hpp"

namespace hm::test {
namespace {

constexpr float kEps = 1e-4f;

void expect_near(const glm::vec3& a, const glm::vec3& b, float eps = kEps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

/// Degrees compared on the circle, so 359.99 and 0 match.
void expect_angles(const glm::vec3& a, const glm::vec3& b)
{
    for (int i = 0; i < 3; ++i) {
        float d = std::fmod(std::abs(a[i] - b[i]), 360.0f);
        d = std::min(d, 360.0f - d);
        EXPECT_LT(d, 0.01f) << "axis " << i << ": " << a[i] << " vs " << b[i];
    }
}

TEST(GameObjectTest, ChildrenByIndexInOrder)
{
    TestWorld w;
    GameObject& root = w.create("Root");
    GameObject& a = w.create("A", &root);
    GameObject& b = w.create("B", &root);
    GameObject& c = w.create("C");
    c.set_parent(&root);
    EXPECT_EQ(root.child_count(), 3u);
    EXPECT_EQ(root.child(0), &a);
    EXPECT_EQ(root.child(1), &b);
    EXPECT_EQ(root.child(2), &c);
    EXPECT_EQ(root.child(3), nullptr);
    EXPECT_EQ(c.sibling_index(), 2u);
    EXPECT_EQ(c.parent(), &root);

    b.set_parent(nullptr);
    EXPECT_EQ(root.child(1), &c);
    EXPECT_EQ(b.parent(), nullptr);
    EXPECT_EQ(&a.root(), &root);

    root.set_parent(&a); // would make a cycle: refused
    EXPECT_EQ(root.parent(), nullptr);
    a.set_parent(&a);
    EXPECT_EQ(a.parent(), &root);

    GameObject& deep = w.create("Deep", &w.create("Mid", &a));
    EXPECT_EQ(root.find_child("A/Mid/Deep"), &deep);
    EXPECT_EQ(root.find_child("Mid"), nullptr) << "a direct child's name";
    EXPECT_EQ(root.find_child(""), nullptr);
    deep.parent()->set_active(false);
    EXPECT_EQ(root.find_child("A/Mid/Deep"), &deep) << "inactive objects included";
}

TEST(GameObjectTest, ActiveInHierarchyFollowsEveryAncestor)
{
    TestWorld w;
    GameObject& g = w.create("G");
    GameObject& p = w.create("P", &g);
    GameObject& c = w.create("C", &p);
    w.settle();
    g.set_active(false);
    EXPECT_FALSE(c.active_in_hierarchy());
    EXPECT_TRUE(c.active_self());
    p.set_active(false);
    g.set_active(true);
    EXPECT_FALSE(c.active_in_hierarchy());
    p.set_active(true);
    EXPECT_TRUE(c.active_in_hierarchy());
    c.set_parent(nullptr);
    p.set_active(false);
    EXPECT_TRUE(c.active_in_hierarchy());
}

struct Marker : Component {
    int value = 0;
};
struct Other : Component {};

TEST(GameObjectTest, ComponentsFoundOnTheObjectAndBelow)
{
    TestWorld w;
    GameObject& root = w.create("Root");
    GameObject& child = w.create("Child", &root);
    Marker& m = child.add<Marker>();
    m.value = 3;
    EXPECT_EQ(root.get<Marker>(), nullptr);
    EXPECT_EQ(root.get_in_children<Marker>(), &m);
    EXPECT_EQ(child.get_in_parent<Marker>(), &m);
    EXPECT_EQ(m.get<Other>(), nullptr);
    child.set_active(false);
    EXPECT_EQ(root.get_in_children<Marker>(), nullptr);
    EXPECT_EQ(root.get_in_children<Marker>(true), &m);
    child.add<Marker>();
    EXPECT_EQ(root.get_all_in_children<Marker>(true).size(), 2u);
}

TEST(GameObjectTest, SingleInstanceHandleTakenByItsRule)
{
    // Per rule: who holds the handle after a first and a second component are made, whether
    // the second one's object is on its way out, and who holds it once the first holder's
    // object is destroyed and a third component comes.
    struct Case {
        InstanceRule rule;
        int holder_after_two;
        bool second_destroyed;
        int holder_after_three;
    };
    const Case cases[] = {
        {InstanceRule::Latest, 2, false, 3},
        {InstanceRule::First, 1, false, 3},
        {InstanceRule::FirstOnly, 1, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        TestWorld w;
        Handle<Marker> slot;
        auto make = [&](int value) -> Marker& {
            // Appended, not "M" + std::to_string(value): GCC 12 at -O3 misreads that as an
            // overlapping copy (-Wrestrict).
            std::string name = "M";
            name += std::to_string(value);
            Marker& m = w.create(name).add<Marker>();
            m.value = value;
            take_instance(slot, m, c.rule);
            return m;
        };
        Marker& first = make(1);
        EXPECT_TRUE(take_instance(slot, first, c.rule)) << "taking it again keeps it";
        Marker& second = make(2);
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->value, c.holder_after_two);
        EXPECT_EQ(second.go().destroy_pending(), c.second_destroyed);
        w.frame();
        slot->go().destroy();
        w.frame();
        EXPECT_FALSE(slot) << "a destroyed holder reads as empty";
        make(3);
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->value, c.holder_after_three);
    }
}

TEST(GameObjectTest, WorldAndLocalPositionUnderARotatedScaledParent)
{
    TestWorld w;
    GameObject& parent = w.create("Parent");
    parent.set_position({10, 0, 0});
    parent.set_euler_angles({0, 90, 0}); // facing +X
    parent.set_local_scale({2, 2, 2});
    GameObject& child = w.create("Child", &parent);
    child.set_local_position({0, 0, 1}); // one unit ahead in the parent's frame
    expect_near(child.position(), {12, 0, 0});
    expect_near(child.forward(), {1, 0, 0});
    expect_near(child.right(), {0, 0, -1});

    child.set_position({10, 4, 0});
    expect_near(child.local_position(), {0, 2, 0});
    expect_near(child.position(), {10, 4, 0});

    parent.set_position({0, 0, 0}); // children follow their parent
    expect_near(child.position(), {0, 4, 0});

    // Re-parenting keeps the world placement unless asked otherwise.
    GameObject& other = w.create("Other");
    other.set_position({0, 100, 0});
    child.set_parent(&other);
    expect_near(child.position(), {0, 4, 0});
    expect_near(child.forward(), {1, 0, 0});
    expect_near(child.world_scale(), {2, 2, 2});
    child.set_parent(&parent, false);
    expect_near(child.local_position(), {0, -96, 0});

    const uint64_t before = child.transform_version();
    parent.translate({1, 0, 0});
    EXPECT_NE(child.transform_version(), before) << "a parent's move changes the child";

    // Writing the values a transform already has is no change.
    const uint64_t same = child.transform_version();
    parent.set_local_position(parent.local_position());
    parent.set_local_rotation(parent.local_rotation());
    parent.set_local_scale(parent.local_scale());
    child.set_local_position(child.local_position());
    EXPECT_EQ(child.transform_version(), same);
}

// Euler angles in degrees, applied Z, then X, then Y, read back in 0..360.
struct EulerCase {
    glm::vec3 set;
    glm::vec3 forward;
    glm::vec3 read;
};

const EulerCase kEulers[] = {
    {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}},
    {{0, 90, 0}, {1, 0, 0}, {0, 90, 0}},              // yaw right
    {{0, -90, 0}, {-1, 0, 0}, {0, 270, 0}},           // read back in 0..360
    {{30, 0, 0}, {0, -0.5f, 0.8660254f}, {30, 0, 0}}, // positive pitch looks down
    {{-45, 0, 0}, {0, 0.7071068f, 0.7071068f}, {315, 0, 0}},
    {{0, 0, 90}, {0, 0, 1}, {0, 0, 90}}, // roll leaves forward alone
    {{10, 20, 30}, {0.3368241f, -0.1736482f, 0.9254166f}, {10, 20, 30}},
    {{0, 450, 0}, {1, 0, 0}, {0, 90, 0}},
};

TEST(GameObjectTest, EulerAngles)
{
    TestWorld w;
    for (const EulerCase& c : kEulers) {
        SCOPED_TRACE(::testing::Message() << c.set.x << ", " << c.set.y << ", " << c.set.z);
        GameObject& o = w.create("o");
        o.set_euler_angles(c.set);
        expect_near(o.forward(), c.forward);
        expect_angles(o.euler_angles(), c.read);
        expect_angles(o.local_euler_angles(), c.read);
    }
    // Under a parent the world angles add up and the local ones stay.
    GameObject& parent = w.create("p");
    parent.set_euler_angles({0, 90, 0});
    GameObject& child = w.create("c", &parent);
    child.set_local_euler_angles({0, 45, 0});
    expect_angles(child.euler_angles(), {0, 135, 0});
    expect_angles(child.local_euler_angles(), {0, 45, 0});
    child.set_euler_angles({0, 0, 0});
    expect_angles(child.local_euler_angles(), {0, 270, 0});
}

struct LookCase {
    glm::vec3 from;
    glm::vec3 target;
    glm::vec3 euler;
};

const LookCase kLooks[] = {
    {{0, 0, 0}, {0, 0, 5}, {0, 0, 0}},    {{0, 0, 0}, {3, 0, 0}, {0, 90, 0}},
    {{0, 0, 0}, {0, 0, -2}, {0, 180, 0}}, {{1, 1, 1}, {1, 2, 2}, {315, 0, 0}}, // up and ahead
    {{0, 5, 0}, {5, 0, 0}, {45, 90, 0}}, // down and to the right
    {{0, 0, 0}, {0, -3, 0}, {90, 0, 0}}, // straight down: no roll, no NaN
};

TEST(GameObjectTest, LookAtTurnsForwardToTheTargetWithNoRoll)
{
    TestWorld w;
    for (const LookCase& c : kLooks) {
        SCOPED_TRACE(::testing::Message()
                     << c.target.x << ", " << c.target.y << ", " << c.target.z);
        GameObject& o = w.create("o");
        o.set_position(c.from);
        o.look_at(c.target);
        expect_near(o.forward(), glm::normalize(c.target - c.from));
        expect_angles(o.euler_angles(), c.euler);
    }
    GameObject& o = w.create("same");
    o.set_euler_angles({0, 30, 0});
    o.look_at(o.position()); // nowhere to look: unchanged
    expect_angles(o.euler_angles(), {0, 30, 0});
}

TEST(GameObjectTest, LookAtFromInsideARotatedParent)
{
    TestWorld w;
    GameObject& parent = w.create("p");
    parent.set_euler_angles({0, 90, 20});
    GameObject& cam = w.create("cam", &parent);
    cam.set_local_position({0, 2, -5});
    const glm::vec3 target{4, 0, 4};
    cam.look_at(target);
    expect_near(cam.forward(), glm::normalize(target - cam.position()));
    EXPECT_NEAR(cam.right().y, 0.0f, kEps) << "no roll in the world";
}

} // namespace
} // namespace hm::test
