#pragma once
// The window front end as a module beside the executable, opened on the first window: a run
// without a window never loads the window, GL and sound libraries, which are most of what a
// start would otherwise load.
#include "engine/render/window_app.hpp"

namespace hp {

// runWindow() from the module. Returns 3, as runWindow does without a display, when the
// module cannot be opened (logged with the reason).
int runWindowModule(World& world, const WindowOptions& options);

}  // namespace hp
