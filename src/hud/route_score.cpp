/*
 * Scores how economically a field is driven: par metres against metres driven, scaled by the share
 * of needed centres the implement has reached. reset comes first, as it builds the grid and the
 * track buffer; start then fixes the zero distance and the first track point. Until finish, step
 * passes positions to sweep, which ticks off centres through the grid, and to sample, which thins
 * the track and finds straight passes.
 */
#include "hud/route_score.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/checked_cast.hpp"

namespace hud {

namespace {

/// A run stays one pass while its way keeps within this of where it began (cos 15 degrees).
constexpr float kStraight = 0.9659f;

} // namespace

void RouteScore::reset(std::vector<glm::vec2> centres, float reach, float par_m, int best_passes,
                       int needed, size_t track_points)
{
    centres_ = std::move(centres);
    swept_.assign(centres_.size(), false);
    // Kept above zero because the cell numbers are divided by it; needed_ gets its minimum for the
    // same reason in percent.
    reach_ = std::max(reach, 0.1f);
    par_ = par_m;
    best_passes_ = best_passes;
    needed_ = std::max(needed, 1);
    capacity_ = std::max<size_t>(track_points, 16);
    glm::vec2 lo{0.0f}, hi{0.0f};
    if (!centres_.empty()) {
        lo = hi = centres_.front();
        for (const glm::vec2& c : centres_) {
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
    }
    lo_ = lo;
    // Cells are one reach wide. A field 25 wide with a reach of 10 gets floor(2.5) + 1 = 3
    // columns, the extra one holding centres on the far edge.
    nx_ = hm::floor_to_int((hi.x - lo.x) / reach_) + 1;
    nz_ = hm::floor_to_int((hi.y - lo.y) / reach_) + 1;
    cells_.assign(static_cast<size_t>(nx_ * nz_), {});
    for (size_t i = 0; i < centres_.size(); ++i) {
        const int cx = cell_of(centres_[i].x, lo.x), cz = cell_of(centres_[i].y, lo.y);
        cells_[static_cast<size_t>(cz * nx_ + cx)].push_back(static_cast<int>(i));
    }
    started_ = finished_ = false;
    start_distance_ = driven_ = 0.0f;
    swept_count_ = 0;
    track_.clear();
    track_.reserve(capacity_);
    sample_step_ = 1.0f;
    run_dir_ = glm::vec2(0.0f);
    run_m_ = pass_m_ = 0.0f;
    run_counted_ = false;
    passes_ = 0;
    working_ = false;
}

int RouteScore::cell_of(float v, float lo) const
{
    // A tractor flung off the world must not overflow the cell: the callers clamp to the field.
    return hm::floor_to_int((v - lo) / reach_);
}

void RouteScore::start(float distance, glm::vec2 tractor)
{
    if (started_) {
        return;
    }
    started_ = true;
    start_distance_ = distance;
    track_.push_back(tractor);
}

void RouteScore::finish()
{
    finished_ = true;
}

float RouteScore::turn_m() const
{
    // Pass metres are summed from straight stretches between samples, not from the reported
    // distance, so the difference is held at zero or more.
    return std::max(0.0f, driven_ - pass_m_);
}

int RouteScore::percent() const
{
    if (!started_ || driven_ <= 0.0f || par_ <= 0.0f) {
        return 0;
    }
    const float share =
        std::min(1.0f, static_cast<float>(swept_count_) / static_cast<float>(needed_));
    // With par 900, 80 of 100 needed centres swept and 1200 driven, this gives 100 * 900 * 0.8 /
    // 1200 = 60.
    const float score = 100.0f * par_ * share / std::max(driven_, 1.0f);
    return std::clamp(hm::round_to_int(score), 0, 100);
}

void RouteScore::sweep(glm::vec2 at)
{
    // Only cells under the square around the circle can hold a centre within reach. Well outside
    // the field the clamped range is empty and the loops do not run.
    const int x0 = std::max(0, cell_of(at.x - reach_, lo_.x));
    const int x1 = std::min(nx_ - 1, cell_of(at.x + reach_, lo_.x));
    const int z0 = std::max(0, cell_of(at.y - reach_, lo_.y));
    const int z1 = std::min(nz_ - 1, cell_of(at.y + reach_, lo_.y));
    const float r2 = reach_ * reach_;
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            for (int i : cells_[static_cast<size_t>(z * nx_ + x)]) {
                const glm::vec2 d = centres_[static_cast<size_t>(i)] - at;
                if (!swept_[static_cast<size_t>(i)] && glm::dot(d, d) <= r2) {
                    swept_[static_cast<size_t>(i)] = true;
                    ++swept_count_;
                }
            }
        }
    }
}

void RouteScore::sample(glm::vec2 tractor)
{
    const glm::vec2 seg = tractor - track_.back();
    const float len = glm::length(seg);
    // Measured from the last kept point, so short moves add up until they make a full step.
    if (len < sample_step_) {
        return;
    }
    const glm::vec2 dir = seg / len;
    // Compared with the run's first stretch, not the previous one, so a gentle curve also ends the
    // run in time.
    if (run_m_ <= 0.0f || glm::dot(dir, run_dir_) < kStraight) {
        // A new straight run begins with this stretch.
        run_dir_ = dir;
        run_m_ = 0.0f;
        run_counted_ = false;
    }
    run_m_ += len;
    if (run_counted_) {
        pass_m_ += len;
    } else if (working_ && run_m_ >= kPassMetres) {
        run_counted_ = true;
        ++passes_;
        // The whole run so far is credited when it qualifies, including metres driven before the
        // implement was working; later stretches are added one by one above.
        pass_m_ += run_m_;
    }
    if (track_.size() == capacity_) {
        // Full: keep every other point and sample half as often from now on.
        size_t kept = 0;
        // Points 0, 2, 4 and so on stay, so 16 become 8 that still span the way driven, and the
        // buffer never outgrows its capacity.
        for (size_t i = 0; i < track_.size(); i += 2) {
            track_[kept++] = track_[i];
        }
        track_.resize(kept);
        sample_step_ *= 2.0f;
    }
    track_.push_back(tractor);
}

void RouteScore::step(float distance, glm::vec2 tractor, bool working, glm::vec2 implement)
{
    if (!started_ || finished_) {
        return;
    }
    driven_ = distance - start_distance_;
    working_ = working;
    if (working) {
        sweep(implement);
    }
    sample(tractor);
}

} // namespace hud
