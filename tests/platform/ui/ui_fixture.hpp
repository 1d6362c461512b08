#pragma once
// A headless engine with a UI system and a 1920 x 1080 window.

#include <memory>

#include "platform/render/ui_draw_list.hpp"
#include "platform/ui/ui_builder.hpp"
#include "platform/ui/ui_system.hpp"
#include "support/test_world.hpp"

namespace hm::test {

struct UiWorld {
    TestWorld world;
    UiSystem& ui;

    UiWorld() : ui(world.engine().add_system(std::make_unique<UiSystem>())) { resize(1920, 1080); }
    void resize(int w, int h) { world.engine().screen().resize(w, h); }
    Scene& scene() { return world.scene(); }
};

} // namespace hm::test
