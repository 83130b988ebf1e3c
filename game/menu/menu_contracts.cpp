// What the menu scenes must hold for the menu code to run on them, checked by
// `haulpark check-scenes`: the controllers, every reference they read, the components they look
// up on those objects and the list lengths the locks need.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_check.hpp"
#include "engine/scene/scene_document.hpp"
#include "game/foundation/contract_check.hpp"
#include "game/foundation/scene_names.hpp"

namespace hp::game {

namespace {

// Fewest lock entries a level list may have: the car-transport cap plus one.
constexpr size_t fewestLocks = 19;

// One method per scene gathers the controllers by type name and checks each one found, and
// checkMenuScene picks the method by the scene's name. The lookups mirror those the menu classes
// make at run time, so a new getComponent there needs a matching line here.
class MenuChecker : public ContractCheck {
  public:
    using ContractCheck::ContractCheck;

    // Every component of `type`, with its object; reported when there is none.
    std::vector<std::pair<const DocObject*, const DocComponent*>> all(std::string_view type,
                                                                      bool needOne = true) {
        // The pairs point into doc_.objects, so they hold only while the document lives and its
        // lists don't change.
        std::vector<std::pair<const DocObject*, const DocComponent*>> found;
        for (const DocObject& o : doc_.objects)
            for (const DocComponent& c : o.components)
                if (c.type == type) found.emplace_back(&o, &c);
        // A missing controller is reported without an object, as there is none to name. The
        // callers' loops then simply run zero times.
        if (needOne && found.empty())
            report(nullptr, "", fmt::format("needs a {} component", type));
        return found;
    }

    // The object a field points at must carry `type`.
    void needs(const DocComponent& c, std::string_view field, std::string_view type) {
        // An absent field or one that leads to no object passes silently here; only an object that
        // is found but lacks the component is reported.
        const DocField* f = c.field(field);
        const DocObject* t = f ? target(f->value) : nullptr;
        if (t && !t->component(type))
            report(t, fmt::format("{}.{}", c.type, field),
                   fmt::format("needs a {} component", type));
    }

    // A list is held either as a plain value list or as the value's items, so both forms are
    // counted. An absent field counts as 0 and so fails the minimum lengths asked for below.
    size_t entries(const DocComponent& c, std::string_view field) const {
        const DocField* f = c.field(field);
        if (!f) return 0;
        if (const auto* plain = f->value.plain.as<Value::List>()) return plain->size();
        return f->value.items.size();
    }

    void home() {
        for (auto [o, c] : all("Home_160")) {
            references(*o, *c);
            for (const char* sound : {"buttonsound", "buttonsound1", "buttonsound_Selection"})
                needs(*c, sound, "AudioSource");
        }
    }

    void splash() {
        // Only the presence of a GameId matters; the result is dropped because none of its fields
        // are checked.
        all("GameId");
        for (auto [o, c] : all("AdsConsentFirstController")) {
            references(*o, *c);
            for (const char* page : {"consentad_untickpanel", "consenttad_tickpanel", "UserSplash"})
                needs(*c, page, "Image");
            needs(*c, "Slider", "Animator");
        }
    }

    void menu() {
        home();
        for (auto [o, c] : all("MyLoading")) references(*o, *c);
    }

    void selection() {
        home();
        for (auto [o, c] : all("modeselction")) {
            references(*o, *c);
            // Builds the names mode1 to mode7. modeselction::start takes the Button of modes 2 to
            // 7 once they unlock.
            for (int n = 1; n <= 7; ++n) needs(*c, fmt::format("mode{}", n), "Button");
            needs(*c, "scrollanim", "Animator");
        }
        for (auto [o, c] : all("modeanimator")) {
            references(*o, *c);
            // modeanimator::mode_select sets all four animators for any choice from 1 to 7, so a
            // single missing one would matter for each of those choices.
            for (int n = 1; n <= 4; ++n) needs(*c, fmt::format("mode{}", n), "Animator");
        }
        for (auto [o, c] : all("SliderMenu")) {
            references(*o, *c);
            if (entries(*c, "Slide_Locks") < fewestLocks)
                report(o, "SliderMenu.Slide_Locks",
                       fmt::format("has {} entries, a level list needs at least {}",
                                   entries(*c, "Slide_Locks"), fewestLocks));
        }
    }

    void offroad() {
        for (auto [o, c] : all("Material_Inv")) {
            references(*o, *c);
            // Material_Inv reads entry modeselect - 1, so the highest choice, 3, needs index 2.
            if (entries(*c, "skybox") < 3)
                report(o, "Material_Inv.skybox",
                       fmt::format("has {} entries, the three environments need 3",
                                   entries(*c, "skybox")));
        }
    }
};

// The contract is called with a document and does its own filtering: a scene with none of these
// four names adds no problems.
void checkMenuScene(const SceneDocument& doc, std::vector<SceneProblem>& out) {
    MenuChecker check(doc, out);
    if (doc.name == scenes::First) check.splash();
    if (doc.name == scenes::M160_Menu) check.menu();
    if (doc.name == scenes::G160_Selection) check.selection();
    if (doc.name == scenes::Offroad_G160) check.offroad();
}

// Initialising this constant is what registers the contract. The comma operator drops the call's
// result and yields true, and the attribute stops a warning about a constant nobody reads.
[[maybe_unused]] const bool registered = (addSceneContract(checkMenuScene), true);

}  // namespace

}  // namespace hp::game
