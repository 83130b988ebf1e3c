#pragma once
#include <string>

namespace hp {

// Names this build of the program: two builds that may step the world differently have
// different names. From the linker's build id where there is one (a hash of the linked
// program), else the compiler's date and time of this file.
std::string buildIdentity();

}  // namespace hp
