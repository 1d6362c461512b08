// Draws the game's icon at build time: a red tractor on a ploughed field under a sky, in a
// rounded square. Usage: make_icon OUTPUT.png [SIZE] [maskable]
//
// "maskable" fills the whole square instead (sky and field run to the edges) with the tractor
// inside the middle 80 % circle, for home screens that cut their own shape out of an icon.
//
// Each pixel is the average of 4 x 4 samples, so edges come out smooth at any size.

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Rgba {
    float r, g, b, a;
};

constexpr Rgba kSkyTop{0.45f, 0.72f, 0.95f, 1.0f};
constexpr Rgba kSkyLow{0.80f, 0.90f, 0.98f, 1.0f};
constexpr Rgba kSoil{0.45f, 0.30f, 0.18f, 1.0f};
constexpr Rgba kFurrow{0.33f, 0.21f, 0.12f, 1.0f};
constexpr Rgba kGrass{0.36f, 0.62f, 0.25f, 1.0f};
constexpr Rgba kBody{0.80f, 0.16f, 0.12f, 1.0f};
constexpr Rgba kCab{0.70f, 0.12f, 0.10f, 1.0f};
constexpr Rgba kWindow{0.75f, 0.88f, 0.95f, 1.0f};
constexpr Rgba kTyre{0.12f, 0.12f, 0.13f, 1.0f};
constexpr Rgba kHub{0.95f, 0.80f, 0.20f, 1.0f};
constexpr Rgba kPipe{0.25f, 0.25f, 0.27f, 1.0f};

bool in_box(float x, float y, float x0, float y0, float x1, float y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

bool in_circle(float x, float y, float cx, float cy, float r)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

/// The rounded square the icon lives in (corner radius 0.18 of the side).
bool in_rounded_square(float x, float y)
{
    constexpr float kR = 0.18f;
    const float dx = std::max({kR - x, 0.0f, x - (1.0f - kR)});
    const float dy = std::max({kR - y, 0.0f, y - (1.0f - kR)});
    return dx * dx + dy * dy <= kR * kR;
}

/// The colour at a point of the unit square, y down; alpha 0 outside the rounded square
/// unless the scene is asked to run past it (points outside the unit square too).
Rgba sample(float x, float y, bool full_bleed)
{
    if (!full_bleed && !in_rounded_square(x, y)) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    // The tractor, facing right, front to back.
    if (in_circle(x, y, 0.33f, 0.70f, 0.15f)) {
        return in_circle(x, y, 0.33f, 0.70f, 0.06f) ? kHub : kTyre;
    }
    if (in_circle(x, y, 0.72f, 0.75f, 0.10f)) {
        return in_circle(x, y, 0.72f, 0.75f, 0.04f) ? kHub : kTyre;
    }
    if (in_box(x, y, 0.64f, 0.36f, 0.68f, 0.56f)) {
        return kPipe;
    }
    if (in_box(x, y, 0.24f, 0.30f, 0.46f, 0.58f)) {
        return in_box(x, y, 0.28f, 0.34f, 0.42f, 0.46f) ? kWindow : kCab;
    }
    if (in_box(x, y, 0.22f, 0.54f, 0.82f, 0.68f)) {
        return kBody;
    }
    // The field: grass on the horizon, furrows below it.
    if (y > 0.62f) {
        const float band = std::fmod((y - 0.62f) * 28.0f, 1.0f);
        return band < 0.45f ? kFurrow : kSoil;
    }
    if (y > 0.55f) {
        return kGrass;
    }
    const float t = std::max(y, 0.0f) / 0.55f;
    return {kSkyTop.r + (kSkyLow.r - kSkyTop.r) * t, kSkyTop.g + (kSkyLow.g - kSkyTop.g) * t,
            kSkyTop.b + (kSkyLow.b - kSkyTop.b) * t, 1.0f};
}

bool write_png(const char* path, int size, const std::vector<unsigned char>& rgba)
{
    std::FILE* fp = std::fopen(path, "wb");
    if (!fp) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    const auto side = static_cast<png_uint_32>(size);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) {
        png_write_row(png, rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(size) * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(fp) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.png [SIZE]\n");
        return 2;
    }
    const int size = argc > 2 ? std::atoi(argv[2]) : 256;
    if (size < 16 || size > 2048) {
        std::fprintf(stderr, "make_icon: SIZE must be 16..2048\n");
        return 2;
    }
    const bool maskable = argc > 3 && std::string(argv[3]) == "maskable";
    if (argc > 3 && !maskable) {
        std::fprintf(stderr, "make_icon: the third argument can only be \"maskable\"\n");
        return 2;
    }
    // A maskable icon shows the rounded square's scene shrunk to 80 %, centred, so a mask of
    // any shape that keeps the middle 80 % circle keeps the whole tractor.
    const float scale = maskable ? 1.0f / 0.8f : 1.0f;
    constexpr int kSub = 4;
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Colours are averaged weighted by alpha, so the edge does not darken.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const float x =
                        (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSub) /
                        static_cast<float>(size);
                    const float y =
                        (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSub) /
                        static_cast<float>(size);
                    const Rgba c =
                        sample(0.5f + (x - 0.5f) * scale, 0.5f + (y - 0.5f) * scale, maskable);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            const size_t i =
                (static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px)) * 4;
            auto byte = [](float v) {
                return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            rgba[i] = byte(a > 0 ? r / a : 0);
            rgba[i + 1] = byte(a > 0 ? g / a : 0);
            rgba[i + 2] = byte(a > 0 ? b / a : 0);
            rgba[i + 3] = byte(a / (kSub * kSub));
        }
    }
    if (!write_png(argv[1], size, rgba)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
