#pragma once
// What a level means to the driver bot. The engine only steps the world and reports; the game
// says, per mode, when a level is won or lost, which vehicle the player drives, and how to put
// a driver on it for a leg of the level's route. Each mode registers its rules by scene name.
//
//   AutoplayCatalog::global().add({"car parking", "G160_Parking", "SelectedLevelIndexParking",
//                                  50, 3},
//                                 [] { return std::make_unique<CarAutoplayRules>(); });
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hp {

class GameObject;
class World;

enum class AutoplayOutcome { playing, won, failed, timedOut };

class AutoplayRules {
  public:
    virtual ~AutoplayRules() = default;
    // Called once per level, after its scene loaded and ran one frame.
    virtual void levelLoaded(World&) {}
    virtual AutoplayOutcome outcome(World&) = 0;
    // The vehicle the player drives now, or null. When it changes (a hand-over to another
    // vehicle), that vehicle gets the next leg of the route.
    virtual GameObject* currentVehicle(World&) = 0;
    // Puts a driver on `vehicle` for route leg `leg` (from 0); an error text, empty on success.
    virtual std::string giveRoute(World&, GameObject& vehicle, int leg) = 0;
    // Hits the player took in the level, for the report.
    virtual int hits(World&) { return 0; }
    // Seconds the level allows, read once after the load; 0 when the mode has no limit.
    virtual double timeAllowed(World&) { return 0; }
};

// The first object called `name` that is active in the hierarchy, depth first over every scene:
// where the rules find the playing level's "Route". Only active objects are visited, so nothing
// a scene load left unbuilt is built.
GameObject* firstActiveObject(World& world, std::string_view name);

// The levels of one mode the driver can play.
struct AutoplayMode {
    std::string mode;      // shown in reports, e.g. "car parking"
    std::string scene;     // the mode's level scene
    std::string levelKey;  // the store key the level buttons write the chosen level to
    int levelCount = 0;
    int order = 0;  // position in listings (the game's mode number)
};

class AutoplayCatalog {
  public:
    using Factory = std::function<std::unique_ptr<AutoplayRules>()>;
    struct Entry {
        AutoplayMode mode;
        Factory make;
    };

    static AutoplayCatalog& global();

    // Rules for a second mode with the same scene are refused and the error kept.
    bool add(AutoplayMode mode, Factory make);
    const Entry* find(std::string_view scene) const;
    // Every mode the driver can play, by `order`.
    std::vector<const Entry*> entries() const;
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::string> problems_;
};

}  // namespace hp
