// Every screen of the campaign and the kit at the window shapes players have (a laptop, an old
// 4:3 screen, a small window held upright, phones held upright and on their side with their
// cut-outs): no label may run out of its box, and no two labels the player sees together may
// cover each other.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "frontend/EnableRespectivePanel.hpp"
#include "frontend/Notice.hpp"
#include "hud/hud_layout.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/font.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_builder.hpp"
#include "platform/ui/ui_layout.hpp"
#include "platform/ui/ui_system.hpp"
#include "scenes/scenes.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::object_at;
using hm::test::TestWorld;

struct Shape {
    int w, h;
    glm::vec4 safe; ///< x, y, w, h from the bottom left; w = 0: the whole window
    /// A phone (a shape with a safe area) is played by touch: its hints name the on-screen
    /// controls, and those texts must fit too.
    bool touch() const { return safe.z > 0.0f; }
};
const Shape kShapes[] = {
    {1280, 720, {}},
    {800, 600, {}},
    {480, 720, {}},
    {2400, 1080, {90, 0, 2220, 1080}}, // a cut-out on each short side
    {390, 844, {0, 34, 390, 763}},     // a phone upright: the notch and the home bar
    {844, 390, {47, 21, 750, 369}},    // the same phone on its side
    {360, 800, {0, 0, 360, 776}},      // a narrow phone upright with a status bar
};

/// One state of a screen: the scene and the objects to switch on (and off) to reach it.
struct Screen {
    const char* scene;
    const char* name;
    std::vector<const char*> show;
    std::vector<const char*> hide;
};
const std::vector<Screen>& screens()
{
    static const std::vector<Screen> all = {
        {"Boot", "consent", {"Canvas/ConsentScreen"}, {}},
        {"Boot", "splash", {"Canvas/SplashScreen"}, {"Canvas/ConsentScreen"}},
        {"Menu", "main menu", {"Canvas/MainMenu"}, {}},
        {"Menu", "settings", {"Canvas/MainMenu", "Canvas/SettingsPanel"}, {}},
        {"Menu", "quit", {"Canvas/MainMenu", "Canvas/QuitPanel"}, {}},
        {"Menu", "confirm", {"Canvas/MainMenu", "Canvas/ConfirmDialog"}, {}},
        {"Menu", "garage", {"Canvas/Garage"}, {"Canvas/MainMenu"}},
        {"Menu", "garage cash", {"Canvas/Garage", "Canvas/Garage/CashDialog"}, {"Canvas/MainMenu"}},
        {"Menu", "modes", {"Canvas/MissionSelection"}, {"Canvas/MainMenu"}},
        {"Menu",
         "wheat levels",
         {"Canvas/MissionSelection", "Canvas/MissionSelection/PanelWHEAT"},
         {"Canvas/MainMenu"}},
        {"Menu", "loading", {"Canvas/MissionSelection", "Canvas/LoadingUI"}, {"Canvas/MainMenu"}},
        {"GamePlay", "hud", {}, {"Canvas/LoadingScreen"}},
        // The objective dialog covers the step list at the start: the list is seen once it goes.
        {"GamePlay", "step list", {}, {"Canvas/LoadingScreen", "Canvas/Objective"}},
        {"GamePlay", "objective", {"Canvas/Objective"}, {"Canvas/LoadingScreen"}},
        {"GamePlay", "pause", {"Canvas/DiaPause"}, {"Canvas/LoadingScreen"}},
        {"GamePlay", "success", {"Canvas/DiaSuccess"}, {"Canvas/LoadingScreen"}},
        {"GamePlay", "failed", {"Canvas/DiaFailed"}, {"Canvas/LoadingScreen"}},
        {"GamePlay", "note", {"Canvas/DiaNote"}, {"Canvas/LoadingScreen"}},
        {"GamePlay", "restart question", {"Canvas/ConfirmDialog"}, {"Canvas/LoadingScreen"}},
        {"KitMenu", "kit menu", {}, {}},
        {"KitMenu", "kit settings", {"Canvas/Settings"}, {}},
        {"KitMenu", "kit shop", {"Canvas/Shop"}, {}},
        {"KitMenu", "kit reward box", {"Canvas/RewardBox"}, {}},
        {"KitMenu", "kit daily rewards", {"Canvas/DailyRewards"}, {}},
        {"KitMenu", "kit timed rewards", {"Canvas/TimedRewards"}, {}},
        {"KitLevels", "kit levels", {}, {}},
        {"KitStore", "kit store", {}, {}},
        {"KitGamePlay", "kit objective", {"Canvas/ObjectiveDialog"}, {"Canvas/LoadingPanel"}},
        {"KitGamePlay", "kit extra time", {"Canvas/ExtraTimeOffer"}, {"Canvas/LoadingPanel"}},
        {"KitGamePlay", "kit pause", {"Canvas/PauseDialog"}, {"Canvas/LoadingPanel"}},
        {"KitGamePlay", "kit complete", {"Canvas/CompleteDialog"}, {"Canvas/LoadingPanel"}},
        {"KitGamePlay", "kit failed", {"Canvas/FailedDialog"}, {"Canvas/LoadingPanel"}},
    };
    return all;
}

/// The nearest dialog (a Modal) above a label, or its canvas's panel: labels of one group are
/// seen together.
const hm::GameObject* group_of(const hm::GameObject& o)
{
    const hm::GameObject* last = &o;
    for (const hm::GameObject* a = &o; a; a = a->parent()) {
        if (a->get<hm::Modal>()) {
            return a;
        }
        if (a->parent()) {
            last = a;
        }
    }
    return last;
}

/// Whether `below` is drawn before `label` in one canvas (a backdrop under the labels of its
/// screen): the label shows over it. Children draw after their parent, later siblings after
/// earlier ones; across canvases it answers no.
bool drawn_under(const hm::GameObject& below, const hm::GameObject& label)
{
    std::vector<const hm::GameObject*> a, b;
    for (const hm::GameObject* o = &below; o; o = o->parent()) {
        a.insert(a.begin(), o);
    }
    for (const hm::GameObject* o = &label; o; o = o->parent()) {
        b.insert(b.begin(), o);
    }
    if (a.front() != b.front()) {
        return false;
    }
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    if (i == a.size()) {
        return true; // an ancestor of the label
    }
    if (i == b.size()) {
        return false; // inside the label
    }
    for (size_t k = i; k < a.size(); ++k) {
        if (a[k]->get<hm::Canvas>()) {
            return false; // a canvas of its own, drawn by its sorting order
        }
    }
    return a[i]->sibling_index() < b[i]->sibling_index();
}

struct Label {
    const hm::Text* text;
    std::string path;
    glm::vec4 box; ///< the ink's box in window pixels
    const hm::GameObject* group;
};

bool overlap(const glm::vec4& a, const glm::vec4& b)
{
    const float slack = 1.0f;
    return a.x + slack < b.x + b.z && b.x + slack < a.x + a.z && a.y + slack < b.y + b.w &&
           b.y + slack < a.y + a.w;
}

bool inside(const glm::vec4& box, const glm::vec4& area)
{
    const float slack = 1.0f;
    return box.x + slack >= area.x && box.y + slack >= area.y &&
           box.x + box.z <= area.x + area.z + slack && box.y + box.w <= area.y + area.w + slack;
}

/// Checks the screen as it stands; returns one line per fault. `safe` (window pixels from the
/// top left) is where every label and control must lie, clear of a phone's cut-outs.
std::vector<std::string> faults(hm::UiSystem& ui, const std::optional<glm::vec4>& safe = {})
{
    std::vector<std::string> out;
    std::vector<Label> seen;
    ui.layout();
    // Every label on show: the listed ones, and the labels inside each listed widget (a
    // button's caption, the number and the stars on a level button), which the listing names
    // with their widget.
    struct Shown {
        std::string path;
        hm::GameObject* obj;
        glm::vec4 rect;
    };
    std::vector<Shown> shown;
    std::vector<Label> buttons; ///< the buttons the player can reach, as boxes
    for (const hm::UiEntry& e : ui.list_active()) {
        hm::GameObject* obj = object_at(e.path);
        if (!obj) {
            continue;
        }
        if (e.kind == "Button" && e.rect.z > 0.0f && e.rect.w > 0.0f) {
            const hm::GameObject* top =
                ui.raycast({e.rect.x + e.rect.z * 0.5f, e.rect.y + e.rect.w * 0.5f});
            for (const hm::GameObject* a = top; a; a = a->parent()) {
                if (a == obj) {
                    buttons.push_back({nullptr, e.path, e.rect, group_of(*obj)});
                    break;
                }
            }
        }
        if (obj->get<hm::Text>()) {
            shown.push_back({e.path, obj, e.rect});
            continue;
        }
        if (safe && !e.kind.empty() && e.kind != "Text" && !inside(e.rect, *safe)) {
            out.push_back(fmt::format("outside the safe area: {}", e.path));
        }
        for (hm::Text* inner : obj->get_all_in_children<hm::Text>()) {
            hm::GameObject& o = inner->go();
            const auto rect = ui.rect_of(o);
            const bool listed = std::any_of(shown.begin(), shown.end(),
                                            [&o](const Shown& s) { return s.obj == &o; });
            if (!rect || listed) {
                continue; // a widget inside a widget (a button on a tappable card) lists it too
            }
            std::string path = o.name();
            for (const hm::GameObject* a = o.parent(); a && a != obj; a = a->parent()) {
                path = a->name() + "/" + path;
            }
            shown.push_back({e.path + "/" + path, &o, *rect});
        }
    }
    for (const Shown& e : shown) {
        hm::GameObject* obj = e.obj;
        const hm::Text* t = obj->get<hm::Text>();
        if (!t || t->text.empty() || e.rect.z <= 0.0f || e.rect.w <= 0.0f) {
            continue;
        }
        // Only what the player sees: the top of the screen at the label's centre belongs to
        // the label's own group.
        const glm::vec2 c{e.rect.x + e.rect.z * 0.5f, e.rect.y + e.rect.w * 0.5f};
        // Hidden: what takes a press at its centre is neither the label nor a box it sits in.
        const hm::GameObject* top = ui.raycast(c);
        bool under = top == nullptr || drawn_under(*top, *obj);
        for (const hm::GameObject* a = obj; a && !under; a = a->parent()) {
            under = a == top;
        }
        if (!under) {
            continue;
        }
        const float k = t->scale > 0.0f ? t->scale : 1.0f;
        const glm::vec2 units{e.rect.z / k, e.rect.w / k};
        const float size = t->fitted_size(units);
        const hm::Font& font =
            hm::Font::for_text(t->style == hm::FontStyle::Bold, t->style == hm::FontStyle::Icon);
        glm::vec2 ink = font.measure(t->text, size);
        if (t->wrap) {
            const auto lines = font.wrap(t->text, size, units.x);
            ink.y = static_cast<float>(lines.size()) * font.line_height(size);
            ink.x = 0.0f;
            for (const auto& l : lines) {
                ink.x = std::max(ink.x, font.measure(l, size).x);
            }
        }
        if (ink.x > units.x + 1.0f || ink.y > units.y * 1.15f + 1.0f) {
            out.push_back(fmt::format("clipped: {} \"{}\" needs {:.0f}x{:.0f} in {:.0f}x{:.0f}",
                                      e.path, t->text, ink.x, ink.y, units.x, units.y));
        }
        const int a = static_cast<int>(t->alignment);
        const float px = ink.x * k;
        const float py = std::min(ink.y, units.y) * k;
        const float x = e.rect.x + (e.rect.z - px) * 0.5f * static_cast<float>(a % 3);
        const float y = e.rect.y + (e.rect.w - py) * 0.5f * static_cast<float>(a / 3);
        seen.push_back({t, e.path, {x, y, px, py}, group_of(*obj)});
        if (safe && !inside(seen.back().box, *safe)) {
            out.push_back(fmt::format("outside the safe area: {} \"{}\"", e.path, t->text));
        }
    }
    // Two buttons over each other: a finger meant for one may press the other (a button on a
    // tappable card is the card's own part, not a neighbour).
    auto nested = [](const std::string& a, const std::string& b) {
        return b.rfind(a + "/", 0) == 0 || a.rfind(b + "/", 0) == 0;
    };
    for (size_t i = 0; i < buttons.size(); ++i) {
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            if (buttons[i].group == buttons[j].group && !nested(buttons[i].path, buttons[j].path) &&
                overlap(buttons[i].box, buttons[j].box)) {
                out.push_back(fmt::format("buttons over each other: {} and {}", buttons[i].path,
                                          buttons[j].path));
            }
        }
    }
    // A screen's name keeps a margin to every button beside it, or it reads as part of the
    // button (the garage's name between UNLOCK ALL and the coins on a phone upright).
    constexpr float kTitleRoom = 24.0f; // canvas units
    for (const Label& l : seen) {
        const std::string_view path = l.path;
        if (path.size() < 6 || path.substr(path.size() - 6) != "/Title") {
            continue;
        }
        const float room = kTitleRoom * l.text->scale;
        const glm::vec4 grown{l.box.x - room, l.box.y - room, l.box.z + 2.0f * room,
                              l.box.w + 2.0f * room};
        for (const Label& b : buttons) {
            if (b.group == l.group && !nested(b.path, l.path) && overlap(grown, b.box)) {
                out.push_back(fmt::format("title within {:.0f} units of a button: {} and {}",
                                          kTitleRoom, l.path, b.path));
            }
        }
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        for (size_t j = i + 1; j < seen.size(); ++j) {
            if (seen[i].group == seen[j].group && overlap(seen[i].box, seen[j].box)) {
                out.push_back(fmt::format("overlap: {} and {}", seen[i].path, seen[j].path));
            }
        }
    }
    return out;
}

/// The world at a window shape, with the UI and every scene, its menu loaded and settled on
/// its main panel; null (the failure said) when the scenes do not register.
hm::UiSystem* open_menu(TestWorld& world, const Shape& shape)
{
    auto& ui = world.engine().add_system(std::make_unique<hm::UiSystem>());
    world.engine().screen().resize(shape.w, shape.h);
    std::string error;
    if (!scenes::register_all(world.engine().scenes(), error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    EnableRespectivePanel::menuPanelNum = 0;
    world.load_now("Menu");
    world.seconds(0.5f);
    return &ui;
}

TEST(ScreenLayout, TheCheckerReportsAClippedLabelAndTwoLabelsOverEachOther)
{
    struct Case {
        const char* what;
        const char* text;
        hm::ui::Place place;
        bool wrap;
        const char* fault;      ///< "" when the screen is sound
        bool in_button = false; ///< the label is a button's caption
    };
    const Case cases[] = {
        {"a label that fits", "OK", hm::ui::center(0, 0, 300, 80), true, ""},
        {"a line wider than its box", "A LINE FAR TOO WIDE FOR ITS BOX",
         hm::ui::center(0, 0, 200, 80), false, "clipped: Canvas/Screen/Label"},
        {"a word wider than its box", "UNBREAKABLEWORD", hm::ui::center(0, 0, 120, 80), true,
         "clipped: Canvas/Screen/Label"},
        {"wrapped lines taller than the box", "ONE TWO THREE FOUR FIVE SIX",
         hm::ui::center(0, 0, 160, 50), true, "clipped: Canvas/Screen/Label"},
        {"a caption wider than its button", "A CAPTION FAR TOO WIDE", hm::ui::center(0, 0, 200, 80),
         false, "clipped: Canvas/Screen/Button/Label", true},
        // Their ink crosses, but neither box holds the other's centre, so both are seen.
        {"a label running into another", "OVERLAPPING", hm::ui::center(-240, 200, 300, 80), false,
         "overlap: Canvas/Screen/Other and Canvas/Screen/Label"},
    };
    for (const Case& c : cases) {
        TestWorld world;
        auto& ui = world.engine().add_system(std::make_unique<hm::UiSystem>());
        world.engine().screen().resize(1920, 1080);
        // Labels of one screen: the checker compares the labels seen together.
        hm::GameObject& screen = hm::ui::panel(hm::ui::canvas(world.scene(), "Canvas"), "Screen");
        hm::ui::text(screen, "Other", "HERE HERE", 40, hm::ui::center(-400, 200, 300, 80));
        hm::GameObject* parent = &screen;
        if (c.in_button) {
            parent = &hm::ui::panel(screen, "Button", c.place, hm::Color(0.2f, 0.4f, 0.2f, 1.0f));
            parent->add<hm::Button>();
        }
        hm::ui::text(*parent, "Label", c.text, 40, c.in_button ? hm::ui::fill() : c.place).wrap =
            c.wrap;
        world.frame();
        const std::vector<std::string> found = faults(ui);
        if (*c.fault == '\0') {
            EXPECT_TRUE(found.empty()) << c.what << ": " << (found.empty() ? "" : found[0]);
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(found[0].rfind(c.fault, 0), 0u) << c.what << ": " << found[0];
    }
}

TEST(ScreenLayout, NoLabelIsClippedOrCoveredOnAnyScreenAtAnyWindowShape)
{
    for (const Shape& shape : kShapes) {
        TestWorld world;
        auto& ui = world.engine().add_system(std::make_unique<hm::UiSystem>());
        hm::Screen& screen = world.engine().screen();
        screen.resize(shape.w, shape.h);
        world.engine().input().set_touch_screen(shape.touch());
        if (shape.safe.z > 0.0f) {
            screen.safe_area = shape.safe;
            screen.safe_area_overridden = true;
        }
        // Some levels won, so the level lists show their stars beside the labels.
        for (int n = 0; n < 3; ++n) {
            world.prefs().set_int("game.level_stars" + std::to_string(n), 3 - n);
            world.prefs().set_int("game.kit_level_stars" + std::to_string(n), 3 - n);
        }
        world.prefs().set_int("TotalLevelsUnlocked", 3);
        std::string error;
        ASSERT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
        std::string loaded;
        for (const Screen& s : screens()) {
            if (loaded != s.scene) {
                EnableRespectivePanel::menuPanelNum = 0; // the menu opens on its main panel
                world.load_now(s.scene);
                world.seconds(0.5f);
                loaded = s.scene;
            }
            std::vector<hm::GameObject*> changed;
            for (const char* p : s.show) {
                hm::GameObject* o = object_at(p);
                ASSERT_NE(o, nullptr) << p;
                o->set_active(true);
            }
            for (const char* p : s.hide) {
                if (hm::GameObject* o = object_at(p)) {
                    o->set_active(false);
                }
            }
            world.frame();
            std::optional<glm::vec4> safe;
            if (shape.safe.z > 0.0f) {
                const glm::vec4& s = shape.safe;
                safe = glm::vec4(s.x, static_cast<float>(shape.h) - s.y - s.w, s.z, s.w);
            }
            for (const std::string& f : faults(ui, safe)) {
                ADD_FAILURE() << shape.w << "x" << shape.h << " " << s.name << ": " << f;
            }
            // Back to the scene's own state for the next screen.
            for (const char* p : s.show) {
                object_at(p)->set_active(false);
            }
            world.frame();
        }
    }
}

/// The touch size rule, checked on the screen as it stands: every control the player can reach
/// is at least 48 CSS pixels (about 9 mm) each way and 8 from any control beside it, and no
/// text on show is under 12 CSS pixels. The window's pixels are CSS pixels here.
std::vector<std::string> touch_size_faults(hm::UiSystem& ui)
{
    constexpr float kControl = 48.0f, kGap = 8.0f, kText = 12.0f, kSlack = 0.5f;
    std::vector<std::string> out;
    ui.layout();
    struct Control {
        std::string path;
        glm::vec4 box;
        const hm::GameObject* group;
    };
    std::vector<Control> controls;
    auto reached = [&ui](const hm::GameObject& obj, const glm::vec4& r) {
        const hm::GameObject* top = ui.raycast({r.x + r.z * 0.5f, r.y + r.w * 0.5f});
        for (const hm::GameObject* a = top; a; a = a->parent()) {
            if (a == &obj) {
                return true;
            }
        }
        return false;
    };
    for (const hm::UiEntry& e : ui.list_active()) {
        hm::GameObject* obj = object_at(e.path);
        if (!obj || e.rect.z <= 0.0f || e.rect.w <= 0.0f) {
            continue;
        }
        // The buttons, and the driving controls, which are held rather than clicked.
        const std::string& name = obj->name();
        const bool drive =
            name == "SteerSlider" || name == "BtnGas" || name == "BtnBrake" || name == "DrivePad";
        if ((e.kind == "Button" || drive) && reached(*obj, e.rect)) {
            controls.push_back({e.path, e.rect, group_of(*obj)});
            if (e.rect.z + kSlack < kControl || e.rect.w + kSlack < kControl) {
                out.push_back(fmt::format("a control smaller than a finger: {} is {:.0f}x{:.0f}",
                                          e.path, e.rect.z, e.rect.w));
            }
        }
        std::vector<hm::Text*> texts = obj->get_all_in_children<hm::Text>();
        for (hm::Text* t : texts) {
            const auto r = ui.rect_of(t->go());
            if (!r || t->text.empty() || r->z <= 0.0f || r->w <= 0.0f ||
                !t->go().active_in_hierarchy()) {
                continue;
            }
            const float k = t->scale > 0.0f ? t->scale : 1.0f;
            const float px = t->fitted_size({r->z / k, r->w / k}) * k;
            if (px + kSlack < kText) {
                out.push_back(fmt::format("text under 12 px: {}/{} \"{}\" at {:.1f} px", e.path,
                                          t->go().name(), t->text, px));
            }
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Control& a = controls[i];
            const Control& b = controls[j];
            const bool nested =
                b.path.rfind(a.path + "/", 0) == 0 || a.path.rfind(b.path + "/", 0) == 0;
            if (a.group != b.group || nested) {
                continue;
            }
            const glm::vec4 grown{a.box.x - kGap + kSlack, a.box.y - kGap + kSlack,
                                  a.box.z + 2.0f * (kGap - kSlack),
                                  a.box.w + 2.0f * (kGap - kSlack)};
            if (overlap(grown, b.box)) {
                out.push_back(fmt::format("controls closer than 8 px: {} and {}", a.path, b.path));
            }
        }
    }
    return out;
}

TEST(ScreenLayout, OnATouchScreenTheLevelsControlsTakeAFingerAndTheirTextsRead)
{
    const Shape phones[] = {
        {390, 844, {0, 34, 390, 763}},
        {360, 800, {0, 0, 360, 776}},
        {844, 390, {47, 21, 750, 369}},
    };
    for (const Shape& shape : phones) {
        TestWorld world;
        auto& ui = world.engine().add_system(std::make_unique<hm::UiSystem>());
        hm::Screen& screen = world.engine().screen();
        screen.resize(shape.w, shape.h);
        screen.safe_area = shape.safe;
        screen.safe_area_overridden = true;
        world.engine().input().set_touch_screen(true);
        world.prefs().set_int("TotalLevelsUnlocked", 3);
        std::string error;
        ASSERT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
        // The screens played with the thumbs: the level's HUD and objective, and the kit
        // level's HUD (its buttons as they show once START is pressed) and objective.
        const Screen played[] = {
            {"GamePlay", "hud", {}, {"Canvas/LoadingScreen"}},
            {"GamePlay",
             "step list",
             {"Canvas/HUD/BtnAttach", "Canvas/HUD/BtnDetach", "Canvas/HUD/PlougherPanel"},
             {"Canvas/LoadingScreen", "Canvas/Objective"}},
            {"GamePlay", "objective", {"Canvas/Objective"}, {"Canvas/LoadingScreen"}},
            {"GamePlay", "failed", {"Canvas/DiaFailed"}, {"Canvas/LoadingScreen"}},
            {"GamePlay", "note", {"Canvas/DiaNote"}, {"Canvas/LoadingScreen"}},
            {"GamePlay", "restart question", {"Canvas/ConfirmDialog"}, {"Canvas/LoadingScreen"}},
            {"KitGamePlay",
             "kit hud",
             {"Canvas/Hud/Pause", "Canvas/Hud/Restart"},
             {"Canvas/LoadingPanel", "Canvas/ObjectiveDialog"}},
            {"KitGamePlay", "kit objective", {"Canvas/ObjectiveDialog"}, {"Canvas/LoadingPanel"}},
        };
        std::string loaded;
        for (const Screen& s : played) {
            if (loaded != s.scene) {
                EnableRespectivePanel::menuPanelNum = 0;
                world.load_now(s.scene);
                world.seconds(0.5f);
                loaded = s.scene;
            }
            for (const char* p : s.show) {
                object_at(p)->set_active(true);
            }
            for (const char* p : s.hide) {
                if (hm::GameObject* o = object_at(p)) {
                    o->set_active(false);
                }
            }
            // The level's HUD at each of its sizes, with each layout of the driving controls.
            hm::GameObject* hud =
                std::string(s.scene) == "GamePlay" ? object_at("Canvas/HUD") : nullptr;
            const int sizes = hud ? 3 : 1;
            for (int size = 0; size < sizes; ++size) {
                for (int controls = 0; controls < (hud ? 2 : 1); ++controls) {
                    if (hud) {
                        hud->get<hud::HudLayout>()->apply_scale(size);
                        hud->get<hud::HudLayout>()->set_controls(controls);
                    }
                    world.frame();
                    for (const std::string& f : touch_size_faults(ui)) {
                        ADD_FAILURE()
                            << shape.w << "x" << shape.h << " " << s.name
                            << (hud ? fmt::format(" (HUD size {}, controls {})", size, controls)
                                    : std::string())
                            << ": " << f;
                    }
                }
            }
            for (const char* p : s.show) {
                object_at(p)->set_active(false);
            }
            world.frame();
        }
    }
}

TEST(ScreenLayout, OnAPhoneUprightEveryScreenAndDialogDrawsItsTextAtFullSizeInsideTheSafeArea)
{
    // The phone's canvas is 1,080 units across: every screen lays out in it at full size, and
    // a dialog wider than that takes the width and grows in height instead of shrinking. No
    // label may be drawn smaller than its size on the canvas, and a dialog's card stays whole
    // inside the safe area.
    const Shape phones[] = {kShapes[4], kShapes[6]};
    for (const Shape& shape : phones) {
        TestWorld world;
        auto& ui = world.engine().add_system(std::make_unique<hm::UiSystem>());
        hm::Screen& screen = world.engine().screen();
        screen.resize(shape.w, shape.h);
        world.engine().input().set_touch_screen(shape.touch());
        screen.safe_area = shape.safe;
        screen.safe_area_overridden = true;
        const glm::vec4 safe{shape.safe.x,
                             static_cast<float>(shape.h) - shape.safe.y - shape.safe.w,
                             shape.safe.z, shape.safe.w};
        std::string error;
        ASSERT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
        std::string loaded;
        int dialogs = 0;
        for (const Screen& s : screens()) {
            hm::GameObject* dialog = nullptr;
            if (loaded != s.scene) {
                EnableRespectivePanel::menuPanelNum = 0;
                world.load_now(s.scene);
                world.seconds(0.5f);
                loaded = s.scene;
            }
            for (const char* p : s.show) {
                hm::GameObject* o = object_at(p);
                ASSERT_NE(o, nullptr) << p;
                o->set_active(true);
                if (o->get<hm::Modal>() && o->child_count() > 0 && o->child(0)->name() == "Card") {
                    dialog = o;
                }
            }
            for (const char* p : s.hide) {
                if (hm::GameObject* o = object_at(p)) {
                    o->set_active(false);
                }
            }
            world.frame();
            if (dialog) {
                ++dialogs;
                ui.layout();
                const std::string where = fmt::format("{}x{} {}", shape.w, shape.h, s.name);
                const auto card = ui.rect_of(*dialog->child(0));
                ASSERT_TRUE(card.has_value()) << where;
                EXPECT_TRUE(inside(*card, safe)) << where << ": the card leaves the safe area";
            }
            // Every label on show, the dialog's and the screen's under it.
            ui.layout();
            for (const hm::UiEntry& e : ui.list_active()) {
                const hm::GameObject* o = object_at(e.path);
                const hm::Text* t = o ? o->get<hm::Text>() : nullptr;
                const hm::Canvas* canvas = o ? hm::ui_layout::root_canvas(*o) : nullptr;
                if (t && canvas && !t->text.empty()) {
                    EXPECT_GE(t->scale, canvas->scale_factor() * 0.99f)
                        << shape.w << "x" << shape.h << " " << s.name << ": " << e.path << " \""
                        << t->text << "\" drawn at " << t->scale / canvas->scale_factor()
                        << " of its size";
                }
            }
            for (const char* p : s.show) {
                object_at(p)->set_active(false);
            }
            world.frame();
        }
        EXPECT_GE(dialogs, 15) << "the dialogs were found";
    }
}

TEST(ScreenLayout, OnAPhoneUprightTheModeAndLevelGridsKeepTheSideMarginOfTheBackButton)
{
    // The grids stand three over two and must not run closer to the screen's sides than the
    // screen's own BACK (MODES) button does, a selected level's highlight included.
    const Shape phones[] = {kShapes[4], kShapes[6]};
    for (const Shape& shape : phones) {
        TestWorld world;
        hm::UiSystem* menu_ui = open_menu(world, shape);
        ASSERT_NE(menu_ui, nullptr);
        hm::UiSystem& ui = *menu_ui;
        object_at("Canvas/MainMenu")->set_active(false);
        object_at("Canvas/MissionSelection")->set_active(true);
        const std::string modes = "Canvas/MissionSelection/Modes/Mode";
        const std::string levels = "Canvas/MissionSelection/PanelWHEAT/List/Level";
        struct Grid {
            const char* open; ///< shown for this grid, or nullptr
            const char* back;
            std::vector<std::string> parts;
        };
        const Grid grids[] = {
            {nullptr,
             "Canvas/MissionSelection/BtnBack",
             {modes + "WHEAT", modes + "SUNFLOWER", modes + "CORN", modes + "RICE",
              modes + "COTTON"}},
            {"Canvas/MissionSelection/PanelWHEAT",
             "Canvas/MissionSelection/PanelWHEAT/BtnBack",
             {levels + "1", levels + "3", levels + "4", levels + "5", levels + "1/Highlight",
              levels + "3/Highlight", levels + "4/Highlight"}},
        };
        for (const Grid& g : grids) {
            if (g.open) {
                object_at(g.open)->set_active(true);
            }
            world.frame();
            ui.layout();
            const auto back = ui.rect_of(*object_at(g.back));
            ASSERT_TRUE(back.has_value()) << g.back;
            const float margin = back->x;
            EXPECT_GT(margin, 10.0f) << g.back;
            for (const std::string& p : g.parts) {
                hm::GameObject* o = object_at(p);
                ASSERT_NE(o, nullptr) << p;
                const bool was = o->active_self();
                o->set_active(true); // a highlight shows once its level is chosen
                const auto r = ui.rect_of(*o);
                o->set_active(was);
                ASSERT_TRUE(r.has_value()) << p;
                EXPECT_GE(r->x, margin - 1.0f) << shape.w << "x" << shape.h << " " << p;
                EXPECT_LE(r->x + r->z, static_cast<float>(shape.w) - margin + 1.0f)
                    << shape.w << "x" << shape.h << " " << p;
            }
        }
    }
}

TEST(ScreenLayout, TheGaragesArrowsStayClearOfTheTractorOnShowAtAnyWindowShape)
{
    for (const Shape& shape : kShapes) {
        TestWorld world;
        hm::UiSystem* menu_ui = open_menu(world, shape);
        ASSERT_NE(menu_ui, nullptr);
        hm::UiSystem& ui = *menu_ui;
        object_at("Canvas/MainMenu")->set_active(false);
        object_at("Canvas/Garage")->set_active(true);
        const hm::Camera* camera = world.scene().find("Camera")->get<hm::Camera>();
        ASSERT_NE(camera, nullptr);
        // Once round the turntable, a second at a time: the tractor is widest side on.
        for (int t = 0; t < 20; ++t) {
            world.seconds(1.0f);
            hm::GameObject* shown = nullptr;
            for (int v = 1; v <= 4 && !shown; ++v) {
                hm::GameObject* o = world.scene().find("GarageTractor" + std::to_string(v));
                shown = o && o->active_in_hierarchy() ? o : nullptr;
            }
            ASSERT_NE(shown, nullptr);
            glm::vec2 lo{1e9f}, hi{-1e9f};
            for (const hm::MeshRenderer* r : shown->get_all_in_children<hm::MeshRenderer>()) {
                const hm::Bounds b = r->world_bounds();
                for (int c = 0; c < 8; ++c) {
                    const glm::vec3 p{c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y,
                                      c & 4 ? b.max.z : b.min.z};
                    const glm::vec3 px = camera->world_to_screen(p);
                    lo = glm::min(lo, glm::vec2(px));
                    hi = glm::max(hi, glm::vec2(px));
                }
            }
            const glm::vec4 tractor{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
            ui.layout();
            for (const char* arrow : {"Canvas/Garage/BtnLeft", "Canvas/Garage/BtnRight"}) {
                const auto r = ui.rect_of(*object_at(arrow));
                ASSERT_TRUE(r.has_value()) << arrow;
                EXPECT_FALSE(overlap(*r, tractor)) << shape.w << "x" << shape.h << " at " << t
                                                   << " s: " << arrow << " over the tractor";
            }
        }
    }
}

/// What an overlay (a notice, a banner) covers of the screen under it: the buttons, or the
/// HUD's panels, that meet its rect.
std::vector<std::string> covered_by(hm::UiSystem& ui, const hm::GameObject& overlay,
                                    const hm::GameObject* hud)
{
    std::vector<std::string> out;
    const auto over = ui.rect_of(overlay);
    if (!over) {
        return {"the overlay is not shown"};
    }
    for (const hm::UiEntry& e : ui.list_active()) {
        if (!hud && e.kind == "Button" && overlap(e.rect, *over)) {
            out.push_back(e.path);
        }
    }
    for (const hm::GameObject* panel : hud ? hud->children() : std::vector<hm::GameObject*>{}) {
        const auto r = panel->active_in_hierarchy() ? ui.rect_of(*panel) : std::nullopt;
        if (r && overlap(*r, *over)) {
            out.push_back(panel->name());
        }
    }
    return out;
}

TEST(ScreenLayout, TheMenusNoticeTheMoveControlsBannerAndTheHudPanelsCoverNothingAtAnyWindowShape)
{
    for (const Shape& shape : kShapes) {
        TestWorld world;
        hm::UiSystem* menu_ui = open_menu(world, shape);
        ASSERT_NE(menu_ui, nullptr);
        hm::UiSystem& ui = *menu_ui;
        hm::GameObject* notice = object_at("Canvas/Notice");
        ASSERT_NE(notice, nullptr);
        notice->get<Notice>()->Show("Copied to the clipboard"); // as after SHARE
        world.frame();
        for (const std::string& p : covered_by(ui, *notice, nullptr)) {
            ADD_FAILURE() << shape.w << "x" << shape.h << ": the notice covers " << p;
        }
        // Placing the controls: every control and panel of the HUD stays in reach and in view.
        world.load_now("GamePlay");
        world.seconds(1.0f);
        for (const char* path : {"Canvas/LoadingScreen", "Canvas/Objective"}) {
            object_at(path)->set_active(false);
        }
        hm::GameObject* banner = object_at("Canvas/MoveControls");
        ASSERT_NE(banner, nullptr);
        banner->set_active(true);
        world.frame();
        for (const std::string& p : covered_by(ui, *banner, object_at("Canvas/HUD"))) {
            ADD_FAILURE() << shape.w << "x" << shape.h << ": the move-controls banner covers " << p;
        }
        // Nor do the HUD's panels cover each other (a narrow HUD puts its top in two rows), at
        // each of the HUD's sizes.
        banner->set_active(false);
        // As once in the field, with every button the job shows at some step.
        for (const char* path : {"Canvas/HUD/ProgressBar", "Canvas/HUD/BtnAttach",
                                 "Canvas/HUD/BtnDetach", "Canvas/HUD/PlougherPanel"}) {
            object_at(path)->set_active(true);
        }
        hm::GameObject* hud = object_at("Canvas/HUD");
        for (int size = 0; size < 3; ++size) {
            hud->get<hud::HudLayout>()->apply_scale(size);
            world.frames(2);
            for (const hm::GameObject* panel : hud->children()) {
                if (panel->active_in_hierarchy() && panel->get<hm::RectTransform>()) {
                    for (const std::string& p : covered_by(ui, *panel, hud)) {
                        if (p != panel->name()) {
                            ADD_FAILURE() << shape.w << "x" << shape.h << " HUD size " << size
                                          << ": the HUD's " << panel->name() << " covers " << p;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
