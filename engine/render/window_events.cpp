/*
 * Drains SDL's event queue and offers each event to its possible takers in a fixed order, stopping
 * at the first that claims it. Window state changes are noted before that, so no taker can hide a
 * close or a focus loss.
 */
#include "engine/render/window_events.hpp"

#include <SDL.h>

#include "engine/render/ad_overlay.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/window.hpp"
#include "engine/render/window_hotkeys.hpp"
#include "engine/render/window_input.hpp"

namespace hp {

void WindowEvents::windowEvent(int event) {
    switch (event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            // Keys released while another window has the focus send no event here, so they would
            // otherwise stay held.
            input_.releaseAll();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            hidden_ = true;
            input_.releaseAll();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            hidden_ = false;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quit_ = true;
            break;
        default:
            break;
    }
}

void WindowEvents::poll() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The overlay's answer does not end the chain; it only reaches the Input as the flag that
        // blocks the mouse.
        bool overlayHasIt = view_.processEvent(e);
        if (e.type == SDL_QUIT) quit_ = true;
        if (e.type == SDL_WINDOWEVENT) windowEvent(e.window.event);
        if (hotkeys_.handle(e)) continue;
        if (view_.ads().handleEvent(e, world_, window_.pixelRatio())) continue;
        if (watcher_ && watcher_(e)) continue;
        input_.handle(e, overlayHasIt);
    }
}

}  // namespace hp
