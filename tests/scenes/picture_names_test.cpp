// Every picture a screen shows has a name, so a scenario can tell which one is up (`expect
// value PATH texture NAME`) and --list-ui can name it: a switch whose two pictures were both
// unnamed showed its state only through what it switched.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/EnableRespectivePanel.hpp"
#include "platform/render/texture.hpp"
#include "platform/ui/image.hpp"
#include "scenes/scenes.hpp"
#include "support/test_world.hpp"

namespace {

std::string path_of(const hm::GameObject& o)
{
    std::string path = o.name();
    for (const hm::GameObject* p = o.parent(); p; p = p->parent()) {
        path = p->name() + "/" + path;
    }
    return path;
}

/// "scene: path" of every Image in the loaded scenes whose picture has no name.
void collect_unnamed(hm::Engine& engine, const std::string& scene,
                     std::vector<std::string>& unnamed)
{
    for (hm::Scene* s : {engine.scenes().active(), &engine.scenes().persistent()}) {
        for (const auto& o : s->objects()) {
            for (const auto& c : o->components()) {
                const auto* image = dynamic_cast<const hm::Image*>(c.get());
                if (image && image->sprite && image->sprite->name.empty()) {
                    unnamed.push_back(scene + ": " + path_of(*o));
                }
            }
        }
    }
}

TEST(PictureNames, EveryPictureOfEveryScreenHasOne)
{
    hm::test::TestWorld world(1.0f / 60.0f);
    std::string error;
    ASSERT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
    std::vector<std::string> names;
    for (const auto& def : world.engine().scenes().registered()) {
        names.push_back(def->name);
    }
    ASSERT_GT(names.size(), 3u);
    std::vector<std::string> unnamed;
    for (const std::string& name : names) {
        EnableRespectivePanel::menuPanelNum = 0;
        world.load_now(name);
        world.seconds(0.5f);
        collect_unnamed(world.engine(), name, unnamed);
    }
    EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " unnamed, the first " << unnamed.front();
    for (size_t i = 0; i < unnamed.size(); ++i) {
        ADD_FAILURE() << unnamed[i];
    }
}

} // namespace
