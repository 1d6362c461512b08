/*
 * Gives scenarios access to live components by name. One static table ties each class name to a
 * typed lookup and to the operations `call` may run; check_call and perform_call both go through
 * it and share the same argument parsing. Values take another path: read_property turns a named
 * property into a PropertyValue whose kind decides how to_text prints it and how same_value parses
 * and compares the expected text. The last functions name the events an autopilot can wait for and
 * test them against the game's current state.
 */
#include "app/scenario_components.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <fmt/format.h>

#include "audio/SafeAera.hpp"
#include "audio/SoundManager.hpp"
#include "frontend/ConsentScreen.hpp"
#include "frontend/Fade.hpp"
#include "frontend/Garrage.hpp"
#include "frontend/Main_Menu.hpp"
#include "frontend/MissionSelection.hpp"
#include "frontend/Sensitivity.hpp"
#include "frontend/ShareApp.hpp"
#include "kit/GameplayScript_Handler.hpp"
#include "kit/IntegrationDailyRewards.hpp"
#include "kit/LevelModel_Handler.hpp"
#include "kit/LevelSelection.hpp"
#include "kit/MainMenu_Manager.hpp"
#include "kit/RewardClaimScreen.hpp"
#include "kit/SelectionStoreHandler.hpp"
#include "missions/BtnsController.hpp"
#include "missions/DirectionArrow.hpp"
#include "missions/EnableRespectiveMachine.hpp"
#include "missions/LevelManager.hpp"
#include "missions/Manager.hpp"
#include "missions/RuntimeCSG.hpp"
#include "missions/TransportManager.hpp"
#include "missions/UIScript.hpp"
#include "platform/anim/animator.hpp"
#include "platform/anim/particle_system.hpp"
#include "platform/audio/audio_listener.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/scrollbar.hpp"
#include "platform/ui/slider.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/toggle.hpp"
#include "progress/PREFS.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "rewards/AdsScript.hpp"
#include "rewards/IntegrationTimedRewards.hpp"
#include "rewards/RewardBox.hpp"

namespace app {

namespace {

/// The argument of a call, already checked against the operation's kind.
struct Argument {
    // Of i, b and f, read_argument fills only the one the operation's kind asks for; the others
    // keep their defaults.
    int32_t i = 0;
    bool b = false;
    float f = 0.0f;
    // The word as written, filled for every kind that takes an argument.
    std::string text;
};

// One method a scenario may call. The wrapper in `run` casts the component without a check, so it
// must get a component found by the same table row.
struct Operation {
    std::string method;
    std::string kind; ///< "", "int", "bool", "float", "text"
    std::function<void(hm::Component&, const Argument&)> run;
};

// One table row: the name a scenario writes, how to find that class on an object (null if it has
// none), and what may be called on it.
struct ComponentType {
    std::string name;
    std::function<hm::Component*(const hm::GameObject&)> find;
    std::vector<Operation> operations;
};

// The parameter type of the member pointer picks the overload, and with it the kind of argument
// the scenario must give, so the two can't drift apart. A method whose signature fits no overload
// needs a hand-written row, as SetTrigger has.
template <class T> Operation op(std::string method, void (T::*m)())
{
    return {std::move(method), "",
            [m](hm::Component& c, const Argument&) { (static_cast<T&>(c).*m)(); }};
}
// A method taking int32_t gets the kind "int" and receives the value parse_int stored in
// Argument::i.
template <class T> Operation op(std::string method, void (T::*m)(int32_t))
{
    return {std::move(method), "int",
            [m](hm::Component& c, const Argument& a) { (static_cast<T&>(c).*m)(a.i); }};
}
template <class T> Operation op(std::string method, void (T::*m)(bool))
{
    return {std::move(method), "bool",
            [m](hm::Component& c, const Argument& a) { (static_cast<T&>(c).*m)(a.b); }};
}
template <class T> Operation op(std::string method, void (T::*m)(float))
{
    return {std::move(method), "float",
            [m](hm::Component& c, const Argument& a) { (static_cast<T&>(c).*m)(a.f); }};
}

// Builds a row whose lookup is fixed to T at compile time. A row without operations can still be
// named for its "enabled" property; `call` just finds nothing to run.
template <class T> ComponentType type(std::string name, std::vector<Operation> operations = {})
{
    return {std::move(name), [](const hm::GameObject& o) -> hm::Component* { return o.get<T>(); },
            std::move(operations)};
}

/// Every component a scenario may name, with the operations `call` may run. The game's own
/// operations are those the scene's buttons, animations and events call; the engine's are the
/// few a tester needs to stage a state (a sound playing, a trigger fired).
const std::vector<ComponentType>& types()
{
    using SM = SoundManager;
    // Built on the first call and never changed, so pointers to its rows and operations stay valid
    // for the rest of the run. find_type takes the first row with a name, so names must be unique.
    // Overloaded methods need a static_cast to choose one, as with playMainMenuSounds.
    static const std::vector<ComponentType> table = {
        // The game's components.
        type<Fade>("Fade", {op("FadeIn", &Fade::FadeIn), op("FadeOut", &Fade::FadeOut),
                            op("FadeInOut", &Fade::FadeInOut)}),
        type<ConsentScreen>("ConsentScreen", {op("ClickYes", &ConsentScreen::ClickYes),
                                              op("ClickNo", &ConsentScreen::ClickNo)}),
        type<Main_Menu>("Main_Menu",
                        {op("Play", &Main_Menu::Play), op("Settings", &Main_Menu::Settings),
                         op("BackFromSettings", &Main_Menu::BackFromSettings),
                         op("IncSound", &Main_Menu::IncSound), op("DecSound", &Main_Menu::DecSound),
                         op("IncMusic", &Main_Menu::IncMusic), op("DecMusic", &Main_Menu::DecMusic),
                         op("Exit", &Main_Menu::Exit), op("Quit_Yes", &Main_Menu::Quit_Yes),
                         op("Quit_No", &Main_Menu::Quit_No), op("Privacy", &Main_Menu::Privacy),
                         op("RateUs", &Main_Menu::RateUs), op("More", &Main_Menu::More),
                         op("Share", &Main_Menu::Share)}),
        type<Sensitivity>("Sensitivity", {op("IncSound", &Sensitivity::IncSound),
                                          op("DecSound", &Sensitivity::DecSound),
                                          op("IncMusic", &Sensitivity::IncMusic),
                                          op("DecMusic", &Sensitivity::DecMusic)}),
        type<Garrage>("Garrage",
                      {op("LeftArrow", &Garrage::LeftArrow), op("RightArrow", &Garrage::RightArrow),
                       op("Select_Sniper", &Garrage::Select_Sniper), op("Buy", &Garrage::Buy),
                       op("Ok", &Garrage::Ok), op("Next", &Garrage::Next),
                       op("Back", &Garrage::Back)}),
        type<MissionSelection>("MissionSelection",
                               {op("Unlocking", &MissionSelection::Unlocking),
                                op("ModeSelected", &MissionSelection::ModeSelected),
                                op("PanelBack", &MissionSelection::PanelBack),
                                op("LevelSelected", &MissionSelection::LevelSelected),
                                op("Play", &MissionSelection::Play),
                                op("Back", &MissionSelection::Back),
                                op("CloseDialogue", &MissionSelection::CloseDialogue)}),
        type<ShareApp>("ShareApp", {op("shareText", &ShareApp::shareText)}),
        type<UIScript>(
            "UIScript",
            {op("SuccessFunction", &UIScript::SuccessFunction),
             op("FailFunction", &UIScript::FailFunction), op("BtnOk", &UIScript::BtnOk),
             op("Btn_Paused", &UIScript::Btn_Paused), op("Btn_Resume", &UIScript::Btn_Resume),
             op("Note_OK", &UIScript::Note_OK), op("Btn_Settings", &UIScript::Btn_Settings),
             op("Settings_Back", &UIScript::Settings_Back), op("Stars", &UIScript::Stars),
             op("NoThanks", &UIScript::NoThanks), op("RateUs", &UIScript::RateUs),
             op("ShowRatePopup", &UIScript::ShowRatePopup),
             op("Btn_MainMenu", &UIScript::Btn_MainMenu), op("Btn_Next", &UIScript::Btn_Next),
             op("BtnLevels", &UIScript::BtnLevels),
             op("VehicleSelection", &UIScript::VehicleSelection),
             op("Btn_Restart", &UIScript::Btn_Restart)}),
        type<EnableRespectiveMachine>(
            "EnableRespectiveMachine",
            {op("EnableMachineWithPanel", &EnableRespectiveMachine::EnableMachineWithPanel),
             op("DisableMachineWithPanel", &EnableRespectiveMachine::DisableMachineWithPanel)}),
        type<BtnsController>("BtnsController",
                             {op("MachineUpDown", &BtnsController::MachineUpDown),
                              op("EnableParticles", &BtnsController::EnableParticles),
                              op("DisableParticles", &BtnsController::DisableParticles)}),
        type<Manager>("Manager"),
        type<TransportManager>("TransportManager"),
        type<LevelManager>("LevelManager",
                           {op("UpdateCurrentTask", &LevelManager::UpdateCurrentTask)}),
        type<RuntimeCSG>("RuntimeCSG"),
        type<DirectionArrow>("DirectionArrow"),
        type<PREFS>("PREFS", {op("Func", &PREFS::Func)}),
        type<StoreScriptHandler>(
            "StoreScriptHandler",
            {op("firstTimeComing", &StoreScriptHandler::firstTimeComing),
             op("setTotalEarnedCoins", &StoreScriptHandler::setTotalEarnedCoins)}),
        type<GameplayScript_Handler>(
            "GameplayScript_Handler",
            {op("ObjectiveDialoug", &GameplayScript_Handler::ObjectiveDialoug),
             op("skipButtonPressed", &GameplayScript_Handler::skipButtonPressed),
             op("hideButtons", &GameplayScript_Handler::hideButtons),
             op("showButtons", &GameplayScript_Handler::showButtons),
             op("displayTimerScript", &GameplayScript_Handler::displayTimerScript),
             op("VideoRewarded", &GameplayScript_Handler::VideoRewarded),
             op("pauseGameDialoug", &GameplayScript_Handler::pauseGameDialoug),
             op("resumeGameplay", &GameplayScript_Handler::resumeGameplay),
             op("restartGame", &GameplayScript_Handler::restartGame),
             op("home", &GameplayScript_Handler::home),
             op("levelFail_CompleteStatusEvent",
                &GameplayScript_Handler::levelFail_CompleteStatusEvent),
             op("next", &GameplayScript_Handler::next)}),
        type<LevelModel_Handler>(
            "LevelModel_Handler",
            {op("skipCutSceneHandler", &LevelModel_Handler::skipCutSceneHandler)}),
        type<LevelSelection>("LevelSelection",
                             {op("selectLevel", &LevelSelection::selectLevel),
                              op("BackBtn", &LevelSelection::BackBtn),
                              op("UnlockAllLevels", &LevelSelection::UnlockAllLevels)}),
        type<MainMenu_Manager>(
            "MainMenu_Manager",
            {op("settingsDialougStatus", &MainMenu_Manager::settingsDialougStatus),
             op("Play", &MainMenu_Manager::Play), op("SoundToggle", &MainMenu_Manager::SoundToggle),
             op("Exitbtn", &MainMenu_Manager::Exitbtn), op("GotoShop", &MainMenu_Manager::GotoShop),
             op("OpenPrivacyLink", &MainMenu_Manager::OpenPrivacyLink),
             op("OpenMoreapps", &MainMenu_Manager::OpenMoreapps),
             op("rateUsApp", &MainMenu_Manager::rateUsApp)}),
        type<SelectionStoreHandler>("SelectionStoreHandler",
                                    {op("leftRightState", &SelectionStoreHandler::leftRightState),
                                     op("buyProduct", &SelectionStoreHandler::buyProduct),
                                     op("UnlockAllGuns", &SelectionStoreHandler::UnlockAllGuns),
                                     op("selectedPlayer", &SelectionStoreHandler::selectedPlayer),
                                     op("BackBtn", &SelectionStoreHandler::BackBtn)}),
        type<RewardClaimScreen>("RewardClaimScreen",
                                {op("ClaimTimed", &RewardClaimScreen::ClaimTimed),
                                 op("ClaimDaily", &RewardClaimScreen::ClaimDaily),
                                 op("Refresh", &RewardClaimScreen::Refresh)}),
        type<IntegrationDailyRewards>(
            "IntegrationDailyRewards",
            {op("OnClaimPrizeDailyRewards", &IntegrationDailyRewards::OnClaimPrizeDailyRewards)}),
        type<IntegrationTimedRewards>(
            "IntegrationTimedRewards",
            {op("OnClaimPrizeTimedRewards", &IntegrationTimedRewards::OnClaimPrizeTimedRewards)}),
        type<RewardBox>("RewardBox",
                        {op("OpenUI", &RewardBox::OpenUI), op("CloseUI", &RewardBox::CloseUI),
                         op("WatchAdButtonClick", &RewardBox::WatchAdButtonClick),
                         op("AdClose", &RewardBox::AdClose)}),
        type<SM>("SoundManager",
                 {op("playMainMenuSounds", static_cast<void (SM::*)()>(&SM::playMainMenuSounds)),
                  op("playGameplaySounds", static_cast<void (SM::*)()>(&SM::playGameplaySounds)),
                  op("playButtonClickSound", &SM::playButtonClickSound),
                  op("playLevelFailedSound", &SM::playLevelFailedSound),
                  op("playLevelCompleteSound", &SM::playLevelCompleteSound),
                  op("sfxVolume", &SM::sfxVolume), op("changeVolume", &SM::changeVolume)}),
        type<SafeAera>("SafeAera", {op("_SafeAera", &SafeAera::_SafeAera)}),
        type<AdsScript>("AdsScript", {op("ShowInterstitial", &AdsScript::ShowInterstitial),
                                      op("ShowVideoAd", &AdsScript::ShowVideoAd),
                                      op("ShowBannerOnTop", &AdsScript::ShowBannerOnTop),
                                      op("ShowBannerOnBottom", &AdsScript::ShowBannerOnBottom),
                                      op("ShowBannerMedium", &AdsScript::ShowBannerMedium),
                                      op("HideBanner", &AdsScript::HideBanner)}),
        // The engine's components.
        type<hm::AudioSource>("AudioSource", {op("Play", &hm::AudioSource::play),
                                              op("Stop", &hm::AudioSource::stop),
                                              op("Pause", &hm::AudioSource::pause),
                                              op("UnPause", &hm::AudioSource::unpause)}),
        type<hm::Animator>("Animator", {{"SetTrigger", "text",
                                         [](hm::Component& c, const Argument& a) {
                                             // Written by hand because no op overload takes text.
                                             // The trigger name goes through unchecked;
                                             // read_argument accepts any text for this kind.
                                             static_cast<hm::Animator&>(c).set_trigger(a.text);
                                         }}}),
        type<hm::ParticleSystem>("ParticleSystem", {op("Play", &hm::ParticleSystem::play),
                                                    {"Stop", "",
                                                     [](hm::Component& c, const Argument&) {
                                                         static_cast<hm::ParticleSystem&>(c).stop();
                                                     }}}),
        type<hm::MeshRenderer>("MeshRenderer"),
        type<hm::Camera>("Camera"),
        type<hm::ChaseCamera>("ChaseCamera"),
        type<hm::Collider>("Collider"),
        type<hm::Rigidbody>("Rigidbody"),
        type<hm::VehicleController>("VehicleController"),
        type<hm::Canvas>("Canvas"),
        type<hm::Image>("Image"),
        type<hm::Text>("Text"),
        type<hm::Button>("Button"),
        type<hm::Toggle>("Toggle"),
        type<hm::Slider>("Slider"),
        type<hm::Scrollbar>("Scrollbar"),
    };
    return table;
}

// Exact, case-sensitive search through the table; null for an unknown name.
const ComponentType* find_type(std::string_view name)
{
    for (const auto& t : types()) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

// Splits COMPONENT.METHOD at the first dot and looks up both halves. Null alone doesn't say which
// half was wrong, so the row found goes out through type_out. Without a dot type_out is left as it
// was, so callers start it at null.
const Operation* find_operation(const std::string& target, const ComponentType** type_out)
{
    const size_t dot = target.find('.');
    if (dot == std::string::npos) {
        return nullptr;
    }
    const ComponentType* t = find_type(std::string_view(target).substr(0, dot));
    if (type_out) {
        *type_out = t;
    }
    if (!t) {
        return nullptr;
    }
    // Everything after the first dot is the method name, so in "Fade.FadeIn.x" the method would be
    // "FadeIn.x", which matches no operation.
    const std::string_view method = std::string_view(target).substr(dot + 1);
    for (const auto& o : t->operations) {
        if (o.method == method) {
            return &o;
        }
    }
    return nullptr;
}

// Accepts a whole decimal int32_t and nothing else. from_chars takes no blanks and no '+', reports
// overflow as an error, and the end test refuses trailing text: "12a" and "2147483648" both fail.
bool parse_int(const std::string& s, int32_t& out)
{
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool parse_float(const std::string& s, float& out)
{
    // Needed because strtof consumes nothing from an empty text, which the end test below would
    // take for a complete read.
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    // The whole text must be consumed and the result finite, so "1.5x", "nan" and "1e99", which
    // overflows to infinity, are refused.
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// Accepts three spellings for each state, in lower case only. On any other text `out` keeps its
// old value.
bool parse_flag(const std::string& s, bool& out)
{
    if (s == "true" || s == "on" || s == "1") {
        out = true;
        return true;
    }
    if (s == "false" || s == "off" || s == "0") {
        out = false;
        return true;
    }
    return false;
}

/// Reads the argument for an operation's kind; "" when it fits.
std::string read_argument(const Operation& o, const std::string* text, Argument& a)
{
    // An operation without a kind refuses an argument instead of ignoring it, so a mistaken call
    // shows up as an error.
    if (o.kind.empty()) {
        return text ? o.method + " takes no argument" : "";
    }
    // A null pointer means the command had no argument. This test must stay ahead of the parsing
    // below, which dereferences it.
    if (!text) {
        return o.method + " takes a " + o.kind + " argument";
    }
    if (o.kind == "int" && !parse_int(*text, a.i)) {
        return o.method + " wants a 32-bit integer";
    }
    if (o.kind == "bool" && !parse_flag(*text, a.b)) {
        return o.method + " wants true or false";
    }
    if (o.kind == "float" && !parse_float(*text, a.f)) {
        return o.method + " wants a number";
    }
    // The kind "text" has no test of its own and accepts any word.
    a.text = *text;
    return "";
}

std::string number_text(float v)
{
    return fmt::format("{}", v);
}

std::vector<float> vec(const glm::vec3& v)
{
    return {v.x, v.y, v.z};
}

/// Splits "a,b,c" into numbers; false on anything else.
bool parse_list(const std::string& s, std::vector<float>& out)
{
    // Cleared first so a reused vector doesn't keep old parts. After a failure it holds the parts
    // read before the bad one, so callers must not use it then.
    out.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = s.find(',', start);
        float v = 0.0f;
        // For the last part comma is npos; the length is then far too large and substr cuts it at
        // the end of the text. An empty part, as in "1,,2" or "1,2,", is refused by parse_float.
        if (!parse_float(s.substr(start, comma - start), v)) {
            return false;
        }
        out.push_back(v);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

/// "#rrggbb" or "#rrggbbaa" in hex, or "r,g,b[,a]" in 0..1.
bool parse_colour(const std::string& s, std::vector<float>& out)
{
    if (!s.empty() && s[0] == '#') {
        // '#' plus three or four pairs of digits: 7 or 9 characters.
        if (s.size() != 7 && s.size() != 9) {
            return false;
        }
        out.clear();
        for (size_t i = 1; i < s.size(); i += 2) {
            unsigned v = 0;
            auto [p, ec] = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
            // Both characters of the pair must be hex digits. In "1g" from_chars stops after the 1
            // without an error, and only the pointer test catches it.
            if (ec != std::errc() || p != s.data() + i + 2) {
                return false;
            }
            // Maps a byte to 0..1, so "#ff8000" becomes 1, 0.50196, 0, and the missing alpha is
            // added below as 1.
            out.push_back(static_cast<float>(v) / 255.0f);
        }
        if (out.size() == 3) {
            out.push_back(1.0f);
        }
        return true;
    }
    if (!parse_list(s, out) || (out.size() != 3 && out.size() != 4)) {
        return false;
    }
    // Both notations end with four channels, since same_value compares four without looking at the
    // size. A colour given without alpha therefore asks for an opaque one.
    if (out.size() == 3) {
        out.push_back(1.0f);
    }
    return true;
}

// Doesn't set the kind, so it relies on Number being the default of PropertyValue.
PropertyValue number(float v)
{
    PropertyValue p;
    p.numbers = {v};
    return p;
}
// `angles` changes nothing in the numbers, only how same_value compares them: angles wrap at 360
// degrees.
PropertyValue vector(const glm::vec3& v, bool angles = false)
{
    PropertyValue p;
    p.kind = angles ? PropertyValue::Kind::Angles : PropertyValue::Kind::Vector;
    p.numbers = vec(v);
    return p;
}
// The order r, g, b, a must match what parse_colour produces, because same_value compares by
// position.
PropertyValue colour(const hm::Color& c)
{
    PropertyValue p;
    p.kind = PropertyValue::Kind::Colour;
    p.numbers = {c.r, c.g, c.b, c.a};
    return p;
}
// Keeps the state as text and leaves numbers empty. same_value tests for exactly "true", so the
// spelling here matters.
PropertyValue flag(bool on)
{
    PropertyValue p;
    p.kind = PropertyValue::Kind::Flag;
    p.text = on ? "true" : "false";
    return p;
}
PropertyValue name(std::string text)
{
    PropertyValue p;
    p.kind = PropertyValue::Kind::Name;
    p.text = std::move(text);
    return p;
}

/// The first component of a class anywhere in the loaded scenes.
template <class T> T* first_in_scenes(hm::Engine& engine)
{
    // The active scene goes first, so a component of the level wins over one in the persistent
    // scene.
    std::vector<hm::Scene*> scenes;
    if (hm::Scene* s = engine.scenes().active()) {
        scenes.push_back(s);
    }
    scenes.push_back(&engine.scenes().persistent());
    for (hm::Scene* s : scenes) {
        for (const auto& o : s->objects()) {
            // Objects already marked for destruction are passed over, so a component about to
            // vanish isn't taken for the current one.
            if (T* t = o->get<T>(); t && !o->destroy_pending()) {
                return t;
            }
        }
    }
    return nullptr;
}

// The height in effect: a CameraConfig on the target overrides the camera's own default.
// camera_distance follows the same rule, so change the two together.
float camera_height(const hm::ChaseCamera& cam)
{
    const hm::GameObject* t = cam.target();
    if (t) {
        if (const auto* cfg = t->get<hm::CameraConfig>()) {
            return cfg->height;
        }
    }
    return cam.default_height;
}

std::string arrow_target(const DirectionArrow& arrow)
{
    return arrow.target ? arrow.target->name() : "";
}

// Same choice as camera_height: first the target's CameraConfig, then the camera's default, which
// also serves when there is no target.
float camera_distance(const hm::ChaseCamera& cam)
{
    const hm::GameObject* t = cam.target();
    if (t) {
        if (const auto* cfg = t->get<hm::CameraConfig>()) {
            return cfg->distance;
        }
    }
    return cam.default_distance;
}

// These words are what a scenario writes for "canvas-mode"; same_value compares them exactly, so
// renaming one breaks scenarios that use it.
const char* canvas_mode(hm::RenderMode m)
{
    switch (m) {
    case hm::RenderMode::ScreenSpaceOverlay:
        return "overlay";
    case hm::RenderMode::ScreenSpaceCamera:
        return "camera";
    case hm::RenderMode::WorldSpace:
        return "world";
    }
    return "?";
}

} // namespace

// Lets a name be checked without an object at hand.
bool is_component_name(std::string_view name)
{
    return find_type(name) != nullptr;
}

// Null means either that the name is unknown or that the object has no such component. A caller
// that needs to know which asks is_component_name as well.
hm::Component* find_component(const hm::GameObject& object, std::string_view name)
{
    const ComponentType* t = find_type(name);
    return t ? t->find(object) : nullptr;
}

// Flattens the table into one list, in table order. As it is derived from types(), a new operation
// shows up here without further work.
const std::vector<CallableOperation>& callable_operations()
{
    static const std::vector<CallableOperation> list = [] {
        std::vector<CallableOperation> out;
        for (const auto& t : types()) {
            for (const auto& o : t.operations) {
                out.push_back({t.name, o.method, o.kind});
            }
        }
        return out;
    }();
    return list;
}

// Checks a call without an object, so it can run before any scene is loaded. An empty result means
// the target exists and the argument fits; whether an object has the component is only known in
// perform_call.
std::string check_call(const std::string& target, const std::string* argument)
{
    const ComponentType* t = nullptr;
    const Operation* o = find_operation(target, &t);
    if (!o) {
        if (target.find('.') == std::string::npos) {
            return "call wants COMPONENT.METHOD";
        }
        // The row tells the two mistakes apart: if it was found only the method is wrong,
        // otherwise the component is unknown.
        return t ? "'" + target + "' is not a callable operation of " + t->name
                 : "unknown component in '" + target + "'";
    }
    Argument a;
    return read_argument(*o, argument, a);
}

// Finds the operation, parses the argument, finds the component and runs it, in that order, so
// nothing has run when an error text comes back. An empty result means the method was called.
std::string perform_call(hm::GameObject& object, const std::string& target,
                         const std::string* argument)
{
    const ComponentType* t = nullptr;
    const Operation* o = find_operation(target, &t);
    if (!o) {
        // Only fetches the message: the lookup that just failed fails there too, so this never
        // returns an empty text.
        return check_call(target, argument);
    }
    Argument a;
    if (std::string why = read_argument(*o, argument, a); !why.empty()) {
        return why;
    }
    // t is set whenever an operation was found, so it needs no test of its own.
    hm::Component* c = t->find(object);
    if (!c) {
        return "the object has no " + t->name;
    }
    // c comes from the lookup of the same row as o, which makes the unchecked cast inside `run`
    // valid.
    o->run(*c, a);
    return "";
}

// The names is_readable_property accepts. Each has a branch in read_property, so a new property
// needs an entry in both places. Some, such as "pause" and "safe-area", can only be read from the
// game and not from an object.
const std::vector<std::string>& readable_properties()
{
    static const std::vector<std::string> list = {
        "fill",           "slider",        "scroll",
        "toggle",         "colour",        "position",
        "local-position", "rotation",      "scale",
        "enabled",        "material",      "material-colour",
        "texture",        "playing",       "volume",
        "clip",           "pause",         "time-scale",
        "canvas-mode",    "camera-target", "camera-distance",
        "particles",      "task",          "active-children",
        "speed",          "patches-done",  "safe-area",
        "drive-throttle", "drive-steer",   "drive-brake",
        "playback",       "camera-height", "arrow-target"};
    return list;
}

bool is_readable_property(std::string_view name)
{
    const auto& l = readable_properties();
    return std::find(l.begin(), l.end(), name) != l.end();
}

// Prints a value the way same_value reads it: lists are joined with commas and no blanks, so the
// vector 1, 0.5, 0 gives "1,0.5,0". Colours come out as numbers, never in hex.
std::string PropertyValue::to_text() const
{
    switch (kind) {
    case Kind::Number:
        return number_text(numbers.at(0));
    case Kind::Vector:
    case Kind::Angles:
    case Kind::Colour:
    case Kind::Rect: {
        std::string out;
        for (float v : numbers) {
            if (!out.empty()) {
                out += ',';
            }
            out += number_text(v);
        }
        return out;
    }
    case Kind::Flag:
    case Kind::Name:
        return text;
    }
    return text;
}

// Reads one property of an object, or of the game when `object` is null. `component` matters only
// for "enabled". `why` is written only when nothing is returned, so a caller may test it again
// after a later same_value.
std::optional<PropertyValue> read_property(hm::Engine& engine, hm::GameObject* object,
                                           const std::string& property,
                                           const std::string& component, std::string& why)
{
    // Sets the reason and returns the empty result in one step, so that a branch can end with it.
    // Its wording follows whether an object was given.
    auto missing = [&](const char* what) -> std::optional<PropertyValue> {
        why = std::string(object ? "the object has no " : "the game has no ") + what;
        return std::nullopt;
    };
    // The game itself: global switches and the level's camera.
    if (!object) {
        // The same word means two things: here the listener's global volume, further down the
        // volume of one audio source.
        if (property == "volume") {
            return number(hm::AudioListener::volume());
        }
        if (property == "pause") {
            return flag(hm::AudioListener::pause());
        }
        if (property == "time-scale") {
            return number(engine.time().time_scale());
        }
        if (property == "safe-area") {
            PropertyValue p;
            p.kind = PropertyValue::Kind::Rect;
            const glm::vec4& r = engine.screen().safe_area;
            // The order is x, y, width, height, which same_value expects for a Rect as "X,Y,W,H".
            p.numbers = {r.x, r.y, r.z, r.w};
            return p;
        }
        if (property == "drive-throttle" || property == "drive-steer") {
            const hm::DriveInput d = engine.input().drive();
            return number(property == "drive-throttle" ? d.throttle : d.steer);
        }
        if (property == "drive-brake") {
            return flag(engine.input().drive().brake);
        }
        if (property == "camera-target" || property == "camera-distance" ||
            property == "camera-height") {
            // With no object named, the first chase camera in the loaded scenes is used. The
            // object branch further down reads the camera on that object instead.
            const hm::ChaseCamera* cam = first_in_scenes<hm::ChaseCamera>(engine);
            if (!cam) {
                return missing("chase camera");
            }
            if (property == "camera-distance") {
                return number(camera_distance(*cam));
            }
            if (property == "camera-height") {
                return number(camera_height(*cam));
            }
            // A camera without a target still gives a value and not a failure, so a scenario can
            // check for that state.
            return name(cam->target() ? cam->target()->name() : "");
        }
        if (property == "arrow-target") {
            const DirectionArrow* arrow = first_in_scenes<DirectionArrow>(engine);
            return arrow ? std::optional(name(arrow_target(*arrow))) : missing("guidance arrow");
        }
        // Reached for the properties that belong to an object, and for unknown names as well.
        why = "'" + property + "' is read from an object, not from @";
        return std::nullopt;
    }
    hm::GameObject& o = *object;
    if (property == "position") {
        return vector(o.position());
    }
    if (property == "local-position") {
        return vector(o.local_position());
    }
    if (property == "rotation") {
        // Marked as angles, so an expected -10 matches a reading of 350.
        return vector(o.euler_angles(), true);
    }
    if (property == "scale") {
        return vector(o.local_scale());
    }
    if (property == "enabled") {
        // The only property that names a component. An unknown class and one the object lacks give
        // the same message.
        hm::Component* c = find_component(o, component);
        if (!c) {
            why = "the object has no " + component;
            return std::nullopt;
        }
        return flag(c->enabled());
    }
    if (property == "active-children") {
        // Counts direct children by their own switch only. Grandchildren are left out, and an
        // inactive parent does not lower the number.
        int n = 0;
        for (const hm::GameObject* c : o.children()) {
            n += c->active_self() ? 1 : 0;
        }
        return number(static_cast<float>(n));
    }
    if (property == "patches-done") {
        const auto* m = o.get<Manager>();
        return m ? std::optional(number(m->patchesDone)) : missing("Manager");
    }
    if (property == "speed") {
        const auto* v = o.get<hm::VehicleController>();
        // The sign is dropped, so driving backwards at 5 km/h reads as 5.
        return v ? std::optional(number(std::fabs(v->speed_kmh()))) : missing("VehicleController");
    }
    if (property == "fill") {
        const auto* i = o.get<hm::Image>();
        return i ? std::optional(number(i->fill_amount)) : missing("Image");
    }
    if (property == "slider") {
        const auto* s = o.get<hm::Slider>();
        return s ? std::optional(number(s->value())) : missing("Slider");
    }
    if (property == "scroll") {
        const auto* s = o.get<hm::Scrollbar>();
        return s ? std::optional(number(s->value())) : missing("Scrollbar");
    }
    if (property == "toggle") {
        const auto* t = o.get<hm::Toggle>();
        return t ? std::optional(flag(t->is_on)) : missing("Toggle");
    }
    if (property == "interactable") {
        const auto* s = o.get<hm::Selectable>();
        return s ? std::optional(flag(s->interactable)) : missing("widget");
    }
    if (property == "colour") {
        const auto* g = o.get<hm::Graphic>();
        return g ? std::optional(colour(g->color)) : missing("Text or Image");
    }
    if (property == "material" || property == "material-colour") {
        const auto* r = o.get<hm::MeshRenderer>();
        // Tested once for both properties, because each reads through the material pointer below.
        if (!r || !r->material) {
            return missing("MeshRenderer with a material");
        }
        return property == "material" ? name(r->material->name) : colour(r->material->color);
    }
    if (property == "texture") {
        // A mesh's material goes before an image's sprite. A MeshRenderer without a material
        // doesn't end the search; the Image is still tried.
        if (const auto* r = o.get<hm::MeshRenderer>(); r && r->material) {
            return name(r->material->main_texture ? r->material->main_texture->name : "");
        }
        if (const auto* i = o.get<hm::Image>()) {
            return name(i->sprite ? i->sprite->name : "");
        }
        return missing("MeshRenderer or Image");
    }
    if (property == "playing") {
        // On an object with both, the audio source answers and the particle system is not asked.
        if (const auto* a = o.get<hm::AudioSource>()) {
            return flag(a->is_playing());
        }
        if (const auto* p = o.get<hm::ParticleSystem>()) {
            return flag(p->is_playing());
        }
        return missing("AudioSource or ParticleSystem");
    }
    if (property == "playback") {
        const auto* a = o.get<hm::AudioSource>();
        return a ? std::optional(number(a->time())) : missing("AudioSource");
    }
    if (property == "arrow-target") {
        const auto* arrow = o.get<DirectionArrow>();
        return arrow ? std::optional(name(arrow_target(*arrow))) : missing("DirectionArrow");
    }
    if (property == "particles") {
        const auto* p = o.get<hm::ParticleSystem>();
        return p ? std::optional(number(static_cast<float>(p->particle_count())))
                 : missing("ParticleSystem");
    }
    if (property == "volume" || property == "clip") {
        // Only an object's own source is read here; the global volume was answered in the branch
        // for the game.
        const auto* a = o.get<hm::AudioSource>();
        if (!a) {
            return missing("AudioSource");
        }
        return property == "volume" ? number(a->volume) : name(a->clip ? a->clip->name() : "");
    }
    if (property == "canvas-mode") {
        const auto* c = o.get<hm::Canvas>();
        return c ? std::optional(name(canvas_mode(c->render_mode))) : missing("Canvas");
    }
    if (property == "camera-target" || property == "camera-distance" ||
        property == "camera-height") {
        const auto* cam = o.get<hm::ChaseCamera>();
        if (!cam) {
            return missing("ChaseCamera");
        }
        if (property == "camera-distance") {
            return number(camera_distance(*cam));
        }
        if (property == "camera-height") {
            return number(camera_height(*cam));
        }
        return name(cam->target() ? cam->target()->name() : "");
    }
    if (property == "task") {
        const auto* m = o.get<LevelManager>();
        // The task number passes through a float like every Number, so it prints without a
        // fraction: task 3 reads as "3".
        return m ? std::optional(number(static_cast<float>(m->CurrentTask)))
                 : missing("LevelManager");
    }
    // Properties that only the game has, such as "time-scale", also end here when asked of an
    // object.
    why = "unknown property '" + property + "'";
    return std::nullopt;
}

// Parses `want` according to the kind of `got` and compares. False with `why` filled means the
// text doesn't fit the kind; false with `why` untouched means the values differ. `why` is never
// cleared here, so callers pass it in empty.
bool same_value(const PropertyValue& got, const std::string& want, float tolerance,
                std::string& why)
{
    using Kind = PropertyValue::Kind;
    auto close = [&](float a, float b, bool angle) {
        // Two NaNs match and one alone never does. Without this the fabs below would give NaN,
        // which is not within any tolerance.
        if (std::isnan(a) || std::isnan(b)) {
            return std::isnan(a) && std::isnan(b);
        }
        float d = std::fabs(a - b);
        if (angle) {
            // Takes the shorter way round the circle: 350 against 10 differ by 340, and min(340,
            // 20) leaves 20. The fmod first brings down differences of more than a full turn, such
            // as 370 against 0.
            d = std::fmod(d, 360.0f);
            d = std::min(d, 360.0f - d);
        }
        return d <= tolerance;
    };
    switch (got.kind) {
    case Kind::Number: {
        float w = 0.0f;
        // "nan" is handled here because parse_float refuses everything that isn't finite. Only
        // plain numbers can be compared with it; lists can't contain it.
        if (want == "nan") {
            w = std::nanf("");
        } else if (!parse_float(want, w)) {
            why = "the value is a number, not '" + want + "'";
            return false;
        }
        return close(got.numbers[0], w, false);
    }
    case Kind::Vector:
    case Kind::Angles: {
        std::vector<float> w;
        // The size is tested after a good parse, so "1,2" is reported as the wrong shape and never
        // indexed past its end.
        if (!parse_list(want, w) || w.size() != 3) {
            why = "the value is X,Y,Z, not '" + want + "'";
            return false;
        }
        for (size_t i = 0; i < 3; ++i) {
            // Each axis is compared by itself with the same tolerance, not the distance between
            // the two points. Only angles wrap.
            if (!close(got.numbers[i], w[i], got.kind == Kind::Angles)) {
                return false;
            }
        }
        return true;
    }
    case Kind::Rect: {
        std::vector<float> w;
        if (!parse_list(want, w) || w.size() != 4) {
            why = "the value is X,Y,W,H, not '" + want + "'";
            return false;
        }
        for (size_t i = 0; i < 4; ++i) {
            if (!close(got.numbers[i], w[i], false)) {
                return false;
            }
        }
        return true;
    }
    case Kind::Colour: {
        std::vector<float> w;
        if (!parse_colour(want, w)) {
            why = "the value is a colour R,G,B[,A] or #RRGGBB[AA], not '" + want + "'";
            return false;
        }
        // A colour written in hex is as exact as 1/255 allows: a channel matches the byte it
        // rounds to (the slack covers float rounding at the half-way point).
        const float t = want[0] == '#' ? std::max(tolerance, 0.5f / 255.0f + 1e-6f) : tolerance;
        for (size_t i = 0; i < 4; ++i) {
            // In hex, 0.5 matches both 7f (0.49804) and 80 (0.50196), as it lies half a byte step
            // from each. Alpha is compared like the other channels.
            if (std::fabs(got.numbers[i] - w[i]) > t) {
                return false;
            }
        }
        return true;
    }
    case Kind::Flag: {
        bool w = false;
        if (!parse_flag(want, w)) {
            why = "the value is true or false, not '" + want + "'";
            return false;
        }
        // The wanted word is parsed first, so "on" and "1" match a flag that is stored as "true".
        return (got.text == "true") == w;
    }
    case Kind::Name:
        // Exact and case-sensitive; the tolerance plays no part.
        return got.text == want;
    }
    return false;
}

// The kinds an advert check may name. The list is wider than the operations in the AdsScript row:
// "PausedAds" or "CompletedAds", for instance, can be checked for but not called.
bool is_ad_kind(std::string_view kind)
{
    static const std::vector<std::string_view> kinds = {
        "ShowInterstitial", "ShowVideoAd",   "ShowBannerOnTop", "ShowBannerOnBottom",
        "ShowBannerMedium", "HideBanner",    "PausedAds",       "FailedAds",
        "CompletedAds",     "alternativeAds"};
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The events an autopilot can wait for. Each has its branch in autopilot_event_reached, so a new
// name needs one there too.
const std::vector<std::string>& autopilot_events()
{
    static const std::vector<std::string> list = {"attached", "field-done", "bales-loaded",
                                                  "result"};
    return list;
}

bool is_autopilot_event(std::string_view name)
{
    const auto& l = autopilot_events();
    return std::find(l.begin(), l.end(), name) != l.end();
}

// Tests the current state and remembers nothing, so it has to be asked repeatedly and is true only
// while the state lasts. A manager that doesn't exist yet counts as not reached, not as an error.
bool autopilot_event_reached(hm::Engine& engine, const std::string& event)
{
    // May be null, for example outside a level; the only branch that uses it tests it first.
    UIScript* ui = UIScript::instance.get();
    if (event == "attached") {
        hm::Scene* s = engine.scenes().active();
        if (!s) {
            return false;
        }
        for (const auto& o : s->objects()) {
            const auto* m = o->get<EnableRespectiveMachine>();
            // The machine's object must be active along its whole chain of parents; an attached
            // machine that is switched off doesn't count.
            if (m && o->active_in_hierarchy() && m->attached()) {
                return true;
            }
        }
        return false;
    }
    if (event == "field-done") {
        return Manager::instance && Manager::instance->areaCompleted;
    }
    if (event == "bales-loaded") {
        return TransportManager::instance && TransportManager::instance->flag;
    }
    if (event == "result") {
        // True for either dialogue, success or failure; which of the two it was needs a separate
        // check. The dialogue must really be showing, so one that merely exists isn't enough.
        return ui && ((ui->dia_success && ui->dia_success->active_in_hierarchy()) ||
                      (ui->dia_failed && ui->dia_failed->active_in_hierarchy()));
    }
    // An unknown name is simply never reached, so a wait for it would run to its limit;
    // is_autopilot_event exists to refuse it beforehand.
    return false;
}

} // namespace app
