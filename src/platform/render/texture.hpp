#pragma once
// Textures: RGBA8 pixels in memory (row 0 at the top), made in code. The renderer uploads a
// texture the first time it is drawn and again whenever its version changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/color.hpp"

namespace hm {

class Texture {
  public:
    Texture() = default;
    Texture(int width, int height);

    int width = 0;
    int height = 0;
    /// width * height * 4 bytes, RGBA, rows top to bottom.
    std::vector<uint8_t> pixels;
    /// Repeat (true) or clamp (false) outside 0..1.
    bool repeat = true;
    /// Linear filtering with mipmaps (true) or nearest (false).
    bool smooth = true;
    std::string name;

    Color pixel(int x, int y) const;
    void set_pixel(int x, int y, Color c);
    /// Call after editing pixels by hand.
    void mark_modified() { version_ = next_version(); }
    /// Unique across all instances, so a GPU cache keyed by address never mistakes a new one
    /// for an old one that lived there.
    uint64_t version() const { return version_; }

    /// A 1 x 1 texture of one colour.
    static std::shared_ptr<Texture> solid(Color c);
    /// Fills w x h pixels from fn(x, y).
    static std::shared_ptr<Texture> make(int w, int h,
                                         const std::function<Color(int x, int y)>& fn);

  private:
    static uint64_t next_version();
    uint64_t version_ = next_version();
};

/// Noise for textures made in code: tileable over the unit square.
namespace texture_noise {
/// A hash of a lattice point, 0..1.
float hash01(int x, int y, uint32_t seed);
/// Value noise over a wrapped lattice of `cells` per side, smoothly interpolated, 0..1.
float noise(float x, float y, int cells, uint32_t seed);
/// A sum of `octaves` noises, each of twice the cells and half the weight, 0..1.
float fbm(float x, float y, int cells, uint32_t seed, int octaves = 4);
} // namespace texture_noise

namespace textures {
/// Makes a texture the first time it is asked for.
using Recipe = std::function<std::shared_ptr<Texture>()>;
/// Registers a named texture the game makes in code. A name registered twice keeps its first
/// recipe (and says so in the log). Safe from any thread.
void add_recipe(std::string name, Recipe make);
/// The texture of a registered recipe, made on first use and shared afterwards (named after
/// its recipe unless it names itself); nullptr and one log line for a name never registered.
std::shared_ptr<Texture> get(std::string_view name);

/// A checkerboard of `cells` x `cells` squares over `size` x `size` pixels.
std::shared_ptr<Texture> checker(Color a, Color b, int cells = 8, int size = 64);
/// White, 1 x 1 (what an untextured material samples).
std::shared_ptr<Texture> white();
} // namespace textures

} // namespace hm
