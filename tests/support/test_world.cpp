/*
 * Sets up the quiet test engine with its empty scene, and finds objects by path.
 */
#include "support/test_world.hpp"

#include <cmath>

namespace hm::test {

TestWorld::TestWorld(float frame_time)
    : engine_(std::make_unique<Engine>()), frame_time_(frame_time)
{
    engine_->log().set_echo(false);
    engine_->scenes().add({"Test", -1, {}, [](Scene&, const PreparedScene&) {}});
    engine_->scenes().load("Test");
    engine_->scenes().process_pending();
}

TestWorld::~TestWorld() = default;

void TestWorld::seconds(float s)
{
    // Rounds to the nearest frame: 1 s at 0.02 s a frame gives 50.
    const int n = static_cast<int>(std::lround(s / frame_time_));
    frames(n);
}

void TestWorld::load_now(const std::string& name)
{
    engine_->scenes().load(name);
    engine_->scenes().process_pending();
}

GameObject* object_at(std::string_view path)
{
    // Without a slash, substr(0, npos) takes the whole path as the root's name, and that root is
    // returned.
    const size_t slash = path.find('/');
    GameObject* root = GameObject::find(path.substr(0, slash));
    return root && slash != std::string_view::npos ? root->find_child(path.substr(slash + 1))
                                                   : root;
}

} // namespace hm::test
