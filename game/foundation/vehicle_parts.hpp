#pragma once
// Children of a vehicle the game reaches by index, as the vehicle prefabs order them. The scene
// contracts check that every vehicle has them.
namespace hp::game::parts {

// Car root: child 0 comes on with the vehicle; child 7 goes off on pause, win and failure; bike
// transport hides child 5 of a delivered car.
inline constexpr int carFirst = 0;
inline constexpr int carDelivered = 5;
inline constexpr int carHidden = 7;

// Motorbike root: child 0 holds the parts. Under it, child 2 goes off on pause (later bikes),
// the bike-parking goal and the failure show; the early bikes hide child 3 on pause.
inline constexpr int bikeFirst = 0;
inline constexpr int bikeHidden = 2;
inline constexpr int earlyBikeHidden = 3;

// Child 0 of every vehicle root comes on together with the vehicle.
inline constexpr int vehicleFirst = 0;

}  // namespace hp::game::parts
