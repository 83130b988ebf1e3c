#pragma once
// Links of the main menu: the developer's other games, this game's own store page and the
// privacy policy. The URLs are scene settings; none opens without a network.
#include <string>

#include "engine/core/component.hpp"

namespace hp::game {

class ShopAW : public Component {
  public:
    std::string moreGamesURL;
    std::string rateUsURL;
    std::string privacyURL;

    void moregames();
    void rateus();
    void privacy();

  private:
    void open(const std::string& url);
};

}  // namespace hp::game
