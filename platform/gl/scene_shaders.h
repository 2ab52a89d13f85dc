#pragma once
// The scene's shader sources. Written in the subset that desktop GLSL 3.30 and GLSL ES 3.00
// share; LinkProgram puts the version line in front.
//
// Every mesh is drawn instanced: the mesh's vertices at locations 0 and 1, then per instance the
// rows of its local-to-world matrix, its colour (linear) and its surface (pattern layer, pattern
// repeats per metre, rim strength, foot darkening 1 or 0).

namespace platform::gl {

constexpr const char* kInstanceInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aRow0;
layout(location = 3) in vec4 aRow1;
layout(location = 4) in vec4 aRow2;
layout(location = 5) in vec4 aColor;
layout(location = 6) in vec4 aSurface;
uniform mat4 uViewProj;
vec3 WorldPosition() {
  vec4 p = vec4(aPosition, 1.0);
  return vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
}
)";

// Depth from the key light alone.
constexpr const char* kShadowVertex = R"(
void main() { gl_Position = uViewProj * vec4(WorldPosition(), 1.0); }
)";

constexpr const char* kShadowFragment = R"(
void main() {}
)";

// Light, rim, highlight, glass edge, the tone curve and fog vary slowly over a face: they are
// worked out here, per vertex, for the face in the key light and in shadow, so that a pixel
// only picks between the two by the shadow map and adds the grain. The source is built four
// times: with PATTERNED defined for meshes whose pattern has a grain, with SHADOWED for meshes
// where a caster's shadow may fall.
constexpr const char* kLitVertex = R"(
uniform mat4 uShadowMatrix;  // world to the shadow map's texture coordinates and depth
uniform vec3 uEye;
uniform vec3 uToLight;
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uFogColor;       // as shown on screen
uniform float uNormalOffset;  // m
uniform float uFogDensity;    // 1/m, times log2(e)
out vec4 vLit;          // shown colour in the key light, and how much of it is left in shadow
flat out float vAlpha;  // opacity
#ifdef SHADOWED
out vec3 vShadow;
#endif
out float vFoot;   // brightness by the foot of a tall box, from 0.6 there, 1 and more 0.4 m up
#ifdef PATTERNED
out vec3 vGrain;   // where on the pattern's layer
#endif

// A filmic curve, then the screen's encoding.
vec3 Shown(vec3 light) {
  vec3 x = light * 0.9;
  return pow((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), vec3(1.0 / 2.2));
}

void main() {
  vec3 world = WorldPosition();
  vec3 c0 = vec3(aRow0.x, aRow1.x, aRow2.x), c1 = vec3(aRow0.y, aRow1.y, aRow2.y), c2 = vec3(aRow0.z, aRow1.z, aRow2.z);
  // The cofactors carry normals right through any scale.
  vec3 n = normalize(cross(c1, c2) * aNormal.x + cross(c2, c0) * aNormal.y + cross(c0, c1) * aNormal.z);
  vec3 toEye = uEye - world;
  float distance = length(toEye);
  toEye /= distance;
  float grazing = 1.0 - abs(dot(n, toEye));
  float fresnel = grazing * grazing * grazing;
  float h = max(dot(n, normalize(uToLight + toEye)), 0.0);
  h *= h;
  h *= h;
  h *= h;
  h *= h;
  float glass = aSurface.x == 9.0 ? fresnel : 0.0;
  vec3 albedo = aColor.rgb;
  vec3 fill = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vec3 shaded = albedo * fill + uSun * (fresnel * aSurface.z) + vec3(glass);
  vec3 sun = uSun * max(dot(n, uToLight), 0.0);
  vec3 lit = shaded + sun * (albedo + 0.12 * h);
  float fog = 1.0 - exp2(-uFogDensity * distance);
  vLit.rgb = mix(Shown(lit), uFogColor, fog);
  vec3 inShadow = mix(Shown(shaded), uFogColor, fog);
  vLit.a = dot(inShadow, vec3(1.0)) / max(dot(vLit.rgb, vec3(1.0)), 1e-4);
  vAlpha = aColor.a;
#ifdef SHADOWED
  vShadow = (uShadowMatrix * vec4(world + n * uNormalOffset, 1.0)).xyz;
#endif
  vFoot = aSurface.w > 0.0 && abs(aNormal.y) < 0.5 ? 0.6 + (aPosition.y + 0.5) * length(c1) : 1.0;
#ifdef PATTERNED
  // World-space mapping on the plane the face turns to most, so that any size of box shows the
  // grain at one scale.
  vec3 a = abs(n);
  vec2 uv = a.x > a.y && a.x > a.z ? world.zy : (a.y > a.z ? world.xz : world.xy);
  vGrain = vec3(uv * aSurface.y, aSurface.x);
#endif
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

constexpr const char* kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
precision mediump sampler2DArray;
in vec4 vLit;
flat in float vAlpha;
in float vFoot;
#ifdef SHADOWED
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
#endif
#ifdef PATTERNED
in vec3 vGrain;
uniform sampler2DArray uPatterns;
#endif
out vec4 fragColor;
void main() {
#ifdef SHADOWED
  // One filtered tap: four depth comparisons blended, for a soft edge. The map's border and
  // what lies beyond its depth range count as lit.
  float sun = texture(uShadowMap, vShadow);
#else
  float sun = 1.0;
#endif
  vec3 shown = vLit.rgb * (mix(vLit.a, 1.0, sun) * min(vFoot, 1.0));
#ifdef PATTERNED
  shown *= texture(uPatterns, vGrain).r * 2.0;
#endif
  fragColor = vec4(shown, vAlpha);
}
)";

constexpr const char* kFlatVertex = R"(
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(WorldPosition(), 1.0);
}
)";

// Colours worked out per vertex, filled in as they are: the flat baseline and the sky.
constexpr const char* kPlainFragment = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

constexpr const char* kBillboardVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Round, soft-edged dots; a trail has u fixed at the middle, so only its edges soften.
constexpr const char* kBillboardFragment = R"(
precision mediump float;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
  float edge = clamp(1.0 - length(vUv - vec2(0.5)) * 2.0, 0.0, 1.0);
  fragColor = vec4(vColor.rgb, vColor.a * smoothstep(0.0, 0.5, edge));
}
)";

}  // namespace platform::gl
