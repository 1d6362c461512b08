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
#include "platform/ui/graphic.hpp"

class TransportManager;

namespace hm {
class Image;
class RectTransform;
class Texture;
} // namespace hm

namespace hud {

/// The minimap's patch and bale marks: one graphic drawing a square per mark on the sliding
/// layer it fills, so the UI looks at one object instead of one per patch, and draws the marks
/// again only when one of them changed or the layer moved.
class MapMarks : public hm::Graphic {
  public:
    struct Mark {
        glm::vec2 at{0.0f}; ///< lower-left corner, map units from the layer's lower left
        float size = 6.0f;  ///< map units
        std::shared_ptr<hm::Texture> sprite;
        hm::Color color = hm::Color::white();
        bool shown = true;
    };
    MapMarks() { raycast_target = false; }

    void resize(size_t n, const Mark& fill);
    void set(size_t i, const Mark& mark);
    size_t size() const { return marks_.size(); }
    const Mark& mark(size_t i) const { return marks_[i]; }

    void emit(hm::UiDrawList& list, const glm::vec4& rect, float alpha) const override;
    bool take_look_change() override;

  private:
    std::vector<Mark> marks_;
    uint64_t version_ = 0;      ///< counts changes of the marks
    uint64_t seen_version_ = 0; ///< when take_look_change last looked
    BaseLook seen_base_;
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
