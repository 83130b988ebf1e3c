#pragma once
// GLSL for the 3D pass. Attributes 0..2 and 9 are the mesh's vertex (position, uv, colour,
// normal), 3..8 the instance (model matrix columns, colour, emission with w = 1 for unlit).
namespace hp::shaders {

inline constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
layout(location = 9) in vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vEmission;
out vec3 vLight;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    // Scaled parts keep their normals square to the surface.
    vNormal = transpose(inverse(mat3(iModel))) * aNormal;
    vUv = aUv;
    vColor = aColor * iColor;
    vEmission = iEmission;
    // The light's projection is orthographic: its map's coordinates are linear in the world.
    vLight = (uLightViewProj * w).xyz * 0.5 + 0.5;
    gl_Position = uViewProj * w;
}
)";

// The mesh's normals: smooth across round surfaces, sharp at the edges the mesh repeats its
// vertices along. A face seen from behind (double-sided meshes) turns its normal round.
//
// Built in variants, chosen per draw: TEXTURE (0 none, 1 by uv, 2 laid by world position),
// LOCAL_LIGHTS (how many reach the draw), SHADOWS and SHADOW_TAPS. A software rasteriser runs both
// sides of a branch for every pixel, so what a draw does not use is better left out of its program
// than skipped. The #version line comes first, then the defines.
inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vEmission;
in vec3 vLight;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;

#if TEXTURE > 0
uniform sampler2D uTexture;
#endif

#if LOCAL_LIGHTS > 0
// Point and spot lights, three vec4 each: position and range; colour times intensity and the
// cosine of the spot's half angle (-2 for a point light); spot direction. The count is built in:
// a loop of known length unrolls to fixed uniform reads instead of indexed ones.
uniform vec4 uLocal[LOCAL_LIGHTS * 3];

vec3 localLight(vec3 n) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < LOCAL_LIGHTS; ++i) {
        vec4 pr = uLocal[i * 3];
        vec4 cc = uLocal[i * 3 + 1];
        vec3 l = pr.xyz - vWorld;
        float d = length(l);
        l /= max(d, 1e-4);
        float fall = max(1.0 - d / pr.w, 0.0);
        float k = fall * fall * max(dot(n, l), 0.0);
        if (cc.w > -1.5) k *= smoothstep(cc.w, mix(cc.w, 1.0, 0.3), dot(-l, uLocal[i * 3 + 2].xyz));
        sum += cc.rgb * k;
    }
    return sum;
}
#endif

#if SHADOWS
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;

float shadowAt(vec3 n) {
    vec3 p = vLight;
    float slope = 1.0 - abs(dot(n, uLightDir));
    float bias = 0.0015 + 0.004 * slope;
    float z = min(p.z, 1.0) - bias;  // past the light's far plane counts as lit
#if SHADOW_TAPS >= 4
    // Four filtered 2x2 compares on a rotated grid about 1.2 texels out: a round penumbra some
    // four texels wide with no stair steps along straight edges.
    vec2 a = vec2(0.45, 1.1) * uShadowTexel;
    vec2 b = vec2(a.y, -a.x);
    float lit = 0.25 * (texture(uShadowMap, vec3(p.xy + a, z)) +
                        texture(uShadowMap, vec3(p.xy - a, z)) +
                        texture(uShadowMap, vec3(p.xy + b, z)) +
                        texture(uShadowMap, vec3(p.xy - b, z)));
#else
    // One filtered 2x2 compare.
    float lit = texture(uShadowMap, vec3(p.xy, z));
#endif
    // Fade out towards the edge of the shadow map instead of cutting off; outside it, lit.
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
    return mix(1.0, lit, fade);
}
#endif

void main() {
    vec3 toCamera = uCameraPos - vWorld;
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec4 base = vColor;
#if TEXTURE == 1
    base *= texture(uTexture, vUv);
#elif TEXTURE == 2
    base *= texture(uTexture, vWorld.xz * 0.25);  // a tile every 4 m
#endif
    float ndl = max(dot(n, -uLightDir), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
#if SHADOWS
    // Faces turned from the sun need no shadow lookup.
    float sun = ndl > 0.0 ? ndl * shadowAt(n) : 0.0;
#else
    float sun = ndl;
#endif
#if LOCAL_LIGHTS > 0
    vec3 light = ambient + uLightColor * sun + localLight(n);
#else
    vec3 light = ambient + uLightColor * sun;
#endif
    // Unlit things (emission w 1) show their colour as it is.
    vec3 color = vEmission.w > 0.5 ? base.rgb : base.rgb * light + vEmission.rgb;
    float d = length(toCamera);
    float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    color = mix(color, uFogColor, f * f * (3.0 - 2.0 * f));
    fragColor = vec4(color, base.a);
}
)";

inline constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * iModel * vec4(aPos, 1.0); }
)";

inline constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

// A full-screen triangle. The view ray through a point of the screen is linear in its screen
// position, so the corners' rays interpolate exactly and a pixel only normalises its own.
inline constexpr const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Clouds lie on a plane high above, from a tiling cover texture; they thin out towards the
// zenith and the horizon, so the gradient (skyColor) stays exact straight up.
inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform sampler2D uClouds;
out vec4 fragColor;
void main() {
    vec3 d = vRay * inversesqrt(dot(vRay, vRay));
    float y = d.y;
    float t = 1.0 - min(y, 1.0);
    vec3 c = y >= 0.0 ? mix(uHorizon, uZenith, 1.0 - t * t * t)
                      : mix(uHorizon, uGround, min(-y * 2.5, 1.0));
    float band = smoothstep(0.02, 0.12, y) * (1.0 - smoothstep(0.45, 0.7, y));
    float cover = texture(uClouds, d.xz / max(y, 0.02) * 0.35).a * band;
    c = mix(c, mix(uHorizon, vec3(1.0), 0.7), cover * 0.85);
    fragColor = vec4(c, 1.0);
}
)";

}  // namespace hp::shaders
