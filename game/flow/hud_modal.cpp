#include "game/flow/hud_modal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/reflect/registry.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "game/flow/fail_hits.hpp"
#include "game/flow/level_result.hpp"
#include "game/flow/level_ui_controller.hpp"

namespace hp::game {

namespace {

bool isUp(const Ref<GameObject>& r) {
    const GameObject* o = r.tryGet();
    return o && o->activeInHierarchy();
}

// Children still to be built stay so: they lie under an inactive object, draw nothing, and
// building them (the pause panel's whole tree, on the frame a level ends) costs far more than
// the hiding. Activated later while a panel is up, they are caught on the next frame.
template <class T>
void collect(const GameObject& o, std::vector<Component*>& out) {
    for (const auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const auto& ch : o.builtChildren()) collect<T>(*ch, out);
}

// Text of a readout, and its object shown only while there is something to say.
void show(const Ref<Text>& r, const std::string& s) {
    Text* t = r.tryGet();
    if (!t) return;
    t->text = s;
    if (t->gameObject().activeSelf() == s.empty()) t->gameObject().setActive(!s.empty());
}

std::string gearName(int32_t gear) {
    return gear < 0 ? "R" : fmt::format("{}", gear + 1);
}

}  // namespace

LevelUiController* HudModal::controller() const {
    const GameObject* o = Controller.tryGet();
    return o ? o->getComponent<LevelUiController>() : nullptr;
}

bool HudModal::hides(const GameObject& o) const {
    return std::any_of(hidden_.begin(), hidden_.end(),
                       [&](const Ref<GameObject>& h) { return h.tryGet() == &o; });
}

void HudModal::lateUpdate() {
    const auto top = std::find_if(Panels.begin(), Panels.end(), isUp);
    if (top == Panels.end()) {
        restore();
    } else {
        for (auto p = top + 1; p != Panels.end(); ++p)
            if (GameObject* o = p->tryGet()) hideUnder(*o);
        for (const Ref<GameObject>& h : Hud)
            if (GameObject* o = h.tryGet()) hideUnder(*o);
    }
    // The readouts only feed the picture: headless runs skip their formatting.
    if (world().drawsPicture()) fillTexts(controller());
}

// Disables what draws or takes clicks under `o`, once per hiding; objects activated while a
// panel is up are caught on the next frame.
void HudModal::hideUnder(GameObject& o) {
    std::vector<Component*> parts;
    collect<Image>(o, parts);
    collect<Text>(o, parts);
    collect<Selectable>(o, parts);
    for (Component* c : parts) {
        if (!c->enabled()) continue;
        c->setEnabled(false);
        disabled_.emplace_back(c);
    }
    if (!hides(o)) hidden_.emplace_back(&o);
}

void HudModal::restore() {
    for (const Ref<Component>& r : disabled_)
        if (Component* c = r.tryGet()) c->setEnabled(true);
    disabled_.clear();
    hidden_.clear();
}

void HudModal::fillTexts(const LevelUiController* ui) {
    if (!ui) return;
    if (Text* t = FailReasonText.tryGet()) t->text = std::string(failReasonText(ui->failCause()));
    if (Text* t = ResultText.tryGet()) {
        const std::string time = formatHundredths(ui->resultHundredths());
        t->text = ui->resultHundredths() <= 0 ? ""
                  : ui->beatBest()            ? fmt::format("TIME {}   NEW BEST TIME!", time)
                                              : fmt::format("TIME {}   BEST {}", time,
                                                            formatHundredths(ui->bestHundredths()));
    }
    if (Text* t = StarsText.tryGet()) t->text = ui->stars() > 0 ? starLine(ui->stars()) : "";
    // Hits left before the one that fails the level.
    const Fail* hits = Fail::instance.tryGet();
    show(HitsText,
         hits ? fmt::format("HITS LEFT {}", std::max(0, HitCounter::freeHits - hits->starscount))
              : "");
    const FollowCamera* follow = FollowCamera::instance.tryGet();
    const CarController* car =
        follow && follow->isActiveAndEnabled() ? follow->targetCar() : nullptr;
    show(SpeedText, car ? fmt::format("{} km/h  GEAR {}", std::lround(std::abs(car->speed())),
                                      gearName(car->currentGear()))
                        : "");
}

}  // namespace hp::game

using hp::game::HudModal;

HP_REGISTER(HudModal)
    .field("Controller", &HudModal::Controller)
    .field("Panels", &HudModal::Panels)
    .field("Hud", &HudModal::Hud)
    .field("FailReasonText", &HudModal::FailReasonText)
    .field("ResultText", &HudModal::ResultText)
    .field("StarsText", &HudModal::StarsText)
    .field("HitsText", &HudModal::HitsText)
    .field("SpeedText", &HudModal::SpeedText);
