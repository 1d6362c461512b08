#include "platform/render/texture.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace hm {

namespace {

uint8_t to_byte(float v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Tileable value noise: a lattice of `cells` per side, wrapped, smoothly interpolated.
float hash01(int x, int y, uint32_t seed)
{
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
    const int y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    auto wrap = [cells](int v) { return ((v % cells) + cells) % cells; };
    const float a = hash01(wrap(x0), wrap(y0), seed);
    const float b = hash01(wrap(x0 + 1), wrap(y0), seed);
    const float c = hash01(wrap(x0), wrap(y0 + 1), seed);
    const float d = hash01(wrap(x0 + 1), wrap(y0 + 1), seed);
    const float sx = tx * tx * (3.0f - 2.0f * tx);
    const float sy = ty * ty * (3.0f - 2.0f * ty);
    return (a + (b - a) * sx) * (1.0f - sy) + (c + (d - c) * sx) * sy;
}

// Sum of octaves, 0..1.
float fbm(float x, float y, int cells, uint32_t seed, int octaves = 4)
{
    float sum = 0.0f;
    float amp = 0.5f;
    float norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(x, y, cells << o, seed + static_cast<uint32_t>(o));
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

Color mix(Color a, Color b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

std::shared_ptr<Texture> named(std::shared_ptr<Texture> t, const char* name)
{
    t->name = name;
    return t;
}

constexpr int kSize = 128;

} // namespace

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
float u_of(int x)
{
    return (static_cast<float>(x) + 0.5f) / static_cast<float>(kSize);
}
} // namespace

std::shared_ptr<Texture> soil()
{
    static const auto tex =
        named(Texture::make(kSize, kSize,
                            [](int x, int y) {
                                const float n = fbm(u_of(x), u_of(y), 4, 11);
                                const float grit = hash01(x, y, 3);
                                Color c = mix(Color::rgb8(92, 64, 42), Color::rgb8(128, 92, 60), n);
                                return mix(c, Color::rgb8(70, 48, 32), grit > 0.93f ? 0.6f : 0.0f);
                            }),
              "soil");
    return tex;
}

std::shared_ptr<Texture> crop_rows()
{
    // Four furrows across the tile with green rows between them.
    static const auto tex = named(
        Texture::make(kSize, kSize,
                      [](int x, int y) {
                          const float u = u_of(x);
                          const float row = 0.5f + 0.5f * std::cos(u * 4.0f * 6.2831853f);
                          const float n = fbm(u, u_of(y), 8, 21);
                          Color earth = mix(Color::rgb8(96, 68, 44), Color::rgb8(120, 86, 56), n);
                          Color leaf = mix(Color::rgb8(58, 120, 40), Color::rgb8(92, 156, 54), n);
                          const float t = std::clamp((row - 0.45f) * 4.0f, 0.0f, 1.0f);
                          return mix(earth, leaf, t * (0.7f + 0.3f * n));
                      }),
        "crop_rows");
    return tex;
}

std::shared_ptr<Texture> grass()
{
    static const auto tex = named(
        Texture::make(kSize, kSize,
                      [](int x, int y) {
                          const float n = fbm(u_of(x), u_of(y), 4, 31);
                          const float blade = hash01(x, y, 7);
                          Color c = mix(Color::rgb8(70, 128, 50), Color::rgb8(104, 160, 64), n);
                          return mix(c, Color::rgb8(130, 180, 80), blade > 0.9f ? 0.5f : 0.0f);
                      }),
        "grass");
    return tex;
}

std::shared_ptr<Texture> water()
{
    static const auto tex = named(
        Texture::make(kSize, kSize,
                      [](int x, int y) {
                          const float n = fbm(u_of(x), u_of(y), 4, 41);
                          const float ripple =
                              0.5f + 0.5f * std::sin((u_of(y) + n * 0.3f) * 6.2831853f * 6.0f);
                          Color c = mix(Color::rgb8(36, 92, 150), Color::rgb8(64, 130, 190), n);
                          return mix(c, Color::rgb8(150, 200, 235), std::pow(ripple, 8.0f) * 0.5f)
                              .with_alpha(0.85f);
                      }),
        "water");
    return tex;
}

std::shared_ptr<Texture> stubble()
{
    static const auto tex =
        named(Texture::make(kSize, kSize,
                            [](int x, int y) {
                                const float n = fbm(u_of(x), u_of(y), 8, 51);
                                const bool stalk = hash01(x / 2, y / 3, 9) > 0.8f;
                                Color c =
                                    mix(Color::rgb8(150, 124, 70), Color::rgb8(184, 156, 92), n);
                                return stalk ? mix(c, Color::rgb8(214, 190, 120), 0.6f) : c;
                            }),
              "stubble");
    return tex;
}

std::shared_ptr<Texture> cotton()
{
    static const auto tex =
        named(Texture::make(kSize, kSize,
                            [](int x, int y) {
                                const float n = fbm(u_of(x), u_of(y), 8, 61);
                                const float boll = noise(u_of(x), u_of(y), 16, 63);
                                Color c =
                                    mix(Color::rgb8(66, 104, 48), Color::rgb8(90, 130, 60), n);
                                const float t = std::clamp((boll - 0.6f) * 5.0f, 0.0f, 1.0f);
                                return mix(c, Color::rgb8(244, 242, 236), t);
                            }),
              "cotton");
    return tex;
}

std::shared_ptr<Texture> checker(Color a, Color b, int cells, int size)
{
    cells = std::max(cells, 1);
    size = std::max(size, 1);
    return named(Texture::make(size, size,
                               [=](int x, int y) {
                                   const int cx = x * cells / size;
                                   const int cy = y * cells / size;
                                   return ((cx + cy) % 2 == 0) ? a : b;
                               }),
                 "checker");
}

std::shared_ptr<Texture> white()
{
    static const auto tex = named(Texture::solid(Color::white()), "white");
    return tex;
}

} // namespace textures

} // namespace hm

namespace hm {
uint64_t Texture::next_version()
{
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}
} // namespace hm
