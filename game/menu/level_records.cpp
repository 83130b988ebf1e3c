/*
 * Fills the record labels of the selection scene once from the progress store, and takes a lock
 * away when the button under it becomes pressable.
 */
#include "game/menu/level_records.hpp"

#include <fmt/format.h>

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/text.hpp"
#include "game/flow/level_result.hpp"
#include "game/foundation/modes.hpp"

namespace hp::game {

void LevelRecord::start() {
    const ModeInfo* mode = modeByNumber(Mode);
    if (!mode) return;
    const PlayerStore& store = world().store();
    // A whole-mode label returns here, so BestText is left alone. With 20 levels the total shown
    // is 20 * maxStars.
    if (Level < 0) {
        if (Text* t = StarsText.tryGet())
            t->text = fmt::format("\u2605 {} / {}", modeStarTotal(store, *mode),
                                  mode->levelCount * maxStars);
        return;
    }
    if (Text* t = StarsText.tryGet())
        t->text = starLine(storedStars(store, starsKey(mode->scene, Level)));
    if (Text* t = BestText.tryGet()) {
        // A missing time reads as 0 and gives an empty text.
        const int32_t best = store.getInt(bestTimeKey(mode->scene, Level), 0);
        t->text = best > 0 ? formatHundredths(best) : "";
    }
}

// Checked repeatedly rather than once, so it does not matter when modeselction::start() unlocks
// the button. Without a button the lock stays.
void LockCover::lateUpdate() {
    if (const Button* b = Covers.tryGet(); b && b->interactable) gameObject().setActive(false);
}

}  // namespace hp::game

using hp::game::LevelRecord;
using hp::game::LockCover;

HP_REGISTER(LevelRecord)
    .field("Mode", &LevelRecord::Mode)
    .field("Level", &LevelRecord::Level)
    .field("StarsText", &LevelRecord::StarsText)
    .field("BestText", &LevelRecord::BestText);

HP_REGISTER(LockCover).field("Covers", &LockCover::Covers);
