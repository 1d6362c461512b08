/*
 * Builds small scenes of colliders and rigidbodies and checks what they report and where they end
 * up. A typical test places its objects, settles the world, moves a body or switches a collider,
 * runs physics steps and compares the strings a ContactLog recorded, such as "enter a". Events
 * come with steps, so their number follows from the step count: the first overlapping step gives
 * an enter, later ones a stay, and the end of the overlap an exit. Ray casts and resting heights
 * cover solid bodies, and the last tests cover the layer filter.
 */
#include <gtest/gtest.h>

#include "physics_fixture.hpp"

namespace hm::test {
namespace {

// One row of the pair table. The mover flags shape box a; box b is static in all rows, so
// mover_moving alone decides whether the pair has a rigidbody.
struct PairCase {
    const char* name;
    bool mover_trigger;
    bool mover_moving;
    bool other_trigger;
    int enters; ///< enters seen by the static side
};

// Which pairs report at all: one trigger and one collider on a rigidbody are both needed.
TEST(Contacts, WhichPairsReport)
{
    // The last two rows each lack one half of the rule: the two solids have no trigger, the two
    // static triggers have no body.
    const PairCase cases[] = {
        {"trigger body into trigger", true, true, true, 1},
        {"trigger body into solid", true, true, false, 1},
        {"solid body into trigger", false, true, true, 1},
        {"solid body into solid", false, true, false, 0},
        {"static trigger over static trigger", true, false, true, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        GameObject& a = s.box("a", {0, 0, 0}, {1, 1, 1}, c.mover_trigger, c.mover_moving);
        // Boxes one unit wide and 0.5 apart overlap by half a unit, so a count of 0 comes from the
        // pairing and not from distance.
        GameObject& b = s.box("b", {0.5f, 0, 0}, {1, 1, 1}, c.other_trigger, false);
        s.world.settle();
        s.step(3);
        EXPECT_EQ(PhysicsScene::log(b).count("enter a"), c.enters);
        EXPECT_EQ(PhysicsScene::log(a).count("enter b"), c.enters);
        // Three steps give one enter and then two stays: 1 * 2 = 2 for a pair that reports, 0 * 2
        // = 0 for a silent one.
        EXPECT_EQ(PhysicsScene::log(b).count("stay a"), c.enters * 2);
    }
}

TEST(Contacts, EnterOnceStayEachStepExitOnLeaving)
{
    PhysicsScene s;
    GameObject& mover = s.box("mover", {-3, 0, 0}, {1, 1, 1}, false, true);
    GameObject& patch = s.box("patch", {0, 0, 0}, {2, 0.5f, 2}, true, false);
    s.world.settle();
    auto* rb = mover.get<Rigidbody>();
    // 0.1 units a step from x = -3 to x = 3: overlap while |x| <= 1.5, 31 positions.
    std::vector<std::string> seen;
    // One position per step. i = 1 puts the mover at x = -2.9, still apart, and i = 60 at x = 3,
    // well clear again, so the exit falls inside the loop.
    for (int i = 1; i <= 60; ++i) {
        rb->move_position({-3.0f + 0.1f * static_cast<float>(i), 0, 0});
        s.step();
    }
    const auto& ev = PhysicsScene::log(patch).events;
    // Stops the test on an empty log, where front() and back() would be undefined.
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.front(), "enter mover");
    EXPECT_EQ(ev.back(), "exit mover");
    EXPECT_EQ(PhysicsScene::log(patch).count("enter mover"), 1);
    EXPECT_EQ(PhysicsScene::log(patch).count("exit mover"), 1);
    const int stays = PhysicsScene::log(patch).count("stay mover");
    // Of the 31 overlapping positions the first gives the enter, which leaves 30 stays. At |x| =
    // 1.5 the faces just touch and rounding may decide either way, hence one more or one less.
    EXPECT_GE(stays, 29);
    EXPECT_LE(stays, 31);
    EXPECT_EQ(PhysicsScene::log(mover).events.front(), "enter patch");
    EXPECT_EQ(PhysicsScene::log(mover).events.back(), "exit patch");
    EXPECT_EQ(PhysicsScene::log(mover).count("stay patch"), stays);
    EXPECT_EQ(s.physics().contact_count(), 0u);
}

TEST(Contacts, StayComesOncePerPhysicsStepWhateverTheFrameRate)
{
    // A physics step lasts 0.02 s: at 0.005 four frames share a step, at 0.05 a frame has to fit
    // in two or three.
    for (float frame : {0.005f, 0.02f, 0.05f}) {
        SCOPED_TRACE(frame);
        TestWorld w(frame);
        GameObject& mover = w.create("mover");
        mover.add<BoxCollider>(glm::vec3(1)).is_trigger = true;
        mover.add<Rigidbody>().is_kinematic = true;
        GameObject& zone = w.create("zone");
        zone.add<BoxCollider>(glm::vec3(2));
        auto& log = zone.add<ContactLog>();
        w.settle();
        PhysicsSystem& physics = PhysicsSystem::of(w.engine());
        const uint64_t before = physics.steps();
        w.seconds(1.0f);
        const auto steps = static_cast<int>(physics.steps() - before);
        // One second holds 50 steps; 49 leaves room for rounding in the summed frame times. With
        // 50 steps the log must show one enter and 49 stays.
        EXPECT_GE(steps, 49);
        EXPECT_EQ(log.count("enter mover"), 1);
        EXPECT_EQ(log.count("stay mover"), steps - 1);
    }
}

// The blade has no rigidbody of its own, so its contacts count for the tractor's body above it.
// Blade and tractor both log them, while the water is told the name of the collider's object,
// blade, not tractor.
TEST(Contacts, ChildColliderReportsToItsBodyWithTheOtherTag)
{
    PhysicsScene s;
    GameObject& tractor = s.world.create("tractor");
    tractor.set_position({-5, 0, 0});
    tractor.add<Rigidbody>().is_kinematic = true;
    auto& tractor_log = tractor.add<ContactLog>();
    GameObject& blade = s.box("blade", {-5, 0, 1.5f}, {1, 1, 1}, true, false, &tractor);
    GameObject& water = s.box("water", {0, 0, 1.5f}, {2, 1, 2}, true, false);
    water.set_tag("Water");
    s.world.settle();
    EXPECT_EQ(blade.get<BoxCollider>()->attached_rigidbody(), tractor.get<Rigidbody>());
    EXPECT_EQ(water.get<BoxCollider>()->attached_rigidbody(), nullptr);

    // Carries the blade from x = -5 to 0, onto the water. The tractor has no collider itself, so
    // what its log holds came through the blade.
    tractor.get<Rigidbody>()->move_position({0, 0, 0});
    s.step();
    ASSERT_EQ(tractor_log.events.size(), 1u);
    EXPECT_EQ(tractor_log.events[0], "enter water");
    EXPECT_EQ(tractor_log.tags[0], "Water");
    EXPECT_EQ(PhysicsScene::log(blade).events, tractor_log.events);
    EXPECT_EQ(PhysicsScene::log(water).events, std::vector<std::string>{"enter blade"});
}

// A patch: counts implements and switches its trigger off at the first one.
class Patch : public Component {
  public:
    // Shared by all patches and kept from one test to the next, so a test has to set it to 0
    // before counting.
    static inline int worked = 0;
    int exits = 0;

  protected:
    // Runs while the step is still handing out contacts. Switching the collider off here must take
    // effect within that step, or the second implement would be counted too.
    void on_trigger_enter(Collider& other) override
    {
        if (other.go().compare_tag("Plougher")) {
            ++worked;
            get<BoxCollider>()->set_enabled(false);
        }
    }
    void on_trigger_exit(Collider&) override { ++exits; }
};

TEST(Contacts, ColliderSwitchedOffInItsOwnHandlerCountsOnceAndGetsAnExit)
{
    PhysicsScene s;
    Patch::worked = 0;
    // Two implements reach the patch in the same step.
    GameObject& a = s.box("a", {0, 0, 0}, {1, 1, 1}, false, true);
    // The two implements also overlap each other, but both are solid, so that pair adds nothing to
    // the logs.
    GameObject& b = s.box("b", {0.2f, 0, 0}, {1, 1, 1}, false, true);
    a.set_tag("Plougher");
    b.set_tag("Plougher");
    GameObject& patch = s.world.create("patch");
    patch.add<BoxCollider>(glm::vec3(2, 0.5f, 2)).is_trigger = true;
    auto& p = patch.add<Patch>();
    s.world.settle();
    s.step(5);
    EXPECT_EQ(Patch::worked, 1);
    EXPECT_FALSE(patch.get<BoxCollider>()->enabled());
    EXPECT_EQ(p.exits, 1); // the one contact that began ends with the switch
    // Which implement is handled first is left open, so the test adds the two logs and expects one
    // enter in total.
    EXPECT_EQ(PhysicsScene::log(a).count("enter patch") + PhysicsScene::log(b).count("enter patch"),
              1);
    EXPECT_EQ(PhysicsScene::log(a).count("exit patch") + PhysicsScene::log(b).count("exit patch"),
              1);
    EXPECT_EQ(s.physics().contact_count(), 0u);
}

TEST(Contacts, DisabledColliderTakesPartInNoContactUntilSwitchedOnAgain)
{
    PhysicsScene s;
    GameObject& mover = s.box("mover", {0, 0, 0}, {1, 1, 1}, false, true);
    GameObject& zone = s.box("zone", {0, 0, 0}, {2, 2, 2}, true, false);
    zone.get<BoxCollider>()->set_enabled(false);
    s.world.settle();
    s.step(3);
    EXPECT_TRUE(PhysicsScene::log(zone).events.empty());
    // The boxes have overlapped from the start, yet the contact begins here: the first step after
    // the switch gives the enter, the second the stay.
    zone.get<BoxCollider>()->set_enabled(true);
    s.step(2);
    EXPECT_EQ(PhysicsScene::log(zone).events,
              (std::vector<std::string>{"enter mover", "stay mover"}));
    // Switched off from outside a handler: the exit comes with the next step, once.
    zone.get<BoxCollider>()->set_enabled(false);
    s.step(3);
    EXPECT_EQ(PhysicsScene::log(zone).events,
              (std::vector<std::string>{"enter mover", "stay mover", "exit mover"}));
    EXPECT_EQ(PhysicsScene::log(mover).events,
              (std::vector<std::string>{"enter zone", "stay zone", "exit zone"}));
}

TEST(Contacts, ObjectDeactivatedInsideGetsExitAndNoMoreStays)
{
    PhysicsScene s;
    GameObject& mover = s.box("mover", {0, 0, 0}, {1, 1, 1}, true, true);
    GameObject& bale = s.box("bale", {0, 0, 0}, {1, 1, 1}, false, false);
    bale.set_tag("Bundles");
    s.world.settle();
    s.step(2);
    // The bale does not move; switching it off is what ends the overlap. The first of the next
    // three steps brings the exit and the other two must add nothing.
    bale.set_active(false);
    s.step(3);
    EXPECT_EQ(PhysicsScene::log(mover).events,
              (std::vector<std::string>{"enter bale", "stay bale", "exit bale"}));
    // The exit still carries the tag, although the object is inactive by then.
    EXPECT_EQ(PhysicsScene::log(mover).tags.back(), "Bundles");
    bale.set_active(true);
    s.step(1);
    EXPECT_EQ(PhysicsScene::log(mover).events.back(), "enter bale");
}

// One stay more than after a deactivation: the third step, run after destroy(), still reports the
// rock, the fourth brings the exit and the fifth nothing.
TEST(Contacts, DestroyedWhileInsideEndsTheContactForTheOtherSide)
{
    PhysicsScene s;
    GameObject& mover = s.box("mover", {0, 0, 0}, {1, 1, 1}, true, true);
    GameObject& rock = s.box("rock", {0, 0, 0}, {1, 1, 1}, false, false);
    s.world.settle();
    s.step(2);
    rock.destroy();
    s.step(3);
    EXPECT_EQ(PhysicsScene::log(mover).events,
              (std::vector<std::string>{"enter rock", "stay rock", "stay rock", "exit rock"}));
    EXPECT_EQ(s.physics().collider_count(), 1u);
}

TEST(Contacts, StaticColliderMovedByAScriptIsPickedUp)
{
    PhysicsScene s;
    GameObject& mover = s.box("mover", {0, 0, 0}, {1, 1, 1}, false, true);
    GameObject& marker = s.box("marker", {50, 0, 0}, {1, 1, 1}, true, false);
    s.world.settle();
    s.step(2);
    // Nothing tells the physics about this move. The marker is noticed when its share of the
    // static colliders is read, so fewer than eight steps could miss it.
    marker.set_position({0.2f, 0, 0});
    s.step(8); // the static share is read over eight steps
    EXPECT_EQ(PhysicsScene::log(mover).count("enter marker"), 1);
    marker.set_position({50, 0, 0});
    // Hands over the new position at once, so a single step is enough for the exit.
    marker.get<BoxCollider>()->sync_transform();
    s.step(1);
    EXPECT_EQ(PhysicsScene::log(mover).events.back(), "exit marker");
}

TEST(Contacts, ShapesOverlapByTheirRealOutline)
{
    PhysicsScene s;
    GameObject& ball = s.world.create("ball");
    ball.add<SphereCollider>(0.5f).is_trigger = true;
    ball.add<Rigidbody>().is_kinematic = true;
    ball.add<ContactLog>();
    // A box turned 45 degrees: its corner reaches x = 0.707 from its centre.
    GameObject& diamond = s.box("diamond", {1.6f, 0, 0}, {1, 1, 1}, false, false);
    diamond.set_euler_angles({0, 45, 0});
    GameObject& pill = s.world.create("pill");
    pill.set_position({0, 0, -2.2f});
    auto& cap = pill.add<CapsuleCollider>();
    cap.radius = 0.3f;
    // The height includes the rounded ends: along z the pill reaches 1.5 from its centre, to -2.2
    // + 1.5 = -0.7.
    cap.height = 3.0f;
    cap.direction = 2;
    // A pyramid's hull, its tip pointing at the ball from above.
    GameObject& roof = s.world.create("roof");
    roof.set_position({0, 0.55f, 0});
    // The last point, the tip, is the object's origin and the base lies 1 above it, so the tip
    // stands at y = 0.55 over the ball's top at 0.5.
    roof.add<MeshCollider>(
        std::vector<glm::vec3>{{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}, {0, 0, 0}});
    s.world.settle();
    s.step();
    // 1.6 - 0.707 = 0.89 > 0.5: apart; the capsule ends at z = -0.7 - just out of reach; the
    // pyramid's tip is 0.05 above the ball.
    EXPECT_TRUE(PhysicsScene::log(ball).events.empty());
    // Unturned, the box would begin at x = 1.1 and the ball would miss it, so this enter shows
    // that the rotation counts.
    ball.get<Rigidbody>()->move_position({0.5f, 0, 0}); // reaches 1.0 > 0.893
    s.step();
    EXPECT_EQ(PhysicsScene::log(ball).events, std::vector<std::string>{"enter diamond"});
    // The ball now reaches z = -0.8, which is 0.1 into the pill, and is 0.94 from the diamond's
    // corner. Both changes fall in one step, and the exit is logged ahead of the enter.
    ball.get<Rigidbody>()->move_position({0, 0, -0.3f});
    s.step();
    EXPECT_EQ(PhysicsScene::log(ball).events,
              (std::vector<std::string>{"enter diamond", "exit diamond", "enter pill"}));
    // This also takes the ball out of the pill. The roof's enter is still the last event because
    // the exit comes before it.
    ball.get<Rigidbody>()->move_position({0, 0.2f, 0}); // 0.35 from the tip
    s.step();
    EXPECT_EQ(PhysicsScene::log(ball).events.back(), "enter roof");
}

TEST(Physics, DynamicBodyFallsOntoTheGroundAndRaysFindIt)
{
    PhysicsScene s;
    GameObject& ground = s.world.create("ground");
    ground.set_position({0, -0.5f, 0});
    ground.add<BoxCollider>(glm::vec3(20, 1, 20));
    GameObject& crate = s.world.create("crate");
    crate.set_position({0, 3, 0});
    crate.add<BoxCollider>(glm::vec3(1, 1, 1));
    crate.add<Rigidbody>().mass = 10.0f;
    s.world.settle();
    s.world.seconds(3.0f);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.05f);
    EXPECT_NEAR(crate.get<Rigidbody>()->velocity().y, 0.0f, 0.05f);

    // The ray must stop at the nearer surface, the crate's top at 0.5 + 0.5 = 1, and not at the
    // ground beneath.
    auto hit = s.physics().raycast({0, 10, 0}, {0, -1, 0}, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, crate.get<BoxCollider>());
    EXPECT_NEAR(hit->point.y, 1.0f, 0.05f);
    auto h = s.physics().ground_height(0, 0);
    ASSERT_TRUE(h);
    EXPECT_NEAR(*h, 0.0f, 1e-4f); // static ground only: the crate is not ground
    // The ground ends at x = 10, so this ray meets nothing and the result is empty.
    EXPECT_FALSE(s.physics().raycast({100, 10, 0}, {0, -1, 0}, 100.0f));
}

} // namespace
} // namespace hm::test

namespace hm::test {
namespace {

TEST(Physics, KinematicBodyHoldsUntilLetGo)
{
    PhysicsScene s;
    GameObject& ground = s.world.create("ground");
    ground.set_position({0, -0.5f, 0});
    ground.add<BoxCollider>(glm::vec3(20, 1, 20));
    GameObject& bale = s.world.create("bale");
    bale.set_position({0, 4, 0});
    bale.add<SphereCollider>(0.5f);
    auto& rb = bale.add<Rigidbody>();
    rb.is_kinematic = true;
    s.world.settle();
    s.step(20);
    EXPECT_FLOAT_EQ(bale.position().y, 4.0f);
    rb.move_position({1, 4, 0});
    s.step();
    EXPECT_FLOAT_EQ(bale.position().x, 1.0f);
    EXPECT_NEAR(rb.velocity().x, 50.0f, 1e-3f); // one unit in one 0.02 s step
    rb.is_kinematic = false;
    rb.use_gravity = false; // let go, but floating
    s.step(20);
    EXPECT_NEAR(bale.position().y, 4.0f, 1e-3f);
    rb.use_gravity = true;
    s.world.seconds(3.0f);
    // Landing also needs the bale to be over the ground still, which ends at x = 10. Had it kept
    // the 50 units a second from the move, the 20 floating steps would have carried it 20 units
    // away.
    EXPECT_NEAR(bale.position().y, 0.5f, 0.05f);
}

} // namespace
} // namespace hm::test

namespace hm::test {
namespace {

TEST(Physics, CollidersFollowTheBodyTheyAreHungUnderAndLeaveItWhenTakenOff)
{
    PhysicsScene s;
    GameObject& tractor = s.world.create("tractor");
    tractor.add<Rigidbody>().is_kinematic = true;
    auto& tractor_log = tractor.add<ContactLog>();
    GameObject& plough = s.box("plough", {0, 0, -10}, {1, 1, 1}, true, false);
    GameObject& patch = s.box("patch", {20, 0, 0}, {2, 1, 2}, true, false);
    s.world.settle();
    plough.set_parent(&tractor, false);
    plough.set_local_position({0, 0, 0});
    // The plough gets its body by being hung under the tractor, so attached_rigidbody() has to
    // follow a change of parent and not keep its first answer.
    s.step(4);
    EXPECT_EQ(plough.get<BoxCollider>()->attached_rigidbody(), tractor.get<Rigidbody>());
    tractor.get<Rigidbody>()->move_position({20, 0, 0});
    s.step();
    EXPECT_EQ(tractor_log.events, std::vector<std::string>{"enter patch"});
    EXPECT_EQ(PhysicsScene::log(patch).events, std::vector<std::string>{"enter plough"});

    // Taken off and left standing in the patch: static against static, so the contact ends.
    plough.set_parent(nullptr, true);
    // The plough still overlaps the patch. The contact ends because the pair has lost its
    // rigidbody, as in the last row of the pair table.
    s.step();
    EXPECT_EQ(plough.get<BoxCollider>()->attached_rigidbody(), nullptr);
    EXPECT_EQ(PhysicsScene::log(patch).events.back(), "exit plough");
}

TEST(Physics, SolidPartMovedOnItsBodyMovesTheBodysShape)
{
    PhysicsScene s;
    GameObject& cart = s.world.create("cart");
    cart.add<Rigidbody>().is_kinematic = true;
    GameObject& arm = s.world.create("arm", &cart);
    arm.add<BoxCollider>(glm::vec3(1, 1, 1));
    s.world.settle();
    s.step();
    auto hit = s.physics().raycast({0, 10, 0}, {0, -1, 0}, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
    EXPECT_EQ(hit->collider, arm.get<BoxCollider>());
    // The cart stays where it is and the part alone rises by 2, so the top of the body's shape
    // goes from 0.5 to 2.5.
    arm.set_local_position({0, 2, 0}); // raised
    s.step(2);
    hit = s.physics().raycast({0, 10, 0}, {0, -1, 0}, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 2.5f, 1e-3f);
    // Switched off between steps: the body's shape loses it at once, not at the next step.
    arm.get<BoxCollider>()->set_enabled(false);
    // No step lies between the switch and this ray. The arm was the cart's one solid part, so
    // nothing is left to hit.
    EXPECT_FALSE(s.physics().raycast({0, 10, 0}, {0, -1, 0}, 100.0f));
    auto& wide = arm.add<SphereCollider>(0.5f);
    // The centre is in the arm's own space, so the scale of 2 below stretches the offset as well
    // as the radius: 3 * 2 = 6 and 0.5 * 2 = 1.
    wide.center = {3, 0, 0};
    arm.set_local_scale({2, 2, 2}); // a new scale rebuilds the part's shape
    s.step();
    hit = s.physics().raycast({6, 10, 0}, {0, -1, 0}, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &wide);
    EXPECT_NEAR(hit->point.y, 3.0f, 1e-3f); // centre (6, 2, 0), radius 1
}

} // namespace
} // namespace hm::test

namespace hm::test {
namespace {

class Throws : public Component {
  protected:
    // Stays are not overridden, so a contact raises the exception once, at its start.
    void on_trigger_enter(Collider&) override { throw std::runtime_error("boom"); }
};

TEST(Contacts, AHandlerThatThrowsIsLoggedAndTheOthersStillHear)
{
    PhysicsScene s;
    GameObject& mover = s.box("mover", {0, 0, 0}, {1, 1, 1}, true, true);
    GameObject& gate = s.world.create("gate");
    gate.add<BoxCollider>(glm::vec3(1));
    gate.add<Throws>();
    // Sits on the same object as the throwing component: if the exception cut the hand-out short,
    // this log could miss its enter.
    auto& after = gate.add<ContactLog>();
    auto& quiet = gate.add<ContactLog>();
    quiet.set_enabled(false); // switched-off components hear contacts too
    s.world.settle();
    s.step(2);
    EXPECT_EQ(after.events, (std::vector<std::string>{"enter mover", "stay mover"}));
    EXPECT_EQ(quiet.events, after.events);
    EXPECT_EQ(PhysicsScene::log(mover).events,
              (std::vector<std::string>{"enter gate", "stay gate"}));
    bool logged = false;
    for (const auto& line : s.world.log().lines()) {
        logged = logged || line.find("boom") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

} // namespace
} // namespace hm::test

namespace hm::test {
namespace {

/// A cart resting on the ground with a guard hung low in front of it: the guard reaches below
/// the ground and ahead of the cart's hull, and meets barriers only.
struct GuardedCart {
    PhysicsScene s;
    GameObject* cart = nullptr;
    GameObject* guard = nullptr;

    // The cart's hull, 1 high with its centre at 0.5, rests on the ground's top at y = 0. The
    // guard's centre is at y = 0.1, so it spans -0.4 to 0.6, and its front is 2.5 ahead of the
    // cart's centre.
    GuardedCart()
    {
        GameObject& ground = s.world.create("ground");
        ground.set_position({0, -0.5f, 0});
        ground.add<BoxCollider>(glm::vec3(60, 1, 60));
        cart = &s.world.create("cart");
        cart->set_position({0, 0.5f, 0});
        cart->add<BoxCollider>(glm::vec3(1, 1, 1));
        auto& rb = cart->add<Rigidbody>();
        rb.mass = 10.0f;
        // The guard takes its hits 2 units ahead of the centre. A cart free to turn could tip or
        // swing there, and the z values the tests compare would shift.
        rb.freeze_rotation = true;
        cart->add<ContactLog>();
        guard = &s.world.create("guard", cart);
        guard->set_local_position({0, -0.4f, 2.0f}); // its bottom 0.4 into the ground
        auto& g = guard->add<BoxCollider>(glm::vec3(3, 1, 1));
        // layer says what the guard is, meets says what it collides with. The ground keeps the
        // default layer, so the guard passes through it.
        g.layer = kLayerGuard;
        g.meets = kLayerBarrier;
    }
    /// Pushes the cart along +z for two seconds; returns where it ends.
    float pushed()
    {
        for (int i = 0; i < 100; ++i) {
            // Set again before each step because a contact eats the speed. The vertical part is
            // kept so that gravity goes on working. Unhindered, 100 steps of 0.02 s at 4 units a
            // second cover 8 units, enough to reach the wall.
            cart->get<Rigidbody>()->set_velocity({0, cart->get<Rigidbody>()->velocity().y, 4.0f});
            s.step();
        }
        return cart->position().z;
    }
};

TEST(Layers, AGuardMeetsBarriersOnlyAndLeavesTheRestOfTheBodyAsItWas)
{
    struct Case {
        const char* what;
        uint16_t wall_layer;
        bool stops;
    };
    for (const Case& c : {Case{"a barrier stops it", kLayerBarrier, true},
                          Case{"a plain solid lets it through", kLayerDefault, false}}) {
        SCOPED_TRACE(c.what);
        GuardedCart t;
        GameObject& wall = t.s.world.create("wall");
        wall.set_position({0, 1.0f, 6.0f});
        // The near face is at 6 - 0.2 = 5.8 and the wall stands on the ground, so the hull cannot
        // pass beneath it. The two cases differ in the layer alone.
        wall.add<BoxCollider>(glm::vec3(10, 2, 0.4f)).layer = c.wall_layer;
        t.s.world.settle();
        t.s.world.seconds(1.0f);
        // The guard sinks into the ground without holding the cart up.
        EXPECT_NEAR(t.cart->position().y, 0.5f, 0.05f);
        const float z = t.pushed();
        if (c.stops) {
            // The guard's front (z + 2.5) at the wall's face (5.8).
            EXPECT_NEAR(z, 3.3f, 0.15f);
        } else {
            EXPECT_GT(z, 5.0f); // the hull stops at 5.3; by then the guard is through
        }
    }
}

TEST(Layers, ATriggerNeverHearsAGuard)
{
    GuardedCart t;
    // The patch spans z = 1 to 3 and the cart's hull ends at 0.5, so the guard is the one part of
    // the cart inside it and the empty log tells of the filter.
    GameObject& patch = t.s.box("patch", {0, 0.2f, 2.0f}, {2, 1, 2}, true, false);
    t.s.world.settle();
    t.s.world.seconds(0.5f);
    EXPECT_TRUE(PhysicsScene::log(patch).events.empty());
    // A guard that meets triggers' layer too is heard: the filter is the layers, not the shape.
    t.guard->get<BoxCollider>()->meets = kLayerAll;
    t.s.step(2);
    EXPECT_EQ(PhysicsScene::log(patch).count("enter guard"), 1);
}

} // namespace
} // namespace hm::test
