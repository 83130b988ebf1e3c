#pragma once
// The 3D pass: every active MeshRenderer through the active Camera, lit by one directional light
// with a shadow map, hemisphere ambient, fog and a sky gradient (see sky.hpp).
//
// Objects with the same mesh and texture are drawn together, instanced: per frame the renderer
// walks the scene once (world matrices built top-down), culls against the view, sorts by batch
// and uploads one instance buffer. Translucent things (material alpha < 1, vertex alpha in
// game-written meshes such as skid ribbons) are drawn after, back to front, without depth write.
//
// What a MeshRenderer draws: its MeshFilter's mesh data when the mesh has any, else the
// filter's primitive; without a MeshFilter, a HeightfieldCollider on the object (terrain).
// Materials whose shader name contains "Unlit" are drawn without lighting. A renderer with a
// groundContact spread also darkens the ground round its foot (a translucent decal).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/gl.hpp"
#include "engine/render/particle_field.hpp"
#include "engine/render/sky.hpp"

namespace hp {

class Camera;
class GameObject;
class Light;
class MeshCache;
class MeshRenderer;
class TextureCache;
class World;
struct GpuMesh;

struct SceneStats {
    int renderers = 0;      // MeshRenderers seen
    int drawn = 0;          // instances drawn in the camera pass
    int shadowCasters = 0;  // instances drawn into the shadow map
    int batches = 0;        // draw calls, both passes
    int64_t triangles = 0;
    int localLights = 0;  // point and spot lights shading this frame
    int particles = 0;
    double prepareMs = 0;  // CPU: walk, cull, sort, instance data
};

class SceneRenderer {
  public:
    explicit SceneRenderer(TextureCache& textures);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // False when the shaders did not build; draw() then only clears.
    bool ready() const { return ready_; }

    // CPU side of a frame: what to draw and how, for a viewport of this size.
    void prepare(World& world, int width, int height);
    // Draws the last prepared frame into the bound framebuffer.
    void draw();

    const SceneStats& stats() const { return stats_; }
    const SkyLook& look() const { return look_; }
    bool hasCamera() const { return hasCamera_; }
    const Mat4& viewProjection() const { return viewProj_; }

    static constexpr int kMaxLocalLights = 4;  // nearest point and spot lights in view

    int shadowMapSize = 2048;
    float shadowDistance = 60;  // metres of view covered by the shadow map
    int shadowTaps = 4;         // filtered lookups per pixel: 4 soft, 1 cheap

  private:
    struct Item {
        const GpuMesh* mesh;
        const GpuMesh* shadowMesh;  // the coarse version of a round primitive
        GLuint texture;
        float model[16];
        Color color;
        float emission[4];
        Vec3 center;  // bounding sphere in the world
        float radius;
        float depth;  // distance from the camera, for sorting translucent things
        bool visible, casts, translucent;
        bool lit;       // within reach of a point or spot light
        bool receives;  // shadows fall on it
    };
    struct Batch {
        const GpuMesh* mesh;
        GLuint texture;
        GLsizeiptr offset;  // bytes into the instance buffer
        GLsizei count;
        bool translucent;
        bool lit;       // drawn with the local lights
        bool receives;  // drawn with the shadow lookup
        float reach;    // the biggest bounding radius in it
    };
    enum class Pass { opaque, translucent, shadow };

    void walk(GameObject& o, const Mat4& parent);
    // The ghost's vehicle again at the ghost's pose, translucent and casting no shadow.
    void addGhost(World& world);
    void walkGhost(GameObject& o, const Mat4& model);
    void addRenderer(GameObject& o, const MeshRenderer& renderer, const Mat4& model);
    // The soft dark patch or strip on the ground round the foot of a renderer's object.
    void addGroundContact(const MeshRenderer& renderer, const Mat4& model);
    bool inView(Vec3 center, float radius) const;
    void setupCamera(Camera* camera, int width, int height);
    void setupLight();
    void pickLocalLights();
    void addParticles();
    void buildBatches();
    template <class Keep>
    void pickItems(Keep keep);  // order_: the indexes of the items kept
    void markLocallyLit();
    void pickShadowCasters();
    void emitBatches(std::vector<Batch>& out, Pass pass);
    void drawShadows();
    void drawSky();
    void drawBatches(const std::vector<Batch>& batches);
    // The lit program for a draw with this texture, built the first time and given this
    // frame's uniforms the first time in a frame.
    GLuint useLit(GLuint texture, int lights, bool shadowed);
    GLuint buildLit(int variant);
    void bindInstances(const Batch& b);

    TextureCache& textures_;
    bool ghost_ = false;  // adding the ghost's items
    Color ghostTint_;
    std::unique_ptr<MeshCache> meshes_;
    bool ready_ = false;
    // Lit program variants: texture mode (3) x local lights (0 to 4) x shadows x four shadow taps.
    static constexpr int kLitVariants = 60;
    struct LitProgram {
        GLuint program = 0;
        bool failed = false;
        int64_t setUpFrame = -1;
    };
    LitProgram lit_[kLitVariants];
    GLuint currentLit_ = 0;
    GLuint shadow_ = 0, sky_ = 0, skyVao_ = 0;
    GLuint instanceBuffer_ = 0;
    GLsizeiptr instanceCapacity_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowTexSize_ = 0;

    int64_t frame_ = 0;
    int width_ = 1, height_ = 1;
    bool hasCamera_ = false;
    Vec3 cameraPos_{0, 0, 0};
    float pixelsPerUnit_ = 1;  // on-screen radius of a 1 m sphere at 1 m
    Mat4 viewProj_{1}, invViewProj_{1}, lightViewProj_{1};
    glm::vec4 frustum_[6];
    Vec3 lightDir_{0, -1, 0}, lightColor_{1, 1, 1};
    bool shadows_ = false;
    Vec3 shadowCenter_{0, 0, 0};
    float shadowRadius_ = 0;
    SkyLook look_;

    struct LightPick {
        const Light* light = nullptr;
        Quat rotation;
    };
    LightPick light_;
    struct LocalLight {
        Vec3 position, direction, color;
        float range, cosOuter;  // cosOuter -2: a point light
        float distance;
    };
    std::vector<LocalLight> localLights_;
    int localCount_ = 0;
    float lightData_[kMaxLocalLights * 12] = {};
    ParticleField particles_;
    float frameDt_ = 0;
    std::vector<Item> items_;
    std::vector<uint32_t> order_;
    std::vector<float> instanceData_;
    std::vector<Batch> opaque_, translucent_, shadowBatches_;
    SceneStats stats_;
};

}  // namespace hp
