#include "engine/backend/sdl/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/backend/sdl/gl_functions.h"
#include "engine/backend/sdl/meshes.h"
#include "engine/backend/sdl/mipmaps.h"
#include "engine/backend/sdl/static_light.h"
#include "engine/backend/sdl/text_atlas.h"
#include "engine/backend/sdl/text_raster.h"
#include "engine/backend/sdl/ui_layers.h"
#include "engine/log.h"
#include "engine/small_sort.h"

#ifndef ZB_FONT_FILE
#define ZB_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace engine {

namespace {

// The shader bodies are valid GLSL 3.30 core and GLSL ES 3.00; only this line differs.
constexpr const char* kDesktopHeader = "#version 330 core\n";
constexpr const char* kEsHeader = "#version 300 es\n";

// The sun and the haze, one piece of code for every program that lights meshes: the level's
// own faces and the units must not drift apart in how they are lit.
constexpr const char* kSunAndFog = R"(
uniform vec4 u_light[2];  // to the light (w: ambient), light colour
uniform vec4 u_fog[2];    // fog colour; x: where it starts, y: 1 / its depth (0: no fog)
// Ambient plus the sun's share on a face whose unit normal is `n`.
vec3 sun_light(vec3 n) {
    float diffuse = max(dot(n, u_light[0].xyz), 0.0);
    return vec3(u_light[0].w) + (1.0 - u_light[0].w) * diffuse * u_light[1].rgb;
}
// The fog's share of a vertex, held to 0..1 at each pixel, not at the vertices: a long wall
// running into the haze then looks the same however its faces are cut.
float fog_share(vec4 clip_position) {
    return (clip_position.w - u_fog[1].x) * u_fog[1].y;
}
)";

// Lit per vertex: the level is boxes, whose faces are flat, and llvmpipe pays for every
// instruction of the fragment shader at every pixel. One uniform upload a draw (`u_draw`):
// model-view-projection (0-3), the normal matrix (4-6; w: lit, uv scale), the colour (7).
// Merged level geometry brings colour and lit per vertex; the unit meshes leave those
// attributes at 1.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_colour;
layout(location = 4) in float a_lit;
uniform vec4 u_draw[8];
out vec2 v_uv;
out vec4 v_colour;
out float v_fog;          // the fog's share of the pixel before it is held to 0..1
void main() {
    gl_Position = mat4(u_draw[0], u_draw[1], u_draw[2], u_draw[3]) * vec4(a_position, 1.0);
    vec3 n = normalize(mat3(u_draw[4].xyz, u_draw[5].xyz, u_draw[6].xyz) * a_normal);
    vec3 light = sun_light(n);
    vec4 c = u_draw[7] * a_colour;
    v_colour = vec4(c.rgb * mix(vec3(1.0), light, u_draw[4].w * a_lit), c.a);
    v_uv = a_uv * u_draw[5].w;
    v_fog = fog_share(gl_Position);
}
)";

constexpr int kDrawValues = 8;  // vec4s a draw: mvp, normal matrix with lit and uv scale, colour

// Unit meshes that are not level geometry (units, crates, props, effects) are placed on the CPU
// each frame, one camera at a time, into one streamed buffer, so that a texture's worth of them
// is one draw: llvmpipe pays for every call a state check and a vertex-pipeline set-up, and for
// every instance of an instanced call the same. Each vertex arrives where the mesh shader would
// have put it (clip position, normal turned by the normal matrix, uv scaled, colour and lit of
// its draw), and is lit and hazed by the same code.
constexpr const char* kStreamedVertex = R"(
layout(location = 0) in vec4 a_clip;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_colour;
layout(location = 4) in float a_lit;
out vec2 v_uv;
out vec4 v_colour;
out float v_fog;
void main() {
    gl_Position = a_clip;
    vec3 light = sun_light(normalize(a_normal));
    v_colour = vec4(a_colour.rgb * mix(vec3(1.0), light, a_lit), a_colour.a);
    v_uv = a_uv;
    v_fog = fog_share(a_clip);
}
)";

struct StreamedVertex {
    glm::vec4 clip;
    glm::vec3 normal;  // not yet unit length: the shader normalises, as the mesh shader does
    glm::vec2 uv;      // scaled by the draw's uv_scale
    glm::vec4 colour;
    float lit;  // 0 or 1
};

// A unit mesh's vertices as the mesh shader turns them: by columns, each product after the
// first added in one rounding where the processor can (as llvmpipe then does), so that a
// streamed mesh lands on the very pixels, in the very colours, of a draw of its own.
template <typename MulAdd>
inline void place_vertices(const std::vector<MeshVertex>& unit, const glm::mat4& mvp,
                           const glm::mat3& normal_matrix, const StreamedVertex& shared,
                           StreamedVertex* out, MulAdd mul_add) {
    for (const MeshVertex& v : unit) {
        StreamedVertex& o = *out++;
        o = shared;
        for (int k = 0; k < 4; ++k)
            o.clip[k] = mul_add(mvp[2][k], v.position.z,
                                mul_add(mvp[1][k], v.position.y, mvp[0][k] * v.position.x)) +
                        mvp[3][k];
        for (int k = 0; k < 3; ++k)
            o.normal[k] =
                mul_add(normal_matrix[2][k], v.normal.z,
                        mul_add(normal_matrix[1][k], v.normal.y, normal_matrix[0][k] * v.normal.x));
        o.uv = v.uv * shared.uv.x;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("fma"))) void place_vertices_fused(const std::vector<MeshVertex>& unit,
                                                         const glm::mat4& mvp,
                                                         const glm::mat3& normal_matrix,
                                                         const StreamedVertex& shared,
                                                         StreamedVertex* out) {
    place_vertices(unit, mvp, normal_matrix, shared, out,
                   [](float a, float b, float c) { return __builtin_fmaf(a, b, c); });
}

void place_vertices_separate(const std::vector<MeshVertex>& unit, const glm::mat4& mvp,
                             const glm::mat3& normal_matrix, const StreamedVertex& shared,
                             StreamedVertex* out) {
    place_vertices(unit, mvp, normal_matrix, shared, out,
                   [](float a, float b, float c) { return a * b + c; });
}

// `shared`: the draw's colour and lit, and its uv scale in uv.x.
void place_unit_vertices(const std::vector<MeshVertex>& unit, const glm::mat4& mvp,
                         const glm::mat3& normal_matrix, const StreamedVertex& shared,
                         StreamedVertex* out) {
    static const bool fused = __builtin_cpu_supports("fma");
    (fused ? place_vertices_fused : place_vertices_separate)(unit, mvp, normal_matrix, shared, out);
}
#else
void place_unit_vertices(const std::vector<MeshVertex>& unit, const glm::mat4& mvp,
                         const glm::mat3& normal_matrix, const StreamedVertex& shared,
                         StreamedVertex* out) {
    place_vertices(unit, mvp, normal_matrix, shared, out,
                   [](float a, float b, float c) { return std::fma(a, b, c); });
}
#endif

// A draw's values as the mesh shader reads them (`u_draw`).
void write_draw_values(const glm::mat4& mvp, const glm::mat3& normal_matrix, float lit,
                       float uv_scale, Colour colour, glm::vec4* out) {
    for (int c = 0; c < 4; ++c)
        out[c] = mvp[c];
    out[4] = glm::vec4(normal_matrix[0], lit);
    out[5] = glm::vec4(normal_matrix[1], uv_scale);
    out[6] = glm::vec4(normal_matrix[2], 0.0f);
    out[7] = glm::vec4(colour);
}

constexpr const char* kScreenVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
uniform vec2 u_screen_size;
uniform float u_depth;  // 0 but where a quad resets the depth to the far plane (1)
out vec2 v_uv;
flat out vec4 v_colour;  // one colour a quad: nothing for llvmpipe to interpolate at each pixel
void main() {
    // Window pixels, top-left origin, to clip space.
    vec2 ndc = vec2(a_position.x / u_screen_size.x * 2.0 - 1.0,
                    1.0 - a_position.y / u_screen_size.y * 2.0);
    gl_Position = vec4(ndc, u_depth, 1.0);
    v_uv = a_uv;
    v_colour = a_colour;
}
)";

// Meshes draw with these: colour times texture, and colour alone for what has no texture
// (most of a fight's enemies and props), which spares llvmpipe a texture
// fetch at each of their pixels. The fog comes as its share alone, one value for llvmpipe to
// interpolate at each pixel where its colour would be three.
constexpr const char* kTexturedFragment = R"(
precision mediump float;
in vec2 v_uv;
in vec4 v_colour;
in float v_fog;
uniform highp vec4 u_fog[2];
uniform sampler2D u_texture;
out vec4 o_colour;
void main() {
    vec4 c = v_colour * texture(u_texture, v_uv);
    o_colour = vec4(mix(c.rgb, u_fog[0].rgb, clamp(v_fog, 0.0, 1.0)), c.a);
}
)";

// The screen's own layer: colour (times texture), no haze.
constexpr const char* kScreenTexturedFragment = R"(
precision mediump float;
in vec2 v_uv;
flat in vec4 v_colour;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() {
    o_colour = v_colour * texture(u_texture, v_uv);
}
)";

constexpr const char* kScreenPlainFragment = R"(
precision mediump float;
flat in vec4 v_colour;
out vec4 o_colour;
void main() {
    o_colour = v_colour;
}
)";

// Level faces whose light varies across them: colour times texture times the light map (which
// holds the tint over 255 / 128), lit per vertex by the sun, as the mesh shader does. Merged level
// geometry sits in the world already, so the draw's values are only its model-view-projection.
constexpr const char* kLightMappedVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_colour;
layout(location = 5) in vec2 a_light_uv;
uniform vec4 u_draw[4];
out vec2 v_uv;
out vec2 v_light_uv;
out vec4 v_colour;
out float v_fog;
void main() {
    gl_Position = mat4(u_draw[0], u_draw[1], u_draw[2], u_draw[3]) * vec4(a_position, 1.0);
    v_colour = vec4(a_colour.rgb * sun_light(normalize(a_normal)) * (255.0 / 128.0), a_colour.a);
    v_uv = a_uv;
    v_light_uv = a_light_uv;
    v_fog = fog_share(gl_Position);
}
)";

constexpr const char* kLightMappedFragment = R"(
precision mediump float;
in vec2 v_uv;
in vec2 v_light_uv;
in vec4 v_colour;
in float v_fog;
uniform highp vec4 u_fog[2];
uniform sampler2D u_texture;
uniform sampler2D u_light_map;
out vec4 o_colour;
void main() {
    vec4 c = v_colour * texture(u_texture, v_uv) * vec4(texture(u_light_map, v_light_uv).rgb, 1.0);
    o_colour = vec4(mix(c.rgb, u_fog[0].rgb, clamp(v_fog, 0.0, 1.0)), c.a);
}
)";

constexpr const char* kPlainFragment = R"(
precision mediump float;
in vec2 v_uv;
in vec4 v_colour;
in float v_fog;
uniform highp vec4 u_fog[2];
out vec4 o_colour;
void main() {
    o_colour = vec4(mix(v_colour.rgb, u_fog[0].rgb, clamp(v_fog, 0.0, 1.0)), v_colour.a);
}
)";

// Text images not drawn for this many frames are dropped, and the cache never holds more
// than kMaxCachedTexts; a HUD shows a few dozen strings, a store screen about a hundred.
constexpr std::uint64_t kTextMaxAgeFrames = 600;
constexpr std::size_t kMaxCachedTexts = 512;
constexpr std::uint64_t kEvictEveryFrames = 60;

// Texts and sprites live on a few shared pages, so a screen's labels and icons draw together.
// 4 MB a page; a text too big for one (a long paragraph on a wide phone) keeps a texture of its
// own, and so does a sprite drawn smaller than it is (it needs its mipmaps).
constexpr int kAtlasPageSize = 1024;
constexpr int kAtlasMaxPages = 8;
// Each image's edge texels repeated once around it: filtering at its edges reads what its own
// clamped texture would, never a neighbour.
constexpr int kAtlasPad = 1;

struct ScreenVertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 colour;
};

// A text image's key, looked up by a view of the frame's string: a string copied into a key
// each frame would ask the heap for every text longer than the small-string buffer.
template <typename Text>
struct BasicTextKey {
    Text text;
    int pixel_size = 0;
    int wrap_width = 0;
    LineAlign align = LineAlign::left;
    bool bold = false;
    // An outlined text's image holds its colours and rim; a plain one is white, tinted when drawn.
    std::uint32_t fill = 0, rim = 0;
    int rim_px = 0;
};
using TextKey = BasicTextKey<std::string>;
using TextKeyView = BasicTextKey<std::string_view>;

TextKeyView view_of(const TextKey& k) {
    return {k.text, k.pixel_size, k.wrap_width, k.align, k.bold, k.fill, k.rim, k.rim_px};
}
TextKeyView view_of(const TextKeyView& k) {
    return k;
}

struct TextKeyHash {
    using is_transparent = void;
    template <typename K>
    std::size_t operator()(const K& key) const {
        const TextKeyView k = view_of(key);
        std::size_t h = std::hash<std::string_view>()(k.text);
        const std::size_t extra = std::size_t(k.pixel_size) * 1000003u ^
                                  std::size_t(k.wrap_width) * 7919u ^ (std::size_t(k.align) << 1) ^
                                  std::size_t(k.bold) ^ std::size_t(k.rim_px) << 3 ^
                                  (std::size_t(k.fill) << 32 | k.rim);
        return h ^ (extra + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    }
};

struct TextKeyEqual {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        const TextKeyView x = view_of(a), y = view_of(b);
        return x.text == y.text && x.pixel_size == y.pixel_size && x.wrap_width == y.wrap_width &&
               x.align == y.align && x.bold == y.bold && x.fill == y.fill && x.rim == y.rim &&
               x.rim_px == y.rim_px;
    }
};

struct TextEntry {
    AtlasSlot slot;      // on an atlas page, with its padding
    GLuint texture = 0;  // a text too big for a page has its own
    int width = 0, height = 0;
    int rim_px = 0;  // the rim baked round the text, within width and height
    std::uint64_t last_used = 0;
    // Neither: nothing visible (blank text), kept so it is not retried each frame.
    bool visible() const { return slot.page >= 0 || texture != 0; }
};

// Level geometry of one texture and layer in one cell of the ground: drawn in one call, culled
// and ordered by its box.
struct StaticBatch {
    TextureId texture = kNoTexture;
    std::uint32_t layer_bit = 1;
    std::size_t first_index = 0;
    GLsizei index_count = 0;
    glm::vec3 low{0.0f}, high{0.0f};
    bool light_mapped = false;  // drawn by the light-map program
};

// What one call of draw_camera does: all of a camera, or a share of it when a camera over it is
// drawn first (see draw_front_first).
struct CameraPasses {
    bool clear = true;
    bool opaque = true;
    bool see_through = true;    // the see-through meshes and the particles
    bool mark = false;          // its opaque pixels marked in the stencil
    bool outside_mark = false;  // nothing drawn where they are marked
    // Before its see-through: the depth where it left no mark back to cleared, as if nothing
    // had been drawn there since its own clear.
    bool restore_depth = false;
};

// What the camera loop sorts: a mesh of the list (index >= 0) or a batch (-1 - index), with
// the detail of its round mesh.
struct DrawItem {
    float depth;
    int index;
    int detail = 0;
    GLuint texture = 0;  // a mesh's, as bound
    int group = -1;      // a mesh's MeshGroup
};

// Unit meshes drawn in one call: their triangles lie at `first_index` on in the streamed
// index buffer, in the order they draw.
struct MeshGroup {
    GLuint texture;
    bool blended;
    std::size_t first_index = 0;
    std::size_t index_count = 0;
    int meshes = 0;
    bool drawn = false;
};

// The coarsest detail of a round mesh whose outline stays within half a pixel of the finest
// at `radius_px` pixels across the screen.
int round_detail(float radius_px) {
    int detail = 0;
    while (detail + 1 < kRoundDetails && round_detail_error(detail + 1) * radius_px <= 0.5f)
        ++detail;
    return detail;
}

// The planes of a camera's view volume, normals inward (a point is inside when every
// dot(plane.xyz, p) + plane.w >= 0).
struct Frustum {
    glm::vec4 planes[6];

    explicit Frustum(const glm::mat4& view_projection) {
        const glm::mat4 t = glm::transpose(view_projection);  // rows of the matrix
        const glm::vec4 row_w = t[3];
        for (int axis = 0; axis < 3; ++axis) {
            const std::size_t side = std::size_t(axis) * 2;
            planes[side] = row_w + t[axis];
            planes[side + 1] = row_w - t[axis];
        }
        for (glm::vec4& p : planes) {
            const float length = glm::length(glm::vec3(p));
            if (length > 0.0f) p /= length;
        }
    }
    bool sphere_outside(glm::vec3 centre, float radius) const {
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return true;
        return false;
    }
    bool box_outside(glm::vec3 low, glm::vec3 high) const {
        for (const glm::vec4& p : planes) {
            // The corner furthest along the plane's normal.
            const glm::vec3 far{p.x >= 0 ? high.x : low.x, p.y >= 0 ? high.y : low.y,
                                p.z >= 0 ? high.z : low.z};
            if (glm::dot(glm::vec3(p), far) + p.w < 0.0f) return true;
        }
        return false;
    }
};

// Distance from the centre of a unit mesh to its furthest point.
float unit_radius(MeshKind kind) {
    switch (kind) {
        case MeshKind::box:
            return 0.8660254f;  // half the diagonal of a unit cube
        case MeshKind::plane:
            return 0.7071068f;
        case MeshKind::capsule:
            return 1.0f;
        case MeshKind::sphere:
            return 0.5f;
    }
    return 1.0f;
}

bool same_static_draw(const MeshDraw& a, const MeshDraw& b) {
    return a.mesh == b.mesh && a.model == b.model && a.colour == b.colour &&
           a.texture == b.texture && a.uv_scale == b.uv_scale && a.layer_bit == b.layer_bit &&
           a.unlit == b.unlit;
}

bool merged(const MeshDraw& m) {
    return m.static_geometry && m.colour.a >= 1.0f && int(m.mesh) < 4;
}

// Level geometry is grouped by cells of the ground this wide (metres): big enough for few
// calls, small enough that what is behind the camera is left out.
constexpr float kStaticCell = 16.0f;
// Light-mapped pieces are few and large: wider cells keep their calls few.
constexpr float kLightMappedCell = 32.0f;

struct GpuTexture {
    GLuint id = 0;
    std::uint32_t version = 0;
    std::string name;
    int width = 0, height = 0;
};

// An engine texture's copy on an atlas page, for the screen list.
struct AtlasSprite {
    AtlasSlot slot;
    std::uint32_t version = 0;  // with the name and size, what was copied, as for GpuTexture
    std::string name;
    int width = 0, height = 0;
    std::uint64_t last_used = 0;
};

float fraction_h(TextAlign a) {
    switch (a) {
        case TextAlign::top_left:
        case TextAlign::left:
        case TextAlign::bottom_left:
            return 0.0f;
        case TextAlign::top:
        case TextAlign::centre:
        case TextAlign::bottom:
            return 0.5f;
        default:
            return 1.0f;
    }
}

float fraction_v(TextAlign a) {
    switch (a) {
        case TextAlign::top_left:
        case TextAlign::top:
        case TextAlign::top_right:
            return 0.0f;
        case TextAlign::left:
        case TextAlign::centre:
        case TextAlign::right:
            return 0.5f;
        default:
            return 1.0f;
    }
}

// A colour as four bytes, the precision the screen has: an outlined text's image is made again
// only when its colours change by a step that shows.
std::uint32_t packed(Colour c) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | std::uint32_t(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
    return v;
}
Colour unpacked(std::uint32_t v) {
    Colour c;
    for (int i = 3; i >= 0; --i, v >>= 8)
        c[i] = float(v & 0xffu) / 255.0f;
    return c;
}

LineAlign line_align(TextAlign a) {
    const float f = fraction_h(a);
    return f == 0.0f ? LineAlign::left : (f == 0.5f ? LineAlign::centre : LineAlign::right);
}

}  // namespace

struct GlRenderer::Impl {
    gl::Functions gl;
    bool gles = false;
    Stats stats;
    std::uint64_t frame_index = 0;
    glm::ivec2 last_size{0};
    bool have_frame = false;
    bool reported_gl_error = false;

    // Each in two kinds: [0] textured, [1] plain colour.
    struct MeshProgram {
        GLuint id = 0;
        GLint draw = -1, light = -1, fog = -1;
        // The sun ([0]) and the haze ([1]) as last sent: the same for every camera of a frame
        // and for most frames, so a camera sends them only when they change.
        glm::vec4 shared[2][2]{};
        bool shared_known[2] = {false, false};
    } mesh_programs[2];
    MeshProgram streamed_programs[2];  // the same for unit meshes placed on the CPU
    MeshProgram light_mapped_program;  // level faces whose light comes from the light map
    struct ScreenProgram {
        GLuint id = 0;
        GLint screen_size = -1;
        GLint depth = -1;
    } screen_programs[2];

    MeshData unit_meshes[4][kRoundDetails];  // boxes and planes are the same at every detail
    // Each camera's unit meshes, placed on the CPU and streamed in one upload.
    GLuint streamed_vao = 0, streamed_vbo = 0, streamed_ebo = 0;
    std::vector<StreamedVertex> streamed_vertices;
    std::vector<std::uint32_t> streamed_indices;
    std::vector<MeshGroup> mesh_groups;
    GLuint screen_vao = 0, screen_vbo = 0;
    GLuint white_texture = 0;
    GLuint repeat_sampler = 0;  // meshes: textures tile by uv_scale
    GLuint clamp_sampler = 0;   // sprites: no bleeding from the far edge of an atlas cell
    GLuint text_sampler = 0;    // text images have no mipmaps
    std::unordered_map<TextureId, GpuTexture> textures;
    std::unordered_map<TextKey, TextEntry, TextKeyHash, TextKeyEqual> texts;
    TextRaster raster{ZB_FONT_FILE};

    // The screen list's quads, six vertices each in list order, waiting to be drawn by layers.
    std::vector<ScreenVertex> batch;
    std::vector<ScreenVertex> sorted_batch;  // the same in the order they are drawn
    UiLayers ui_layers;
    // What the quads draw with: plain colour, or a texture and its sampler, within a clip.
    struct ScreenKind {
        GLuint texture = 0, sampler = 0;  // texture 0: plain colour
        Rect clip;
    };
    std::vector<ScreenKind> screen_kinds;
    Rect screen_clip;  // the scissor in force
    glm::vec2 screen_layout{1.0f};
    glm::ivec2 screen_pixels{1};

    TextAtlas atlas{kAtlasPageSize, kAtlasMaxPages};
    std::vector<GLuint> atlas_textures;          // one a page opened
    std::vector<std::uint64_t> atlas_page_used;  // the last frame that drew from each page
    std::vector<std::uint8_t> atlas_upload;      // an image with its padding, kept
    std::unordered_map<TextureId, AtlasSprite> atlas_sprites;

    // Merged level geometry, rebuilt when the static draws of the list change.
    std::vector<MeshDraw> static_source;  // the static draws it was built from, in list order
    std::vector<StaticBatch> static_batches;
    GLuint static_vao = 0, static_vbo = 0, static_ebo = 0;
    GLuint light_map_texture = 0;
    bool static_built = false;
    bool bake_light = true;

    // The last frame drawn, for leaving out the next one when it is the same.
    bool skip_unchanged = false;
    bool unchanged = false;
    int unchanged_run = 0;
    FrameDraw last_frame;
    std::uint64_t last_texture_versions = 0;
    const Textures* last_textures = nullptr;

    // Kept between frames so that drawing a frame asks nothing of the heap.
    std::vector<const CameraDraw*> camera_order;
    std::vector<DrawItem> opaque_items, blended_items;

    ~Impl() {
        if (!gl.DeleteTextures) return;  // functions never loaded: nothing was made
        for (auto& [key, t] : texts)
            if (t.texture) gl.DeleteTextures(1, &t.texture);
        for (GLuint page : atlas_textures)
            gl.DeleteTextures(1, &page);
        for (auto& [id, t] : textures)
            if (t.id) gl.DeleteTextures(1, &t.id);
        if (white_texture) gl.DeleteTextures(1, &white_texture);
        for (GLuint s : {repeat_sampler, clamp_sampler, text_sampler})
            if (s) gl.DeleteSamplers(1, &s);
        for (GLuint b : {streamed_vbo, streamed_ebo})
            if (b) gl.DeleteBuffers(1, &b);
        if (streamed_vao) gl.DeleteVertexArrays(1, &streamed_vao);
        delete_particle_objects();
        if (static_vbo) gl.DeleteBuffers(1, &static_vbo);
        if (static_ebo) gl.DeleteBuffers(1, &static_ebo);
        if (static_vao) gl.DeleteVertexArrays(1, &static_vao);
        if (light_map_texture) gl.DeleteTextures(1, &light_map_texture);
        if (light_mapped_program.id) gl.DeleteProgram(light_mapped_program.id);
        if (screen_vbo) gl.DeleteBuffers(1, &screen_vbo);
        if (screen_vao) gl.DeleteVertexArrays(1, &screen_vao);
        for (int i = 0; i < 2; ++i) {
            if (mesh_programs[i].id) gl.DeleteProgram(mesh_programs[i].id);
            if (streamed_programs[i].id) gl.DeleteProgram(streamed_programs[i].id);
            if (screen_programs[i].id) gl.DeleteProgram(screen_programs[i].id);
        }
    }

    // `shared`: code the body calls on (kSunAndFog for the mesh vertex shaders).
    GLuint compile(GLenum type, const char* body, std::string* error, const char* shared = "") {
        const char* sources[3] = {gles ? kEsHeader : kDesktopHeader, shared, body};
        GLuint s = gl.CreateShader(type);
        gl.ShaderSource(s, 3, sources, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log_text[1024] = {};
            gl.GetShaderInfoLog(s, sizeof log_text, nullptr, log_text);
            *error = std::string("shader does not compile: ") + log_text;
            gl.DeleteShader(s);
            return 0;
        }
        return s;
    }

    GLuint link(GLuint vertex, GLuint fragment, std::string* error) {
        GLuint p = gl.CreateProgram();
        gl.AttachShader(p, vertex);
        gl.AttachShader(p, fragment);
        gl.LinkProgram(p);
        GLint ok = 0;
        gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log_text[1024] = {};
            gl.GetProgramInfoLog(p, sizeof log_text, nullptr, log_text);
            *error = std::string("shaders do not link: ") + log_text;
            gl.DeleteProgram(p);
            return 0;
        }
        return p;
    }

    // Where a mesh program takes its uniforms; -1 for one it has not (streamed meshes bring
    // their draw's values with each vertex).
    void locate(MeshProgram& p) {
        p.draw = gl.GetUniformLocation(p.id, "u_draw");
        p.light = gl.GetUniformLocation(p.id, "u_light");
        p.fog = gl.GetUniformLocation(p.id, "u_fog");
    }

    GLuint make_sampler(GLint wrap, GLint min_filter) {
        GLuint s = 0;
        gl.GenSamplers(1, &s);
        gl.SamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
        gl.SamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
        gl.SamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min_filter);
        gl.SamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        return s;
    }

    void make_streamed_buffers() {
        for (int k = 0; k < 4; ++k)
            for (int detail = 0; detail < kRoundDetails; ++detail)
                unit_meshes[k][detail] = make_unit_mesh(MeshKind(k), detail);
        gl.GenVertexArrays(1, &streamed_vao);
        gl.BindVertexArray(streamed_vao);
        gl.GenBuffers(1, &streamed_vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, streamed_vbo);
        gl.GenBuffers(1, &streamed_ebo);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamed_ebo);
        const auto stride = GLsizei(sizeof(StreamedVertex));
        attribute(0, 4, stride, offsetof(StreamedVertex, clip));
        attribute(1, 3, stride, offsetof(StreamedVertex, normal));
        attribute(2, 2, stride, offsetof(StreamedVertex, uv));
        attribute(3, 4, stride, offsetof(StreamedVertex, colour));
        attribute(4, 1, stride, offsetof(StreamedVertex, lit));
        gl.BindVertexArray(0);
    }

    // A float attribute of the bound vertex array, read from the bound array buffer.
    void attribute(GLuint index, GLint size, GLsizei stride, std::size_t offset) {
        gl.EnableVertexAttribArray(index);
        gl.VertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(offset));
    }

    void make_static_buffers() {
        gl.GenVertexArrays(1, &static_vao);
        gl.BindVertexArray(static_vao);
        gl.GenBuffers(1, &static_vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, static_vbo);
        gl.GenBuffers(1, &static_ebo);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_ebo);
        static_vertex_attributes();
        gl.EnableVertexAttribArray(5);
        gl.VertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, GLsizei(sizeof(StaticVertex)),
                               reinterpret_cast<const void*>(offsetof(StaticVertex, light_uv)));
        gl.BindVertexArray(0);
        gl.GenTextures(1, &light_map_texture);
        gl.BindTexture(GL_TEXTURE_2D, light_map_texture);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // The attributes of a StaticVertex array, read from the bound array buffer.
    void static_vertex_attributes() {
        const auto stride = GLsizei(sizeof(StaticVertex));
        attribute(0, 3, stride, offsetof(StaticVertex, position));
        attribute(1, 3, stride, offsetof(StaticVertex, normal));
        attribute(2, 2, stride, offsetof(StaticVertex, uv));
        attribute(3, 4, stride, offsetof(StaticVertex, colour));
        attribute(4, 1, stride, offsetof(StaticVertex, lit));
    }

    // --- particles: camera-facing quads built on the CPU each frame, drawn by the textured
    // mesh program unlit, with a soft round dot as their texture.
    GLuint particle_vao = 0, particle_vbo = 0, particle_texture = 0;
    std::vector<StaticVertex> particle_vertices;  // kept: no allocation once grown

    // Levels 1 and down of the bound texture, whose level 0 is this image: made here rather
    // than by glGenerateMipmap, which llvmpipe serves with a shader it compiles on first use.
    void upload_mipmaps(int width, int height, const std::uint8_t* rgba) {
        MipLevel above;
        for (int i = 1; width > 1 || height > 1; ++i) {
            MipLevel level = half_level(rgba, width, height);
            gl.TexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, level.width, level.height, 0, GL_RGBA,
                          GL_UNSIGNED_BYTE, level.rgba.data());
            above = std::move(level);
            width = above.width;
            height = above.height;
            rgba = above.rgba.data();
        }
    }

    void make_particle_objects() {
        gl.GenVertexArrays(1, &particle_vao);
        gl.BindVertexArray(particle_vao);
        gl.GenBuffers(1, &particle_vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, particle_vbo);
        static_vertex_attributes();
        gl.BindVertexArray(0);
        // A dot that fades out to its rim, so a quad reads as a spark and not a tile.
        constexpr int kDot = 32;
        std::vector<std::uint8_t> dot(std::size_t(kDot) * kDot * 4, 255);
        for (int y = 0; y < kDot; ++y)
            for (int x = 0; x < kDot; ++x) {
                const float dx = (float(x) + 0.5f) / kDot * 2.0f - 1.0f;
                const float dy = (float(y) + 0.5f) / kDot * 2.0f - 1.0f;
                const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                dot[(std::size_t(y) * kDot + std::size_t(x)) * 4 + 3] =
                    std::uint8_t(std::lround(255.0f * std::sqrt(a)));
            }
        gl.GenTextures(1, &particle_texture);
        gl.BindTexture(GL_TEXTURE_2D, particle_texture);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kDot, kDot, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      dot.data());
        upload_mipmaps(kDot, kDot, dot.data());
    }

    void delete_particle_objects() {
        if (particle_texture) gl.DeleteTextures(1, &particle_texture);
        if (particle_vbo) gl.DeleteBuffers(1, &particle_vbo);
        if (particle_vao) gl.DeleteVertexArrays(1, &particle_vao);
    }

    static bool shows_particle(const CameraDraw& cam, const ParticleDraw& p) {
        return (p.layer_bit & cam.culling_mask) && p.colour.a > 0.0f;
    }
    static bool any_particle(const CameraDraw& cam, const FrameDraw& frame) {
        return std::any_of(frame.particles.begin(), frame.particles.end(),
                           [&](const ParticleDraw& p) { return shows_particle(cam, p); });
    }

    // The particles this camera shows, blended over what it drew, tested against its depth
    // without writing it. Call with the camera's viewport and depth test in place.
    void draw_particles(const CameraDraw& cam, const FrameDraw& frame,
                        const glm::mat4& view_projection) {
        particle_vertices.clear();
        // The camera's right and up in the world: the rows of its view's turn.
        const glm::vec3 right(cam.view[0][0], cam.view[1][0], cam.view[2][0]);
        const glm::vec3 up(cam.view[0][1], cam.view[1][1], cam.view[2][1]);
        const glm::vec3 facing = glm::cross(right, up);
        const glm::vec2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        const glm::vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (const ParticleDraw& p : frame.particles) {
            if (!shows_particle(cam, p)) continue;
            for (int i : {0, 1, 2, 0, 2, 3})
                particle_vertices.push_back(
                    {p.position + (right * corners[i].x + up * corners[i].y) * p.size, facing,
                     uvs[i], p.colour, 0.0f});
        }
        if (particle_vertices.empty()) return;
        const MeshProgram& program = mesh_programs[0];
        gl.UseProgram(program.id);
        glm::vec4 u[kDrawValues];
        write_draw_values(view_projection, glm::mat3(1.0f), 0.0f, 1.0f, Colour(1.0f), u);
        gl.Uniform4fv(program.draw, 8, glm::value_ptr(u[0]));
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, particle_texture);
        gl.BindSampler(0, clamp_sampler);
        gl.BindVertexArray(particle_vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, particle_vbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(particle_vertices.size() * sizeof(StaticVertex)),
                      particle_vertices.data(), GL_STREAM_DRAW);
        gl.Disable(GL_CULL_FACE);
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl.DepthMask(GL_FALSE);
        gl.DrawArrays(GL_TRIANGLES, 0, GLsizei(particle_vertices.size()));
        ++stats.draw_calls;
        stats.particles_drawn += int(particle_vertices.size() / 6);
        gl.Enable(GL_CULL_FACE);
    }

    // Rebuilds the merged level geometry when the static draws differ from last time: at a
    // level's load, and whenever a piece of it moves, changes or goes.
    void update_static(const FrameDraw& frame) {
        std::size_t n = 0;
        bool same = static_built;
        for (const MeshDraw& m : frame.meshes) {
            if (!merged(m)) continue;
            if (same && (n >= static_source.size() || !same_static_draw(m, static_source[n])))
                same = false;
            ++n;
        }
        if (same && n == static_source.size()) return;
        static_source.clear();
        for (const MeshDraw& m : frame.meshes)
            if (merged(m)) static_source.push_back(m);
        build_static();
        static_built = true;
        ++stats.static_rebuilds;
    }

    void build_static() {
        // A batch: level geometry of one texture, layer and program in one cell of the ground.
        using Key = std::tuple<TextureId, std::uint32_t, bool, int, int>;
        std::map<Key, std::vector<std::uint32_t>> batches;
        auto cell = [](glm::vec3 p, float size) {
            return std::pair{int(std::floor(p.x / size)), int(std::floor(p.z / size))};
        };
        MeshData units[4];
        for (int k = 0; k < 4; ++k)
            units[k] = make_unit_mesh(MeshKind(k));
        const StaticLight light(static_source, bake_light);
        LightMap map;
        std::vector<StaticVertex> vertices;
        std::vector<std::uint32_t> tiled, mapped;
        // In list order, so within a batch the draws keep it and equal depths resolve as before.
        for (const MeshDraw& m : static_source) {
            tiled.clear();
            mapped.clear();
            light.append(std::size_t(&m - static_source.data()), units[int(m.mesh)], vertices,
                         tiled, &map, &mapped);
            const auto [x, z] = cell(glm::vec3(m.model[3]), kStaticCell);
            std::vector<std::uint32_t>& own = batches[{m.texture, m.layer_bit, false, x, z}];
            own.insert(own.end(), tiled.begin(), tiled.end());
            // A light-mapped face spans cells: each of its pieces goes with the cell it is in.
            for (std::size_t t = 0; t + 2 < mapped.size(); t += 3) {
                const glm::vec3 centre =
                    (vertices[mapped[t]].position + vertices[mapped[t + 1]].position +
                     vertices[mapped[t + 2]].position) /
                    3.0f;
                const auto [px, pz] = cell(centre, kLightMappedCell);
                std::vector<std::uint32_t>& piece = batches[{m.texture, m.layer_bit, true, px, pz}];
                piece.insert(piece.end(), mapped.begin() + std::ptrdiff_t(t),
                             mapped.begin() + std::ptrdiff_t(t + 3));
            }
        }
        std::vector<std::uint32_t> indices;
        static_batches.clear();
        for (const auto& [key, list] : batches) {
            if (list.empty()) continue;
            StaticBatch b;
            b.texture = std::get<0>(key);
            b.layer_bit = std::get<1>(key);
            b.light_mapped = std::get<2>(key);
            b.first_index = indices.size();
            b.index_count = GLsizei(list.size());
            b.low = glm::vec3(std::numeric_limits<float>::max());
            b.high = -b.low;
            for (std::uint32_t v : list) {
                b.low = glm::min(b.low, vertices[v].position);
                b.high = glm::max(b.high, vertices[v].position);
            }
            indices.insert(indices.end(), list.begin(), list.end());
            static_batches.push_back(b);
        }
        gl.BindVertexArray(static_vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, static_vbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(StaticVertex)),
                      vertices.data(), GL_STATIC_DRAW);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)),
                      indices.data(), GL_STATIC_DRAW);
        gl.BindVertexArray(0);
        gl.BindTexture(GL_TEXTURE_2D, light_map_texture);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, LightMap::kWidth, LightMap::kHeight, 0, GL_RGBA,
                      GL_UNSIGNED_BYTE, map.rgba.data());
        stats.static_batches = int(static_batches.size());
        stats.static_triangles = int(indices.size() / 3);
    }

    bool init(std::string* error) {
        const auto* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
        gles = version && std::strncmp(version, "OpenGL ES", 9) == 0;
        stats.gles = gles;

        // Few and small shaders, as llvmpipe compiles them while the game starts; each compiles
        // once, and the programs that share it keep it once it is deleted here.
        GLuint shaders[6] = {compile(GL_VERTEX_SHADER, kMeshVertex, error, kSunAndFog)};
        if (shaders[0]) shaders[1] = compile(GL_VERTEX_SHADER, kScreenVertex, error);
        if (shaders[1]) shaders[2] = compile(GL_FRAGMENT_SHADER, kTexturedFragment, error);
        if (shaders[2]) shaders[3] = compile(GL_FRAGMENT_SHADER, kPlainFragment, error);
        if (shaders[3]) shaders[4] = compile(GL_FRAGMENT_SHADER, kScreenTexturedFragment, error);
        if (shaders[4]) shaders[5] = compile(GL_FRAGMENT_SHADER, kScreenPlainFragment, error);
        bool linked = shaders[5] != 0;
        for (int kind = 0; kind < 2 && linked; ++kind) {
            MeshProgram& mesh = mesh_programs[kind];
            ScreenProgram& screen = screen_programs[kind];
            mesh.id = link(shaders[0], shaders[2 + kind], error);
            if (mesh.id) screen.id = link(shaders[1], shaders[4 + kind], error);
            linked = mesh.id && screen.id;
            if (!linked) break;
            locate(mesh);
            screen.screen_size = gl.GetUniformLocation(screen.id, "u_screen_size");
            screen.depth = gl.GetUniformLocation(screen.id, "u_depth");
            if (kind == 0) {
                gl.UseProgram(mesh.id);
                gl.Uniform1i(gl.GetUniformLocation(mesh.id, "u_texture"), 0);
                gl.UseProgram(screen.id);
                gl.Uniform1i(gl.GetUniformLocation(screen.id, "u_texture"), 0);
            }
        }
        if (linked) linked = link_streamed(shaders[2], shaders[3], error);
        if (linked) linked = link_light_mapped(error);
        for (GLuint shader : shaders)
            if (shader) gl.DeleteShader(shader);
        if (!linked) return false;
        gl.UseProgram(0);

        make_streamed_buffers();
        make_static_buffers();
        make_particle_objects();

        gl.GenVertexArrays(1, &screen_vao);
        gl.BindVertexArray(screen_vao);
        gl.GenBuffers(1, &screen_vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, screen_vbo);
        const auto stride = GLsizei(sizeof(ScreenVertex));
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(offsetof(ScreenVertex, position)));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(offsetof(ScreenVertex, uv)));
        gl.EnableVertexAttribArray(2);
        gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(offsetof(ScreenVertex, colour)));
        gl.BindVertexArray(0);

        // Plain colour draws sample this, so one shader serves textured and untextured draws.
        const std::uint8_t white[4] = {255, 255, 255, 255};
        gl.GenTextures(1, &white_texture);
        gl.BindTexture(GL_TEXTURE_2D, white_texture);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

        // Bilinear within the nearest mip level: trilinear filtering costs llvmpipe a second
        // texture fetch at every pixel of the level for a blend nobody sees at this size.
        repeat_sampler = make_sampler(GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST);
        clamp_sampler = make_sampler(GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR);
        text_sampler = make_sampler(GL_CLAMP_TO_EDGE, GL_LINEAR);

        if (GLenum e = gl.GetError(); e != GL_NO_ERROR) {
            *error = fmt::format("OpenGL error 0x{:x} while setting up", e);
            return false;
        }
        return true;
    }

    // The mesh programs that draw streamed unit meshes, with the fragment shaders of the others.
    bool link_streamed(GLuint textured_fragment, GLuint plain_fragment, std::string* error) {
        const GLuint vertex = compile(GL_VERTEX_SHADER, kStreamedVertex, error, kSunAndFog);
        if (!vertex) return false;
        const GLuint fragments[2] = {textured_fragment, plain_fragment};
        bool linked = true;
        for (int kind = 0; kind < 2 && linked; ++kind) {
            MeshProgram& p = streamed_programs[kind];
            p.id = link(vertex, fragments[kind], error);
            linked = p.id != 0;
            if (!linked) break;
            locate(p);
            if (kind == 0) {
                gl.UseProgram(p.id);
                gl.Uniform1i(gl.GetUniformLocation(p.id, "u_texture"), 0);
            }
        }
        gl.DeleteShader(vertex);
        return linked;
    }

    bool link_light_mapped(std::string* error) {
        const GLuint vertex = compile(GL_VERTEX_SHADER, kLightMappedVertex, error, kSunAndFog);
        const GLuint fragment =
            vertex ? compile(GL_FRAGMENT_SHADER, kLightMappedFragment, error) : 0;
        MeshProgram& p = light_mapped_program;
        if (fragment) p.id = link(vertex, fragment, error);
        for (GLuint shader : {vertex, fragment})
            if (shader) gl.DeleteShader(shader);
        if (!p.id) return false;
        locate(p);
        gl.UseProgram(p.id);
        gl.Uniform1i(gl.GetUniformLocation(p.id, "u_texture"), 0);
        gl.Uniform1i(gl.GetUniformLocation(p.id, "u_light_map"), 1);
        return true;
    }

    // Every program that draws meshes, for the uniforms they share.
    std::array<MeshProgram*, 5> every_mesh_program() {
        return {&mesh_programs[0], &mesh_programs[1], &streamed_programs[0], &streamed_programs[1],
                &light_mapped_program};
    }

    // The scene's haze for both mesh programs; a fog that ends where it starts is none.
    void upload_fog(const DistanceFog& fog) {
        const float depth = fog.end - fog.start;
        const glm::vec4 values[2] = {
            glm::vec4(fog.colour.r, fog.colour.g, fog.colour.b, 0.0f),
            glm::vec4(fog.start, depth > 0.0f ? 1.0f / depth : 0.0f, 0.0f, 0.0f)};
        share(1, values);
    }

    // The sun (0) or the haze (1) to every mesh program that does not hold these values yet.
    void share(int which, const glm::vec4 (&values)[2]) {
        for (MeshProgram* p : every_mesh_program()) {
            glm::vec4(&held)[2] = p->shared[which];
            if (p->shared_known[which] && held[0] == values[0] && held[1] == values[1]) continue;
            gl.UseProgram(p->id);
            gl.Uniform4fv(which == 0 ? p->light : p->fog, 2, glm::value_ptr(values[0]));
            held[0] = values[0];
            held[1] = values[1];
            p->shared_known[which] = true;
        }
    }

    GLuint texture_for(TextureId id, const Textures& all) {
        if (id == kNoTexture) return white_texture;
        const Texture* t = all.get(id);
        if (!t || t->width <= 0 || t->height <= 0 ||
            t->rgba.size() != std::size_t(t->width) * std::size_t(t->height) * 4)
            return white_texture;
        GpuTexture& g = textures[id];
        if (!g.id) gl.GenTextures(1, &g.id);
        // The name and size guard against a new Textures table reusing ids with equal versions.
        if (g.version != t->version || g.name != t->name || g.width != t->width ||
            g.height != t->height) {
            gl.BindTexture(GL_TEXTURE_2D, g.id);
            gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA,
                          GL_UNSIGNED_BYTE, t->rgba.data());
            upload_mipmaps(t->width, t->height, t->rgba.data());
            g.version = t->version;
            g.name = t->name;
            g.width = t->width;
            g.height = t->height;
            ++stats.texture_uploads;
        }
        return g.id;
    }

    const TextEntry& text_entry(const ScreenDraw& d) {
        TextKeyView key{d.text, std::clamp(int(std::lround(d.font_px)), 1, 512),
                        d.rect.w > 0 ? int(std::ceil(d.rect.w)) : 0, line_align(d.align), d.bold};
        if (d.outline.a > 0.0f && d.outline_px >= 1.0f) {
            key.fill = packed(d.colour);
            key.rim = packed(d.outline);
            key.rim_px = int(d.outline_px);
        }
        auto it = texts.find(key);
        if (it == texts.end()) {
            TextEntry e;
            TextImage image;
            if (raster.render(d.text, key.pixel_size, key.bold, key.wrap_width, key.align, image)) {
                if (key.rim_px > 0)
                    image = with_rim(image, unpacked(key.fill), unpacked(key.rim), key.rim_px);
                e.rim_px = key.rim_px;
                e.width = image.width;
                e.height = image.height;
                if (!place_on_atlas(image.rgba.data(), image.width, image.height, e.slot))
                    e.texture = own_text_texture(image);
                ++stats.text_uploads;
            }
            it = texts
                     .emplace(TextKey{d.text, key.pixel_size, key.wrap_width, key.align, key.bold,
                                      key.fill, key.rim, key.rim_px},
                              e)
                     .first;
        }
        it->second.last_used = frame_index;
        if (it->second.slot.page >= 0)
            atlas_page_used[std::size_t(it->second.slot.page)] = frame_index;
        return it->second;
    }

    // An image onto a page, its padding around it; false when it is too big for a page. With
    // every page full, the one drawn from longest ago is emptied: its texts and sprites are
    // placed again when next shown.
    bool place_on_atlas(const std::uint8_t* rgba, int width, int height, AtlasSlot& slot) {
        const int w = width + 2 * kAtlasPad, h = height + 2 * kAtlasPad;
        if (!atlas.fits_a_page(w, h)) return false;
        std::optional<AtlasSlot> placed = atlas.place(w, h);
        if (!placed) {
            const auto oldest = std::min_element(atlas_page_used.begin(), atlas_page_used.end());
            const int page = int(oldest - atlas_page_used.begin());
            // Quads waiting to draw from that page are drawn before it is written over.
            flush_batch();
            for (auto it = texts.begin(); it != texts.end();)
                it = it->second.slot.page == page ? texts.erase(it) : std::next(it);
            for (auto it = atlas_sprites.begin(); it != atlas_sprites.end();)
                it = it->second.slot.page == page ? atlas_sprites.erase(it) : std::next(it);
            atlas.clear_page(page);
            placed = atlas.place(w, h);
            if (!placed) return false;
        }
        slot = *placed;
        while (int(atlas_textures.size()) < atlas.pages())
            open_atlas_page();
        upload_to_atlas(rgba, width, height, slot);
        return true;
    }

    // The image into its slot, the edge texels copied out into the padding.
    void upload_to_atlas(const std::uint8_t* rgba, int width, int height, const AtlasSlot& slot) {
        const int w = width + 2 * kAtlasPad, h = height + 2 * kAtlasPad;
        atlas_upload.resize(std::size_t(w) * std::size_t(h) * 4);
        for (int y = 0; y < h; ++y) {
            const int from_y = std::clamp(y - kAtlasPad, 0, height - 1);
            for (int x = 0; x < w; ++x) {
                const int from_x = std::clamp(x - kAtlasPad, 0, width - 1);
                std::memcpy(
                    &atlas_upload[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4],
                    &rgba[(std::size_t(from_y) * std::size_t(width) + std::size_t(from_x)) * 4], 4);
            }
        }
        gl.BindTexture(GL_TEXTURE_2D, atlas_textures[std::size_t(slot.page)]);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, slot.x, slot.y, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                         atlas_upload.data());
    }

    void open_atlas_page() {
        GLuint page = 0;
        gl.GenTextures(1, &page);
        gl.BindTexture(GL_TEXTURE_2D, page);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasPageSize, kAtlasPageSize, 0, GL_RGBA,
                      GL_UNSIGNED_BYTE, nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        atlas_textures.push_back(page);
        atlas_page_used.push_back(frame_index);
        stats.text_atlas_pages = int(atlas_textures.size());
    }

    // Where a sprite quad draws from the atlas: only a sprite drawn at least as large as its
    // texels, from within its own picture, since its copy there has no mipmaps and no
    // neighbours to clamp against. Null when it keeps its own texture.
    const AtlasSprite* sprite_on_atlas(const ScreenDraw& d, const Textures& all, glm::vec2 scale) {
        const Texture* t = d.texture == kNoTexture ? nullptr : all.get(d.texture);
        if (!t || t->width <= 0 || t->height <= 0 ||
            t->rgba.size() != std::size_t(t->width) * std::size_t(t->height) * 4)
            return nullptr;
        const glm::vec4 uv = d.uv;
        if (std::min({uv.x, uv.y, uv.z, uv.w}) < 0.0f || std::max({uv.x, uv.y, uv.z, uv.w}) > 1.0f)
            return nullptr;
        if (std::abs(d.rect.w * scale.x) < std::abs(uv.z - uv.x) * float(t->width) ||
            std::abs(d.rect.h * scale.y) < std::abs(uv.w - uv.y) * float(t->height))
            return nullptr;
        auto it = atlas_sprites.find(d.texture);
        if (it != atlas_sprites.end()) {
            AtlasSprite& a = it->second;
            const bool same_size = a.width == t->width && a.height == t->height;
            if (same_size && (a.version != t->version || a.name != t->name)) {
                // A new picture of the same size takes the old one's place.
                flush_batch();
                upload_to_atlas(t->rgba.data(), t->width, t->height, a.slot);
                a.version = t->version;
                a.name = t->name;
                ++stats.texture_uploads;
            }
            if (same_size) {
                a.last_used = frame_index;
                atlas_page_used[std::size_t(a.slot.page)] = frame_index;
                return &a;
            }
            atlas.release(a.slot);
            atlas_sprites.erase(it);
        }
        AtlasSprite a;
        if (!place_on_atlas(t->rgba.data(), t->width, t->height, a.slot)) return nullptr;
        a.version = t->version;
        a.name = t->name;
        a.width = t->width;
        a.height = t->height;
        a.last_used = frame_index;
        atlas_page_used[std::size_t(a.slot.page)] = frame_index;
        ++stats.texture_uploads;
        return &atlas_sprites.emplace(d.texture, std::move(a)).first->second;
    }

    // A rectangle of an image on its page (uv within the image) in the page's uv.
    static glm::vec4 atlas_uv(const AtlasSlot& slot, int width, int height, glm::vec4 uv) {
        const float k = 1.0f / float(kAtlasPageSize);
        const glm::vec2 origin{float(slot.x + kAtlasPad), float(slot.y + kAtlasPad)};
        const glm::vec2 size{float(width), float(height)};
        return {(origin.x + uv.x * size.x) * k, (origin.y + uv.y * size.y) * k,
                (origin.x + uv.z * size.x) * k, (origin.y + uv.w * size.y) * k};
    }

    GLuint own_text_texture(const TextImage& image) {
        GLuint t = 0;
        gl.GenTextures(1, &t);
        gl.BindTexture(GL_TEXTURE_2D, t);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                      GL_UNSIGNED_BYTE, image.rgba.data());
        return t;
    }

    void evict_texts() {
        if (texts.size() <= kMaxCachedTexts && frame_index % kEvictEveryFrames != 0) return;
        auto drop = [&](auto it) {
            if (it->second.texture) gl.DeleteTextures(1, &it->second.texture);
            atlas.release(it->second.slot);
            return texts.erase(it);
        };
        for (auto it = texts.begin(); it != texts.end();) {
            it = frame_index - it->second.last_used > kTextMaxAgeFrames ? drop(it) : std::next(it);
        }
        for (auto it = atlas_sprites.begin(); it != atlas_sprites.end();) {
            const bool old = frame_index - it->second.last_used > kTextMaxAgeFrames;
            if (old) atlas.release(it->second.slot);
            it = old ? atlas_sprites.erase(it) : std::next(it);
        }
        if (texts.size() <= kMaxCachedTexts) return;
        std::vector<std::uint64_t> ages;
        ages.reserve(texts.size());
        for (auto& [k, e] : texts)
            ages.push_back(e.last_used);
        std::nth_element(ages.begin(),
                         ages.begin() + std::ptrdiff_t(texts.size() - kMaxCachedTexts), ages.end());
        const std::uint64_t cutoff = ages[texts.size() - kMaxCachedTexts];
        for (auto it = texts.begin(); it != texts.end();) {
            // Never drop what this frame drew, even when a frame shows more than the cap.
            const bool old = it->second.last_used < cutoff && it->second.last_used != frame_index;
            it = old ? drop(it) : std::next(it);
        }
    }

    // Draws the quads waiting so far, few calls for many: by layers (see UiLayers), each run of
    // one kind in one call, from one upload.
    void flush_batch() {
        if (ui_layers.size() == 0) return;
        ui_layers.arrange();
        sorted_batch.clear();
        for (std::uint32_t i : ui_layers.order()) {
            const auto first = batch.begin() + std::ptrdiff_t(i) * 6;
            sorted_batch.insert(sorted_batch.end(), first, first + 6);
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, screen_vbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(sorted_batch.size() * sizeof(ScreenVertex)),
                      sorted_batch.data(), GL_STREAM_DRAW);
        for (const UiLayers::Group& g : ui_layers.groups()) {
            const ScreenKind& k = screen_kinds[g.kind];
            if (!(k.clip == screen_clip)) clip_screen(k.clip);
            // Plain colour skips the texture fetch at each of its pixels.
            gl.UseProgram(screen_programs[k.texture ? 0 : 1].id);
            if (k.texture) {
                gl.BindTexture(GL_TEXTURE_2D, k.texture);
                gl.BindSampler(0, k.sampler);
            }
            gl.DrawArrays(GL_TRIANGLES, GLint(g.first * 6), GLsizei(g.count * 6));
            ++stats.draw_calls;
            ++stats.screen_draw_calls;
        }
        batch.clear();
        ui_layers.clear();
        screen_kinds.clear();
    }

    // The round view's disc, in `batch`, in plain colour.
    void draw_plain_triangles() {
        gl.UseProgram(screen_programs[1].id);
        gl.BindBuffer(GL_ARRAY_BUFFER, screen_vbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.size() * sizeof(ScreenVertex)),
                      batch.data(), GL_STREAM_DRAW);
        gl.DrawArrays(GL_TRIANGLES, 0, GLsizei(batch.size()));
        ++stats.draw_calls;
        batch.clear();
    }

    // A quad of the screen list; texture 0 is plain colour.
    void add_quad(GLuint texture, GLuint sampler, const Rect& clip, const Rect& r, glm::vec4 uv,
                  Colour colour, float rotation_degrees, glm::vec2 pivot) {
        std::uint32_t kind = 0;
        while (kind < screen_kinds.size() &&
               !(screen_kinds[kind].texture == texture &&
                 (!texture || screen_kinds[kind].sampler == sampler) &&
                 screen_kinds[kind].clip == clip))
            ++kind;
        if (kind == screen_kinds.size()) screen_kinds.push_back({texture, sampler, clip});
        glm::vec2 p[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
        const glm::vec2 t[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
        if (rotation_degrees != 0.0f) {
            // With y pointing down, this standard rotation turns clockwise on screen.
            const float a = glm::radians(rotation_degrees);
            const float c = std::cos(a), s = std::sin(a);
            for (glm::vec2& q : p) {
                const glm::vec2 d = q - pivot;
                q = pivot + glm::vec2(c * d.x - s * d.y, s * d.x + c * d.y);
            }
        }
        glm::vec2 low = p[0], high = p[0];
        for (const glm::vec2& q : p) {
            low = glm::min(low, q);
            high = glm::max(high, q);
        }
        for (int i : {0, 1, 2, 0, 2, 3})
            batch.push_back({p[i], t[i], colour});
        ui_layers.add({low, high}, kind);
    }

    // llvmpipe rasterizes only what has been flushed to it, so with a single flush at the
    // frame's end its raster threads wait while this thread sends the whole frame, then this
    // thread waits for them. Handing over the nearest quarter of the first full-window view's
    // opaque draws (the ground under the player, the nearest walls: most of its pixels) lets
    // them fill those while the rest is sent. A later hand-over costs more than it wins: each one
    // opens a new pass over the tiles. Few draws are not worth a pass of their own.
    static constexpr std::size_t kMinDrawsToSplit = 16;
    static std::size_t split_after(const CameraDraw& cam, std::size_t opaque_draws,
                                   bool first_camera) {
        if (!first_camera || !(cam.viewport == Rect{0, 0, 1, 1})) return 0;
        return opaque_draws >= kMinDrawsToSplit ? opaque_draws / 4 : 0;
    }

    // A camera's viewport in window pixels, rows from the top.
    struct ViewPixels {
        int x0 = 0, x1 = 0, top = 0, bottom = 0;
        bool empty() const { return x1 <= x0 || bottom <= top; }
        bool inside(const ViewPixels& o) const {
            return x0 >= o.x0 && x1 <= o.x1 && top >= o.top && bottom <= o.bottom;
        }
    };
    static ViewPixels view_pixels(const CameraDraw& cam, glm::ivec2 size) {
        auto at = [](float f, int n) { return std::clamp(int(std::lround(f * float(n))), 0, n); };
        return {at(cam.viewport.x, size.x), at(cam.viewport.x + cam.viewport.w, size.x),
                at(cam.viewport.y, size.y), at(cam.viewport.y + cam.viewport.h, size.y)};
    }

    // A camera that keeps the colour beneath it and lies inside the one just under it (the gun
    // in hand over the world) covers that one's pixels with its opaque ones; drawn first and
    // marked in the stencil, it keeps the world from shading the pixels it would cover anyway.
    static bool drawn_first_over(const CameraDraw& under, const CameraDraw& over, glm::ivec2 size) {
        if (under.shape != ViewShape::rect || over.shape != ViewShape::rect ||
            over.clear_colour_buffer)
            return false;
        const ViewPixels a = view_pixels(under, size), b = view_pixels(over, size);
        return !a.empty() && !b.empty() && b.inside(a);
    }

    // `under`'s clear (which covers `over`'s viewport: its own depth clear) and `over`'s opaque
    // meshes; then all of `under` where `over` left no mark; then `over`'s see-through, each over
    // the depth it would have had.
    void draw_front_first(const CameraDraw& under, const CameraDraw& over, const FrameDraw& frame,
                          const Textures& all, glm::ivec2 size, bool first_camera) {
        draw_camera(under, frame, all, size, first_camera, {.opaque = false, .see_through = false});
        draw_camera(over, frame, all, size, false,
                    {.clear = false, .see_through = false, .mark = true});
        draw_camera(under, frame, all, size, first_camera, {.clear = false, .outside_mark = true});
        draw_camera(over, frame, all, size, false,
                    {.clear = false, .opaque = false, .restore_depth = true});
    }

    // A camera's clear, inside the viewport and scissor already set (w x h pixels).
    void clear_view(const CameraDraw& cam, int w, int h) {
        if (cam.shape == ViewShape::round) {
            begin_round_view(cam, w, h);
            return;
        }
        // The stencil goes with the depth: depth and stencil share their pixels, and clearing
        // both is a plain fill where depth alone must keep the stencil bits. A square view
        // reads the stencil only for the marks of a camera drawn over it first.
        gl.StencilMask(0xff);
        GLbitfield buffers = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        if (cam.clear_colour_buffer) {
            gl.ClearColor(cam.clear_colour.r, cam.clear_colour.g, cam.clear_colour.b,
                          cam.clear_colour.a);
            buffers |= GL_COLOR_BUFFER_BIT;
        }
        gl.Clear(buffers);
    }

    void draw_camera(const CameraDraw& cam, const FrameDraw& frame, const Textures& all,
                     glm::ivec2 size, bool first_camera, CameraPasses passes = {}) {
        const ViewPixels px = view_pixels(cam, size);
        if (px.empty()) return;
        const int x0 = px.x0, x1 = px.x1, top = px.top, bottom = px.bottom;
        // GL counts rows from the bottom.
        const int gl_y = size.y - bottom;
        gl.Enable(GL_SCISSOR_TEST);  // a clear ignores the viewport; the scissor keeps it inside
        gl.Scissor(x0, gl_y, x1 - x0, bottom - top);
        gl.Viewport(x0, gl_y, x1 - x0, bottom - top);
        gl.DepthMask(GL_TRUE);
        if (passes.clear) clear_view(cam, x1 - x0, bottom - top);
        if (!passes.opaque && !passes.see_through) {
            gl.Disable(GL_SCISSOR_TEST);
            return;
        }
        if (passes.mark || passes.outside_mark) {
            gl.Enable(GL_STENCIL_TEST);
            gl.StencilMask(0xff);
            gl.StencilFunc(passes.mark ? GL_ALWAYS : GL_NOTEQUAL, 1, 0xff);
            gl.StencilOp(GL_KEEP, GL_KEEP, passes.mark ? GL_REPLACE : GL_KEEP);
        }

        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LESS);
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(GL_BACK);
        gl.FrontFace(GL_CCW);
        glm::vec3 to_light = -frame.light.direction;
        to_light = glm::length(to_light) > 1e-6f ? glm::normalize(to_light) : glm::vec3(0, 1, 0);
        const glm::vec4 light[2] = {
            glm::vec4(to_light, std::clamp(frame.light.ambient, 0.0f, 1.0f)),
            glm::vec4(frame.light.colour.r, frame.light.colour.g, frame.light.colour.b, 0.0f)};
        share(0, light);
        upload_fog(frame.fog);
        const MeshProgram* program = nullptr;  // the first draw picks its own
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindSampler(0, repeat_sampler);

        // What the camera sees, nearest first for the opaque (the depth test then skips the
        // pixels they hide), furthest first for the see-through (each blends over what lies
        // behind it). Ties keep the list order.
        const glm::mat4 view_projection = cam.projection * cam.view;
        const Frustum frustum(view_projection);
        const glm::vec4 depth_row = glm::transpose(view_projection)[3];  // clip w: view depth
        // Pixels on screen of a metre at clip w 1, for picking the detail of round meshes.
        const float pixels_per_metre = std::abs(cam.projection[1][1]) * 0.5f * float(bottom - top);
        opaque_items.clear();
        blended_items.clear();
        for (std::size_t i = 0; i < frame.meshes.size(); ++i) {
            const MeshDraw& m = frame.meshes[i];
            if (!shows(cam, m) || merged(m)) continue;
            if (int(m.mesh) >= 4) continue;
            if (!(m.colour.a >= 1.0f ? passes.opaque : passes.see_through)) continue;
            const glm::vec3 centre(m.model[3]);
            const float scale =
                std::max({glm::length(glm::vec3(m.model[0])), glm::length(glm::vec3(m.model[1])),
                          glm::length(glm::vec3(m.model[2]))});
            const float radius = unit_radius(m.mesh) * scale;
            if (frustum.sphere_outside(centre, radius)) {
                ++stats.meshes_culled;
                continue;
            }
            const float depth = glm::dot(depth_row, glm::vec4(centre, 1.0f));
            const bool round = m.mesh == MeshKind::capsule || m.mesh == MeshKind::sphere;
            const int detail =
                round && depth > radius ? round_detail(radius * pixels_per_metre / depth) : 0;
            const GLuint texture = texture_for(m.texture, all);
            if (m.colour.a >= 1.0f)
                opaque_items.push_back({depth - radius, int(i), detail, texture});
            else
                blended_items.push_back({depth, int(i), detail, texture});
        }
        for (std::size_t i = 0; i < static_batches.size() && passes.opaque; ++i) {
            const StaticBatch& b = static_batches[i];
            if (!(b.layer_bit & cam.culling_mask)) continue;
            if (frustum.box_outside(b.low, b.high)) {
                ++stats.batches_culled;
                continue;
            }
            const glm::vec3 centre = 0.5f * (b.low + b.high);
            const float radius = 0.5f * glm::length(b.high - b.low);
            opaque_items.push_back(
                {glm::dot(depth_row, glm::vec4(centre, 1.0f)) - radius, -1 - int(i)});
        }
        std::sort(opaque_items.begin(), opaque_items.end(),
                  [](const DrawItem& a, const DrawItem& b) {
                      return a.depth < b.depth || (a.depth == b.depth && a.index < b.index);
                  });
        std::sort(blended_items.begin(), blended_items.end(),
                  [](const DrawItem& a, const DrawItem& b) {
                      return a.depth > b.depth || (a.depth == b.depth && a.index < b.index);
                  });

        if (passes.restore_depth) {
            if (blended_items.empty() && !any_particle(cam, frame)) {
                gl.Disable(GL_SCISSOR_TEST);
                return;
            }
            clear_depth_outside_marks(x1 - x0, bottom - top);
        }
        stream_meshes(frame, view_projection);

        GLuint bound_texture = 0;
        GLuint bound_vao = 0;
        // `tex` 0: the program reads no texture, whatever is bound may stay.
        auto use = [&](const MeshProgram* wanted, GLuint tex, GLuint vao) {
            if (wanted != program) {
                program = wanted;
                gl.UseProgram(program->id);
            }
            if (tex && tex != bound_texture) {
                gl.BindTexture(GL_TEXTURE_2D, tex);
                bound_texture = tex;
            }
            if (vao != bound_vao) {
                gl.BindVertexArray(vao);
                bound_vao = vao;
            }
        };
        // The plain program of the pair for what has no texture.
        auto bind = [&](GLuint tex, GLuint vao, const MeshProgram(&programs)[2]) {
            const bool plain = tex == white_texture;
            use(&programs[plain ? 1 : 0], plain ? 0 : tex, vao);
        };
        // Level batches all take the camera's own values: each program is sent them once a
        // camera, and llvmpipe does not take in new constants at every batch.
        bool static_values_sent[std::extent_v<decltype(mesh_programs)>] = {};
        bool light_map_bound = false;
        auto draw_item = [&](const DrawItem& item) {
            if (item.index < 0) {
                const StaticBatch& b = static_batches[std::size_t(-1 - item.index)];
                if (b.light_mapped) {
                    use(&light_mapped_program, texture_for(b.texture, all), static_vao);
                    if (!light_map_bound) {
                        gl.ActiveTexture(GL_TEXTURE1);
                        gl.BindTexture(GL_TEXTURE_2D, light_map_texture);
                        gl.ActiveTexture(GL_TEXTURE0);
                        gl.Uniform4fv(program->draw, 4, glm::value_ptr(view_projection));
                        light_map_bound = true;
                    }
                    draw_batch(b);
                    return;
                }
                bind(texture_for(b.texture, all), static_vao, mesh_programs);
                const auto p = std::size_t(program - mesh_programs);
                if (!static_values_sent[p]) {
                    glm::vec4 values[kDrawValues];
                    write_draw_values(view_projection, glm::mat3(1.0f), 1.0f, 1.0f, Colour(1.0f),
                                      values);
                    gl.Uniform4fv(program->draw, kDrawValues, glm::value_ptr(values[0]));
                    static_values_sent[p] = true;
                }
                draw_batch(b);
                return;
            }
            MeshGroup& g = mesh_groups[std::size_t(item.group)];
            if (g.drawn) return;
            g.drawn = true;
            bind(g.texture, streamed_vao, streamed_programs);
            gl.DrawElements(GL_TRIANGLES, GLsizei(g.index_count), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(g.first_index * sizeof(std::uint32_t)));
            ++stats.draw_calls;
            stats.meshes_drawn += g.meshes;
        };

        gl.Disable(GL_BLEND);
        const std::size_t split = split_after(cam, opaque_items.size(), first_camera);
        for (std::size_t i = 0; i < opaque_items.size(); ++i) {
            draw_item(opaque_items[i]);
            if (i + 1 == split) {
                gl.Flush();
                ++stats.scene_splits;
            }
        }
        if (!blended_items.empty()) {
            gl.Enable(GL_BLEND);
            gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                 GL_ONE_MINUS_SRC_ALPHA);
            gl.DepthMask(GL_FALSE);
            for (const DrawItem& item : blended_items)
                draw_item(item);
        }
        if (passes.see_through) draw_particles(cam, frame, view_projection);
        gl.DepthMask(GL_TRUE);
        gl.Disable(GL_BLEND);
        gl.BindVertexArray(0);
        gl.Disable(GL_SCISSOR_TEST);
        gl.Disable(GL_STENCIL_TEST);
    }

    // A batch of level geometry, its program, array and texture bound.
    void draw_batch(const StaticBatch& b) {
        gl.DrawElements(GL_TRIANGLES, b.index_count, GL_UNSIGNED_INT,
                        reinterpret_cast<const void*>(b.first_index * sizeof(std::uint32_t)));
        ++stats.draw_calls;
    }

    // Puts the camera's unit meshes into groups drawn one call each, placed on the CPU into the
    // streamed buffers. The opaque: every mesh of one texture in one group, drawn where its
    // nearest comes in the front-to-back order, its triangles nearest mesh first (the depth test
    // sorts out the rest). The see-through: only runs of such meshes next to each other in the
    // back-to-front order, so each still blends over what lies behind it.
    void stream_meshes(const FrameDraw& frame, const glm::mat4& view_projection) {
        mesh_groups.clear();
        auto join = [&](DrawItem& item, bool blended, std::size_t from) {
            const MeshDraw& m = frame.meshes[std::size_t(item.index)];
            std::size_t g = from;
            while (g < mesh_groups.size() && mesh_groups[g].texture != item.texture)
                ++g;
            if (g == mesh_groups.size()) mesh_groups.push_back({item.texture, blended});
            item.group = int(g);
            mesh_groups[g].index_count += unit_meshes[int(m.mesh)][item.detail].indices.size();
            ++mesh_groups[g].meshes;
        };
        for (DrawItem& item : opaque_items)
            if (item.index >= 0) join(item, false, 0);
        const std::size_t first_blended = mesh_groups.size();
        for (DrawItem& item : blended_items) {
            // Only the run so far: a see-through mesh never draws before one behind it.
            const std::size_t run =
                mesh_groups.size() > first_blended ? mesh_groups.size() - 1 : first_blended;
            join(item, true, run);
        }
        std::size_t indices = 0;
        for (MeshGroup& g : mesh_groups) {
            g.first_index = indices;
            indices += g.index_count;
            g.index_count = 0;  // counted again as they are written
        }
        if (indices == 0) return;
        streamed_vertices.clear();
        streamed_indices.resize(indices);
        auto write = [&](const DrawItem& item) {
            if (item.index < 0) return;
            const MeshDraw& m = frame.meshes[std::size_t(item.index)];
            MeshGroup& g = mesh_groups[std::size_t(item.group)];
            place_unit_mesh(m, unit_meshes[int(m.mesh)][item.detail], view_projection * m.model,
                            &streamed_indices[g.first_index + g.index_count]);
            g.index_count += unit_meshes[int(m.mesh)][item.detail].indices.size();
        };
        for (const DrawItem& item : opaque_items)
            write(item);
        for (const DrawItem& item : blended_items)
            write(item);
        gl.BindVertexArray(0);  // the element buffer belongs to the array bound
        gl.BindBuffer(GL_ARRAY_BUFFER, streamed_vbo);
        gl.BufferData(GL_ARRAY_BUFFER,
                      GLsizeiptr(streamed_vertices.size() * sizeof(StreamedVertex)),
                      streamed_vertices.data(), GL_STREAM_DRAW);
        gl.BindVertexArray(streamed_vao);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                      GLsizeiptr(streamed_indices.size() * sizeof(std::uint32_t)),
                      streamed_indices.data(), GL_STREAM_DRAW);
        gl.BindVertexArray(0);
    }

    // A draw's unit mesh where the mesh shader would put it, its vertices onto the streamed
    // ones and its triangles at `out`.
    void place_unit_mesh(const MeshDraw& m, const MeshData& unit, const glm::mat4& mvp,
                         std::uint32_t* out) {
        const StreamedVertex shared{glm::vec4(0.0f), glm::vec3(0.0f), glm::vec2(m.uv_scale),
                                    glm::vec4(m.colour), m.unlit ? 0.0f : 1.0f};
        const auto base = std::uint32_t(streamed_vertices.size());
        streamed_vertices.resize(base + unit.vertices.size());
        place_unit_vertices(unit.vertices, mvp, glm::inverseTranspose(glm::mat3(m.model)), shared,
                            &streamed_vertices[base]);
        for (std::uint16_t i : unit.indices)
            *out++ = base + i;
    }

    // The depth of the viewport (w x h pixels, already the viewport and scissor) back to the
    // cleared far value wherever the stencil holds no mark; the colour stays.
    void clear_depth_outside_marks(int w, int h) {
        gl.Enable(GL_STENCIL_TEST);
        gl.StencilFunc(GL_NOTEQUAL, 1, 0xff);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        gl.DepthFunc(GL_ALWAYS);
        gl.DepthMask(GL_TRUE);
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl.Disable(GL_CULL_FACE);
        const ScreenProgram& plain = screen_programs[1];
        gl.UseProgram(plain.id);
        gl.Uniform2f(plain.screen_size, float(w), float(h));
        gl.Uniform1f(plain.depth, 1.0f);
        const glm::vec2 p[4] = {{0, 0}, {float(w), 0}, {float(w), float(h)}, {0, float(h)}};
        for (int i : {0, 1, 2, 0, 2, 3})
            batch.push_back({p[i], {0, 0}, Colour(0.0f)});
        gl.BindVertexArray(screen_vao);
        draw_plain_triangles();
        gl.BindVertexArray(0);
        gl.Uniform1f(plain.depth, 0.0f);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.DepthFunc(GL_LESS);
        gl.Enable(GL_CULL_FACE);
        gl.Disable(GL_STENCIL_TEST);
    }

    // A round view: the ellipse inscribed in the viewport (w x h pixels, already the viewport
    // and scissor) is filled with the clear colour and marked in the stencil buffer; the
    // camera's meshes then draw only where it is marked, and the corners keep what is beneath.
    void begin_round_view(const CameraDraw& cam, int w, int h) {
        constexpr int kSegments = 48;
        gl.StencilMask(0xff);
        gl.Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.Enable(GL_STENCIL_TEST);
        gl.StencilFunc(GL_ALWAYS, 1, 0xff);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_CULL_FACE);
        // Without a clear of its own the disc only marks the stencil: fully see-through.
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const Colour fill = cam.clear_colour_buffer ? cam.clear_colour : Colour(0, 0, 0, 0);
        gl.UseProgram(screen_programs[1].id);
        gl.Uniform2f(screen_programs[1].screen_size, float(w), float(h));
        const glm::vec2 centre(0.5f * float(w), 0.5f * float(h));
        auto rim = [&](int i) {
            const float a = glm::radians(360.0f * float(i) / float(kSegments));
            return centre + centre * glm::vec2(std::cos(a), std::sin(a));
        };
        for (int i = 0; i < kSegments; ++i) {
            batch.push_back({centre, {0, 0}, fill});
            batch.push_back({rim(i), {0, 0}, fill});
            batch.push_back({rim(i + 1), {0, 0}, fill});
        }
        gl.BindVertexArray(screen_vao);
        draw_plain_triangles();
        gl.BindVertexArray(0);
        gl.Disable(GL_BLEND);
        gl.StencilFunc(GL_EQUAL, 1, 0xff);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }

    void draw_screen(const FrameDraw& frame, const Textures& all, glm::ivec2 size) {
        if (frame.screen.empty()) return;
        gl.Viewport(0, 0, size.x, size.y);
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_CULL_FACE);
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // The engine lays out in the size it was told; if the window has just been resized, the
        // picture scales for a frame rather than landing in the wrong place.
        const glm::vec2 layout = (frame.screen_size.x > 0 && frame.screen_size.y > 0)
                                     ? glm::vec2(frame.screen_size)
                                     : glm::vec2(size);
        const glm::vec2 scale = glm::vec2(size) / layout;
        for (const ScreenProgram& p : screen_programs) {
            gl.UseProgram(p.id);
            gl.Uniform2f(p.screen_size, layout.x, layout.y);
        }
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindVertexArray(screen_vao);
        screen_layout = layout;
        screen_pixels = size;
        screen_clip = {};
        gl.Disable(GL_SCISSOR_TEST);
        stats.screen_draw_calls = 0;
        for (const ScreenDraw& d : frame.screen) {
            // Blending adds nothing of what is fully see-through (a finished fade, a hidden
            // hint): it costs neither a text image nor a pixel.
            if (d.colour.a <= 0.0f) continue;
            if (d.kind == ScreenDraw::Kind::quad) {
                if (const AtlasSprite* a = sprite_on_atlas(d, all, scale)) {
                    add_quad(atlas_textures[std::size_t(a->slot.page)], text_sampler, d.clip,
                             d.rect, atlas_uv(a->slot, a->width, a->height, d.uv), d.colour,
                             d.rotation_degrees, d.pivot);
                    continue;
                }
                const GLuint texture = texture_for(d.texture, all);
                add_quad(texture == white_texture ? 0 : texture, clamp_sampler, d.clip, d.rect,
                         d.uv, d.colour, d.rotation_degrees, d.pivot);
                continue;
            }
            if (d.text.empty()) continue;
            const TextEntry& e = text_entry(d);
            if (!e.visible()) continue;
            // The letters sit where they would without a rim; the rim reaches out round them.
            const float rim = float(e.rim_px);
            const float x = std::round(d.rect.x + (d.rect.w - float(e.width) + 2.0f * rim) *
                                                      fraction_h(d.align)) -
                            rim;
            const float y = std::round(d.rect.y + (d.rect.h - float(e.height) + 2.0f * rim) *
                                                      fraction_v(d.align)) -
                            rim;
            const Rect at{x, y, float(e.width), float(e.height)};
            // An outlined text's image already has its colours.
            const Colour tint = e.rim_px > 0 ? Colour{1.0f} : d.colour;
            if (e.slot.page < 0) {
                add_quad(e.texture, text_sampler, d.clip, at, {0, 0, 1, 1}, tint,
                         d.rotation_degrees, d.pivot);
                continue;
            }
            add_quad(atlas_textures[std::size_t(e.slot.page)], text_sampler, d.clip, at,
                     atlas_uv(e.slot, e.width, e.height, {0, 0, 1, 1}), tint, d.rotation_degrees,
                     d.pivot);
        }
        flush_batch();
        gl.Disable(GL_SCISSOR_TEST);
        gl.BindVertexArray(0);
        gl.BindSampler(0, 0);
        gl.Disable(GL_BLEND);
    }

    // A scrolled list shows only inside its window.
    void clip_screen(const Rect& clip) {
        const glm::vec2 layout = screen_layout;
        const glm::ivec2 size = screen_pixels;
        screen_clip = clip;
        if (clip.w <= 0.0f || clip.h <= 0.0f) {
            gl.Disable(GL_SCISSOR_TEST);
            return;
        }
        const glm::vec2 k = glm::vec2(size) / layout;
        const int x0 = int(std::lround(clip.x * k.x)),
                  x1 = int(std::lround((clip.x + clip.w) * k.x));
        const int y0 = int(std::lround(clip.y * k.y)),
                  y1 = int(std::lround((clip.y + clip.h) * k.y));
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(x0, size.y - y1, std::max(0, x1 - x0),
                   std::max(0, y1 - y0));  // rows from the bottom
    }
};

GlRenderer::GlRenderer(std::unique_ptr<GlSurface> surface, std::unique_ptr<Impl> impl)
    : surface_(std::move(surface)), impl_(std::move(impl)) {}

GlRenderer::~GlRenderer() {
    surface_->make_current();  // GL objects are deleted in the context that made them
    impl_.reset();
    surface_.reset();
}

std::unique_ptr<GlRenderer> GlRenderer::create(std::unique_ptr<GlSurface> surface,
                                               ProcLoader loader, std::string* error) {
    if (!surface) {
        if (error) *error = "no surface to draw on";
        return nullptr;
    }
    std::string reason;
    auto impl = std::make_unique<Impl>();
    std::string missing;
    if (!impl->gl.load(loader, &missing)) {
        if (error) *error = "the OpenGL context has no " + missing;
        impl->gl = {};  // nothing was created, so nothing to delete
        return nullptr;
    }
    if (!impl->init(&reason)) {
        if (error) *error = reason;
        return nullptr;
    }
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(surface), std::move(impl)));
}

namespace {

bool same_camera(const CameraDraw& a, const CameraDraw& b) {
    return a.view == b.view && a.projection == b.projection && a.culling_mask == b.culling_mask &&
           a.viewport == b.viewport && a.shape == b.shape && a.clear_colour == b.clear_colour &&
           a.clear_colour_buffer == b.clear_colour_buffer && a.depth == b.depth;
}

bool same_mesh(const MeshDraw& a, const MeshDraw& b) {
    return same_static_draw(a, b) && a.static_geometry == b.static_geometry;
}

bool same_screen(const ScreenDraw& a, const ScreenDraw& b) {
    return a.kind == b.kind && a.rect == b.rect && a.colour == b.colour && a.texture == b.texture &&
           a.uv == b.uv && a.rotation_degrees == b.rotation_degrees && a.pivot == b.pivot &&
           a.text == b.text && a.font_px == b.font_px && a.align == b.align && a.bold == b.bold &&
           a.clip == b.clip;
}

bool same_particle(const ParticleDraw& a, const ParticleDraw& b) {
    return a.position == b.position && a.size == b.size && a.colour == b.colour &&
           a.layer_bit == b.layer_bit;
}

template <typename T, typename Same>
bool same_list(const std::vector<T>& a, const std::vector<T>& b, Same same) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

bool same_frame(const FrameDraw& a, const FrameDraw& b) {
    return a.screen_size == b.screen_size && a.light.direction == b.light.direction &&
           a.light.colour == b.light.colour && a.light.ambient == b.light.ambient &&
           a.fog.colour == b.fog.colour && a.fog.start == b.fog.start && a.fog.end == b.fog.end &&
           same_list(a.cameras, b.cameras, same_camera) &&
           same_list(a.meshes, b.meshes, same_mesh) && same_list(a.screen, b.screen, same_screen) &&
           same_list(a.particles, b.particles, same_particle);
}

// Versions only grow, so their sum changes whenever any texture does.
std::uint64_t texture_versions(const Textures& all) {
    std::uint64_t sum = all.size();
    for (TextureId id = 1; id <= TextureId(all.size()); ++id)
        if (const Texture* t = all.get(id)) sum += t->version;
    return sum;
}

}  // namespace

void GlRenderer::set_bake_light(bool on) {
    if (impl_->bake_light != on) impl_->static_built = false;  // merged again on the next frame
    impl_->bake_light = on;
}

void GlRenderer::set_skip_unchanged(bool on) {
    impl_->skip_unchanged = on;
}

bool GlRenderer::unchanged() const {
    return impl_->unchanged;
}

void GlRenderer::redraw_next() {
    impl_->unchanged_run = kMaxUnchangedFrames;
}

void GlRenderer::draw(const FrameDraw& frame, const Textures& textures) {
    Impl& r = *impl_;
    r.unchanged = false;
    surface_->make_current();
    const glm::ivec2 size = surface_->drawable_size();
    if (size.x <= 0 || size.y <= 0) return;  // minimised
    if (r.skip_unchanged) {
        const std::uint64_t versions = texture_versions(textures);
        if (r.have_frame && size == r.last_size && versions == r.last_texture_versions &&
            r.unchanged_run < kMaxUnchangedFrames && same_frame(frame, r.last_frame)) {
            r.unchanged = true;
            ++r.unchanged_run;
            ++r.stats.unchanged_frames;
            return;
        }
        r.unchanged_run = 0;
        r.last_frame = frame;  // reuses its buffers: no allocation once they have grown
        r.last_texture_versions = versions;
        r.last_textures = &textures;
    }
    ++r.frame_index;
    ++r.stats.frames;
    r.stats.draw_calls = 0;
    r.stats.meshes_drawn = 0;
    r.stats.meshes_culled = 0;
    r.stats.batches_culled = 0;
    r.stats.particles_drawn = 0;
    r.stats.scene_splits = 0;
    r.stats.cameras_drawn_first = 0;
    auto& gl = r.gl;

    r.update_static(frame);
    r.camera_order.clear();
    for (const CameraDraw& c : frame.cameras)
        r.camera_order.push_back(&c);
    small_stable_sort(r.camera_order.begin(), r.camera_order.end(),
                      [](const CameraDraw* a, const CameraDraw* b) { return a->depth < b->depth; });

    gl.Disable(GL_SCISSOR_TEST);
    gl.Viewport(0, 0, size.x, size.y);
    gl.DepthMask(GL_TRUE);
    // What no camera covers is black, never last frame's picture; a first camera that clears
    // the whole window does that already (a pass over every pixel fewer).
    const bool first_clears_all = !r.camera_order.empty() &&
                                  r.camera_order[0]->clear_colour_buffer &&
                                  r.camera_order[0]->viewport == Rect{0, 0, 1, 1};
    if (!first_clears_all) {
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    const std::size_t cameras = r.camera_order.size();
    for (std::size_t i = 0; i < cameras; ++i) {
        const CameraDraw& c = *r.camera_order[i];
        if (i + 1 < cameras && Impl::drawn_first_over(c, *r.camera_order[i + 1], size)) {
            r.draw_front_first(c, *r.camera_order[i + 1], frame, textures, size, i == 0);
            ++r.stats.cameras_drawn_first;
            ++i;
            continue;
        }
        r.draw_camera(c, frame, textures, size, i == 0);
    }
    r.draw_screen(frame, textures, size);
    gl.UseProgram(0);
    r.evict_texts();
    r.stats.cached_texts = r.texts.size();
    r.last_size = size;
    r.have_frame = true;

    if (GLenum e = gl.GetError(); e != GL_NO_ERROR && !r.reported_gl_error) {
        r.reported_gl_error = true;  // once: a broken driver would otherwise fill the log
        log::warning("Renderer: OpenGL error 0x{:x} while drawing a frame", e);
    }
    if (surface_->waits_for_each_frame()) r.gl.Finish();
}

bool GlRenderer::read_pixels(int& width, int& height, std::vector<std::uint8_t>& rgba) {
    Impl& r = *impl_;
    if (!r.have_frame) return false;
    if (r.unchanged && r.last_textures) {
        // The back buffer of a frame left out holds nothing yet: draw it after all (and it
        // is presented as well).
        r.skip_unchanged = false;
        draw(r.last_frame, *r.last_textures);
        r.skip_unchanged = true;
    }
    surface_->make_current();
    const glm::ivec2 size = r.last_size;
    std::vector<std::uint8_t> pixels(std::size_t(size.x) * size.y * 4);
    r.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    r.gl.ReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (r.gl.GetError() != GL_NO_ERROR) return false;
    // GL's first row is the bottom one.
    const std::size_t stride = std::size_t(size.x) * 4;
    rgba.resize(pixels.size());
    for (int y = 0; y < size.y; ++y)
        std::memcpy(&rgba[std::size_t(y) * stride], &pixels[std::size_t(size.y - 1 - y) * stride],
                    stride);
    width = size.x;
    height = size.y;
    return true;
}

const GlRenderer::Stats& GlRenderer::stats() const {
    return impl_->stats;
}

void GlRenderer::finish() {
    surface_->make_current();
    impl_->gl.Finish();
}

}  // namespace engine
