// "G160_Selection": the mode screen (seven mode buttons with flares), a level list per mode
// with its locks, the off-road environment chooser and the back buttons.
#include <array>
#include <string>

#include "game/foundation/modes.hpp"
#include "menu_ui.hpp"
#include "scenes.hpp"

namespace scenegen {

namespace {

struct ModeList {
    const char* id;  // page id
    const char* title;
    int mode;             // mode number
    // Called with the zero-based entry index, so the button captioned "1" passes 0.
    const char* levelOp;  // Home_160 operation of its level buttons
    int levels;           // levels the mode has
    int entries;          // entries of the list
    // Levels at the head of the list that never carry a lock. Car transport counts its
    // counter as levels reached past the first: level 1 is always open and its 19 locks cover
    // levels 2 to 20, so the capped counter (19) opens the whole list.
    int alwaysOpen;
};

// By mode number - 1.
constexpr std::array<ModeList, 5> lists{{
    {"levels_cartransport", "CAR TRANSPORT", 1, "SelectLevel", 20, 20, 1},
    {"levels_biketransport", "BIKE TRANSPORT", 2, "SelectLevelBike", 20, 40, 0},
    {"levels_parking", "CAR PARKING", 3, "SelectLevelParking", 50, 50, 0},
    {"levels_bikeparking", "BIKE PARKING", 4, "SelectLevelBikeParking", 50, 50, 0},
    {"levels_offroad", "OFF-ROAD", 5, "OFfroadLevels", 20, 20, 0},
}};

// The seven mode buttons: caption, mode number stored, off-road look (0: none), the page they
// open, whether the player has them from the start (the rest unlock with progress), and their
// picture (drawn at build time from the studio scene's vehicles into assets/modes).
// A locked one says what opens it.
struct ModeButton {
    const char* caption;
    int mode;
    int look;
    const char* opens;
    const char* opensWith;  // null: open from the start
    const char* picture;
};
constexpr std::array<ModeButton, 7> modeButtons{{
    {"CAR TRANSPORT", 1, 0, "levels_cartransport", nullptr, "cartransport"},
    {"BIKE TRANSPORT", 2, 0, "levels_biketransport", nullptr, "biketransport"},
    {"CAR PARKING", 3, 0, "levels_parking", nullptr, "carparking"},
    {"BIKE PARKING", 4, 0, "levels_bikeparking", nullptr, "bikeparking"},
    {"OFF-ROAD", 5, 0, "envpage", nullptr, "offroad"},
    {"SNOW RUN", 5, 1, "levels_offroad", "WIN CAR TRANSPORT LEVEL 20", "snowrun"},
    {"DESERT RALLY", 5, 3, "levels_offroad", "WIN BIKE TRANSPORT LEVEL 20", "desertrally"},
}};

std::string pictureAsset(const ModeButton& m) {
    return std::string("mode_") + m.picture;
}

void modePictureAssets(Json& assets) {
    for (const ModeButton& m : modeButtons)
        assets[pictureAsset(m)] = {{"type", "Sprite"},
                                   {"file", std::string("modes/") + m.picture + ".png"}};
}

// The mode's picture at the button's left, 4:3 like the file.
Obj modePicture(const std::string& button, const ModeButton& m) {
    Obj pic(button + "_picture", "Picture");
    pic.add(rect("top-left", 4, 9, 104, 78))
        .add(component("Image", {{"sprite", assetRef(pictureAsset(m))},
                                 {"color", palette::text()},
                                 {"raycastTarget", false}}));
    return pic;
}

// A padlock of plain rectangles, `w` wide, its top-left corner at (x, y) of its parent.
Obj padlock(const std::string& id, float x, float y, float w) {
    Obj lock(id, "Padlock");
    lock.add(rect("top-left", x, y, w, w * 1.1f));
    const Json metal = palette::muted();
    const float bar = w * 0.14f;
    const auto piece = [&](const char* part, float px, float py, float pw, float ph, Json c) {
        Obj o(id + "_" + part, part);
        o.add(rect("top-left", px, py, pw, ph))
            .add(component("Image", {{"color", std::move(c)}, {"raycastTarget", false}}));
        return o;
    };
    lock.child(piece("ShackleLeft", w * 0.18f, 0, bar, w * 0.55f, metal));
    lock.child(piece("ShackleRight", w * 0.82f - bar, 0, bar, w * 0.55f, metal));
    lock.child(piece("ShackleTop", w * 0.18f, 0, w * 0.64f, bar, metal));
    lock.child(piece("Body", 0, w * 0.45f, w, w * 0.65f, palette::gold()));
    lock.child(
        piece("Keyhole", w * 0.44f, w * 0.62f, w * 0.12f, w * 0.26f, rgba(0.25f, 0.2f, 0.1f)));
    return lock;
}

// Everything stays inside a centred column 720 units wide, so a portrait screen shows it all.
// A level list page holds 5 x 2 levels.
constexpr int perRow = 5, perPage = 10;
// Five steps of 138 make 690, which fits the column of 720. Entries are 14 apart both ways (138 -
// 124 and 150 - 136).
constexpr float entryStep = 138, rowStep = 150, entryWidth = 124, entryHeight = 136;

Json backTo(const std::string& page) {
    return Json::array({call("home", "buttonaudio"), call("home", "EnableMenu", objRef(page))});
}

// The pages are 720 units high: on a portrait screen they move down to the middle, clear of
// the back button in the corner.
Json low(Json r) {
    // Half of the 1280 - 720 units of height that a portrait screen has to spare.
    return lowerInPortrait(std::move(r), 280);
}

Obj backButton(const std::string& id, Json onClick) {
    Obj b = menuButton(id, "Back", "BACK", rect("top-left", 20, 20, 150, 76), std::move(onClick),
                       palette::neutral());
    return std::move(cancelButton(b));
}

// Over a mode button that opens with progress; it goes when the button opens.
Obj modeLock(const std::string& button, const ModeButton& m) {
    Obj lock(button + "_lock", "Lock");
    lock.add(rect("stretch", 0, 0, 0, 0))
        .add(image(palette::locked()))
        .add(component("LockCover", {{"Covers", objRef(button) + ":Button"}}));
    lock.child(padlock(button + "_padlock", 14, 18, 54));
    lock.child(label(button + "_lockname", m.caption, textSize::button,
                     rect("top-left", 80, 10, 260, 40)));
    lock.child(label(button + "_lockwhy", m.opensWith, textSize::small,
                     rect("top-left", 80, 52, 240, 32), palette::gold()));
    return lock;
}

Obj modePage() {
    Obj p = page("modepage", "ModePage", palette::page(), true);
    Obj title =
        label("modetitle", "CHOOSE A MODE", textSize::title, low(rect("top", -360, 30, 720, 90)));
    title.add(pulseAnimator());
    p.child(std::move(title));
    for (size_t i = 0; i < modeButtons.size(); ++i) {
        const ModeButton& m = modeButtons[i];
        const int n = static_cast<int>(i) + 1;
        // Two columns; the seventh button sits alone in the middle of the last row.
        const float x = i == 6 ? -172.5f : (i % 2 == 0 ? -350 : 5);
        const float y = 140 + static_cast<float>(i / 2) * 118;
        Obj flare("flare" + std::to_string(n), "Flare" + std::to_string(n));
        if (n != 1) flare.inactive();
        flare.add(low(rect("top", x - 6, y - 6, 357, 108)))
            .add(component("Image", {{"color", palette::flare()}, {"raycastTarget", false}}));
        p.child(std::move(flare));
        Json onClick =
            Json::array({call("home", "buttonaudio"), call("modes", "mode_select", m.mode),
                         call("animator", "mode_select", n)});
        if (m.look) onClick.push_back(call("envs", "modeselect", m.look));
        onClick.push_back(call("home", "EnableMenu", objRef(m.opens)));
        const std::string id = "mode" + std::to_string(n);
        Obj b = menuButton(id, "Mode" + std::to_string(n), "", low(rect("top", x, y, 345, 96)),
                           std::move(onClick), palette::primary(), textSize::button,
                           m.opensWith == nullptr);
        if (n <= 4) b.add(pulseAnimator(false));
        // The caption beside the picture, over the star total; children 0 and 1, the picture
        // after them.
        Obj caption(id + "_caption", "Caption");
        // Without a star total (the off-road looks) it has the height to itself.
        caption.add(rect("top-left", 112, 4, 229, m.look == 0 ? 62 : 88))
            .add(text(m.caption, textSize::body));
        b.child(std::move(caption));
        if (m.look == 0) {
            b.child(label(id + "_stars", "", textSize::small, rect("top-left", 112, 66, 229, 26),
                          palette::gold()));
            b.add(component("LevelRecord",
                            {{"Mode", m.mode}, {"StarsText", objRef(id + "_stars") + ":Text"}}));
        }
        b.child(modePicture(id, m));
        if (m.opensWith) b.child(modeLock(id, m));
        p.child(std::move(b));
    }
    p.child(backButton("mode_back",
                       Json::array({call("home", "buttonaudio"), call("home", "BackBTN")})));
    return p;
}

// A playable tile: its number, the stars won and the best time.
Obj tileRecords(Obj button, const std::string& e, const ModeList& l, int i) {
    button.child(label(e + "_number", std::to_string(i + 1), textSize::title,
                       rect("top-left", 0, 6, entryWidth, 64)));
    button.child(label(e + "_stars", "", textSize::body, rect("top-left", 0, 68, entryWidth, 32),
                       palette::gold()));
    button.child(label(e + "_best", "", textSize::small, rect("top-left", 0, 100, entryWidth, 28),
                       palette::muted()));
    button.add(component("LevelRecord", {{"Mode", l.mode},
                                         {"Level", i},
                                         {"StarsText", objRef(e + "_stars") + ":Text"},
                                         {"BestText", objRef(e + "_best") + ":Text"}}));
    return button;
}

// Drawn over the tile, and not part of it, so a locked level cannot be pressed. It shows the
// level's number and what opens it: winning the level before.
Obj levelLock(const std::string& e, int i, bool playable) {
    Obj lock(e + "_lock", "Lock");
    lock.add(rect("stretch", 0, 0, 0, 0)).add(image(palette::locked()));
    const Json grey = palette::muted();
    lock.child(padlock(e + "_padlock", 8, 10, 34));
    lock.child(label(e + "_locknum", std::to_string(i + 1), textSize::heading,
                     rect("top-left", 44, 6, 76, 50), grey));
    const std::string why = !playable ? "COMING SOON"
                            : i == 0  ? "LOCKED"
                                      : "WIN LEVEL " + std::to_string(i);
    lock.child(label(e + "_locktext", why, textSize::small, rect("top-left", 0, 74, entryWidth, 40),
                     grey));
    return lock;
}

Obj levelPage(const ModeList& l) {
    const std::string id = l.id;
    Obj p = page(id, l.title, palette::page(), false);
    const int pageCount = (l.entries + perPage - 1) / perPage;
    Json locks = Json::array(), pages = Json::array();
    Obj content(id + "_content", "Content");
    content.add(low(rect("top", -perRow * entryStep / 2, 130, perRow * entryStep, 2 * rowStep)));
    for (int pg = 0; pg < pageCount; ++pg) {
        Obj sheet(id + "_page" + std::to_string(pg), "Page " + std::to_string(pg + 1));
        if (pg > 0) sheet.inactive();
        sheet.add(rect("stretch", 0, 0, 0, 0));
        pages.push_back(objRef(id + "_page" + std::to_string(pg)));
        for (int i = pg * perPage; i < std::min(l.entries, (pg + 1) * perPage); ++i) {
            const std::string e = id + "_entry" + std::to_string(i);
            const int slot = i - pg * perPage;
            Obj entry(e, "Level " + std::to_string(i + 1));
            entry.add(rect("top-left", (slot % perRow) * entryStep + 7, (slot / perRow) * rowStep,
                           entryWidth, entryHeight));
            const bool playable = i < l.levels;
            Obj button = menuButton(
                e + "_button", "Button", playable ? "" : "SOON", rect("stretch", 0, 0, 0, 0),
                Json::array({call("home", "buttonaudio_Selection"), call("home", l.levelOp, i),
                             call("loadinglevel", "SetActive", true)}),
                palette::primary(), textSize::button, playable);
            if (playable) button = tileRecords(std::move(button), e, l, i);
            entry.child(std::move(button));
            if (i >= l.alwaysOpen) {
                entry.child(levelLock(e, i, playable));
                locks.push_back(objRef(e + "_lock"));
            }
            sheet.child(std::move(entry));
        }
        content.child(std::move(sheet));
    }
    p.child(std::move(content));
    p.child(label(id + "_title", l.title, textSize::title, low(rect("top", -360, 30, 720, 80))));
    p.child(menuButton(id + "_prev", "Previous", "<", low(rect("top", -300, 450, 110, 80)),
                       Json::array({call(id, "PreviousButton")}), palette::neutral(),
                       textSize::title));
    p.child(menuButton(id + "_next", "Next", ">", low(rect("top", 190, 450, 110, 80)),
                       Json::array({call(id, "NextButton")}), palette::neutral(), textSize::title));
    Obj bar(id + "_scroll", "Scrollbar");
    bar.add(low(rect("top", -160, 478, 320, 24)))
        .add(image(palette::track()))
        .add(component("Scrollbar", {{"size", 1.0 / pageCount}}));
    p.child(std::move(bar));
    p.child(backButton(id + "_back", backTo("modepage")));
    p.add(component("SliderMenu", {{"Slide_Locks", locks},
                                   {"ScrollType", "Horizontal"},
                                   {"HorizontalScrollbar", objRef(id + "_scroll") + ":Scrollbar"},
                                   {"VerticalScrollbar", objRef(id + "_scroll") + ":Scrollbar"},
                                   {"ScrollStep", pageCount > 1 ? 1.0 / (pageCount - 1) : 1.0},
                                   {"pages", pages}}));
    return p;
}

Obj environmentPage() {
    Obj p = page("envpage", "Environment", palette::page(), false);
    p.child(label("env_title", "CHOOSE THE GROUND", textSize::title,
                  low(rect("top", -360, 30, 720, 90))));
    const struct {
        const char* caption;
        int look;
        Json color;
    } looks[] = {{"SNOW", 1, rgba(0.3f, 0.46f, 0.68f)},
                 {"FOREST", 2, rgba(0.2f, 0.46f, 0.23f)},
                 {"DESERT", 3, rgba(0.66f, 0.45f, 0.18f)}};
    int i = 0;
    for (const auto& l : looks) {
        p.child(
            menuButton(std::string("env_") + l.caption, l.caption, l.caption,
                       low(rect("top", -345 + i * 235.f, 200, 220, 200)),
                       Json::array({call("home", "buttonaudio"), call("envs", "modeselect", l.look),
                                    call("home", "EnableMenu", objRef("levels_offroad"))}),
                       l.color, textSize::heading));
        ++i;
    }
    p.child(backButton("env_back", backTo("modepage")));
    return p;
}

}  // namespace

SceneFile selectionScene() {
    SceneFile s;
    s.name = "G160_Selection";
    menuAssets(s.assets);
    modePictureAssets(s.assets);
    s.add(menuCamera(palette::page()));

    Obj ui("ui", "Canvas");
    ui.add(component("Canvas"));
    ui.child(modePage());
    Json menus = Json::array({objRef("modepage"), objRef("envpage")});
    for (const ModeList& l : lists) {
        ui.child(levelPage(l));
        menus.push_back(objRef(l.id));
    }
    ui.child(environmentPage());
    Obj loading = page("loadinglevel", "LoadingLevel", palette::page(0.94f), false);
    loading.child(label("loadinglevel_text", "GET READY...", textSize::display,
                        rect("center", -400, -60, 800, 120)));
    ui.child(std::move(loading));
    s.add(std::move(ui));

    for (Obj& o : menuSounds()) s.add(std::move(o));

    Obj home("home", "Home");
    home.add(component("Home_160", {{"Menus", menus},
                                    {"loadingScreen", objRef("loadinglevel")},
                                    {"exitpanel", objRef("modepage")},
                                    {"mainmenu_panel", objRef("modepage")},
                                    {"Main_Sound", objRef("music")},
                                    {"buttonsound", objRef("click1")},
                                    {"buttonsound1", objRef("click2")},
                                    {"buttonsound_Selection", objRef("click3")},
                                    {"moreGamesURL", "https://haulpark.example/games"}}));
    s.add(std::move(home));
    Json modeFields = Json::object();
    for (int n = 1; n <= 7; ++n) {
        modeFields["mode" + std::to_string(n)] = objRef("mode" + std::to_string(n));
        modeFields[n == 2 ? "falre2" : "flare" + std::to_string(n)] =
            objRef("flare" + std::to_string(n));
    }
    modeFields["scrollanim"] = objRef("modetitle");
    Obj modes("modes", "ModeScreen");
    modes.add(component("modeselction", modeFields));
    s.add(std::move(modes));
    Obj animator("animator", "ModeAnimator");
    animator.add(component("modeanimator", {{"mode1", objRef("mode1")},
                                            {"mode2", objRef("mode2")},
                                            {"mode3", objRef("mode3")},
                                            {"mode4", objRef("mode4")}}));
    s.add(std::move(animator));
    Obj envs("envs", "OffroadModes");
    envs.add(component("modeoffroads"));
    s.add(std::move(envs));
    return s;
}

}  // namespace scenegen
