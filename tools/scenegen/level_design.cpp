// The level design: one row per level, difficulty rising down each table. A row is a route
// plan (see layout.hpp) and the few numbers its layout is built from.
#include "level_design.hpp"

namespace scenegen {

// pace (the driver bot's seconds per estimated second, measured), share of the limit the bot
// takes at the first level and at the last
const TimeCurve parkingTime{0.45f, 0.35f, 0.75f};
const TimeCurve bikeParkingTime{0.45f, 0.35f, 0.75f};
const TimeCurve offroadTime{0.6f, 0.35f, 0.75f};
const TimeCurve carTransportTime{0.75f, 0.35f, 0.75f};
const TimeCurve bikeTransportTime{0.45f, 0.35f, 0.75f};

// plan, lane width, bay width, cones, parked cars beside the bay; then how the level ends, what
// stands on the way, a deck's height and the straight it is on (later ones after a corner).
// Each few levels bring a new kind: an angled bay (3), an S-bend (5), backing into a bay (6), a
// deck (7), a parallel gap (8), a door (9), a moving barrier (14); later rows combine them in
// tighter lanes.
const std::array<ParkingLevel, 50> parkingLevels{{
    {"F24", 9.2f, 4.0f, 0, 0},                                                       // 0
    {"F18 R F14", 9.2f, 3.98f, 0, 0},                                                // 1
    {"F16 L F14", 9.1f, 3.95f, 0, 0},                                                // 2
    {"F14 R F20", 9.1f, 3.93f, 0, 0, Finish::angled},                                // 3
    {"F14 R F16", 9.0f, 3.9f, 0, 1},                                                 // 4
    {"F12 r F6 l l F6 r F14", 9.0f, 3.88f, 0, 1},                                    // 5
    {"F12 L F34", 8.9f, 3.85f, 0, 0, Finish::reverse},                               // 6
    {"F24 R F14", 8.9f, 3.83f, 0, 1, Finish::ahead, Feature::deck, 0.25f},           // 7
    {"F16 R F34", 8.8f, 3.8f, 0, 0, Finish::parallel},                               // 8
    {"F22 L F22", 8.8f, 3.78f, 0, 1, Finish::ahead, Feature::door},                  // 9
    {"F22 L F20", 8.8f, 3.76f, 1, 0, Finish::angled},                                // 10
    {"F10 r F6 l l F6 r F6 l l F6 r F14", 8.7f, 3.73f, 1, 1},                        // 11
    {"F18 l F12 r F34", 8.7f, 3.71f, 1, 0, Finish::reverse},                         // 12
    {"F14 R F34 L F14", 8.6f, 3.68f, 1, 1, Finish::ahead, Feature::deck, 0.32f, 1},  // 13
    {"F26 R F34", 8.6f, 3.66f, 2, 0, Finish::parallel, Feature::barrier},            // 14
    {"F14 L F18 L F22", 8.5f, 3.63f, 2, 2, Finish::ahead, Feature::door},            // 15
    {"F10 r F12 r F20", 8.5f, 3.61f, 2, 0, Finish::angled, Feature::barrier},        // 16
    {"F16 r F5 l l F5 r F12 R F14", 8.4f, 3.58f, 2, 2},                              // 17
    {"F26 L F12 R F34", 8.4f, 3.56f, 2, 0, Finish::reverse, Feature::deck, 0.35f},   // 18
    {"F20 R F10 R F34", 8.3f, 3.53f, 2, 0, Finish::parallel, Feature::door},         // 19
    {"F24 R F12 L F20", 8.3f, 3.51f, 3, 0, Finish::angled, Feature::deck, 0.39f},    // 20
    {"F14 l F14 R F22", 8.3f, 3.49f, 3, 2, Finish::ahead, Feature::door},            // 21
    {"F12 r F5 l l F5 r F5 l l F5 r F12 L F14", 8.2f, 3.46f, 3, 2, Finish::ahead,
     Feature::barrier},                                                                      // 22
    {"F18 r F10 l F10 L F34", 8.2f, 3.44f, 3, 0, Finish::reverse, Feature::door},            // 23
    {"F26 L F14 R F34", 8.1f, 3.41f, 3, 0, Finish::parallel, Feature::deck, 0.39f},          // 24
    {"F24 L F12 L F22", 8.1f, 3.39f, 4, 2, Finish::ahead, Feature::door},                    // 25
    {"F12 r F12 R F12 l F20", 8.0f, 3.36f, 4, 0, Finish::angled, Feature::barrier},          // 26
    {"F14 R F34 R F14", 8.0f, 3.34f, 4, 2, Finish::ahead, Feature::deck, 0.43f, 1},          // 27
    {"F10 l F16 r F10 R F34", 7.9f, 3.31f, 4, 0, Finish::reverse},                           // 28
    {"F14 L F10 R F12 R F34", 7.9f, 3.29f, 4, 0, Finish::parallel, Feature::barrier},        // 29
    {"F14 r F5 l l F5 r F12 R F22", 7.9f, 3.27f, 4, 2, Finish::ahead, Feature::door},        // 30
    {"F26 L F12 L F12 R F20", 7.8f, 3.24f, 5, 0, Finish::angled, Feature::deck, 0.46f},      // 31
    {"F14 r F34 R F10 l F34", 7.8f, 3.22f, 5, 0, Finish::reverse, Feature::deck, 0.46f, 1},  // 32
    {"F10 R F10 L F14 L F10 R F34", 7.7f, 3.19f, 5, 0, Finish::parallel, Feature::door},     // 33
    {"F22 L F14 L F16 R F22", 7.7f, 3.17f, 5, 2, Finish::ahead, Feature::door},              // 34
    {"F12 R F16 R F12 L F10 L F20", 7.6f, 3.14f, 5, 0, Finish::angled, Feature::barrier},    // 35
    {"F14 l F12 l F12 R F34", 7.6f, 3.12f, 5, 0, Finish::reverse, Feature::door},            // 36
    {"F14 R F34 L F12 L F10 R F18", 7.5f, 3.09f, 6, 2, Finish::ahead, Feature::deck, 0.49f,
     1},                                                                                     // 37
    {"F12 L F18 R F12 R F14 L F34", 7.5f, 3.07f, 6, 0, Finish::parallel, Feature::barrier},  // 38
    {"F16 r F5 l l F5 r F12 r F12 L F14", 7.4f, 3.04f, 6, 2},                                // 39
    {"F20 R F12 R F16 L F12 L F34", 7.4f, 3.02f, 6, 0, Finish::reverse, Feature::barrier},   // 40
    {"F16 L F14 R F34 R F14 L F20", 7.4f, 3.0f, 6, 0, Finish::angled, Feature::deck, 0.53f,
     2},                                                                                  // 41
    {"F14 R F14 L F12 L F14 R F34", 7.3f, 2.97f, 7, 0, Finish::parallel, Feature::door},  // 42
    {"F10 l F14 R F12 l F12 L F22", 7.3f, 2.95f, 7, 2, Finish::ahead, Feature::door},     // 43
    {"F14 L F34 L F14 R F12 R F34", 7.2f, 2.92f, 7, 0, Finish::reverse, Feature::deck, 0.53f,
     1},                                                                               // 44
    {"F14 R F16 L F14 L F16 R F20", 7.2f, 2.9f, 7, 0, Finish::angled, Feature::door},  // 45
    {"F14 L F16 R F34 R F10 L F34", 7.1f, 2.87f, 7, 0, Finish::parallel, Feature::deck, 0.56f,
     2},  // 46
    {"F12 r F5 l l F5 r F12 R F12 l F5 r r F5 l F14", 7.1f, 2.85f, 7, 2, Finish::ahead,
     Feature::barrier},                                                                  // 47
    {"F20 R F14 R F18 L F12 L F34", 7.0f, 2.82f, 8, 0, Finish::reverse, Feature::door},  // 48
    {"F14 L F14 R F34 R F14 L F12 L F34", 7.0f, 2.8f, 8, 0, Finish::parallel, Feature::deck, 0.6f,
     2},  // 49
}};

// level, entrance
const std::array<ParkingEntrance, 9> parkingEntrances{{
    {0, Entrance::gate},
    {7, Entrance::doors},
    {12, Entrance::garage},
    {18, Entrance::gate},
    {24, Entrance::doors},
    {30, Entrance::garage},
    {36, Entrance::gate},
    {42, Entrance::doors},
    {47, Entrance::garage},
}};

// plan, hills, hill slope (degrees), hill height, forbidden zones, rocks, environment, water
// crossings, jumps
const std::array<OffroadLevel, 20> offroadLevels{{
    {"F60", 1, 8.0f, 1.0f, 0, 4, 0, 0, 0},                             // 0
    {"F40 r F40", 1, 8.5f, 1.06f, 0, 5, 1, 1, 0},                      // 1
    {"F50 l F40", 1, 9.0f, 1.12f, 0, 6, 2, 1, 0},                      // 2
    {"F40 R F30 L F30", 1, 9.5f, 1.18f, 1, 7, 0, 1, 1},                // 3
    {"F70", 2, 10.0f, 1.24f, 1, 8, 1, 1, 1},                           // 4
    {"F30 r F40 l F40", 2, 10.5f, 1.3f, 1, 9, 2, 1, 1},                // 5
    {"F50 L F40 R F30", 2, 11.0f, 1.36f, 2, 10, 0, 1, 1},              // 6
    {"F40 l F30 r F30 r F30", 2, 11.5f, 1.42f, 2, 11, 1, 1, 1},        // 7
    {"F60 R F40", 3, 12.0f, 1.48f, 2, 12, 2, 2, 1},                    // 8
    {"F30 L F30 R F40 r F30", 3, 12.5f, 1.54f, 3, 13, 0, 2, 1},        // 9
    {"F50 r F30 L F40", 3, 13.0f, 1.6f, 3, 14, 1, 2, 1},               // 10
    {"F40 R F40 L F30 l F30", 3, 13.5f, 1.66f, 3, 15, 2, 2, 1},        // 11
    {"F30 l F40 R F40 r F30", 4, 14.0f, 1.72f, 4, 16, 0, 2, 2},        // 12
    {"F60 L F30 L F30", 4, 14.5f, 1.78f, 4, 17, 1, 2, 2},              // 13
    {"F40 r F40 R F30 l F30", 4, 15.0f, 1.84f, 4, 18, 2, 2, 2},        // 14
    {"F30 R F40 L F40 L F30", 4, 15.5f, 1.9f, 5, 19, 0, 2, 2},         // 15
    {"F50 l F30 R F30 R F40", 5, 16.0f, 1.96f, 5, 20, 1, 2, 2},        // 16
    {"F40 L F30 r F40 R F30", 5, 16.5f, 2.02f, 5, 21, 2, 2, 2},        // 17
    {"F30 R F30 L F30 L F30 R F30", 5, 17.0f, 2.08f, 6, 22, 0, 2, 2},  // 18
    {"F50 r F40 L F30 R F30 l F30", 5, 17.5f, 2.14f, 6, 23, 1, 2, 2},  // 19
}};

// plan from the first vehicle's start to the truck, road width, water beside the road, coins;
// then the straight split round a block and the width of its short road. Later rows are longer
// (a level whose limit it shares with one ten before it takes the bigger share of it) and fork
// more often, on narrower short roads.
const std::array<TransportLevel, 20> transportLevels{{
    {"F30", 9.0f, false, 3},                                        // 0
    {"F20 R F30", 8.9f, false, 3},                                  // 1
    {"F30 L F24", 8.8f, true, 3},                                   // 2
    {"F16 R F50 L F20", 8.7f, true, 3, 1, 5.0f},                    // 3
    {"F30", 8.6f, true, 4},                                         // 4
    {"F20 r F14 l F16", 8.5f, true, 4},                             // 5
    {"F20 L F20 R F20", 8.4f, true, 4},                             // 6
    {"F18 R F24", 8.3f, true, 4},                                   // 7
    {"F16 l F14 r F14", 8.2f, true, 5},                             // 8
    {"F14 R F18 L F20", 8.1f, true, 5},                             // 9
    {"F40 L F50 R F40 R F30 L F40", 7.9f, true, 5, 1, 4.8f},        // 10
    {"F20 r F20 R F50", 7.8f, true, 5, 2, 4.7f},                    // 11
    {"F16 L F50 R F16 R F20", 7.7f, true, 6, 1, 4.6f},              // 12
    {"F30 R F50 R F24", 7.6f, true, 6, 1, 4.5f},                    // 13
    {"F30 l F40 R F50 L F40 r F20", 7.5f, true, 6, 2, 4.4f},        // 14
    {"F18 R F50 L F30 R F40 L F30 R F40", 7.4f, true, 6, 1, 4.3f},  // 15
    {"F30 L F44 R F50 R F30 L F40 L F20", 7.3f, true, 7, 2, 4.2f},  // 16
    {"F14 r F20 R F50 l F20", 7.2f, true, 7, 2, 4.1f},              // 17
    {"F40 R F50 R F30 L F50 L F40", 7.1f, true, 7, 1, 4.0f},        // 18
    {"F20 L F50 R F30 R F50 L F30 L F40", 7.0f, true, 7, 1, 3.9f},  // 19
}};

}  // namespace scenegen
