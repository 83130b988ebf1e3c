#pragma once
// GLSL for the 3D pass. Attributes 0..2 are the mesh's vertex (position, uv, colour), 3..8 the
// instance (model matrix columns, colour, emission with w = 1 for unlit).
namespace hp::shaders {

inline constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
out vec4 vEmission;
out vec4 vLight;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vUv = aUv;
    vColor = aColor * iColor;
    vEmission = iEmission;
    vLight = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

// Faceted shading: the normal comes from screen-space derivatives of the world position, which
// gives every triangle one flat normal (the low-poly look) without normals in the vertex data.
inline constexpr const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
in vec4 vEmission;
in vec4 vLight;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform int uShadows;
uniform float uShadowTexel;
uniform int uShadowTaps;
uniform sampler2DShadow uShadowMap;
uniform int uUseTexture;
uniform sampler2D uTexture;
// Point and spot lights, three vec4 each: position and range; colour times intensity and the
// cosine of the spot's half angle (-2 for a point light); spot direction.
uniform int uLocalCount;
uniform vec4 uLocal[12];
out vec4 fragColor;

vec3 localLight(vec3 n) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < uLocalCount; ++i) {
        vec4 pr = uLocal[i * 3];
        vec4 cc = uLocal[i * 3 + 1];
        vec3 l = pr.xyz - vWorld;
        float d = length(l);
        if (d >= pr.w) continue;
        l /= max(d, 1e-4);
        float fall = 1.0 - d / pr.w;
        float k = fall * fall * max(dot(n, l), 0.0);
        if (cc.w > -1.5) k *= smoothstep(cc.w, mix(cc.w, 1.0, 0.3), dot(-l, uLocal[i * 3 + 2].xyz));
        sum += cc.rgb * k;
    }
    return sum;
}

float shadowAt(vec3 n) {
    if (uShadows == 0) return 1.0;
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float slope = 1.0 - abs(dot(n, uLightDir));
    float bias = 0.0015 + 0.004 * slope;
    // Each tap is a filtered 2x2 compare. Four taps half a texel apart give softer edges; one
    // (software GL) still gives smooth ones at a quarter of the cost.
    float lit;
    if (uShadowTaps >= 4) {
        lit = 0.0;
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y)
                lit += texture(uShadowMap,
                               vec3(p.xy + (vec2(x, y) - 0.5) * uShadowTexel, p.z - bias));
        lit *= 0.25;
    } else {
        lit = texture(uShadowMap, vec3(p.xy, p.z - bias));
    }
    // Fade out towards the edge of the shadow map instead of cutting off.
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
    return mix(1.0, lit, fade);
}

void main() {
    vec3 toCamera = uCameraPos - vWorld;
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    if (dot(n, toCamera) < 0.0) n = -n;
    vec4 base = vColor;
    // 2: a ground texture laid by world position, a tile every 4 m.
    if (uUseTexture == 1) base *= texture(uTexture, vUv);
    else if (uUseTexture == 2) base *= texture(uTexture, vWorld.xz * 0.25);
    vec3 color;
    if (vEmission.w > 0.5) {
        color = base.rgb;
    } else {
        float ndl = max(dot(n, -uLightDir), 0.0);
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        vec3 local = uLocalCount > 0 ? localLight(n) : vec3(0.0);
        // Faces turned from the sun need no shadow lookup.
        float sun = ndl > 0.0 ? ndl * shadowAt(n) : 0.0;
        color = base.rgb * (ambient + uLightColor * sun + local) + vEmission.rgb;
    }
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

// A full-screen triangle; the direction per pixel comes from the inverse view-projection.
inline constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uZenith, 1.0 - pow(1.0 - min(d.y, 1.0), 3.0))
                        : mix(uHorizon, uGround, min(-d.y * 2.5, 1.0));
    fragColor = vec4(c, 1.0);
}
)";

}  // namespace hp::shaders
