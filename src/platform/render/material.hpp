#pragma once
// Materials: a shader by name, a colour, a main texture with offset and scale, emission.
// Shaders: "Standard" (lit, soft wrap shading, fog), "Unlit" (any name starting "Unlit"),
// and transparent blending when the name holds "Transparent" or "Fade" or the colour's alpha
// is below 1. An unknown name falls back to "Standard" with a log line.

#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "platform/core/color.hpp"
#include "platform/render/texture.hpp"

namespace hm {

class Material {
  public:
    Material() = default;
    explicit Material(Color c) : color(c) {}

    /// What the scene calls it ("" when unnamed); for tests and diagnostics only.
    std::string name;
    Color color = Color::white();
    std::shared_ptr<Texture> main_texture;
    /// Added after lighting (glow of pickups, lit windows).
    Color emission = Color::black();
    /// Lower draws first among transparent materials; opaque ones ignore it.
    int render_queue = 2000;

    /// A material of a named shader, white.
    static std::shared_ptr<Material> from_shader(std::string_view name);
    /// A "Standard" material of one colour.
    static std::shared_ptr<Material> colored(Color c);
    /// A copy (what MeshRenderer::get_material makes for its own use).
    std::shared_ptr<Material> clone() const { return std::make_shared<Material>(*this); }

    /// Offset of a texture property; only "_MainTex" exists, others are ignored (log line).
    void set_texture_offset(std::string_view prop, glm::vec2 offset);
    glm::vec2 texture_offset(std::string_view prop) const;
    void set_texture_scale(std::string_view prop, glm::vec2 scale);
    glm::vec2 texture_scale(std::string_view prop) const;
    glm::vec2 main_texture_offset() const { return offset_; }
    glm::vec2 main_texture_scale() const { return scale_; }

    const std::string& shader_name() const { return shader_name_; }
    /// Sets the shader's name and what it asks for, read once here rather than at every draw.
    void set_shader_name(std::string_view name);

    bool unlit() const { return shader_unlit_; }
    bool transparent() const { return color.a < 0.999f || shader_blends_ || render_queue >= 3000; }

  private:
    std::string shader_name_ = "Standard";
    bool shader_unlit_ = false;
    bool shader_blends_ = false;
    glm::vec2 offset_{0.0f};
    glm::vec2 scale_{1.0f};
};

} // namespace hm
