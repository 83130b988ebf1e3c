#pragma once
// Level geometry from compact plans: a route traced like a turtle ("F20 R F12 l F8": forward
// metres, L/R a right-angle turn, l/r half of one), and the pieces a level is built of along
// it: ground strips, walls, kerbs, bays, cones, ramps, hills, water, the truck.
#include <string>
#include <string_view>
#include <vector>

#include "scene_json.hpp"

namespace scenegen {

struct Path {
    std::vector<V3> points;       // on the ground, y = 0
    std::vector<float> headings;  // degrees about y (0 = +z) of each segment
    float length() const;
    V3 end() const { return points.back(); }
    float endHeading() const { return headings.back(); }
};

// Throws std::invalid_argument on a plan it cannot read.
Path trace(std::string_view plan, V3 start, float heading);
// True when two segments that do not meet come closer than `clearance`.
bool selfOverlaps(const Path& path, float clearance);

V3 direction(float heading);  // unit vector on the ground
V3 rightOf(float heading);

// Soft ground darkening under something standing at `at` (ground level) whose body is raised
// off it (a parked car, the truck): a patch `width` by `length` turned by `heading`, widened by
// `spread` all round, fading on all sides. Drawn only, with no shadow lookup. Things standing
// on the ground themselves carry it on their renderer (groundContact in scene_json.hpp).
Obj groundPatch(const std::string& id, V3 at, float heading, float width, float length,
                float spread);

// Adds objects to a level group, numbering their ids from a per-group prefix.
class Builder {
  public:
    Builder(Obj& group, std::string prefix) : group_(group), prefix_(std::move(prefix)) {}

    std::string nextId(std::string_view what);
    // A static box: drawn, solid, tagged. Returns its id.
    std::string box(std::string_view name, V3 center, V3 size, float heading,
                    std::string_view material, std::string_view tag = "", float pitch = 0);
    // Ground strips along the path, `width` wide (drawn only: the scene's ground carries cars).
    void strips(const Path& path, float width, std::string_view material);
    // Walls on both sides of the path, with mitred corners; the far end is closed.
    void walls(const Path& path, float width, float height, std::string_view material,
               std::string_view tag);
    // Low kerbs on both sides (`only` +1: the right side alone, -1 the left): wheels ride over
    // them.
    void kerbs(const Path& path, float width, float only = 0);
    // The ground patch above, with the group's next id.
    void groundPatch(V3 at, float heading, float width, float length, float spread);
    // A traffic cone (obstacle).
    void cone(V3 at);
    // A parked car as an obstacle beside a bay.
    void parkedCar(V3 at, float heading, std::string_view paint);
    // Painted bay lines around a bay centre.
    void bayLines(V3 center, float heading, float width, float length);
    // A barrier pole with a trigger the failure checks see.
    void barrierPole(V3 center, float heading, float width);
    // A hill across the path: ramp up, plateau, ramp down, slabs `thick` thick (a thin one
    // barely reaches under the ground at its foot, where a low car meets it).
    void hill(V3 center, float heading, float width, float height, float slopeDegrees,
              std::string_view material, float thick = 0.6f);
    void rock(V3 at, float size);
    void tree(V3 at, float height);
    // Solid water beside the road: touching it is a failure in car transport.
    void water(V3 center, V3 size, float heading, Json reacts = nullptr);
    // A trigger volume with the given name, tag and material hint (drawn translucent), and the
    // component that reacts to it (a goal, a failure check), if any.
    std::string zone(std::string_view name, V3 center, V3 size, float heading,
                     std::string_view material, std::string_view tag = "", Json reacts = nullptr);
    void pickup(V3 at, std::string_view tag);
    // A car transporter: ramp up to a deck whose loading spot is at `spot`, facing `heading`.
    void truck(V3 spot, float heading);
    // Markers the driver bot follows, under a "Route" child, one leg per vehicle. Markers from
    // index `reverseFrom` on are named R<i> instead of P<i>: the bot backs to them.
    void route(const std::vector<std::vector<V3>>& legs, int reverseFrom = -1);

    Obj& group() { return group_; }

  private:
    Obj& group_;
    std::string prefix_;
    int counter_ = 0;
};

}  // namespace scenegen
