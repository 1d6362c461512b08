// Shader sources and the program variants compiled from them on first use.
#include "platform/render/internal/render_impl.hpp"

#include <string>

namespace hm {

using namespace render_detail;

namespace {

// Shaders are written against GLSL 330 core with nothing ES 3.0 lacks, so the browser's WebGL2
// (GLSL ES 3.00) takes the same sources after its own first line; ES wants the floats'
// precision named.
#if defined(__EMSCRIPTEN__)
constexpr const char* kGlslPrefix = "#version 300 es\nprecision highp float;\n";
#else
constexpr const char* kGlslPrefix = "#version 330 core\n";
#endif

// Lighting is worked out per vertex (the models are low-poly and mostly flat-faced, so this
// matches per-pixel shading on their faces) and fog from the view depth, which interpolates
// exactly: the fragment stage is a multiply and a mix, what a software rasteriser needs. The
// shadow map's coordinates come from an orthographic projection, affine too, so they are worked
// out per vertex as well and the fragment stage only samples. Variants by #define: LIT,
// TEXTURED, FOG_LINEAR or FOG_EXP, OPAQUE (the fog factor rides in the colour's alpha, one
// varying fewer for the rasteriser to set up per triangle) and SHADOW_LOW or SHADOW_HIGH.
// Everything the frame shares stands in one uniform block, set once a camera; a draw sets only
// its material. Instances come in attributes 4-7; a mesh already in world space (a baked batch,
// particles) has them switched off and reads their constant value, the identity.
constexpr const char* kFrameBlock = R"(
layout(std140) uniform Frame {
    mat4 u_view_proj;
    mat4 u_shadow_matrix;  // world to the map this frame reads (uv and depth, 0..1)
    mat4 u_light_view_proj; // the same for the map this frame draws
    mat4 u_inverse_view_proj;
    vec4 u_camera_pos;     // w: shadows on
    vec4 u_camera_forward; // w: a shadow map texel in its uv units
    vec4 u_light_dir;      // towards the sun
    vec4 u_light_color;
    vec4 u_sky_ambient;
    vec4 u_ground_ambient;
    vec4 u_fog;            // start, end, density, mode
    vec4 u_fog_color;
    vec4 u_sky_zenith;
    vec4 u_sky_horizon;
};
)";

constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
uniform vec4 u_material[3];
out vec4 v_color;
#ifdef TEXTURED
out vec2 v_uv;
#endif
#if (defined(FOG_LINEAR) || defined(FOG_EXP)) && !defined(OPAQUE)
out float v_fog;
#endif
#if defined(LIT) && (defined(SHADOW_LOW) || defined(SHADOW_HIGH))
#define SHADOWED 1
out vec3 v_sun;
out vec3 v_shadow;
#endif
void main()
{
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_position, 1.0);
    vec3 normal = normalize(mat3(model) * a_normal);
    vec4 base = u_material[0] * a_color;
#ifdef LIT
    // Wrapped (half-Lambert, squared) diffuse: the shaded side keeps its shape. The ambient
    // comes from the sky above and the ground below, so faces turned down are not flat grey.
    float wrap = dot(normal, u_light_dir.xyz) * 0.5 + 0.5;
    vec3 ambient = mix(u_ground_ambient.rgb, u_sky_ambient.rgb, normal.y * 0.5 + 0.5);
    vec3 sun = u_light_color.rgb * (wrap * wrap);
#ifdef SHADOWED
    v_sun = base.rgb * sun * u_camera_pos.w;
    base.rgb *= ambient + sun * (1.0 - u_camera_pos.w);
    // Pushed off the surface along its normal about two texels, against acne on faces the
    // sun grazes.
    vec4 lifted = vec4(world.xyz + normal * 0.14, 1.0);
    v_shadow = (u_shadow_matrix * lifted).xyz;
#else
    base.rgb *= ambient + sun;
#endif
#endif
#ifdef TEXTURED
    v_uv = a_uv * u_material[2].xy + u_material[2].zw;
#else
    base.rgb += u_material[1].rgb;
#endif
    // View depth is affine in the triangle, so anything affine in it interpolates exactly.
    float depth = dot(world.xyz - u_camera_pos.xyz, u_camera_forward.xyz);
    float fog = 1.0;
#if defined(FOG_LINEAR)
    fog = (u_fog.y - depth) / max(u_fog.y - u_fog.x, 0.0001);
#elif defined(FOG_EXP)
    fog = max(depth, 0.0);
#endif
#if defined(OPAQUE)
    base.a = fog;
#elif defined(FOG_LINEAR) || defined(FOG_EXP)
    v_fog = fog;
#endif
    v_color = base;
    gl_Position = u_view_proj * world;
}
)";

constexpr const char* kMeshFragment = R"(
in vec4 v_color;
#ifdef TEXTURED
in vec2 v_uv;
#endif
#if (defined(FOG_LINEAR) || defined(FOG_EXP)) && !defined(OPAQUE)
in float v_fog;
#endif
#if defined(LIT) && (defined(SHADOW_LOW) || defined(SHADOW_HIGH))
#define SHADOWED 1
in vec3 v_sun;
in vec3 v_shadow;
uniform highp sampler2DShadow u_shadow_map;
#endif
layout(location = 0) out vec4 o_color;
uniform sampler2D u_texture;
uniform vec4 u_material[3];
#ifdef SHADOWED
// 1 lit, 0 in shadow; outside the map everything is lit, faded over its last tenth so the
// edge of the shadowed square never shows as a line.
float sunlight()
{
    vec3 p = v_shadow;
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float inside = clamp(min(edge.x, edge.y) * 10.0, 0.0, 1.0);
    if (inside <= 0.0) {
        return 1.0;
    }
#ifdef SHADOW_HIGH
    // Four samples half a texel apart, each filtered between its four texels by the sampler.
    float t = u_camera_forward.w * 0.5;
    float s = texture(u_shadow_map, vec3(p.xy + vec2(-t, -t), p.z)) +
              texture(u_shadow_map, vec3(p.xy + vec2(t, -t), p.z)) +
              texture(u_shadow_map, vec3(p.xy + vec2(-t, t), p.z)) +
              texture(u_shadow_map, vec3(p.xy + vec2(t, t), p.z));
    s *= 0.25;
#else
    float s = texture(u_shadow_map, p);
#endif
    return mix(1.0, s, inside);
}
#endif
void main()
{
#ifdef OPAQUE
    vec4 c = vec4(v_color.rgb, 1.0);
    float fog = v_color.a;
#else
    vec4 c = v_color;
#if defined(FOG_LINEAR) || defined(FOG_EXP)
    float fog = v_fog;
#endif
#endif
#ifdef SHADOWED
    c.rgb += v_sun * sunlight();
#endif
#ifdef TEXTURED
    c *= texture(u_texture, v_uv);
    c.rgb += u_material[1].rgb;
#endif
#if defined(FOG_LINEAR)
    c.rgb = mix(u_fog_color.rgb, c.rgb, clamp(fog, 0.0, 1.0));
#elif defined(FOG_EXP)
    c.rgb = mix(u_fog_color.rgb, c.rgb, exp(-u_fog.z * fog));
#endif
#ifdef OPAQUE
    c.a = 1.0;
#endif
    o_color = c;
}
)";

// The shadow map holds depth alone: the fragment stage writes nothing.
constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
void main()
{
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    gl_Position = u_light_view_proj * (model * vec4(a_position, 1.0)) * vec4(2.0, 2.0, 2.0, 1.0) -
                  vec4(1.0, 1.0, 1.0, 0.0);
}
)";

constexpr const char* kShadowFragment = R"(
void main()
{
}
)";

// The sky: a band from the top of the screen down to just under the horizon (whose height at
// the screen's left and right edges ride in the w of the two sky colours), at the far plane,
// drawn after the opaque meshes. Kept to the part over the horizon, it costs the rasteriser the
// pixels where sky can show and not the whole screen again. Its colour goes from the haze at the
// horizon to the zenith's, by the height of the view ray.
constexpr const char* kSkyVertex = R"(
out vec3 v_ray;
void main()
{
    // A strip of (-1, left), (-1, 1), (1, right), (1, 1): clockwise, the front faces' winding.
    float x = (gl_VertexID & 2) != 0 ? 1.0 : -1.0;
    float y = (gl_VertexID & 1) != 0 ? 1.0 : (x < 0.0 ? u_sky_zenith.w : u_sky_horizon.w);
    vec4 far = u_inverse_view_proj * vec4(x, y, 1.0, 1.0);
    v_ray = far.xyz / far.w - u_camera_pos.xyz;
    gl_Position = vec4(x, y, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec3 v_ray;
layout(location = 0) out vec4 o_color;
void main()
{
    float up = normalize(v_ray).y;
    float t = clamp(up * 2.2, 0.0, 1.0);
    vec3 c = mix(u_sky_horizon.rgb, u_sky_zenith.rgb, sqrt(t));
    // Below the horizon (past the ground's edge) the haze thickens towards the ground's ambient.
    c = mix(c, mix(u_sky_horizon.rgb, u_ground_ambient.rgb, 0.35), clamp(-up * 4.0, 0.0, 1.0));
    o_color = vec4(c, 1.0);
}
)";

// The UI's programs by what a run of its vertices needs: IMAGE and GLYPH sample a texture,
// ROUNDED measures the distance to a rounded edge. A software rasteriser runs every branch of a
// shader for every pixel, so a plain panel must not pay for samples and shapes it lacks.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_kind;
layout(location = 4) in vec4 a_shape;
layout(location = 5) in vec3 a_round;
uniform vec2 u_screen;
out vec4 v_color;
#if defined(IMAGE) || defined(GLYPH)
out vec2 v_uv;
#endif
#if defined(IMAGE) || defined(GLYPH)
out float v_kind;
#endif
#ifdef ROUNDED
out vec4 v_shape;
out vec3 v_round;
#endif
void main()
{
    v_color = a_color;
#if defined(IMAGE) || defined(GLYPH)
    v_uv = a_uv;
    v_kind = a_kind;
#endif
#ifdef ROUNDED
    v_shape = a_shape;
    v_round = a_round;
#endif
    gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFragment = R"(
in vec4 v_color;
#if defined(IMAGE) || defined(GLYPH)
in vec2 v_uv;
#endif
#if defined(IMAGE) || defined(GLYPH)
in float v_kind;
#endif
#ifdef ROUNDED
in vec4 v_shape;
in vec3 v_round;
#endif
layout(location = 0) out vec4 o_color;
uniform sampler2D u_image;
uniform sampler2D u_font;
// Glyph uvs are measured in the font's square atlas, of which the texture holds the first rows:
// v is scaled by their ratio, a power of two, so it lands on the same texels exactly.
uniform float u_font_v_scale;
// Signed distance from a rounded rectangle's edge (negative inside).
float rounded_box(vec2 p, vec2 half_size, float radius)
{
    vec2 q = abs(p) - half_size + radius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}
void main()
{
    vec4 c = v_color;
#ifdef GLYPH
    if (v_kind > 1.5) {
        c.a *= texture(u_font, vec2(v_uv.x, v_uv.y * u_font_v_scale)).r;
    }
#endif
#ifdef IMAGE
    if (v_kind > 0.5 && v_kind < 1.5) {
        c *= texture(u_image, v_uv);
    }
#endif
#ifdef ROUNDED
    if (v_round.x >= 0.0) {
        float radius = min(v_round.x, min(v_shape.z, v_shape.w));
        float d = rounded_box(v_shape.xy, v_shape.zw, radius);
        if (v_round.z > 0.0) {
            d = abs(d + v_round.z * 0.5) - v_round.z * 0.5; // a ring inside the edge
        }
        // A crisp edge still fades over one pixel, so corners are smooth.
        float soft = max(v_round.y, 0.5);
        c.a *= 1.0 - smoothstep(-soft, soft, d);
    }
#endif
    o_color = c;
}
)";

} // namespace

GLuint RenderSystem::Impl::compile(const char* vs, const char* fs, const char* defines,
                                   bool with_frame)
{
    auto stage = [&](GLenum type, const char* body) {
        GLuint s = glCreateShader(type);
        const char* parts[4] = {kGlslPrefix, defines, with_frame ? kFrameBlock : "", body};
        glShaderSource(s, 4, parts, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char info[2048];
            glGetShaderInfoLog(s, sizeof info, nullptr, info);
            log_line(std::string("Render: shader error: ") + info);
        }
        return s;
    };
    GLuint v = stage(GL_VERTEX_SHADER, vs);
    GLuint f = stage(GL_FRAGMENT_SHADER, fs);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048];
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        log_line(std::string("Render: shader link error: ") + info);
    }
    glDeleteShader(v);
    glDeleteShader(f);
    if (with_frame) {
        const GLuint block = glGetUniformBlockIndex(p, "Frame");
        if (block != GL_INVALID_INDEX) {
            glUniformBlockBinding(p, block, kFrameBinding);
        }
    }
    return p;
}

int RenderSystem::Impl::variant_of(const Material& m) const
{
    return ((m.unlit() ? 0 : 1) | (m.main_texture ? 2 : 0)) + static_cast<int>(fog.w) * 4 +
           (m.transparent() ? 0 : 12) +
           (shadows_this_frame && !m.unlit() ? static_cast<int>(shadow_quality) * 24 : 0);
}

RenderSystem::Impl::Program& RenderSystem::Impl::program(int variant)
{
    Program& p = programs[variant];
    if (p.id) {
        return p;
    }
    std::string defines;
    const int fog_mode = (variant % 12) / 4;
    if (fog_mode == 1) {
        defines += "#define FOG_LINEAR 1\n";
    } else if (fog_mode == 2) {
        defines += "#define FOG_EXP 1\n";
    }
    if (variant & 1) {
        defines += "#define LIT 1\n";
    }
    if (variant & 2) {
        defines += "#define TEXTURED 1\n";
    }
    if (variant % 24 >= 12) {
        defines += "#define OPAQUE 1\n";
    }
    if (variant / 24 == 1) {
        defines += "#define SHADOW_LOW 1\n";
    } else if (variant / 24 == 2) {
        defines += "#define SHADOW_HIGH 1\n";
    }
    p.id = compile(kMeshVertex, kMeshFragment, defines.c_str(), true);
    p.material = glGetUniformLocation(p.id, "u_material");
    p.material_known = false;
    use_program(p.id);
    glUniform1i(glGetUniformLocation(p.id, "u_texture"), 0);
    if (const GLint shadow = glGetUniformLocation(p.id, "u_shadow_map"); shadow >= 0) {
        glUniform1i(shadow, 1);
    }
    return p;
}

GLuint RenderSystem::Impl::shadow_program_id()
{
    if (!shadow_program) {
        shadow_program = compile(kShadowVertex, kShadowFragment, "", true);
    }
    return shadow_program;
}

GLuint RenderSystem::Impl::sky_program_id()
{
    if (!sky_program) {
        sky_program = compile(kSkyVertex, kSkyFragment, "", true);
    }
    return sky_program;
}

RenderSystem::Impl::UiProgram& RenderSystem::Impl::ui_program_for(unsigned features)
{
    UiProgram& p = ui_programs[features % kUiVariants];
    if (p.id) {
        return p;
    }
    std::string defines;
    if (features & kUiImage) {
        defines += "#define IMAGE 1\n";
    }
    if (features & kUiGlyph) {
        defines += "#define GLYPH 1\n";
    }
    if (features & kUiRounded) {
        defines += "#define ROUNDED 1\n";
    }
    p.id = compile(kUiVertex, kUiFragment, defines.c_str(), false);
    p.screen = glGetUniformLocation(p.id, "u_screen");
    p.font_v_scale = glGetUniformLocation(p.id, "u_font_v_scale");
    use_program(p.id);
    glUniform1i(glGetUniformLocation(p.id, "u_image"), 0);
    glUniform1i(glGetUniformLocation(p.id, "u_font"), 1);
    return p;
}

} // namespace hm
