#pragma once
// The minimap: the field's patches, the tractor and the guidance arrow's destination, drawn
// with UI images in a corner.

#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/color.hpp"
#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/render/texture.hpp"
#include "platform/ui/graphic.hpp"

class TransportManager;

namespace hm {
class Image;
class RectTransform;
} // namespace hm

namespace hud {

/// The minimap's patch and bale marks, painted into a picture of their own that the UI draws as
/// one quad on the sliding layer: a frame costs the same for 40 patches as for 4,000, a slide
/// moves that quad only, and a changed mark repaints (and uploads) just the pixels it covers.
class MapMarks : public hm::Graphic {
  public:
    struct Mark {
        glm::vec2 at{0.0f}; ///< lower-left corner, map units from the layer's lower left
        float size = 6.0f;  ///< map units
        bool hollow = true; ///< a square outline a quarter of its size wide, or filled
        hm::Color color = hm::Color::white();
        bool shown = true;
        bool operator==(const Mark&) const = default;
    };
    MapMarks() { raycast_target = false; }

    /// The map units the picture covers from the layer's lower left (marks beyond are cut).
    glm::vec2 extent{300.0f};

    void resize(size_t n, const Mark& fill);
    void set(size_t i, const Mark& mark);
    size_t size() const { return marks_.size(); }
    const Mark& mark(size_t i) const { return marks_[i]; }
    /// The painted marks, one pixel per window pixel (null until first laid out); its bottom
    /// row lies on the layer's lower edge.
    const hm::Texture* picture() const { return picture_.get(); }

    void emit(hm::UiDrawList& list, const glm::vec4& rect, float alpha) const override;
    bool take_look_change() override;

  private:
    /// The mark's pixels on the picture (rows from the top), as floats.
    glm::vec4 pixel_rect(const Mark& m) const;
    void dirty(const Mark& m);
    void paint_all();
    void repaint(const hm::Texture::Region& r);
    void paint(const Mark& m, const hm::Texture::Region& r);
    hm::Texture::Region mark_pixels(const Mark& m) const;
    /// The cells (kCell pixels a side) the mark covers, as x0, y0, x1, y1 cell numbers.
    hm::Texture::Region cells_of(const Mark& m) const;
    void file_marks();

    std::vector<Mark> marks_;
    std::shared_ptr<hm::Texture> picture_;
    float painted_scale_ = 0.0f;
    /// Regions to paint again before the next draw (bounded: past a few, the last grows to hold
    /// the rest).
    static constexpr size_t kMostRegions = 8;
    std::vector<hm::Texture::Region> dirty_;
    bool dirty_all_ = true;
    /// The marks filed by the picture's cells: cell c holds cell_marks_[cell_start_[c] ..
    /// cell_start_[c + 1]); home_ is where each mark was filed.
    static constexpr int kCell = 32;
    int grid_w_ = 0, grid_h_ = 0;
    std::vector<uint32_t> cell_start_;
    std::vector<uint32_t> cell_marks_;
    std::vector<hm::Texture::Region> home_;
    std::vector<uint32_t> found_; ///< the marks a repaint looks at
    bool filed_ = false;
    BaseLook seen_base_;
    float seen_scale_ = 0.0f;
    bool seen_once_ = false;
};

/// The minimap: the field's patches (hollow squares still to do, filled ones done), the bales
/// still to load, the waiting implement until it is attached, the tractor and the arrow's
/// destination, drawn with UI images in a corner. The marks lie on a layer (`content`) that
/// slides to keep the tractor inside the frame; a destination beyond the frame sits at its
/// edge. A patch's mark changes only when the patch is worked (`patch_worked`), and the bale
/// marks only when the bale count moves; each frame moves just the layer and three marks.
class Minimap : public hm::Component {
  public:
    std::vector<hm::GameObject*> tractors;
    std::vector<hm::GameObject*> patches; ///< the level's patches (empty in bale levels)
    std::vector<hm::GameObject*> bales;
    /// The bale counter whose count tells when the bale marks need a look (bale levels).
    const TransportManager* counter = nullptr;
    hm::GameObject* destination_of = nullptr; ///< the "Arrow" (its DirectionArrow's target)
    /// The implement waiting in its area: marked while it stands there (until attached).
    hm::GameObject* implement = nullptr;
    glm::vec2 world_center{0.0f};
    float world_size = 360.0f;
    float map_size = 300.0f;
    float dot_size = 6.0f;
    /// The tractor stays at least this far (map units) inside the frame.
    float margin = 24.0f;
    hm::RectTransform* content = nullptr; ///< the sliding layer the marks lie on
    hm::RectTransform* tractor_dot = nullptr;
    hm::RectTransform* target_dot = nullptr;
    hm::RectTransform* implement_dot = nullptr;
    MapMarks* marks = nullptr; ///< patches first, then bales
    hm::Color todo_color = hm::Color(1.0f, 1.0f, 1.0f);
    hm::Color done_color = hm::Color(0.45f, 0.3f, 0.2f);

    /// Map units on the layer (not clamped to the frame); the frame's bottom-left is 0, 0
    /// while the layer has not slid.
    glm::vec2 to_map(const glm::vec3& world) const;
    /// Patch `index` was worked: its mark turns filled.
    void patch_worked(size_t index);
    /// How far the layer has slid (map units).
    glm::vec2 slide() const { return slide_; }

  protected:
    void on_start() override;
    void on_update() override;

  private:
    void show_patch(size_t index);
    void show_bales();
    glm::vec2 slide_{0.0f};
    int bales_seen_ = -1;
};

} // namespace hud
