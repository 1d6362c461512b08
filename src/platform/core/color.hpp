/*
 * Gives the engine one small value type for colours, opaque white by default, which takes
 * art-table bytes in and hands a glm vector out.
 */
#pragma once
// Colour with straight (not premultiplied) alpha, components 0..1.

#include <glm/vec4.hpp>

namespace hm {

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    /// From 0..255 components, as colours are written in art tables.
    static constexpr Color rgb8(int r, int g, int b, int a = 255)
    {
        // No clamping: 255 maps to exactly 1.0 and 51 to 0.2, but 510 would give 2.0.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    glm::vec4 vec4() const { return {r, g, b, a}; }

    // Compares the floats exactly, so rgb8(255, 0, 0) equals red().
    friend constexpr bool operator==(const Color&, const Color&) = default;

    static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
};

} // namespace hm
