#pragma once
// The route score of a field run: the distance driven from the first worked patch to the
// finish against the field's par distance, as a percentage (100: par). It counts the ground
// the implement really swept, a band of one reach on either side of its track whichever way it
// drives, not the patches its trigger touched: the trigger reaches furthest across a patch's
// diagonal, so a route driven at an angle to the field works more patches per metre than it
// sweeps, and would otherwise beat par without working the ground.

#include <vector>

#include <glm/vec2.hpp>

namespace hud {

class RouteScore {
  public:
    /// A new run over a field of these patch centres; a patch counts as swept once the
    /// implement's centre comes within `reach` of it. `needed` is how many patches finish the
    /// field. Makes room for the track, so the run takes nothing more from the heap.
    void reset(std::vector<glm::vec2> centres, float reach, float par_m, int best_passes,
               int needed, size_t track_points = 2048);
    /// The first patch was worked with this much driven in all: the route starts here.
    void start(float distance, glm::vec2 tractor);
    bool started() const { return started_; }
    /// One frame of the run: the distance driven in all, where the tractor is, whether its
    /// implement works and where the implement's centre is. Nothing counts before start or
    /// after finish.
    void step(float distance, glm::vec2 tractor, bool working, glm::vec2 implement);
    /// The field is finished: the figures stay as they are now.
    void finish();
    bool finished() const { return finished_; }

    float driven_m() const { return driven_; }
    float par_m() const { return par_; }
    /// Straight working runs of at least kPassMetres.
    int passes() const { return passes_; }
    int best_passes() const { return best_passes_; }
    /// What was driven outside the passes: the turns.
    float turn_m() const;
    int swept() const { return swept_count_; }
    /// par x (swept share of what finishes the field, at most 1) / driven, 0..100.
    int percent() const;
    /// The tractor's way from the start, a point about every metre (further apart on a long
    /// run, where the track is thinned to fit its room).
    const std::vector<glm::vec2>& track() const { return track_; }

    static constexpr float kPassMetres = 6.0f;

  private:
    void sweep(glm::vec2 implement);
    void sample(glm::vec2 tractor);
    int cell_of(float v, float lo) const;

    std::vector<glm::vec2> centres_;
    std::vector<bool> swept_;
    /// Patch indices by square cells of side `reach_` over the field's box.
    std::vector<std::vector<int>> cells_;
    glm::vec2 lo_{0.0f};
    int nx_ = 0;
    int nz_ = 0;
    float reach_ = 3.8f;
    float par_ = 0.0f;
    int best_passes_ = 0;
    int needed_ = 0;
    size_t capacity_ = 0;

    bool started_ = false;
    bool finished_ = false;
    float start_distance_ = 0.0f;
    float driven_ = 0.0f;
    int swept_count_ = 0;
    std::vector<glm::vec2> track_;
    float sample_step_ = 1.0f;
    // The straight run being driven: its way, length, and whether it counted as a pass.
    glm::vec2 run_dir_{0.0f};
    float run_m_ = 0.0f;
    bool run_counted_ = false;
    float pass_m_ = 0.0f; ///< counted runs' lengths, the current one included
    int passes_ = 0;
    bool working_ = false;
};

} // namespace hud
