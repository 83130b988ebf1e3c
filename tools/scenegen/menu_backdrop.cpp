/*
 * Assembles the menu's yard as scene data: asset tables first, then a light, two ground planes,
 * bay lines, the vehicles and a camera, each appended to the SceneFile. Vehicles come from the
 * full builders, are cut down to meshes by looksOnly and switched on by addLooks. The camera finds
 * what it circles by the id yard_centre, so that object must stay in the scene.
 */
#include "menu_backdrop.hpp"

#include <string_view>

#include "truck.hpp"
#include "vehicles.hpp"

namespace scenegen {

// Only the components and children entries are touched, so names, ids and transforms survive, and
// an object left with no component stays as a parent.
Json looksOnly(Json o) {
    if (o.contains("components")) {
        Json kept = Json::array();
        for (Json& c : o["components"]) {
            // The view points into c's own string, so the comparison has to come before c is
            // moved.
            const std::string_view type = c["type"].get_ref<const std::string&>();
            if (type == "MeshFilter" || type == "MeshRenderer") kept.push_back(std::move(c));
        }
        o["components"] = std::move(kept);
    }
    if (o.contains("children"))
        for (Json& c : o["children"]) c = looksOnly(std::move(c));
    return o;
}

namespace {

void addLooks(SceneFile& s, Obj o) {
    Json j = looksOnly(std::move(o).json());
    j["active"] = true;
    s.objects.push_back(std::move(j));
}

}  // namespace

void addMenuBackdrop(SceneFile& s) {
    levelAssets(s.assets);
    vehicleAssets(s.assets);
    truckAssets(s.assets);

    Obj sun("sun", "Sun");
    sun.rot({45, -35, 0})
        .add(component("Light",
                       {{"lightType", "directional"}, {"intensity", 1.1}, {"shadows", true}}));
    s.add(std::move(sun));
    Obj grass("yard_grass", "Grass");
    grass.scale({300, 1, 300});
    shape(grass, "plane", "grass");
    s.add(std::move(grass));
    Obj yard("yard", "Yard");
    // The yard lies at 0.01 and its lines at 0.02, so the surfaces do not share a plane and
    // flicker.
    yard.at({0, 0.01f, 0}).scale({34, 1, 30});
    shape(yard, "plane", "asphalt");
    s.add(std::move(yard));
    // Bay lines the cars stand between.
    for (int i = 0; i < 4; ++i) {
        Obj line("yard_line" + std::to_string(i), "Line");
        line.at({-9.f + static_cast<float>(i) * 3.2f, 0.02f, -6}).scale({0.12f, 0.01f, 5});
        shape(line, "box", "line");
        s.add(std::move(line));
    }

    addLooks(s, truck({"yardtruck", {6, 0, -9}, 0, false}));
    // Their roots stand a little low: nothing settles them on their wheels here.
    VehiclePlan sports{"yardcar", "Car", {-8.5f, -0.25f, -1.5f}, 60, "paint4"};
    sports.style = BodyStyle::sports;
    addLooks(s, car(sports));
    VehiclePlan hatch{"yardcar2", "Car", {-5.8f, -0.25f, -6}, 0, "paint1"};
    hatch.style = BodyStyle::hatchback;
    addLooks(s, car(hatch));
    // One and a half spacings of 3.2 from the first line: x -4.2, midway between the lines at -5.8
    // and -2.6.
    VehiclePlan jeep{"yardcar3", "Car", {-9.f + 4.8f, -0.25f, -6}, 180, "paint5"};
    jeep.style = BodyStyle::jeep;
    addLooks(s, car(jeep));

    Obj centre("yard_centre", "YardCentre");
    centre.at({-1, 1, -3});
    s.add(std::move(centre));
    Obj cam("cam", "Main Camera");
    cam.at({-2, 6, -19}).rot({15, 0, 0});
    cam.add(component("Camera", {{"fieldOfView", 55}, {"clearColor", rgba(0.55f, 0.72f, 0.9f)}}));
    cam.add(component("camrotate", {{"Target", objRef("yard_centre")}, {"speed", 1.6}}));
    s.add(std::move(cam));
}

}  // namespace scenegen
