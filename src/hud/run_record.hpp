#pragma once
// The record of the run the success dialog reports: a picture of the field, the time, the
// distance driven and the share of passes over ground already worked; and the speedometer.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "hud/route_score.hpp"
#include "platform/core/color.hpp"
#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

class BtnsController;
class Manager;

namespace hm {
class Image;
class Text;
} // namespace hm

namespace hud {

class FieldGuide;
class MapMarks;

/// Which patch of a field grid a point lies on: the patches' positions in world space, all of
/// one size. -1 when the point is on none.
int patch_at(const std::vector<glm::vec3>& centres, float patch_size, const glm::vec3& point);

/// Counts the patches an implement's centre enters while working, and how many of them had
/// been worked on an earlier pass. A patch the implement's front works on the way in is
/// worked only a few metres before the centre reaches it, so a patch counts as overlapped
/// when it was worked more than `fresh_distance` of driving before the visit began.
class OverlapCounter {
  public:
    void reset(std::vector<glm::vec3> centres, float patch_size);
    /// Patch `index` was worked, at this distance driven (later reports of it count nothing).
    void worked(size_t index, float distance);
    /// One frame: the distance driven so far, whether the implement works now, and where its
    /// centre is.
    void step(float distance, bool working, const glm::vec3& implement);
    int passes() const { return passes_; }
    int overlaps() const { return overlaps_; }
    /// Share of passes over ground already worked, 0..100 (0 with no passes).
    int percent() const;

    float fresh_distance = 4.0f;

  private:
    /// patch_at over the patches near the point only: a big field costs what a small one does.
    int cell_at(const glm::vec3& point) const;
    static int64_t bucket_key(int x, int z)
    {
        return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(z);
    }
    int bucket_of(float v) const;

    std::vector<glm::vec3> centres_;
    std::vector<float> worked_at_; ///< distance when first seen worked; < 0 while to do
    /// Patch indices by the square of patch_size_ their centre lies in.
    std::unordered_map<int64_t, std::vector<int>> buckets_;
    float patch_size_ = 4.0f;
    int current_ = -1;
    int passes_ = 0;
    int overlaps_ = 0;
};

/// Speed in km/h of the active tractor, and the time, distance and overlap record of the run,
/// shown with a picture of the field when the success dialog opens.
class RunRecord : public hm::Component {
  public:
    /// A patch left undone, in the picture and in its key.
    static constexpr hm::Color kMissedColor = hm::Color(0.6f, 0.5f, 0.4f);
    std::vector<hm::GameObject*> tractors;
    /// The level's implement as mounted on each tractor (same order); null in bale levels.
    std::vector<hm::GameObject*> implements;
    /// The implement's raise and lower control (lowered = working); may be null.
    BtnsController* updown = nullptr;
    std::vector<hm::GameObject*> patches;
    float patch_size = 4.0f;
    hm::Text* speed_text = nullptr;
    hm::Text* summary_text = nullptr; ///< filled when its dialog is shown
    hm::GameObject* success_dialog = nullptr;
    /// One picture cell per patch (same order), coloured when the dialog is shown.
    std::vector<hm::Image*> picture;
    hm::Color worked_color = hm::Color(0.9f, 0.8f, 0.3f);
    hm::Color todo_color = kMissedColor;
    float seconds = 0.0f;
    float distance = 0.0f;
    OverlapCounter overlap;

    /// Field levels: the guide whose plan sets the par, the field (its finish ends the route),
    /// the level (for its best score) and the result's route line.
    const FieldGuide* guide = nullptr;
    const Manager* field = nullptr;
    int level = 0;
    hm::Text* route_text = nullptr;
    /// The track over the field's picture: one mark per point, and where the field's centre
    /// lies on the picture and its units per metre.
    MapMarks* track_marks = nullptr;
    glm::vec2 picture_centre{0.0f};
    float picture_scale = 1.0f;
    glm::vec2 field_centre{0.0f};
    RouteScore route;

    /// "Route 92% of par 950 m   Passes 10 (best 9)   Turns 120 m".
    std::string route_summary() const;

    /// "Time 1:05   Distance 420 m   Overlap 7%" (no overlap in bale levels).
    std::string summary() const;
    /// Patch `index` (in `patches`) was worked: told by the field, so no frame looks at every
    /// patch. Counted at the next running frame, with the distance driven by then.
    void patch_worked(size_t index);

  protected:
    void on_start() override;
    void on_update() override;

  private:
    void show_picture();
    void show_route();
    glm::vec3 last_{0.0f};
    bool has_last_ = false;
    bool reported_ = false;
    std::vector<size_t> newly_worked_; ///< reported since the last running frame
};

} // namespace hud
