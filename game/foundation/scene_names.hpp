#pragma once
// Every scene the game loads, and the build list they sit in.
#include <array>
#include <string_view>

namespace hp::game::scenes {

// Build index 0: the consent and splash screen. Its name is ours to choose; its place is not.
inline constexpr std::string_view First = "Splash";
// Build index 1: the main menu (loaded by index as well as by name).
inline constexpr std::string_view M160_Menu = "M160_Menu";
inline constexpr std::string_view G160_Selection = "G160_Selection";
inline constexpr std::string_view G160_CarTransfer = "G160_CarTransfer";
inline constexpr std::string_view G160_BikeTransport = "G160_BikeTransport";
inline constexpr std::string_view G160_Parking = "G160_Parking";
inline constexpr std::string_view G160_BikeParking = "G160_BikeParking";
inline constexpr std::string_view Offroad_G160 = "Offroad_G160";

inline constexpr int menuBuildIndex = 1;

// scenes.json in this order.
inline constexpr std::array<std::string_view, 8> buildList{
    First,        M160_Menu,        G160_Selection, G160_CarTransfer, G160_BikeTransport,
    G160_Parking, G160_BikeParking, Offroad_G160,
};

static_assert(buildList[menuBuildIndex] == M160_Menu);

}  // namespace hp::game::scenes
