/*
 * Turns the game world into one drawn frame in two steps. prepare() walks the live objects,
 * gathers meshes, lights, particles and the ghost into a flat list of items, and sorts these into
 * instanced batches whose data lies in one float array. draw() then uploads that array and issues
 * the shadow, opaque, sky and translucent passes in that order. The two share the batches, the
 * camera matrices and the shadow flag, so prepare() has to run before draw() each frame. The lit
 * shader is built as numbered variants on first use, so that a draw pays only for the features it
 * needs.
 */
#include "engine/render/scene_renderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <typeinfo>
#include <utility>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/media/light.hpp"
#include "engine/media/mesh.hpp"
#include "engine/media/particles.hpp"
#include "engine/media/render_settings.hpp"
#include "engine/media/renderer.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/render/mesh_cache.hpp"
#include "engine/render/scene_shaders.hpp"
#include "engine/render/textures.hpp"
#include "engine/scenario/run_ghost.hpp"

namespace hp {
namespace {

// Three places must agree on this layout: emitBatches() appends 16 + 4 + 4 floats, bindInstances()
// points the attributes at them, and the stride below comes to 96 bytes.
constexpr int kInstanceFloats = 24;  // mat4 model, colour, emission
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);

// Writes translation * rotation * scale straight into the columns. Each rotated axis is multiplied
// by its own scale, so the length of column 0, 1 or 2 is the scale along that axis, which later
// code reads back for radii and footprints.
Mat4 trs(const Transform& t) {
    glm::mat3 r = glm::mat3_cast(t.localRotation());
    Mat4 m(1);
    m[0] = glm::vec4(r[0] * t.localScale().x, 0);
    m[1] = glm::vec4(r[1] * t.localScale().y, 0);
    m[2] = glm::vec4(r[2] * t.localScale().z, 0);
    m[3] = glm::vec4(t.localPosition(), 1);
    return m;
}

GLint loc(GLuint program, const char* name) {
    return glGetUniformLocation(program, name);
}

}  // namespace

// Needs a current GL context. If the sky, the shadow program or either of the two lit variants
// fails, ready_ stays false and draw() only clears the target. Variants between those two are
// built when a batch first asks for them.
SceneRenderer::SceneRenderer(TextureCache& textures) : textures_(textures) {
    // The plainest and the fullest variants now: a shader that does not build shows here.
    const bool litOk = buildLit(0) && buildLit(kLitVariants - 1);
    shadow_ = gl::buildProgram("shadow", shaders::kShadowVertex, shaders::kShadowFragment);
    sky_ = gl::buildProgram("sky", shaders::kSkyVertex, shaders::kSkyFragment);
    glGenBuffers(1, &instanceBuffer_);
    glGenVertexArrays(1, &skyVao_);
    meshes_ = std::make_unique<MeshCache>(instanceBuffer_);
    ready_ = litOk && shadow_ && sky_;
    gl::checkErrors("scene renderer set-up");
}

// The GL context must still be current here. The mesh cache was given instanceBuffer_, so it is
// dropped by hand before the buffer is deleted and not left to member destruction, which comes
// after this body.
SceneRenderer::~SceneRenderer() {
    meshes_.reset();
    for (const LitProgram& p : lit_)
        if (p.program) glDeleteProgram(p.program);
    for (GLuint p : {shadow_, sky_})
        if (p) glDeleteProgram(p);
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
}

// Builds a variant at most once: a success is kept in program and a failure in failed, so a broken
// shader is not compiled again for each batch. The number is read as mixed digits: texture mode
// (3), local light count (5), shadows (2), then shadow taps. Variant 52 gives 52 % 3 = 1, 17 % 5 =
// 2 lights, 3 % 2 = 1 for shadows, and 52 / 30 = 1, so 4 taps.
GLuint SceneRenderer::buildLit(int variant) {
    LitProgram& p = lit_[variant];
    if (p.program || p.failed) return p.program;
    const std::string source = fmt::format(
        "#version 330 core\n#define TEXTURE {}\n#define LOCAL_LIGHTS {}\n#define SHADOWS {}\n"
        "#define SHADOW_TAPS {}\n{}",
        variant % 3, variant / 3 % 5, variant / 15 % 2, variant / 30 ? 4 : 1,
        shaders::kLitFragment);
    p.program = gl::buildProgram(fmt::format("lit variant {}", variant), shaders::kLitVertex,
                                 source.c_str());
    p.failed = !p.program;
    if (p.program) {
        // Sampler units never change, so they are set once at build time: 0 for the item's texture
        // and 1 for the shadow map, matching the units draw() binds.
        glUseProgram(p.program);
        glUniform1i(loc(p.program, "uShadowMap"), 1);
        glUniform1i(loc(p.program, "uTexture"), 0);
        glUseProgram(0);
    }
    return p.program;
}

// Picks, binds and, once per frame, fills the program for a batch. It leans on currentLit_ naming
// the program really bound, which is why drawBatches() clears it before each pass.
GLuint SceneRenderer::useLit(GLuint texture, int lights, bool shadowed) {
    const int mode = !texture ? 0 : textures_.worldMapped(texture) ? 2 : 1;
    shadowed = shadowed && shadows_;
    // The inverse of the digits in buildLit(): a plain textured draw with 2 lights and 4-tap
    // shadows is 1 + 6 + 15 + 30 = 52. The taps are added only together with shadows.
    int variant = mode + 3 * lights + (shadowed ? 15 : 0) + (shadowed && shadowTaps >= 4 ? 30 : 0);
    GLuint program = buildLit(variant);
    // A variant that does not build falls back to the fullest one, which the constructor has
    // already tried.
    if (!program) program = buildLit(variant = kLitVariants - 1);
    if (program == currentLit_) return program;
    glUseProgram(program);
    currentLit_ = program;
    LitProgram& p = lit_[variant];
    // Uniforms stay with their program, so one upload per frame serves the opaque and the
    // translucent pass alike. Camera, light and look must therefore not change between prepare()
    // and the end of draw().
    if (p.setUpFrame == frame_) return program;
    p.setUpFrame = frame_;
    glUniformMatrix4fv(loc(program, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj_));
    glUniformMatrix4fv(loc(program, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj_));
    glUniform3fv(loc(program, "uCameraPos"), 1, glm::value_ptr(cameraPos_));
    glUniform3fv(loc(program, "uLightDir"), 1, glm::value_ptr(lightDir_));
    glUniform3fv(loc(program, "uLightColor"), 1, glm::value_ptr(lightColor_));
    glUniform3fv(loc(program, "uAmbientSky"), 1, glm::value_ptr(look_.ambientSky));
    glUniform3fv(loc(program, "uAmbientGround"), 1, glm::value_ptr(look_.ambientGround));
    glUniform3fv(loc(program, "uFogColor"), 1, glm::value_ptr(look_.fogColor));
    glUniform2f(loc(program, "uFog"), look_.fogStart, look_.fogEnd);
    // Three vec4 for each light, the 12 floats that pickLocalLights() packs.
    if (lights > 0) glUniform4fv(loc(program, "uLocal"), lights * 3, lightData_);
    // Reads the size the texture was really allocated with. drawShadows() has run by now and
    // updated it; the max avoids dividing by zero while there is no shadow map.
    glUniform1f(loc(program, "uShadowTexel"),
                1.f / static_cast<float>(std::max(shadowTexSize_, 1)));
    return program;
}

// --- CPU side ---

void SceneRenderer::prepare(World& world, int width, int height) {
    // The order of steps matters. The camera comes first, because culling, depths and light
    // picking use its frustum and position; the walk finds the lights and emitters that the later
    // steps consume; batches come last, when every item is in the list.
    auto t0 = std::chrono::steady_clock::now();
    // The new number makes each lit program's setUpFrame stale, so its uniforms are uploaded again
    // on first use this frame.
    ++frame_;
    // At least one pixel each way, since the aspect ratio divides by the height.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    items_.clear();
    light_ = {};
    localLights_.clear();
    stats_ = {};
    frameDt_ = world.time().deltaTime;
    setupCamera(Camera::active(world), width_, height_);
    // Without a camera the old batches are left as they were; draw() checks hasCamera_ and does
    // not touch them.
    if (hasCamera_) {
        for (auto& scene : world.scenes())
            for (auto& root : scene->roots()) walk(*root, Mat4(1));
        addGhost(world);
        setupLight();
        pickLocalLights();
        addParticles();
        buildBatches();
    }
    if (frame_ % 60 == 0) meshes_->collect(frame_);
    stats_.prepareMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Derives all that depends on the view: matrices, the pixel scale for level of detail, the sky's
// look and the culling planes. With no camera it only clears hasCamera_.
void SceneRenderer::setupCamera(Camera* camera, int width, int height) {
    hasCamera_ = camera != nullptr;
    if (!camera) return;
    const Transform& t = camera->transform();
    cameraPos_ = t.position();
    // Built from position and rotation alone, so a scale on the camera's object does not distort
    // the view.
    Mat4 view = glm::inverse(glm::translate(Mat4(1), cameraPos_) * glm::mat4_cast(t.rotation()));
    float fov = camera->verticalFieldOfView(static_cast<float>(width) / height);
    // Keeps the projection well formed whatever the camera holds: a near and far of 0 become 0.01
    // and 0.11.
    float nearClip = std::max(camera->nearClipPlane, 0.01f);
    float farClip = std::max(camera->farClipPlane, nearClip + 0.1f);
    // Our world is left-handed and the camera looks along its +z.
    Mat4 proj = glm::perspectiveLH_NO(glm::radians(fov), static_cast<float>(width) / height,
                                      nearClip, farClip);
    viewProj_ = proj * view;
    // Pixels covered by one unit at distance 1. With 720 pixels of height and a 90 degree view
    // this is 360 / tan 45 = 360, so a radius of 0.5 at depth 30 spans 360 * 0.5 / 30 = 6 pixels.
    pixelsPerUnit_ = static_cast<float>(height) * 0.5f / std::tan(glm::radians(fov) * 0.5f);
    invViewProj_ = glm::inverse(viewProj_);
    const RenderSettings* settings = camera->world().findSystem<RenderSettings>();
    look_ =
        skyLookFor(settings ? settings->skyColor(camera->clearColor) : camera->clearColor, farClip);
    // Frustum planes from the rows of the view-projection (inside: dot >= 0).
    auto row = [&](int i) {
        return glm::vec4(viewProj_[0][i], viewProj_[1][i], viewProj_[2][i], viewProj_[3][i]);
    };
    glm::vec4 planes[6] = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                           row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    // Divided by the length of the normal, so that a dot product with a point is a true distance
    // in world units and can be compared with a radius.
    for (int i = 0; i < 6; ++i) frustum_[i] = planes[i] / glm::length(glm::vec3(planes[i]));
}

// Depth first, with the parent's matrix passed down, so no object's world matrix is worked out
// twice. An object that is inactive or about to be destroyed hides its whole subtree, while a
// disabled component is skipped alone.
void SceneRenderer::walk(GameObject& o, const Mat4& parent) {
    if (!o.isLive() || !o.activeSelf() || o.pendingDestroy()) return;
    Mat4 model = parent * trs(o.transform());
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        // Exact types (none of these is derived from): a failed dynamic_cast on every collider
        // and behaviour of a level adds up each frame.
        const Component& component = *c;
        // A class later derived from one of the three types below would match none of them and
        // would be left out of the frame.
        const std::type_info& type = typeid(component);
        if (type == typeid(MeshRenderer)) {
            const auto& renderer = static_cast<MeshRenderer&>(*c);
            addRenderer(o, renderer, model);
            if (renderer.groundContact > 0) addGroundContact(renderer, model);
        } else if (type == typeid(ParticleSystem)) {
            particles_.emitter(static_cast<ParticleSystem&>(*c), model);
        } else if (type == typeid(Light)) {
            auto* l = static_cast<Light*>(c.get());
            if (l->lightType != LightType::directional) {
                // Lights without strength or reach are dropped here. The direction is the object's
                // +z axis in the world; an axis scaled to nothing cannot be normalised, so +z
                // stands in for it.
                if (l->intensity > 0 && l->range > 0) {
                    const Vec3 dir = glm::length(Vec3(model[2])) > 1e-6f
                                         ? glm::normalize(Vec3(model[2]))
                                         : Vec3(0, 0, 1);
                    // spotAngle is the whole cone, so 60 degrees stores cos 30 = 0.866. Other
                    // lights store -2, below any cosine, so a comparison with it excludes no
                    // direction. The last field, the distance, is filled in by pickLocalLights().
                    const float half = glm::radians(std::clamp(l->spotAngle, 1.f, 179.f) * 0.5f);
                    localLights_.push_back(
                        {Vec3(model[3]), dir,
                         Vec3(l->color.r, l->color.g, l->color.b) * l->intensity, l->range,
                         l->lightType == LightType::spot ? std::cos(half) : -2.f, 0});
                }
                continue;
            }
            // The first directional light lights the scene; one with shadows wins over it.
            bool better = !light_.light || (!light_.light->shadows && l->shadows);
            // Once a light with shadows is chosen it stays: the test needs the current one to have
            // none. The axes are normalised first because a quaternion can only be taken from a
            // matrix free of scale.
            if (better)
                light_ = {l, glm::quat_cast(glm::mat3(glm::normalize(glm::vec3(model[0])),
                                                      glm::normalize(glm::vec3(model[1])),
                                                      glm::normalize(glm::vec3(model[2]))))};
        }
    }
    for (auto& child : o.children()) walk(*child, model);
}

// Draws the recorded run as a tinted copy of the vehicle's own objects. Nothing is added when
// there is no ghost system or it has no pose at this moment.
void SceneRenderer::addGhost(World& world) {
    RunGhost* ghost = world.findSystem<RunGhost>();
    std::optional<RunGhost::Pose> pose = ghost ? ghost->now() : std::nullopt;
    if (!pose) return;
    // The player's own best run in pale blue; the hint, the bot's run, in gold.
    ghostTint_ = ghost->isHint() ? Color{1.f, 0.8f, 0.2f, 0.55f} : Color{0.5f, 0.85f, 1.f, 0.55f};
    // addRenderer() reads this flag to tint what it adds, so it must be on only around the walk.
    // The root's matrix combines the pose with the vehicle's scale, leaving out where the vehicle
    // itself now stands.
    ghost_ = true;
    const Mat4 model = glm::translate(Mat4(1), pose->position) * glm::mat4_cast(pose->rotation) *
                       glm::scale(Mat4(1), pose->vehicle->transform().localScale());
    walkGhost(*pose->vehicle, model);
    ghost_ = false;
}

// Takes a finished matrix for this object, unlike walk(), and applies local transforms only from
// the children down. Just mesh renderers count here: the copy brings no lights, particles or
// contact shadows.
void SceneRenderer::walkGhost(GameObject& o, const Mat4& model) {
    if (!o.isLive() || !o.activeSelf() || o.pendingDestroy()) return;
    for (auto& c : o.components())
        if (c->enabled() && typeid(*c) == typeid(MeshRenderer))
            addRenderer(o, static_cast<MeshRenderer&>(*c), model);
    for (auto& child : o.children()) walkGhost(*child, model * trs(child->transform()));
}

// Turns one renderer into an item with all that sorting and culling need. A mesh with vertices
// wins over the filter's primitive shape, and a terrain collider is looked at only when the object
// has no filter. The renderer is counted in the stats even when it yields no mesh.
void SceneRenderer::addRenderer(GameObject& o, const MeshRenderer& renderer, const Mat4& model) {
    ++stats_.renderers;
    const GpuMesh* mesh = nullptr;
    PrimitiveType primitive = PrimitiveType::custom;
    if (auto* filter = o.getComponent<MeshFilter>()) {
        Mesh* data = filter->sharedMesh();
        if (data && !data->positions().empty())
            mesh = meshes_->custom(*data, frame_);
        else if ((primitive = filter->shape()) != PrimitiveType::custom)
            mesh = meshes_->primitive(primitive);
    } else if (auto* terrain = o.getComponent<HeightfieldCollider>()) {
        mesh = meshes_->heightfield(*terrain, frame_);
    }
    if (!mesh || mesh->indexCount == 0) return;

    const Material* mat = renderer.material();
    Item it{};
    it.mesh = mesh;
    it.color = mat ? mat->color : Color{0.8f, 0.8f, 0.8f, 1};
    it.texture = mat && !mat->texture.empty() ? textures_.get(mat->texture) : 0;
    // Unlit is recognised by the shader's name and travels to the shader in the fourth emission
    // float.
    bool unlit = mat && mat->shader.find("Unlit") != std::string::npos;
    Color e = mat ? mat->emission : Color{0, 0, 0, 1};
    it.emission[0] = e.r;
    it.emission[1] = e.g;
    it.emission[2] = e.b;
    it.emission[3] = unlit ? 1.f : 0.f;
    std::memcpy(it.model, glm::value_ptr(model), sizeof it.model);
    // The largest axis scale keeps the sphere around the mesh under uneven scaling: a radius of 1
    // scaled by (1, 2, 5) becomes 5. It may be too big, which costs a draw but never cuts one off.
    float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                            glm::length(glm::vec3(model[2]))});
    it.center = Vec3(model * glm::vec4(mesh->center, 1));
    it.radius = mesh->radius * scale;
    it.depth = glm::length(it.center - cameraPos_);
    it.shadowMesh = mesh;
    if (primitive != PrimitiveType::custom) {
        // Round shapes a few pixels across (far wheels, distant trees) lose their fine facets;
        // the shadow map never needs them.
        it.shadowMesh = meshes_->primitive(primitive, true);
        // Compares the radius on screen with 12 pixels without dividing by the depth. At 360
        // pixels per unit, a radius of 0.5 turns coarse once 180 < 12 * depth, that is beyond 15
        // units.
        if (it.radius * pixelsPerUnit_ < 12.f * std::max(it.depth, 0.01f)) it.mesh = it.shadowMesh;
    }
    if (ghost_) {
        // Mostly the ghost's own colour: it reads as a ghost, not as a second car.
        it.color =
            Color{it.color.r * 0.3f + ghostTint_.r * 0.7f, it.color.g * 0.3f + ghostTint_.g * 0.7f,
                  it.color.b * 0.3f + ghostTint_.b * 0.7f, it.color.a * ghostTint_.a};
        it.texture = 0;
    }
    // Translucent items go to the sorted, blended pass and cast no shadow. The ghost always lands
    // here, as its alpha is multiplied by 0.55.
    it.translucent = it.color.a < 0.999f || mesh->translucent;
    it.visible = inView(it.center, it.radius);
    it.casts = renderer.castShadows && !it.translucent && !ghost_;
    it.receives = renderer.receiveShadows;
    // Kept even when out of view, because something behind the camera can still throw its shadow
    // into the picture; pickShadowCasters() does not look at visible.
    items_.push_back(it);
}

// True unless the sphere lies wholly outside one plane. Near the frustum's corners it can pass a
// sphere that is not in view, but it does not reject one that is.
bool SceneRenderer::inView(Vec3 center, float radius) const {
    for (const auto& p : frustum_)
        if (glm::dot(glm::vec3(p), center) + p.w < -radius) return false;
    return true;
}

void SceneRenderer::addGroundContact(const MeshRenderer& renderer, const Mat4& model) {
    const GpuMesh* quad = meshes_->primitive(PrimitiveType::plane);
    if (!quad) return;
    // The unit primitive's footprint on the ground under it, widened; a strip only across its
    // shorter side, which the texture's fade runs along.
    Vec3 across = Vec3(model[0].x, 0, model[0].z), along = Vec3(model[2].x, 0, model[2].z);
    // A quarter turn of the footprint, not a plain swap: the minus sign keeps the handedness of
    // the two axes, so the quad still faces up and is not culled.
    if (glm::length(across) > glm::length(along)) across = std::exchange(along, -across);
    const float a = glm::length(across), b = glm::length(along);
    // An axis standing upright has no length on the ground, and the scaling below divides by these
    // lengths.
    if (a < 1e-4f || b < 1e-4f) return;
    const float spread = renderer.groundContact;
    Item it{};
    it.mesh = it.shadowMesh = quad;
    it.texture = textures_.get(renderer.contactStrip ? "fx/contactstrip" : "fx/contact");
    it.color = Color{0, 0, 0, 0.5f};
    it.emission[3] = 1.f;  // unlit
    Mat4 m(1);
    // Adds the spread at both ends: a side of 2 with a spread of 0.3 becomes 2.6. A strip keeps
    // its own length along the other axis.
    m[0] = glm::vec4(across * ((a + 2 * spread) / a), 0);
    m[2] = glm::vec4(along * ((b + (renderer.contactStrip ? 0 : 2 * spread)) / b), 0);
    // Local y -0.5 is the underside of the unit primitive; the small lift keeps the quad from
    // fighting the ground for depth.
    m[3] = model * glm::vec4(0, -0.5f, 0, 1) + glm::vec4(0, 0.025f, 0, 0);
    std::memcpy(it.model, glm::value_ptr(m), sizeof it.model);
    it.center = Vec3(m[3]);
    it.radius = 0.5f * std::hypot(a + 2 * spread, b + 2 * spread);
    it.depth = glm::length(it.center - cameraPos_);
    it.translucent = true;
    it.visible = inView(it.center, it.radius);
    // Out of view it can go at once, since the plane mesh is barred from the shadow pass anyway.
    if (it.visible) items_.push_back(it);
}

// Sets the main light's direction and colour, with a fixed slanting light when the scene has none,
// then fits the shadow map. The shadow matrices are left stale when shadows_ is false, and nothing
// reads them then.
void SceneRenderer::setupLight() {
    Quat rot = light_.light ? light_.rotation : glm::quat_cast(glm::mat3(1));
    lightDir_ = light_.light ? glm::normalize(rot * Vec3(0, 0, 1))
                             : glm::normalize(Vec3(0.3f, -1.f, 0.45f));
    if (light_.light) {
        const Color& c = light_.light->color;
        lightColor_ = Vec3(c.r, c.g, c.b) * std::max(light_.light->intensity, 0.f);
    } else {
        lightColor_ = Vec3(0.85f);
    }
    shadows_ = light_.light && light_.light->shadows && shadowMapSize > 0;
    if (!shadows_) return;
    // Cover the stretch of view just ahead of the camera; snap to whole texels so the edges of
    // shadows do not crawl as the camera moves.
    glm::vec4 farPoint = invViewProj_ * glm::vec4(0, 0, 1, 1);
    // The middle of the near and far planes taken back to the world; each must be divided by its
    // w. Their difference is the way the camera looks.
    glm::vec4 nearPoint = invViewProj_ * glm::vec4(0, 0, -1, 1);
    Vec3 ahead = glm::normalize(Vec3(farPoint) / farPoint.w - Vec3(nearPoint) / nearPoint.w);
    // With a shadowDistance of 100 the radius is 60 and the centre 40 ahead, so along the view the
    // map reaches from 20 behind the camera to 100 in front.
    shadowRadius_ = shadowDistance * 0.6f;
    shadowCenter_ = cameraPos_ + ahead * (shadowDistance * 0.4f);
    // A light pointing almost straight up or down would be parallel to the usual up vector, and
    // the look-at matrix would collapse.
    Vec3 up = std::abs(lightDir_.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // The eye stands three radii before the centre and the far plane lies six radii away, which
    // leaves room for casters well outside the covered area towards the light.
    float back = shadowRadius_ * 3;
    Mat4 view = glm::lookAtLH(shadowCenter_ - lightDir_ * back, shadowCenter_, up);
    Mat4 proj = glm::orthoLH_NO(-shadowRadius_, shadowRadius_, -shadowRadius_, shadowRadius_, 0.1f,
                                back * 2);
    Mat4 vp = proj * view;
    // Finds where the world's origin falls in the map, in texels, and shifts the projection so it
    // falls on a whole one. With 2048 texels, an x of 0.2504 is texel 256.4, so the shift is -0.4
    // / 1024. Every still point then keeps its place within a texel as the camera moves.
    glm::vec4 origin = vp * glm::vec4(0, 0, 0, 1);
    float half = static_cast<float>(shadowMapSize) * 0.5f;
    glm::vec2 texel(origin.x * half, origin.y * half);
    glm::vec2 snap = (glm::round(texel) - texel) / half;
    proj[3][0] += snap.x;
    proj[3][1] += snap.y;
    lightViewProj_ = proj * view;
}

// Fills lightData_ and localCount_, which markLocallyLit() and useLit() read, so it has to run
// before the batches are built.
void SceneRenderer::pickLocalLights() {
    // Only lights whose reach is in view, nearest first: the fragment shader loops over them.
    std::erase_if(localLights_, [&](const LocalLight& l) {
        for (const auto& p : frustum_)
            if (glm::dot(glm::vec3(p), l.position) + p.w < -l.range) return true;
        return false;
    });
    for (auto& l : localLights_) l.distance = glm::length(l.position - cameraPos_);
    std::sort(localLights_.begin(), localLights_.end(),
              [](const LocalLight& a, const LocalLight& b) { return a.distance < b.distance; });
    // Lights beyond the limit are left out of this frame; the sort above makes those the farthest
    // ones.
    localCount_ = std::min(static_cast<int>(localLights_.size()), kMaxLocalLights);
    for (int i = 0; i < localCount_; ++i) {
        const LocalLight& l = localLights_[static_cast<size_t>(i)];
        // One light is three vec4: position and range, colour and cone cosine, direction and
        // padding. useLit() uploads them in this form.
        float* d = lightData_ + i * 12;
        d[0] = l.position.x, d[1] = l.position.y, d[2] = l.position.z, d[3] = l.range;
        d[4] = l.color.x, d[5] = l.color.y, d[6] = l.color.z, d[7] = l.cosOuter;
        d[8] = l.direction.x, d[9] = l.direction.y, d[10] = l.direction.z, d[11] = 0;
    }
    stats_.localLights = localCount_;
}

void SceneRenderer::addParticles() {
    // Runs after the walk has handed over this frame's emitters, and before the early return, so
    // the particles advance even when there is nothing to draw.
    particles_.step(frameDt_);
    const GpuMesh* quad = meshes_->primitive(PrimitiveType::quad);
    if (!quad || particles_.billboards().empty()) return;
    // Camera-facing: the quad's -z side towards the camera.
    const glm::vec4 r4 = invViewProj_ * glm::vec4(1, 0, 0.5f, 1),
                    c4 = invViewProj_ * glm::vec4(0, 0, 0.5f, 1),
                    u4 = invViewProj_ * glm::vec4(0, 1, 0.5f, 1);
    // Three points at one depth, in the middle, at the right edge and at the top edge of the
    // screen, give the camera's axes in world space. right x up points away from the camera, so
    // the quad's -z side faces it.
    const Vec3 center = Vec3(c4) / c4.w;
    const Vec3 right = glm::normalize(Vec3(r4) / r4.w - center);
    const Vec3 up = glm::normalize(Vec3(u4) / u4.w - center);
    const Vec3 forward = glm::normalize(glm::cross(right, up));
    const GLuint smoke = textures_.get("fx/smoke");
    for (const Billboard& b : particles_.billboards()) {
        if (b.color.a < 0.01f) continue;
        Item it{};
        it.mesh = it.shadowMesh = quad;
        it.texture = smoke;
        it.color = b.color;
        it.emission[3] = 1.f;  // unlit
        Mat4 m(1);
        m[0] = glm::vec4(right * b.size, 0);
        m[1] = glm::vec4(up * b.size, 0);
        m[2] = glm::vec4(forward, 0);
        m[3] = glm::vec4(b.position, 1);
        std::memcpy(it.model, glm::value_ptr(m), sizeof it.model);
        it.center = b.position;
        it.radius = b.size;
        it.depth = glm::length(b.position - cameraPos_);
        it.translucent = true;
        it.visible = inView(it.center, it.radius);
        if (!it.visible) continue;
        items_.push_back(it);
        ++stats_.particles;
    }
}

// Sorts the items for each pass and cuts them into batches. All passes reuse order_ as scratch and
// append to the same instanceData_, so each must pick, sort and emit before the next one starts.
void SceneRenderer::buildBatches() {
    opaque_.clear();
    translucent_.clear();
    shadowBatches_.clear();
    instanceData_.clear();
    // Twice the item count is the ceiling: an item goes into the opaque or the translucent pass at
    // most once, and into the shadow pass at most once more.
    instanceData_.reserve(items_.size() * kInstanceFloats * 2);
    markLocallyLit();

    pickItems([](const Item& it) { return it.visible && !it.translucent; });
    stats_.drawn = static_cast<int>(order_.size());
    // The keys are those emitBatches() compares, so equal items end up side by side. Ordering by
    // mesh pointer and texture number has no meaning beyond that grouping.
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
        const Item &x = items_[a], &y = items_[b];
        if (x.mesh != y.mesh) return x.mesh < y.mesh;
        if (x.texture != y.texture) return x.texture < y.texture;
        if (x.lit != y.lit) return x.lit < y.lit;
        if (x.receives != y.receives) return x.receives < y.receives;
        // Nearest first inside a batch: what lies behind then fails the depth test before it
        // is shaded.
        return x.depth - x.radius < y.depth - y.radius;
    });
    // Each batch records its own offset into the instance data, so the list can be reordered below
    // without moving the data.
    emitBatches(opaque_, Pass::opaque);
    // Batches holding the biggest things (ground, lanes, terrain) last: drawn behind what is
    // already there, most of their pixels fail the depth test before shading.
    std::stable_sort(opaque_.begin(), opaque_.end(),
                     [](const Batch& x, const Batch& y) { return x.reach < y.reach; });

    pickItems([](const Item& it) { return it.visible && it.translucent; });
    stats_.drawn += static_cast<int>(order_.size());
    // Farthest first, as blending needs. Only neighbours in this order are merged, so batching
    // cannot disturb it.
    std::sort(order_.begin(), order_.end(),
              [&](uint32_t a, uint32_t b) { return items_[a].depth > items_[b].depth; });
    emitBatches(translucent_, Pass::translucent);

    if (shadows_) {
        pickShadowCasters();
        stats_.shadowCasters = static_cast<int>(order_.size());
        // Depth alone is drawn here, so only the mesh matters for grouping.
        std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
            return items_[a].shadowMesh < items_[b].shadowMesh;
        });
        emitBatches(shadowBatches_, Pass::shadow);
    }
    stats_.batches = static_cast<int>(opaque_.size() + translucent_.size() + shadowBatches_.size());
}

template <class Keep>
void SceneRenderer::pickItems(Keep keep) {
    order_.clear();
    for (uint32_t i = 0; i < items_.size(); ++i)
        if (keep(items_[i])) order_.push_back(i);
}

// A test of sphere against sphere over the picked lights. A spot counts with its full range in all
// directions, so an item outside the cone may be marked for nothing, but none that is reached is
// missed.
void SceneRenderer::markLocallyLit() {
    // A draw none of whose things a point or spot light reaches takes the program without them.
    for (Item& it : items_) {
        it.lit = false;
        for (int i = 0; i < localCount_ && !it.lit; ++i) {
            const LocalLight& l = localLights_[static_cast<size_t>(i)];
            it.lit = glm::length(it.center - l.position) < it.radius + l.range;
        }
    }
}

void SceneRenderer::pickShadowCasters() {
    // Casters whose bounding sphere reaches into the shadow map's square.
    order_.clear();
    const GpuMesh* planeMesh = meshes_->primitive(PrimitiveType::plane);
    // The size of a shadow texel in the world, the map being two radii wide. A radius of 60 with
    // 2048 texels gives about 0.059, so things with a radius under 0.117 are skipped.
    const float texel = 2 * shadowRadius_ / static_cast<float>(std::max(shadowMapSize, 1));
    for (uint32_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        // Flat ground paint casts nothing one could see; nor does anything under two texels.
        if (!it.casts || it.shadowMesh == planeMesh || it.radius < texel * 2) continue;
        // The projection is orthographic, so w is 1 and x and y can be compared directly. The
        // square ends at 1, and a sphere of radius 6 in a map of radius 60 may have its centre out
        // to 1.1.
        glm::vec4 p = lightViewProj_ * glm::vec4(it.center, 1);
        float reach = 1 + it.radius / shadowRadius_;
        if (std::abs(p.x) <= reach && std::abs(p.y) <= reach) order_.push_back(i);
    }
}

// Consecutive items of order_ with the same mesh, texture, local lighting and shadow receiving
// (for shadows the same coarse mesh alone) make one instanced draw.
void SceneRenderer::emitBatches(std::vector<Batch>& out, Pass pass) {
    // The batch's offset is taken in bytes before its instances are appended. The inner loop
    // starts at the very item the batch was made from, which always matches, so each round takes
    // at least one item and the outer loop ends.
    const bool shadow = pass == Pass::shadow;
    auto meshOf = [shadow](const Item& it) { return shadow ? it.shadowMesh : it.mesh; };
    auto same = [&](const Item& it, const Batch& b) {
        return meshOf(it) == b.mesh && (shadow || (it.texture == b.texture && it.lit == b.lit &&
                                                   it.receives == b.receives));
    };
    for (size_t i = 0; i < order_.size();) {
        const Item& first = items_[order_[i]];
        Batch b{meshOf(first),
                shadow ? 0 : first.texture,
                static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)),
                0,
                pass == Pass::translucent,
                !shadow && first.lit,
                first.receives,
                0};
        for (; i < order_.size() && same(items_[order_[i]], b); ++i) {
            const Item& it = items_[order_[i]];
            instanceData_.insert(instanceData_.end(), it.model, it.model + 16);
            instanceData_.insert(instanceData_.end(),
                                 {it.color.r, it.color.g, it.color.b, it.color.a});
            instanceData_.insert(instanceData_.end(), it.emission, it.emission + 4);
            ++b.count;
            // The biggest radius in the batch, by which buildBatches() puts the large things last.
            b.reach = std::max(b.reach, it.radius);
            stats_.triangles += b.mesh->indexCount / 3;
        }
        out.push_back(b);
    }
}

// --- GL side ---

void SceneRenderer::bindInstances(const Batch& b) {
    // Points the mesh's attributes at this batch's part of the shared buffer: 3 to 6 are the
    // matrix columns, 7 the colour, 8 the emission. GL 3.3 has no base instance for draws, so the
    // offset goes into the pointers and must be set for each batch. For a batch starting after 10
    // instances, at byte 960, the colour begins at 1024 and the emission at 1040.
    glBindVertexArray(b.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (GLuint col = 0; col < 4; ++col)
        glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<void*>(b.offset + col * 4 * sizeof(float)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<void*>(b.offset + 16 * sizeof(float)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<void*>(b.offset + 20 * sizeof(float)));
}

// Draws what prepare() left into whichever framebuffer is bound on entry. That binding is
// remembered first, because the shadow pass binds its own.
void SceneRenderer::draw() {
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    if (!ready_ || !hasCamera_) {
        glViewport(0, 0, width_, height_);
        glClearColor(0.08f, 0.09f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    auto bytes = static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // Grows to at least double, so a slowly growing scene does not enlarge the buffer each frame:
    // 9696 bytes against a capacity of 9600 gives 19200.
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
    } else {
        // Asking for new storage of the same size lets the driver keep the old one for draws still
        // reading it, where writing into it could make the CPU wait.
        glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);  // orphan
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instanceData_.data());

    // Must come before the lit passes, which sample the map. It can also turn shadows_ off, so the
    // flag is read again below.
    if (shadows_) drawShadows();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width_, height_);
    // Only depth is cleared: the sky later fills each pixel the opaque pass left empty, so the old
    // colour does not show.
    glClear(GL_DEPTH_BUFFER_BIT);

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows_ ? shadowTex_ : 0);
    // Back to unit 0, since drawBatches() binds item textures to whichever unit is active.
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    drawBatches(opaque_);
    // The sky after the opaque pass, only where nothing was drawn: software GL shades each
    // pixel once less under the ground and walls.
    drawSky();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Translucent things are still tested against the opaque depth but write none, so one does not
    // cut holes into another behind it.
    glDepthMask(GL_FALSE);
    drawBatches(translucent_);
    // Depth writes must be on again when this returns: glClear obeys the mask, and the next frame
    // clears depth before it sets the mask.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    glUseProgram(0);
    gl::checkErrors("scene draw");
}

void SceneRenderer::drawBatches(const std::vector<Batch>& batches) {
    // The shadow or sky program may have been bound since the last pass. Without this reset
    // useLit() could take a lit program for still bound and skip glUseProgram.
    currentLit_ = 0;
    for (const Batch& b : batches) {
        if (b.mesh->doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        // Items no local light reaches ask for 0 lights and so get a program without the light
        // loop.
        useLit(b.texture, b.lit ? localCount_ : 0, b.receives);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        bindInstances(b);
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                b.count);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Renders the casters' depth as seen from the light. The texture is allocated again only when
// shadowMapSize differs from what it was made with.
void SceneRenderer::drawShadows() {
    if (shadowTexSize_ != shadowMapSize) {
        if (!shadowTex_) glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowMapSize, shadowMapSize, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        // Linear filtering together with the compare mode makes a lookup return a blend of depth
        // comparisons, not a blend of depths.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        // The framebuffer has depth alone, so colour drawing and reading are switched off for it.
        const GLenum noColour = GL_NONE;
        glDrawBuffers(1, &noColour);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log::error("render: shadow map framebuffer incomplete; drawing without shadows");
            // A size of 0 keeps setupLight() from asking for shadows in later frames, and clearing
            // shadows_ makes this frame's lit passes choose variants without them.
            shadowMapSize = 0;
            shadows_ = false;
            return;
        }
        shadowTexSize_ = shadowMapSize;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowTexSize_, shadowTexSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);  // thin planes and quads cast from either side
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth a little away from the light, more on steep slopes, so that lit
    // surfaces do not shadow themselves.
    glPolygonOffset(1.5f, 3.f);
    glUseProgram(shadow_);
    glUniformMatrix4fv(loc(shadow_, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj_));
    for (const Batch& b : shadowBatches_) {
        bindInstances(b);
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                b.count);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Fills what the opaque pass left open with a single triangle. It uses no vertex buffer, but a
// core profile still requires a bound vertex array, hence the empty skyVao_.
void SceneRenderer::drawSky() {
    glEnable(GL_DEPTH_TEST);
    // Cleared depth is 1, the same as the far plane, so GL_LESS would reject the whole sky.
    glDepthFunc(GL_LEQUAL);  // the triangle sits at the far plane
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky_);
    glUniformMatrix4fv(loc(sky_, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(invViewProj_));
    glUniform3fv(loc(sky_, "uZenith"), 1, glm::value_ptr(look_.zenith));
    glUniform3fv(loc(sky_, "uHorizon"), 1, glm::value_ptr(look_.horizon));
    glUniform3fv(loc(sky_, "uGround"), 1, glm::value_ptr(look_.ground));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures_.get("fx/clouds"));
    glUniform1i(loc(sky_, "uClouds"), 0);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Puts back the depth state the translucent pass counts on; draw() does not set the compare
    // function again.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

}  // namespace hp
