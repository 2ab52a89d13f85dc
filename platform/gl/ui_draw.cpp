/*
 * Turns a list of interface items into batches of textured triangles and draws them in list order.
 * Draw makes the GL objects and the glyph atlas on first use, then sends texts through Text, and
 * images directly, to Quad. Quad gathers vertices while texture and mode stay the same, and Flush
 * draws what has gathered, so only neighbours in the list share a draw call and later items still
 * cover earlier ones. UiDrawerGl holds the state between these steps. UiOverlay registers the
 * drawer with the renderer and refreshes the layout before each draw.
 */
#include "platform/gl/ui_draw.h"

#include "platform/gl/shader.h"
#include "platform/gl/vertex_array.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <stb_image.h>
#include <stb_truetype.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kBakedPx = 64;  // glyphs are baked at this height and scaled [Units: px]
constexpr int kAtlasSize = 1024;
constexpr int kFirstChar = 32;
constexpr int kCharCount = 224;  // printable ASCII and Latin-1

// Positions are pixels from the bottom left, mapped to -1..1: on a 540 x 960 screen, (270, 960)
// becomes (0, 1), the middle of the top edge.
const char* kVertexShader = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
uniform vec2 screen;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = vec4(position / screen * 2.0 - 1.0, 0.0, 1.0);
  vUv = uv;
  vColor = color;
}
)";

// The atlas has a single channel, so a glyph takes its coverage from red and its colour from the
// vertex; a picture is tinted by the vertex colour in all four channels.
const char* kFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D tex;
uniform bool glyphs;
out vec4 fragColor;
void main() {
  vec4 t = texture(tex, vUv);
  fragColor = glyphs ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

// Uploaded as it lies in memory: eight floats, 32 bytes. Setup's attribute list gives the offsets
// of x, u and r, so a change here needs the same change there and in the vertex shader.
struct Vertex {
  float x, y, u, v, r, g, b, a;
};

// A texture of tightly packed rows of bytes, filtered alike up and down.
GLuint MakeTexture(GLint internalFormat, GLenum format, int width, int height, const unsigned char* pixels,
                   GLint filter) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // GL expects rows to start on 4-byte boundaries by default, which would skew one-channel images
  // whose width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  // Has to be set: the default minifying filter reads mipmaps, and a texture with level 0 alone
  // would count as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  return texture;
}

// Decodes one UTF-8 sequence; malformed bytes read as '?'.
unsigned NextCodepoint(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return '?';
  // Keeps the payload bits of the lead byte. For C3 A9, extra is 1 and the mask 0x1F leaves 3; the
  // loop then makes (3 << 6) | 0x29 = 0xE9, which is 233.
  unsigned cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so the next call starts with it and a
    // good character after a cut-off one is kept.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

struct detail::UiDrawerGl {
  GLuint program = 0, vao = 0, vbo = 0, white = 0, atlas = 0;
  GLint screenUniform = -1, glyphsUniform = -1;
  std::vector<Vertex> vertices;
  // Texture and mode that the gathered vertices belong to; Quad flushes before changing either.
  GLuint batchTexture = 0;
  bool batchGlyphs = false;

  bool fontReady = false;
  // The font info points into these bytes, so they have to stay unchanged for as long as font is
  // used.
  std::vector<unsigned char> fontData;
  stbtt_fontinfo font{};
  stbtt_packedchar chars[kCharCount]{};
  float ascent = 0, descent = 0;  // at the baked size [Units: px]
  // By picture path. A picture that could not be loaded maps to white, so entries do not all own
  // their texture.
  std::map<std::string, GLuint> textures;

  // Needs the context that made the objects to be current. Entries that stand for white are passed
  // over, since white is deleted once by itself below.
  ~UiDrawerGl() {
    for (auto& [path, texture] : textures)
      if (texture != white) glDeleteTextures(1, &texture);
    glDeleteTextures(1, &white);
    glDeleteTextures(1, &atlas);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
  }
};

UiDrawer::UiDrawer(Log& log) : _log(log) {}
// Defined here because the unique_ptr's deleter needs the complete UiDrawerGl, which the header
// only declares.
UiDrawer::~UiDrawer() = default;
void UiDrawer::DropGraphics() { _gl.reset(); }

namespace {

void Setup(detail::UiDrawerGl& gl, Log& log) {
  gl.program = gl::LinkProgram(kVertexShader, kFragmentShader, log);
  gl.screenUniform = glGetUniformLocation(gl.program, "screen");
  gl.glyphsUniform = glGetUniformLocation(gl.program, "glyphs");

  gl::MakeVertexArray(gl.vao, gl.vbo, sizeof(Vertex),
                      {{2, offsetof(Vertex, x)}, {2, offsetof(Vertex, u)}, {4, offsetof(Vertex, r)}});

  // Made before the font is read, so plain boxes can still be drawn when the font is missing and
  // this function returns early.
  const unsigned char whitePixel[4] = {255, 255, 255, 255};
  gl.white = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, whitePixel, GL_NEAREST);

  std::ifstream file(kFontPath, std::ios::binary);
  gl.fontData.assign(std::istreambuf_iterator<char>(file), {});
  if (gl.fontData.empty() || !stbtt_InitFont(&gl.font, gl.fontData.data(), 0)) {
    log.Error(std::string("ui: cannot read the font ") + kFontPath + "; texts are not drawn");
    return;
  }
  std::vector<unsigned char> pixels(kAtlasSize * kAtlasSize);
  stbtt_pack_context pack;
  stbtt_PackBegin(&pack, pixels.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr);
  stbtt_PackSetOversampling(&pack, 2, 2);
  stbtt_PackFontRange(&pack, gl.fontData.data(), 0, kBakedPx, kFirstChar, kCharCount, gl.chars);
  stbtt_PackEnd(&pack);
  gl.atlas = MakeTexture(GL_R8, GL_RED, kAtlasSize, kAtlasSize, pixels.data(), GL_LINEAR);
  int a, d, gap;
  stbtt_GetFontVMetrics(&gl.font, &a, &d, &gap);
  // Font units to pixels at the baked height; Text scales the result once more to the size on
  // screen.
  float s = stbtt_ScaleForPixelHeight(&gl.font, kBakedPx);
  gl.ascent = a * s;
  gl.descent = d * s;
  gl.fontReady = true;
}

GLuint TextureFor(detail::UiDrawerGl& gl, const std::string& path, Log& log) {
  auto it = gl.textures.find(path);
  if (it != gl.textures.end()) return it->second;
  std::string file = std::string(SLING_DATA_DIR) + "/" + path + ".png";
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
  GLuint texture = gl.white;
  if (!pixels) {
    log.Warning("ui: no picture " + file + "; drawing a plain box");
  } else {
    // Pictures are stored top row first; the screen's y grows upwards.
    std::vector<unsigned char> flipped(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      std::copy_n(pixels + static_cast<size_t>(h - 1 - y) * w * 4, w * 4,
                  flipped.data() + static_cast<size_t>(y) * w * 4);
    stbi_image_free(pixels);
    texture = MakeTexture(GL_RGBA8, GL_RGBA, w, h, flipped.data(), GL_LINEAR);
  }
  // Failures are stored too, so a missing picture is looked for and warned about once, until the
  // graphics are dropped.
  gl.textures.emplace(path, texture);
  return texture;
}

// Relies on Draw having bound the program, the vertex array and its buffer. The texture is bound
// anew each time because loading a picture in the middle of a list changes the binding.
void Flush(detail::UiDrawerGl& gl) {
  if (gl.vertices.empty()) return;
  glBindTexture(GL_TEXTURE_2D, gl.batchTexture);
  glUniform1i(gl.glyphsUniform, gl.batchGlyphs ? 1 : 0);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gl.vertices.size() * sizeof(Vertex)), gl.vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(gl.vertices.size()));
  gl.vertices.clear();
}

void Quad(detail::UiDrawerGl& gl, GLuint texture, bool glyphs, float x0, float y0, float x1, float y1, float u0,
          float v0, float u1, float v1, Color c) {
  if (texture != gl.batchTexture || glyphs != gl.batchGlyphs) {
    Flush(gl);
    gl.batchTexture = texture;
    gl.batchGlyphs = glyphs;
  }
  Vertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a}, b{x1, y0, u1, v0, c.r, c.g, c.b, c.a};
  Vertex d{x1, y1, u1, v1, c.r, c.g, c.b, c.a}, e{x0, y1, u0, v1, c.r, c.g, c.b, c.a};
  // Two triangles that share the diagonal a-d; culling is off while drawing, so their winding does
  // not matter.
  gl.vertices.insert(gl.vertices.end(), {a, b, d, a, d, e});
}

// Characters outside 32..255 show as '?'. The table starts at 32, so 'A' (65) is entry 33.
const stbtt_packedchar* Glyph(const detail::UiDrawerGl& gl, unsigned cp) {
  if (cp < kFirstChar || cp >= kFirstChar + kCharCount) cp = '?';
  return &gl.chars[cp - kFirstChar];
}

void Text(detail::UiDrawerGl& gl, const UiText& text, const UiDrawItem& item) {
  if (!gl.fontReady || text.text.empty()) return;
  float px = text.fontSize * item.scale;  // line height on screen
  // Written this way round so that a NaN size is refused as well as zero and negative ones.
  if (!(px > 0)) return;
  float k = px / kBakedPx;
  std::vector<std::string> lines(1);
  for (char ch : text.text) {
    if (ch == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(ch);
    }
  }
  auto width = [&](const std::string& line) {
    float w = 0;
    for (size_t i = 0; i < line.size();) w += Glyph(gl, NextCodepoint(line, i))->xadvance * k;
    return w;
  };
  // The alignment counts row by row in threes: 5 gives column 2 and row 1, right and middle.
  int column = static_cast<int>(text.alignment) % 3;  // left, centre, right
  int row = static_cast<int>(text.alignment) / 3;     // upper, middle, lower
  float blockHeight = px * static_cast<float>(lines.size());
  const ScreenRect& r = item.rect;
  float top = row == 0 ? r.max.y : row == 1 ? r.center().y + blockHeight / 2 : r.min.y + blockHeight;
  for (size_t n = 0; n < lines.size(); ++n) {
    // Lines are px apart, and each baseline lies one scaled ascent below the top of its line. At
    // px 32, k is 0.5, so a baked ascent of 50 puts the first baseline 25 px below top.
    float baseline = top - static_cast<float>(n) * px - gl.ascent * k;
    float w = width(lines[n]);
    float x = column == 0 ? r.min.x : column == 1 ? r.center().x - w / 2 : r.max.x - w;
    float penX = 0, penY = 0;
    for (size_t i = 0; i < lines[n].size();) {
      int index = static_cast<int>(Glyph(gl, NextCodepoint(lines[n], i)) - gl.chars);
      stbtt_aligned_quad q;
      // Moves penX on by the glyph's advance. The pen stays in baked pixels and k is applied to
      // the finished quad, so the pen starts at 0 on each line.
      stbtt_GetPackedQuad(gl.chars, kAtlasSize, kAtlasSize, index, &penX, &penY, &q, 0);
      // The atlas's quads run y down from the baseline; the screen's y runs up.
      Quad(gl, gl.atlas, true, x + q.x0 * k, baseline - q.y1 * k, x + q.x1 * k, baseline - q.y0 * k, q.s0, q.t1, q.s1,
           q.t0, item.color);
    }
  }
}

}  // namespace

void UiDrawer::Draw(std::span<const UiDrawItem> items, int widthPx, int heightPx) {
  if (items.empty() || widthPx <= 0 || heightPx <= 0) return;
  if (!_gl) {
    _gl = std::make_unique<detail::UiDrawerGl>();
    Setup(*_gl, _log);
  }
  detail::UiDrawerGl& gl = *_gl;
  GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  GLboolean cull = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that covering an opaque frame keeps it opaque: 0.5 over 1 gives
  // 0.5 + 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, widthPx, heightPx);
  glUseProgram(gl.program);
  glUniform2f(gl.screenUniform, static_cast<float>(widthPx), static_cast<float>(heightPx));
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(gl.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
  gl.batchTexture = gl.white;
  gl.batchGlyphs = false;

  for (const UiDrawItem& item : items) {
    if (item.color.a <= 0) continue;
    if (const UiText* text = item.text) {
      Text(gl, *text, item);
    } else if (const UiImage* image = item.image) {
      GLuint texture = image->texture.empty() ? gl.white : TextureFor(gl, image->texture, _log);
      const ScreenRect& r = item.rect;
      Quad(gl, texture, false, r.min.x, r.min.y, r.max.x, r.max.y, 0, 0, 1, 1, item.color);
    }
  }
  // The last batch has no following quad to push it out, and the vertex array has to be still
  // bound here.
  Flush(gl);
  glBindVertexArray(0);
  if (depth) glEnable(GL_DEPTH_TEST);
  if (cull) glEnable(GL_CULL_FACE);
}

UiOverlay::UiOverlay(Engine& engine) : _engine(engine), _drawer(engine.log()) {
  _engine.Service<Renderer>().AddOverlay(this);
}

UiOverlay::~UiOverlay() {
  // Looks the renderer up without requiring it, as there may be none by the time the overlay goes.
  if (Renderer* renderer = _engine.FindService<Renderer>()) renderer->RemoveOverlay(this);
}

void UiOverlay::DrawOverlay(int widthPx, int heightPx) {
  // Brought up to date: the end of the frame may have destroyed elements of the last layout.
  UiSystem& ui = _engine.Service<UiSystem>();
  ui.Layout();
  _drawer.Draw(ui.drawList(), widthPx, heightPx);
}

}  // namespace platform
