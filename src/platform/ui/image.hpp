#pragma once
// A picture (or a plain colour) filling its rectangle; a Filled image shows a part of it by
// its fill amount, which always stays inside 0..1.

#include <memory>

#include "platform/ui/graphic.hpp"

namespace hm {

class Texture;

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

/// A float that keeps itself inside 0..1, used like a plain field (=, +=, -=, reads).
class UnitFloat {
  public:
    constexpr UnitFloat(float v = 1.0f) : v_(clamp(v)) {}
    constexpr UnitFloat& operator=(float v)
    {
        v_ = clamp(v);
        return *this;
    }
    constexpr UnitFloat& operator+=(float d) { return *this = v_ + d; }
    constexpr UnitFloat& operator-=(float d) { return *this = v_ - d; }
    constexpr operator float() const { return v_; }
    constexpr float get() const { return v_; }

  private:
    static constexpr float clamp(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }
    float v_;
};

class Image : public Graphic {
  public:
    Image() = default;
    explicit Image(Color c) { color = c; }

    /// nullptr: a plain rectangle in its colour.
    std::shared_ptr<Texture> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fill_method = FillMethod::Horizontal;
    /// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
    /// 2 top, 3 left.
    int fill_origin = 0;
    bool fill_clockwise = true;
    UnitFloat fill_amount = 1.0f;
    bool preserve_aspect = false;
    /// Canvas units: rounds the corners (plain and sliced images; fills stay square).
    float corner_radius = 0.0f;
    /// Canvas units: a soft dark shadow that far round the image, a little below it.
    float shadow = 0.0f;
    /// Canvas units: > 0 draws only a ring of this width along the edge.
    float outline = 0.0f;
    /// While focused: a ring of this width (canvas units, 0: none) just outside the image.
    float focus_ring = 0.0f;
    Color focus_color = Color::white();

    void set_sprite(std::shared_ptr<Texture> s) { sprite = std::move(s); }

    void emit(UiDrawList& list, const glm::vec4& rect, float alpha) const override;
    bool take_look_change() override;

  private:
    struct Look {
        BaseLook base;
        const Texture* sprite = nullptr;
        int sprite_w = 0;
        int sprite_h = 0;
        ImageType type = ImageType::Simple;
        FillMethod fill_method = FillMethod::Horizontal;
        int fill_origin = 0;
        bool fill_clockwise = true;
        float fill_amount = 0.0f;
        bool preserve_aspect = false;
        float corner_radius = 0.0f;
        float shadow = 0.0f;
        float outline = 0.0f;
        float focus_ring = 0.0f;
        Color focus_color;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    Look seen_;
    bool seen_once_ = false;
};

} // namespace hm
