/*
 * Builds RGBA8 images in memory from colour functions and keeps a short change history, so that a
 * renderer can ask which rectangle differs from the version it holds. Writing a pixel does not
 * alter the version; mark_modified does, after noting the old version beside the edited region.
 * modified_since walks those notes backwards. Named textures go through one registry that pairs
 * each name with a recipe, while the noise functions keep no state and return the same value for
 * the same arguments.
 */
#include "platform/render/texture.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "platform/core/recipe_registry.hpp"

namespace hm {

namespace {

uint8_t to_byte(float v)
{
    // Clamping comes first so that out-of-range colours saturate instead of wrapping in the byte:
    // 1.2 gives 255, and 0.5 gives 127.5, which rounds to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

std::shared_ptr<Texture> named(std::shared_ptr<Texture> t, const char* name)
{
    t->name = name;
    return t;
}

} // namespace

namespace texture_noise {

float hash01(int x, int y, uint32_t seed)
{
    // The arithmetic is unsigned because its overflow must wrap; the same products in int would be
    // undefined. Negative coordinates convert modulo 2^32.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

float noise(float x, float y, int cells, uint32_t seed)
{
    const float fx = x * static_cast<float>(cells);
    const float fy = y * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(fx));
    // floor, not a plain cast, keeps the fraction in 0..1 left of zero: fx = -0.4 gives cell -1
    // and tx = 0.6.
    const int y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    // % keeps the sign of v in C++, hence the second step: with 8 cells, -1 becomes 7 and 8
    // becomes 0, so opposite edges share lattice points and the result tiles. cells must be
    // positive.
    auto wrap = [cells](int v) { return ((v % cells) + cells) % cells; };
    const float a = hash01(wrap(x0), wrap(y0), seed);
    const float b = hash01(wrap(x0 + 1), wrap(y0), seed);
    const float c = hash01(wrap(x0), wrap(y0 + 1), seed);
    const float d = hash01(wrap(x0 + 1), wrap(y0 + 1), seed);
    // This curve is flat at both ends of a cell, which hides creases at the lattice lines; tx =
    // 0.25 gives 0.15625.
    const float sx = tx * tx * (3.0f - 2.0f * tx);
    const float sy = ty * ty * (3.0f - 2.0f * ty);
    return (a + (b - a) * sx) * (1.0f - sy) + (c + (d - c) * sx) * sy;
}

float fbm(float x, float y, int cells, uint32_t seed, int octaves)
{
    float sum = 0.0f;
    float amp = 0.5f;
    float norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(x, y, cells << o, seed + static_cast<uint32_t>(o));
        norm += amp;
        amp *= 0.5f;
    }
    // Four octaves weigh 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375, so dividing restores the full
    // range. It needs at least one octave, or norm is zero.
    return sum / norm;
}

} // namespace texture_noise

// Negative sizes become an empty image. The buffer is sized from the clamped members, which relies
// on width and height being declared before pixels. Filling with 255 makes a new image opaque
// white.
Texture::Texture(int w, int h)
    : width(std::max(w, 0)), height(std::max(h, 0)),
      pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255)
{
}

Color Texture::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return Color::clear();
    }
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return Color::rgb8(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
}

void Texture::set_pixel(int x, int y, Color c)
{
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
    }
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    pixels[i] = to_byte(c.r);
    pixels[i + 1] = to_byte(c.g);
    pixels[i + 2] = to_byte(c.b);
    pixels[i + 3] = to_byte(c.a);
}

void Texture::mark_modified(Region r)
{
    // The entry holds the version from before this edit, so it must be written before version_
    // moves on. Once the ring is full, the oldest entry is overwritten.
    recent_[changes_ % recent_.size()] = {version_, r};
    ++changes_;
    version_ = next_version();
}

std::optional<Texture::Region> Texture::modified_since(uint64_t version) const
{
    if (version == version_) {
        return Region{};
    }
    const size_t kept = std::min(changes_, recent_.size());
    // An inside-out rectangle is the neutral start for a union: the first min and max replace it
    // with that region, as long as the region lies within the image.
    Region sum{width, height, 0, 0};
    for (size_t k = 0; k < kept; ++k) {
        const Change& c = recent_[(changes_ - 1 - k) % recent_.size()];
        sum = {std::min(sum.x0, c.region.x0), std::min(sum.y0, c.region.y0),
               std::max(sum.x1, c.region.x1), std::max(sum.y1, c.region.y1)};
        // Suppose edit A took version 5 to 9 and edit B took 9 to 12. Asking for 9 stops at B;
        // asking for 5 joins B and A.
        if (c.after == version) {
            sum = {std::max(sum.x0, 0), std::max(sum.y0, 0), std::min(sum.x1, width),
                   std::min(sum.y1, height)};
            return sum;
        }
    }
    // The version was not found: its entry was overwritten, or a whole change reset the count.
    return std::nullopt;
}

std::shared_ptr<Texture> Texture::solid(Color c)
{
    auto t = std::make_shared<Texture>(1, 1);
    t->set_pixel(0, 0, c);
    return t;
}

std::shared_ptr<Texture> Texture::make(int w, int h, const std::function<Color(int x, int y)>& fn)
{
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < t->height; ++y) {
        for (int x = 0; x < t->width; ++x) {
            t->set_pixel(x, y, fn(x, y));
        }
    }
    return t;
}

namespace textures {

namespace {

using TextureRegistry = RecipeRegistry<Recipe, std::shared_ptr<Texture>>;

TextureRegistry& registry()
{
    static TextureRegistry all("Textures", "texture");
    return all;
}

} // namespace

void add_recipe(std::string name, Recipe make)
{
    registry().add(std::move(name), std::move(make));
}

std::shared_ptr<Texture> get(std::string_view name)
{
    TextureRegistry::Entry* found = registry().find(name);
    if (!found) {
        return nullptr;
    }
    return registry().made(*found, [](TextureRegistry::Entry& e) {
        std::shared_ptr<Texture> texture = e.recipe();
        // A name set by the recipe wins, so a recipe returning checker() stays "checker".
        if (texture && texture->name.empty()) {
            texture->name = e.name;
        }
        return texture;
    });
}

std::shared_ptr<Texture> checker(Color a, Color b, int cells, int size)
{
    cells = std::max(cells, 1);
    size = std::max(size, 1);
    return named(Texture::make(size, size,
                               [=](int x, int y) {
                                   // Integer division maps pixels to squares. If size is not a
                                   // multiple of cells, the squares differ in width: 10 pixels
                                   // over 3 cells give 4, 3 and 3.
                                   const int cx = x * cells / size;
                                   const int cy = y * cells / size;
                                   return ((cx + cy) % 2 == 0) ? a : b;
                               }),
                 "checker");
}

std::shared_ptr<Texture> white()
{
    // All callers share this one object, so an edit through one pointer shows everywhere.
    static const auto tex = named(Texture::solid(Color::white()), "white");
    return tex;
}

} // namespace textures

} // namespace hm

namespace hm {
uint64_t Texture::next_version()
{
    // Atomic, so textures made on different threads get distinct numbers. The first value handed
    // out is 1.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}
} // namespace hm
