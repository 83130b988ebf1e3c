// "ModeStudio": the game's own vehicles posed for the mode buttons' pictures. Not a scene the
// game plays: hp_modepics draws each root into <root id>.png. A root's children named "Ground"
// are the floor under the models (drawn, but left out of the framing); its "Eye" child's
// rotation and Camera say where the picture is seen from.
#include <array>
#include <string>
#include <vector>

#include "menu_backdrop.hpp"
#include "motorbike.hpp"
#include "scenes.hpp"
#include "truck.hpp"
#include "vehicles.hpp"

namespace scenegen {

namespace {

struct Model {
    enum Kind { truck, car, bike, bay, rocks } kind;
    BodyStyle style = BodyStyle::hatchback;
    const char* paint = "paint0";
};

// One picture per mode button; the selection scene names them by id.
struct Picture {
    const char* id;
    const char* floor;  // the ground's material
    float floorSize;
    float yaw, pitch;  // the eye's view
    std::vector<Model> models;
};

const std::array<Picture, 7>& pictures() {
    using enum Model::Kind;
    static const std::array<Picture, 7> all{{
        {"cartransport",
         "asphalt",
         30,
         205,
         28,
         {{truck}, {car, BodyStyle::saloon, "paint0"}, {car, BodyStyle::sports, "paint4"}}},
        {"biketransport", "asphalt", 30, 205, 28, {{truck}, {bike}, {bike}}},
        {"carparking", "asphalt", 12, 205, 30, {{bay}, {car, BodyStyle::hatchback, "paint1"}}},
        {"bikeparking", "asphalt", 10, 205, 26, {{bay}, {bike}}},
        {"offroad", "mud", 12, 210, 22, {{rocks}, {car, BodyStyle::jeep, "paint5"}}},
        {"snowrun", "snow", 12, 210, 22, {{rocks}, {car, BodyStyle::jeep, "paint0"}}},
        {"desertrally", "sand", 12, 210, 22, {{rocks}, {car, BodyStyle::jeep, "paint4"}}},
    }};
    return all;
}

Obj floorPiece(const std::string& id, V3 at, V3 size, const char* primitive, const char* mat) {
    Obj o(id, "Ground");
    o.at(at).scale(size);
    return std::move(shape(o, primitive, mat));
}

// A parking space: bay lines either side and a cone at each front corner.
void addBay(Json& root, const std::string& id) {
    for (float side : {-1.f, 1.f}) {
        const std::string s = id + (side < 0 ? "_l" : "_r");
        root["children"].push_back(
            floorPiece(s + "line", {side * 1.6f, 0.01f, 0}, {0.14f, 0.01f, 5.4f}, "box", "line")
                .json());
        Obj cone(s + "cone", "Cone");
        cone.at({side * 2.2f, 0.35f, 2.4f}).scale({0.4f, 0.35f, 0.4f});
        root["children"].push_back(std::move(shape(cone, "cylinder", "cone")).json());
    }
}

void addRocks(Json& root, const std::string& id) {
    const V3 spots[] = {{-2.6f, 0, 1.8f}, {2.4f, 0, -1.5f}, {1.8f, 0, 2.6f}};
    int n = 0;
    for (V3 p : spots) {
        Obj rock(id + "_rock" + std::to_string(n), "Rock");
        const float r = 0.5f + 0.2f * static_cast<float>(n++);
        rock.at(p).scale({r * 1.4f, r, r * 1.2f});
        root["children"].push_back(std::move(shape(rock, "sphere", "rock")).json());
    }
}

// The vehicle's looks, shown: the levels keep their vehicles hidden until used.
Json shown(Obj vehicle) {
    Json j = looksOnly(std::move(vehicle).json());
    j["active"] = true;
    return j;
}

// `spot`: where a vehicle stands (on the truck's deck when there is one). The roots of cars
// stand a little low, as nothing settles them on their wheels here.
void addModel(Json& root, const std::string& id, const Model& m, V3 spot) {
    switch (m.kind) {
        case Model::truck: {
            // Without its ramp plank, which would stretch the picture for little to see.
            Json t = shown(truck({id, {0, 0, 0}, 0, true}));
            Json kept = Json::array();
            for (Json& part : t["children"])
                if (part["name"] != "Ramp Plank") kept.push_back(std::move(part));
            t["children"] = std::move(kept);
            root["children"].push_back(std::move(t));
            break;
        }
        case Model::car: {
            VehiclePlan v{id, "Car", spot + V3{0, -0.25f, 0}, 0, m.paint};
            v.style = m.style;
            root["children"].push_back(shown(car(v)));
            break;
        }
        case Model::bike:
            root["children"].push_back(shown(motorbike({id, "Motorbike", spot, 0})));
            break;
        case Model::bay:
            addBay(root, id);
            break;
        case Model::rocks:
            addRocks(root, id);
            break;
    }
}

Json pictureRoot(const Picture& p) {
    const std::string id = p.id;
    Json root = Obj(id, id).json();
    root["children"] = Json::array();
    Obj eye(id + "_eye", "Eye");
    eye.rot({p.pitch, p.yaw, 0}).add(component("Camera", {{"fieldOfView", 30}}));
    root["children"].push_back(std::move(eye).json());
    root["children"].push_back(floorPiece(id + "_ground", {0, -0.05f, 0},
                                          {p.floorSize, 0.05f, p.floorSize}, "cylinder", p.floor)
                                   .json());
    // Behind a truck, the vehicles fill its deck from the front.
    const bool truckFirst = p.models.front().kind == Model::truck;
    int n = 0;
    for (const Model& m : p.models) {
        const V3 spot = truckFirst ? deckSpot({0, 0, 0}, 0, n - 1) : V3{};
        addModel(root, id + "_m" + std::to_string(n++), m, spot);
    }
    return root;
}

}  // namespace

SceneFile modeStudioScene() {
    SceneFile s;
    s.name = "ModeStudio";
    levelAssets(s.assets);
    vehicleAssets(s.assets);
    truckAssets(s.assets);
    motorbikeAssets(s.assets);
    Obj sun("sun", "Sun");
    sun.rot({50, 150, 0}).add(component("Light", {{"lightType", "directional"}, {"intensity", 1}}));
    s.add(std::move(sun));
    for (const Picture& p : pictures()) s.objects.push_back(pictureRoot(p));
    return s;
}

}  // namespace scenegen
