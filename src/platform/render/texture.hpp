#pragma once
// Textures: RGBA8 pixels in memory (row 0 at the top), made in code. The renderer uploads a
// texture the first time it is drawn and again whenever its version changes.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    void mark_modified()
    {
        changes_ = 0;
        version_ = next_version();
    }
    /// Pixels [x0, x1) x [y0, y1), rows from the top.
    struct Region {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    /// Call after editing the pixels of one region by hand: a renderer that holds a recent
    /// version uploads only the regions changed since, not the whole texture.
    void mark_modified(Region r);
    /// The union of the regions changed since `version`, when every change since then was a
    /// region this texture still remembers; nothing when only a whole upload will do. An empty
    /// region when `version` is the current one.
    std::optional<Region> modified_since(uint64_t version) const;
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
    /// The last region changes, newest at changes_ - 1 (mod the size); each knows the version
    /// it followed, so a renderer that missed a few still finds its way back.
    struct Change {
        uint64_t after = 0;
        Region region;
    };
    std::array<Change, 8> recent_{};
    size_t changes_ = 0; ///< counted since the last whole change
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
