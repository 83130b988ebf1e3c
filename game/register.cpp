// The game's components register themselves (HP_REGISTER) in their own files; this file keeps
// the library non-empty until they exist and is the place for start-up wiring they need.
namespace hp::game {
void linkGame() {}
}  // namespace hp::game
