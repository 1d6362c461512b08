/*
 * Turns a shader name into the flags a material is drawn by, and keeps one offset and scale for
 * its texture. from_shader checks the name first and falls back to "Standard", while
 * set_shader_name stores whatever it is given and works out both flags from it. Other property
 * names leave the material unchanged.
 */
#include "platform/render/material.hpp"

#include "platform/core/engine.hpp"

namespace hm {

namespace {

constexpr std::string_view kMainTex = "_MainTex";

bool known_shader(std::string_view name)
{
    // Matching is case-sensitive. "Transparent" and "Fade" count anywhere in the name, the family
    // names only at its start.
    return name == "Standard" || name.starts_with("Unlit") ||
           name.find("Transparent") != std::string_view::npos ||
           name.find("Fade") != std::string_view::npos || name.starts_with("Legacy Shaders") ||
           name.starts_with("Mobile") || name == "Diffuse" || name.starts_with("Particles") ||
           name.starts_with("UI");
}

void note(std::string_view what)
{
    // With no engine running the message is dropped, so materials can be made before one exists.
    if (Engine* e = Engine::current_or_null()) {
        e->log().line(std::string(what));
    }
}

} // namespace

std::shared_ptr<Material> Material::from_shader(std::string_view name)
{
    auto m = std::make_shared<Material>();
    if (known_shader(name)) {
        m->set_shader_name(name);
    } else {
        note("Material: no shader \"" + std::string(name) + "\", drawing it with \"Standard\"");
        m->set_shader_name("Standard");
    }
    return m;
}

std::shared_ptr<Material> Material::colored(Color c)
{
    return std::make_shared<Material>(c);
}

void Material::set_texture_offset(std::string_view prop, glm::vec2 offset)
{
    if (prop == kMainTex) {
        offset_ = offset;
    } else {
        note("Material: no texture property \"" + std::string(prop) + "\" (only \"_MainTex\")");
    }
}

glm::vec2 Material::texture_offset(std::string_view prop) const
{
    // An unknown property reads as no offset, without a log line.
    return prop == kMainTex ? offset_ : glm::vec2(0.0f);
}

void Material::set_texture_scale(std::string_view prop, glm::vec2 scale)
{
    if (prop == kMainTex) {
        scale_ = scale;
    } else {
        note("Material: no texture property \"" + std::string(prop) + "\" (only \"_MainTex\")");
    }
}

glm::vec2 Material::texture_scale(std::string_view prop) const
{
    return prop == kMainTex ? scale_ : glm::vec2(1.0f);
}

void Material::set_shader_name(std::string_view name)
{
    shader_name_ = std::string(name);
    // The two flags are independent: "Unlit/Transparent" and "Particles/Additive" set both,
    // "Legacy Shaders/Transparent/Diffuse" only blends.
    shader_unlit_ =
        name.starts_with("Unlit") || name.starts_with("UI") || name.starts_with("Particles");
    shader_blends_ = name.find("Transparent") != std::string_view::npos ||
                     name.find("Fade") != std::string_view::npos || name.starts_with("Particles");
}

} // namespace hm
