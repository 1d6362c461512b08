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
// exactly: the fragment stage is a multiply and a mix, what a software rasteriser needs.
// Variants by #define: LIT, TEXTURED, FOG_LINEAR or FOG_EXP and OPAQUE (the fog factor rides in
// the colour's alpha, one varying fewer for the rasteriser to set up per triangle). Static
// batches already in world space (u_baked) take a branch of the vertex stage instead of a
// variant of their own: each program the driver compiles holds about half a megabyte, and a
// vertex costs next to nothing beside the pixels.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
uniform mat4 u_view_proj;
uniform vec4 u_uv_transform;
uniform vec4 u_color;
uniform vec3 u_emission;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_camera_pos;
uniform vec3 u_camera_forward;
uniform vec4 u_fog;
uniform bool u_baked;
out vec4 v_color;
#ifdef TEXTURED
out vec2 v_uv;
#endif
#if (defined(FOG_LINEAR) || defined(FOG_EXP)) && !defined(OPAQUE)
out float v_fog;
#endif
void main()
{
    vec4 world;
    vec3 normal;
    if (u_baked) {
        world = vec4(a_position, 1.0);
        normal = a_normal;
    } else {
        mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
        world = model * vec4(a_position, 1.0);
        normal = normalize(mat3(model) * a_normal);
    }
    vec4 base = u_color * a_color;
#ifdef LIT
    // Wrapped (half-Lambert, squared) diffuse: the shaded side keeps its shape.
    float wrap = dot(normal, u_light_dir) * 0.5 + 0.5;
    base.rgb *= u_ambient + u_light_color * (wrap * wrap);
#endif
#ifdef TEXTURED
    v_uv = a_uv * u_uv_transform.xy + u_uv_transform.zw;
#else
    base.rgb += u_emission;
#endif
    // View depth is affine in the triangle, so anything affine in it interpolates exactly.
    float depth = dot(world.xyz - u_camera_pos, u_camera_forward);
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
layout(location = 0) out vec4 o_color;
uniform sampler2D u_texture;
uniform vec3 u_emission;
uniform vec4 u_fog;
uniform vec3 u_fog_color;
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
#ifdef TEXTURED
    c *= texture(u_texture, v_uv);
    c.rgb += u_emission;
#endif
#if defined(FOG_LINEAR)
    c.rgb = mix(u_fog_color, c.rgb, clamp(fog, 0.0, 1.0));
#elif defined(FOG_EXP)
    c.rgb = mix(u_fog_color, c.rgb, exp(-u_fog.z * fog));
#endif
#ifdef OPAQUE
    c.a = 1.0;
#endif
    o_color = c;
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

GLuint RenderSystem::Impl::compile(const char* vs, const char* fs, const char* defines)
{
    auto stage = [&](GLenum type, const char* body) {
        GLuint s = glCreateShader(type);
        const char* parts[3] = {kGlslPrefix, defines, body};
        glShaderSource(s, 3, parts, nullptr);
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
    return p;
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
    if (variant >= 12) {
        defines += "#define OPAQUE 1\n";
    }
    p.id = compile(kMeshVertex, kMeshFragment, defines.c_str());
    p.view_proj = glGetUniformLocation(p.id, "u_view_proj");
    p.uv_transform = glGetUniformLocation(p.id, "u_uv_transform");
    p.color = glGetUniformLocation(p.id, "u_color");
    p.emission = glGetUniformLocation(p.id, "u_emission");
    p.texture = glGetUniformLocation(p.id, "u_texture");
    p.light_dir = glGetUniformLocation(p.id, "u_light_dir");
    p.light_color = glGetUniformLocation(p.id, "u_light_color");
    p.ambient = glGetUniformLocation(p.id, "u_ambient");
    p.camera_pos = glGetUniformLocation(p.id, "u_camera_pos");
    p.camera_forward = glGetUniformLocation(p.id, "u_camera_forward");
    p.fog = glGetUniformLocation(p.id, "u_fog");
    p.fog_color = glGetUniformLocation(p.id, "u_fog_color");
    p.baked = glGetUniformLocation(p.id, "u_baked");
    glUseProgram(p.id);
    glUniform1i(p.texture, 0);
    p.camera_stamp = 0;
    return p;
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
    p.id = compile(kUiVertex, kUiFragment, defines.c_str());
    p.screen = glGetUniformLocation(p.id, "u_screen");
    p.font_v_scale = glGetUniformLocation(p.id, "u_font_v_scale");
    glUseProgram(p.id);
    glUniform1i(glGetUniformLocation(p.id, "u_image"), 0);
    glUniform1i(glGetUniformLocation(p.id, "u_font"), 1);
    return p;
}

} // namespace hm
