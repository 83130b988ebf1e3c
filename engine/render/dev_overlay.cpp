/*
 * Draws three ImGui windows over the running game: frame statistics, the scene tree and an
 * inspector for the object picked in the tree. draw runs them in that order each frame, so a click
 * in the tree shows in the inspector within the same frame. The windows keep no copy of the world:
 * each widget is filled from the live object and writes back through its setters when the user
 * changes it. What persists here is the selection and a ring of recent frame times.
 */
#include "engine/render/dev_overlay.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {

void DevOverlay::draw(World& world, const OverlayStats& stats) {
    // A ring of 120 frame times: the newest overwrites the oldest, and after the step cursor_
    // points at the oldest one left.
    history_[cursor_] = static_cast<float>(stats.frame.frameMs);
    cursor_ = (cursor_ + 1) % history_.size();
    statsWindow(stats);
    treeWindow(world);
    inspectorWindow();
}

void DevOverlay::statsWindow(const OverlayStats& s) {
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Frame", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        // A frame time of zero shows 0 fps instead of dividing by zero.
        double fps = s.frame.frameMs > 0 ? 1000.0 / s.frame.frameMs : 0;
        ImGui::Text("%.1f fps   %.2f ms / frame", fps, s.frame.frameMs);
        // Plotting starts at cursor_, so the graph runs from oldest to newest. The scale is fixed
        // at 0 to 50 ms, which keeps the height of a spike comparable between frames.
        ImGui::PlotLines("##ms", history_.data(), static_cast<int>(history_.size()),
                         static_cast<int>(cursor_), nullptr, 0, 50, ImVec2(300, 40));
        ImGui::Text("world %.2f ms   draw prep %.2f ms   ui %.2f ms", s.frame.worldMs, s.prepareMs,
                    s.uiMs);
        ImGui::Text("renderers %d   drawn %d   shadow %d", s.scene.renderers, s.scene.drawn,
                    s.scene.shadowCasters);
        ImGui::Text("batches %d   triangles %lld   ui %d", s.scene.batches,
                    static_cast<long long>(s.scene.triangles), s.uiElements);
    }
    // ImGui wants End after every Begin, even when Begin returns false for a collapsed window, so
    // it stays outside the if.
    ImGui::End();
}

void DevOverlay::treeWindow(World& world) {
    ImGui::SetNextWindowPos(ImVec2(10, 190), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(300, 420), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene")) {
        for (auto& scene : world.scenes()) {
            // A keep-alive scene is listed only while it has objects; other scenes are listed even
            // when empty.
            if (scene->roots().empty() && scene->isKeepAlive()) continue;
            std::string title = scene->name().empty() ? std::string("(keep alive)") : scene->name();
            // The pointer serves as the id, so scenes with the same title open and close
            // separately.
            ImGui::PushID(scene.get());
            if (ImGui::TreeNodeEx(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
                for (auto& root : scene->roots()) treeNode(*root);
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
    }
    ImGui::End();
}

// Draws one row and, if it is open, its children by recursion. The checkbox shows the object's own
// flag while the grey text shows the state in the hierarchy, so a ticked object under an inactive
// parent appears grey.
void DevOverlay::treeNode(GameObject& o) {
    ImGui::PushID(&o);
    bool active = o.activeSelf();
    if (ImGui::Checkbox("##active", &active)) o.setActive(active);
    ImGui::SameLine();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (o.childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.tryGet() == &o) flags |= ImGuiTreeNodeFlags_Selected;
    // The pop below repeats this test, so nothing between the two may change the active state, or
    // ImGui's colour stack would go out of balance.
    if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 140, 140, 255));
    bool open = ImGui::TreeNodeEx(o.name().c_str(), flags);
    if (!o.activeInHierarchy()) ImGui::PopStyleColor();
    // A click on the arrow only opens or closes the row; a click elsewhere on it selects the
    // object.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = Ref<GameObject>(&o);
    if (open) {
        // Children may be added or destroyed by the checkbox above: iterate by index.
        for (size_t i = 0; i < o.childCount(); ++i) treeNode(*o.children()[i]);
        // TreePop belongs only to a node that returned open.
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void DevOverlay::inspectorWindow() {
    GameObject* o = selected_.tryGet();
    // With nothing selected the window is not begun at all, so no End is owed.
    if (!o) return;
    ImGui::SetNextWindowPos(ImVec2(330, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(360, 480), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector")) {
        ImGui::TextUnformatted(o->path().c_str());
        ImGui::Text("tag %s   layer %d", o->tag().c_str(), o->layer());
        Transform& t = o->transform();
        Vec3 pos = t.localPosition();
        // DragFloat3 edits three floats in a row from &pos.x, so Vec3 must keep x, y and z
        // adjacent. The setter runs only on a change, so merely showing an object does not write
        // to its transform.
        if (ImGui::DragFloat3("position", &pos.x, 0.05f)) t.setLocalPosition(pos);
        Vec3 euler = t.localEulerAngles();
        if (ImGui::DragFloat3("rotation", &euler.x, 0.5f)) t.setLocalEulerAngles(euler);
        Vec3 scale = t.localScale();
        if (ImGui::DragFloat3("scale", &scale.x, 0.02f)) t.setLocalScale(scale);
        for (auto& c : o->components()) {
            // Two components of one type would otherwise share the ids of their checkbox, header
            // and fields.
            ImGui::PushID(c.get());
            std::string name = c->typeName();
            bool enabled = c->enabled();
            if (ImGui::Checkbox("##enabled", &enabled)) c->setEnabled(enabled);
            ImGui::SameLine();
            if (ImGui::CollapsingHeader(name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
                if (const ClassInfo* info = c->classInfo())
                    for (const FieldInfo* f : info->fields()) fieldEditor(*c, *f);
                else
                    ImGui::TextDisabled("(not registered)");
            }
            ImGui::PopID();
        }
    }
    ImGui::End();
}

// Edits a copy of the field's value. Each case only fills changed, and the single write at the end
// sends it through f.set, so errors are handled in one place.
void DevOverlay::fieldEditor(Component& c, const FieldInfo& f) {
    Value v = f.get(c);
    std::optional<Value> changed;
    const char* label = f.name.c_str();
    switch (v.kind()) {
        case ValueKind::boolean: {
            bool b = *v.as<bool>();
            if (ImGui::Checkbox(label, &b)) changed = Value(b);
            break;
        }
        case ValueKind::integer: {
            int i = *v.as<int32_t>();
            if (ImGui::InputInt(label, &i)) changed = Value(static_cast<int32_t>(i));
            break;
        }
        case ValueKind::real: {
            float x = *v.as<float>();
            if (ImGui::DragFloat(label, &x, 0.01f)) changed = Value(x);
            break;
        }
        case ValueKind::text: {
            std::string s = *v.as<std::string>();
            // Reports a change only on Enter, so half-typed text does not reach the component.
            // Meanwhile ImGui holds the typed text itself, although s is read afresh each frame.
            if (ImGui::InputText(label, &s, ImGuiInputTextFlags_EnterReturnsTrue))
                changed = Value(s);
            break;
        }
        case ValueKind::vec3: {
            Vec3 x = *v.as<Vec3>();
            if (ImGui::DragFloat3(label, &x.x, 0.05f)) changed = Value(x);
            break;
        }
        case ValueKind::color: {
            Color x = *v.as<Color>();
            if (ImGui::ColorEdit4(label, &x.r, ImGuiColorEditFlags_NoInputs)) changed = Value(x);
            break;
        }
        case ValueKind::enumeration: {
            EnumValue e = *v.as<EnumValue>();
            // Without enum info the list is empty: the box shows "?" and offers no choices. The
            // const reference keeps the temporary alive.
            const auto& names = e.info ? e.info->names : std::vector<std::string>{};
            // The value is checked against both ends before it is used as an index.
            std::string current =
                e.value >= 0 && static_cast<size_t>(e.value) < names.size() ? names[e.value] : "?";
            if (ImGui::BeginCombo(label, current.c_str())) {
                for (size_t i = 0; i < names.size(); ++i)
                    if (ImGui::Selectable(names[i].c_str(), static_cast<int>(i) == e.value))
                        changed = Value(EnumValue{static_cast<int32_t>(i), e.info});
                ImGui::EndCombo();
            }
            break;
        }
        default: {
            // References, lists and bindings: shown, not edited here.
            std::string s = v.toString();
            // 77 characters plus three dots make exactly 80.
            if (s.size() > 80) s = s.substr(0, 77) + "...";
            // Passed through "%s" so that a percent sign in the value is not read as a format.
            ImGui::LabelText(label, "%s", s.c_str());
            break;
        }
    }
    if (changed) {
        // An empty string means the value was accepted. After a refusal the next frame reads the
        // field again, so the widget shows what it really holds.
        std::string err = f.set(c, *changed);
        if (!err.empty()) log::warn("inspector: {}.{}: {}", c.describe(), f.name, err);
    }
}

}  // namespace hp
