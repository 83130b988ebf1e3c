#pragma once
// Building blocks of scene files: objects with components, references and button bindings,
// written as the engine's scene format expects them (engine/scene/scene_document.hpp).
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace scenegen {

using Json = nlohmann::ordered_json;

struct V3 {
    float x = 0, y = 0, z = 0;
    V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(float s) const { return {x * s, y * s, z * s}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

// Three decimals are plenty for a level and keep the files readable.
inline double num(double v) {
    return std::round(v * 1000.0) / 1000.0;
}
inline Json vec(V3 v) {
    return Json::array({num(v.x), num(v.y), num(v.z)});
}
inline Json rgba(float r, float g, float b, float a = 1) {
    return Json::array({num(r), num(g), num(b), num(a)});
}

inline std::string objRef(std::string_view id) {
    return "@" + std::string(id);
}
inline std::string assetRef(std::string_view name) {
    return "$" + std::string(name);
}

inline Json call(std::string_view target, std::string_view op) {
    return Json{{"target", objRef(target)}, {"op", op}};
}
template <class A>
Json call(std::string_view target, std::string_view op, A arg) {
    Json j = call(target, op);
    j["arg"] = arg;
    return j;
}

// One scene object. Ids are unique per scene; names need not be.
class Obj {
  public:
    Obj(std::string id, std::string name) {
        j_["id"] = std::move(id);
        j_["name"] = std::move(name);
    }
    Obj& at(V3 p) {
        j_["position"] = vec(p);
        return *this;
    }
    Obj& rot(V3 eulerDegrees) {
        j_["rotation"] = vec(eulerDegrees);
        return *this;
    }
    Obj& scale(V3 s) {
        j_["scale"] = vec(s);
        return *this;
    }
    Obj& tag(std::string_view t) {
        j_["tag"] = t;
        return *this;
    }
    Obj& inactive() {
        j_["active"] = false;
        return *this;
    }
    Obj& add(Json component) {
        j_["components"].push_back(std::move(component));
        return *this;
    }
    Obj& child(Obj c) {
        j_["children"].push_back(std::move(c.j_));
        return *this;
    }
    // Sets a field of the object's first component of this type (added before).
    Obj& set(std::string_view type, const char* field, Json value) {
        for (auto& c : j_["components"])
            if (c["type"] == type) {
                c[field] = std::move(value);
                break;
            }
        return *this;
    }
    const std::string id() const { return j_["id"].get<std::string>(); }
    Json json() && { return std::move(j_); }
    const Json& json() const& { return j_; }

  private:
    Json j_;
};

inline Json component(std::string_view type, Json fields = Json::object()) {
    Json c{{"type", type}};
    for (auto& [k, v] : fields.items()) c[k] = v;
    return c;
}

// A primitive drawn with one material.
inline Obj& shape(Obj& o, std::string_view primitive, std::string_view material) {
    o.add(component("MeshFilter", {{"primitive", primitive}}));
    o.add(component("MeshRenderer", {{"materials", Json::array({assetRef(material)})}}));
    return o;
}

// The ground darkens round the foot of this unit primitive, `spread` metres out; a strip
// only along its long sides (walls).
inline Obj& groundContact(Obj& o, float spread, bool strip = false) {
    o.set("MeshRenderer", "groundContact", num(spread));
    if (strip) o.set("MeshRenderer", "contactStrip", true);
    return o;
}

inline Json boxCollider(V3 size, V3 center = {}, bool trigger = false) {
    Json c = component("BoxCollider", {{"size", vec(size)}});
    if (center.x != 0 || center.y != 0 || center.z != 0) c["center"] = vec(center);
    if (trigger) c["isTrigger"] = true;
    return c;
}

// UI: a rect in 1280x720 reference units.
inline Json rect(std::string_view anchor, float x, float y, float w, float h) {
    return component("RectTransform",
                     {{"anchor", anchor}, {"rect", Json::array({num(x), num(y), num(w), num(h)})}});
}
// The same rect on a portrait screen, `dy` lower: a block laid out for 720 units of height
// sits in the middle of a portrait screen's 1280 instead of bunching at its top.
inline Json lowerInPortrait(Json r, float dy) {
    const Json& at = r["rect"];
    r["portraitAnchor"] = r["anchor"];
    r["portraitRect"] = Json::array({at[0], num(at[1].get<float>() + dy), at[2], at[3]});
    return r;
}
// A rect with its own place on a portrait screen.
inline Json withPortrait(Json r, std::string_view anchor, float x, float y, float w, float h) {
    r["portraitAnchor"] = anchor;
    r["portraitRect"] = Json::array({num(x), num(y), num(w), num(h)});
    return r;
}
inline Json image(Json color) {
    return component("Image", {{"color", std::move(color)}});
}
inline Json text(std::string_view s, int size, Json color = rgba(1, 1, 1),
                 std::string_view align = "middle-center") {
    return component(
        "Text",
        {{"text", s}, {"fontSize", size}, {"color", std::move(color)}, {"alignment", align}});
}

}  // namespace scenegen
