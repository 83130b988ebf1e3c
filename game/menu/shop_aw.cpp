/*
 * Sends the three link buttons through open, the one place that asks for a network before a URL
 * goes to the platform.
 */
#include "game/menu/shop_aw.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/reflect/registry.hpp"

namespace hp::game {

void ShopAW::open(const std::string& url) {
    Application& app = world().application();
    // Without a network the press leaves only a log line. Nothing is queued, so the player has to
    // press again later.
    if (app.internetReachability() == Reachability::notReachable) {
        log::info("{}: no network, {} not opened", gameObject().path(), url);
        return;
    }
    app.openURL(url);
}

void ShopAW::moregames() {
    open(moreGamesURL);
}

void ShopAW::rateus() {
    open(rateUsURL);
}

void ShopAW::privacy() {
    open(privacyURL);
}

}  // namespace hp::game

using hp::game::ShopAW;

HP_REGISTER(ShopAW)
    .field("moreGamesURL", &ShopAW::moreGamesURL)
    .field("rateUsURL", &ShopAW::rateUsURL)
    .field("privacyURL", &ShopAW::privacyURL)
    .op("privacy", &ShopAW::privacy)
    .op("moregames", &ShopAW::moregames)
    .op("rateus", &ShopAW::rateus);
