// Modal layers: which dialog draws on top, takes the click and gets the back key.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/modal.hpp"
#include "ui_fixture.hpp"

namespace hm::test {
namespace {

// Full-screen dialogs, each a backdrop with one button in the middle, created in the order
// given; the click at the centre lands on the button of the dialog that is on top.
struct Dialogs : UiWorld {
    GameObject* canvas = nullptr;
    std::vector<std::string> clicks;
    std::vector<std::string> backs;

    GameObject& add(const std::string& name, ModalLayer layer, bool with_back = true)
    {
        GameObject& d = ui::panel(*canvas, name, ui::fill(), Color::black().with_alpha(0.5f));
        if (layer != ModalLayer::Screen) {
            d.add<Modal>(layer, with_back ? std::function<void()>([this, name, &d] {
                             backs.push_back(name);
                             d.set_active(false);
                         })
                                          : std::function<void()>());
        }
        ui::button(d, "Button", name, ui::center(0, 0, 300, 100),
                   [this, name] { clicks.push_back(name); });
        return d;
    }
    std::string top()
    {
        Button* b = ui.hit_test({960, 540});
        return b ? b->go().parent()->name() : "none";
    }
};

TEST(ModalLayers, TheHigherLayerIsOnTopWhateverTheCreationOrder)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, ModalLayer>> made; // in creation order
        const char* on_top;
    };
    const Case cases[] = {
        {"pause made before the loading panel",
         {{"Pause", ModalLayer::Pause}, {"Loading", ModalLayer::Loading}},
         "Pause"},
        {"pause made before the failure dialog",
         {{"Pause", ModalLayer::Pause}, {"Failed", ModalLayer::Result}},
         "Pause"},
        {"hud made after the result",
         {{"Result", ModalLayer::Result}, {"Hud", ModalLayer::Hud}},
         "Result"},
        {"quit over everything",
         {{"Quit", ModalLayer::Quit}, {"Pause", ModalLayer::Pause}, {"Screen", ModalLayer::Screen}},
         "Quit"},
        {"same layer: the later one", {{"A", ModalLayer::Result}, {"B", ModalLayer::Result}}, "B"},
        {"plain screens keep their order",
         {{"A", ModalLayer::Screen}, {"B", ModalLayer::Screen}},
         "B"},
    };
    for (const Case& c : cases) {
        Dialogs d;
        d.canvas = &ui::canvas(d.scene(), "Canvas");
        for (const auto& [name, layer] : c.made) {
            d.add(name, layer);
        }
        d.world.settle();
        EXPECT_EQ(d.top(), c.on_top) << c.what;
        // Drawing follows the same order: the top dialog's label is the last text drawn.
        UiDrawList list;
        d.ui.layout();
        d.ui.emit(list);
        ASSERT_GT(list.size(), 0u) << c.what;
        const auto entries = d.ui.list_active();
        EXPECT_EQ(entries.back().label, c.on_top) << c.what;
    }
}

TEST(ModalLayers, TheBackKeyClosesTheTopDialogThatHasABackAction)
{
    Dialogs d;
    d.canvas = &ui::canvas(d.scene(), "Canvas");
    d.add("Result", ModalLayer::Result);
    d.add("Pause", ModalLayer::Pause);
    GameObject& loading = d.add("Loading", ModalLayer::Loading, false);
    d.world.settle();
    EXPECT_TRUE(d.ui.back_to_dialog());
    EXPECT_TRUE(d.ui.back_to_dialog());
    EXPECT_EQ(d.backs, (std::vector<std::string>{"Pause", "Result"}));
    EXPECT_FALSE(d.ui.back_to_dialog()) << "the loading panel has no back move of its own";
    loading.set_active(false);
    EXPECT_FALSE(d.ui.back_to_dialog());
}

} // namespace
} // namespace hm::test
