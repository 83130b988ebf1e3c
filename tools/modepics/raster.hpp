#pragma once
// A small CPU rasteriser for still pictures of scene objects: triangles in world space, a
// depth buffer, one sun with sky and ground light, and supersampled edges. Deterministic: no
// threads and no GL, so a picture depends only on its scene.
#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

namespace hp {
class GameObject;
}

namespace modepics {

struct Corner {
    hp::Vec3 position, normal;
};
struct Triangle {
    Corner c[3];
    glm::vec4 color;     // material colour times vertex colour; alpha below 1 blends
    hp::Vec3 emission;   // added after lighting (lamps, glass)
    bool framed = true;  // counts for the framing (the floor does not)
};
struct Model {
    std::vector<Triangle> triangles;
};

// Every active mesh under `root` (its "Ground" children unframed).
Model gather(hp::GameObject& root);

struct View {
    hp::Quat rotation;  // looks along its +z, up its +y
    float fieldOfView;  // vertical, degrees
    float aspect;
};
struct Eye {
    hp::Mat4 viewProj;
    hp::Vec3 position;
};
// The eye on the view's line that shows all framed triangles with a small margin.
Eye fit(const View& view, const Model& model);

class Canvas {
  public:
    Canvas(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // Straight-alpha RGBA, each `n` × `n` block averaged; empty pixels stay transparent.
    std::vector<uint8_t> downsample(int n) const;

    void blend(int x, int y, float depth, glm::vec4 color, bool writeDepth);

  private:
    int width_, height_;
    std::vector<glm::vec4> color_;  // premultiplied
    std::vector<float> depth_;
};

// Opaque triangles first, then the translucent ones over them, far to near.
void render(const Model& model, const Eye& eye, hp::Vec3 sun, Canvas& canvas);

}  // namespace modepics
