// Every text of the kit's screens, and of each of their dialogs opened in turn, reads against
// what is drawn under it with a contrast of at least 4.5:1: the backdrop is worked out from
// the camera's clear colour and every image drawn before the text that covers its middle.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "frontend/EnableRespectivePanel.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/texture.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_system.hpp"
#include "scenes/kit_builders.hpp"
#include "scenes/scenes.hpp"
#include "support/test_world.hpp"

namespace {

using hm::Color;

// Measures text contrast by replaying the drawing order of a screen in plain colour arithmetic,
// without reading back pixels. For each scene the test takes the camera's clear colour, and
// low_contrast walks the active UI entries, stacking up images as layers and blending those under
// a text's middle into one backdrop. Text and backdrop then go through luminance, which needs this
// step from sRGB values to linear light, and contrast gives the ratio. Closed dialogs are opened
// one at a time and measured the same way, and all findings gather in one list.
float channel(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The weights add up to 1, so white gives 1 and black 0; alpha is ignored, so colours must be
// blended before they get here.
float luminance(Color c)
{
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}

// The order of the arguments doesn't matter. The 0.05 keeps black from dividing by zero: white on
// black gives 1.05 / 0.05, or 21.
float contrast(Color a, Color b)
{
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Blends the sRGB values as they are, before any step to linear light: white at alpha 0.5 over
// black gives 0.5 grey. The result is opaque, ready to serve as the next backdrop.
Color over(Color top, Color under)
{
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    return Color(top.r * a + under.r * (1.0f - a), top.g * a + under.g * (1.0f - a),
                 top.b * a + under.b * (1.0f - a), 1.0f);
}

// Alpha is multiplied too, so a faded tint makes the whole colour more transparent.
Color times(Color a, Color b)
{
    return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Rectangles are x, y, width, height, and all four edges count as inside.
bool inside(const glm::vec4& r, glm::vec2 p)
{
    return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.z && p.y <= r.y + r.w;
}

/// What an image draws at window pixel `p` (its picture sampled there, when it has one).
Color drawn_at(const hm::Image& image, const glm::vec4& rect, glm::vec2 p)
{
    Color c = times(image.color, image.tint);
    if (image.sprite && image.sprite->width > 0 && image.sprite->height > 0) {
        // Scales the position to a pixel column: 50 px into a 200 px wide rectangle, with a 64 px
        // picture, gives column 16. A point on the far edge would give 64, one too many, hence the
        // clamp.
        const int x = std::clamp(
            static_cast<int>((p.x - rect.x) / rect.z * static_cast<float>(image.sprite->width)), 0,
            image.sprite->width - 1);
        const int y = std::clamp(
            static_cast<int>((p.y - rect.y) / rect.w * static_cast<float>(image.sprite->height)), 0,
            image.sprite->height - 1);
        c = times(c, image.sprite->pixel(x, y));
    }
    return c;
}

/// "where: path "text" ratio" for every text of the screen as it stands under 4.5:1.
void low_contrast(hm::UiSystem& ui, Color clear, const std::string& where,
                  std::vector<std::string>& out, int& texts)
{
    // Rectangles must be worked out anew, since the caller may just have opened or closed a
    // dialog.
    ui.layout();
    struct Layer {
        const hm::Image* image;
        glm::vec4 rect;
    };
    std::vector<Layer> drawn;
    // The list's order is taken as the drawing order, so a text is measured against the images
    // listed before it and not against later ones.
    for (const hm::UiEntry& e : ui.list_active(true)) {
        hm::GameObject* o = hm::test::object_at(e.path);
        if (!o) {
            continue;
        }
        const auto* text = o->get<hm::Text>();
        if (text && e.kind == "Text") {
            // Empty texts, icons and nearly invisible texts are left out of both the findings and
            // the count.
            if (text->text.empty() || text->style == hm::FontStyle::Icon || text->color.a < 0.05f) {
                continue;
            }
            const glm::vec2 mid{e.rect.x + e.rect.z * 0.5f, e.rect.y + e.rect.w * 0.5f};
            // Starts from the clear colour and lays the images on from the bottom up; reversing
            // the order would let a covered image hide the one above it.
            Color back = clear;
            for (const Layer& l : drawn) {
                if (inside(l.rect, mid)) {
                    back = over(drawn_at(*l.image, l.rect, mid), back);
                }
            }
            // The ink is what the eye gets after blending, so see-through text is judged by its
            // faded colour: white at alpha 0.5 on black scores about 5.3 and not 21.
            const Color ink = over(times(text->color, text->tint), back);
            ++texts;
            const float ratio = contrast(ink, back);
            if (ratio < 4.5f) {
                out.push_back(
                    fmt::format("{}: {} \"{}\" {:.2f}:1", where, e.path, text->text, ratio));
            }
            // A text never becomes a layer, so it doesn't count as backdrop for the texts after
            // it.
            continue;
        }
        const auto* image = o->get<hm::Image>();
        // A fill drawn less than halfway is not what stands behind a text.
        if (image && image->enabled() &&
            (image->type != hm::ImageType::Filled || image->fill_amount >= 0.5f)) {
            drawn.push_back({image, e.rect});
        }
    }
}

Color clear_colour(hm::Scene& scene)
{
    // The camera with the greatest depth wins, the first one found on a tie; a scene without a
    // camera counts as black.
    const hm::Camera* best = nullptr;
    for (const auto& o : scene.objects()) {
        if (const auto* c = o->get<hm::Camera>(); c && (!best || c->depth > best->depth)) {
            best = c;
        }
    }
    return best ? best->background : Color::black();
}

TEST(KitContrast, EveryTextOfEveryKitScreenAndDialogReadsAtFourAndAHalfToOne)
{
    hm::test::TestWorld world(1.0f / 60.0f);
    auto& ui = world.engine().add_system(std::make_unique<hm::UiSystem>());
    world.engine().screen().resize(1280, 720);
    std::string error;
    ASSERT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
    const std::string kit[] = {scenes::kKitSplashScene, scenes::kit::kMenuScene,
                               scenes::kit::kLevelsScene, scenes::kit::kStoreScene,
                               scenes::kit::kGameScene};
    std::vector<std::string> low;
    int texts = 0;
    for (const std::string& name : kit) {
        world.load_now(name);
        world.seconds(0.5f);
        hm::Scene& scene = *world.engine().scenes().active();
        const Color clear = clear_colour(scene);
        low_contrast(ui, clear, name, low, texts);
        // Gathered first and opened afterwards, so the scene's object list is not being walked
        // while dialogs switch on and off. Dialogs already open were measured with the screen
        // itself.
        std::vector<hm::GameObject*> dialogs;
        for (const auto& o : scene.objects()) {
            if (o->get<hm::Modal>() && !o->active_self()) {
                dialogs.push_back(o.get());
            }
        }
        for (hm::GameObject* d : dialogs) {
            d->set_active(true);
            low_contrast(ui, clear, name + " " + d->name(), low, texts);
            // Closed again before the next one opens, or its images would count as backdrop there.
            d->set_active(false);
        }
    }
    // Without this, a run that found no texts at all would pass.
    EXPECT_GT(texts, 100) << "the kit's texts were found";
    // The message is built on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(low.empty()) << low.size() << " texts under 4.5:1, the first " << low.front();
    for (const std::string& l : low) {
        ADD_FAILURE() << l;
    }
}

} // namespace
