#include "app/autopilot/ButtonPresser.h"

#include "app/autopilot/AutopilotLog.h"
#include "app/autopilot/BuyGoals.h"
#include "platform/AdService.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/UiRect.h"
#include "player/EquipmentControl.h"
#include "upgrades/UpgradeChecker.h"
#ifdef BW_HAS_RENDER
#include "render/AdOverlay.h"
#endif

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace bw::app {

#ifdef BW_HAS_RENDER
namespace {

using platform::Handle;

constexpr float buttonCooldownSeconds = 0.5f; // real seconds between two presses

// Screen buttons that move the game on; menus that spend money or start videos are left alone, except the
// VIP's, the engineer's and the money briefcase's offers: taken while a video is ready, skipped otherwise.
// The names are views: a button's operation is told apart from them by its length first, most at once.
constexpr std::array<std::string_view, 8> pressableOperations = {"GoNextLevel",  "FreeBonusPicked", "BonusFinish",
                                                                 "NextLevel",    "HideWellDone",    "CloseUpgradeMenu",
                                                                 "CloseVIPMenu", "SkipRV"};
// The equipment panel is an offer too: its video is taken while one is ready, else it is closed (unless the
// piece is bought).
constexpr std::array<std::string_view, 4> takeOfferOperations = {"BtnTakeVip", "BtnTakeMSU", "BtnTakeRVMoney",
                                                                 "BtnRvPressed"};
constexpr std::array<std::string_view, 4> skipOfferOperations = {"BtnSkipVip", "BtnSkipMSU", "BtnSkipRVMoney",
                                                                 "BtnClosePressed"};
// Boosts offered by a button of their own, tapped while a video is ready (double pay only ever helps), at
// most once per boostRetrySeconds: a video may fail and leave the button up.
constexpr std::array<std::string_view, 1> boostOperations = {"RVDoubleIncomeTapped"};

bool isPressable(const platform::Button& b, bool videoReady, bool adShowing, bool boostDue) {
    if (!b.interactable || !b.enabled() || !b.gameObject().activeInHierarchy() || b.onClick.empty()) return false;
    const std::string& op = b.onClick.front().operation;
    const auto named = [&op](const auto& names) { return std::find(names.begin(), names.end(), op) != names.end(); };
    // An offer is answered once, not while its video plays.
    if (named(boostOperations)) return videoReady && boostDue && !adShowing;
    if (named(takeOfferOperations)) return videoReady && !adShowing;
    if (named(skipOfferOperations)) return !videoReady && !adShowing;
    return named(pressableOperations);
}

} // namespace
#endif

void ButtonPresser::press(AutopilotContext& context) {
#ifdef BW_HAS_RENDER
    if (world_.time().unscaledTime() - lastPress_ < buttonCooldownSeconds) return;
    // One walk over the buttons serves both passes: nothing before the press creates, destroys or hides any.
    const std::vector<platform::Button*> buttons = world_.findObjectsOfType<platform::Button>();
    std::vector<Handle<platform::Button>> wanted;
    // In the upgrade menu: the upgrade worth buying first, else the menu's close button. Worked out only when
    // an upgrade button is up (it reads the scene; the menu is closed most of the time).
    bool upgradeKnown = false;
    std::string upgrade;
    for (platform::Button* b : buttons) {
        if (!b->interactable || !b->gameObject().activeInHierarchy() || b->onClick.empty()) continue;
        const platform::ClickBinding& click = b->onClick.front();
        if (click.operation == "UpgradeButtonPressed") {
            if (!upgradeKnown) {
                const int index = BuyGoals::wantedUpgrade(context);
                upgrade = index >= 0 ? std::to_string(index) : std::string();
                upgradeKnown = true;
            }
            if (!upgrade.empty() && click.argument == upgrade) wanted.emplace_back(b);
        }
        // At the equipment panel: the vehicle worth buying, before the panel's video or close button.
        if (click.operation == "BtnBuyPressed") {
            const EquipmentControl* spot = world_.findObjectOfType<EquipmentControl>();
            if (spot != nullptr && !isVideoReady() && BuyGoals::isEquipmentWanted(*spot, context))
                wanted.emplace_back(b);
        }
    }
    const bool videoReady = isVideoReady();
    const bool adShowing = world_.services().ads != nullptr && world_.services().ads->isShowing();
    const bool boostDue = world_.time().unscaledTime() - lastBoost_ >= boostRetrySeconds;
    for (platform::Button* b : buttons)
        if (isPressable(*b, videoReady, adShowing, boostDue)) wanted.emplace_back(b);
    if (wanted.empty()) return;
    lastPress_ = world_.time().unscaledTime();
    drawList_.clear();
    // Laid out as the window lays it out: above the ad banner's strip while one shows.
    const int inset = world_.services().ads != nullptr
                          ? render::AdOverlay::bottomInset(*world_.services().ads, screen_.x, screen_.y)
                          : 0;
    ui_.build(
        world_, screen_.x, screen_.y, drawList_, [](const std::string&) { return render::ImageRef{}; }, inset);
    for (const Handle<platform::Button>& handle : wanted) {
        platform::Button* b = handle.get();
        const platform::Canvas* canvas =
            b != nullptr ? b->gameObject().getComponentInParent<platform::Canvas>() : nullptr;
        if (canvas == nullptr) continue;
        const glm::vec4 r = platform::UiRect::rectOf(b->gameObject());
        const float scale = canvas->scaleFactor();
        // Canvas units run up from the bottom-left, pixels down from the top-left.
        const glm::vec2 pixel((r.x + 0.5f * r.z) * scale, canvas->screenSize().y - (r.y + 0.5f * r.w) * scale);
        const std::string label = b->gameObject().path() + " (" + b->onClick.front().operation + ")";
        constexpr int pointer = 0;
        if (!ui_.pointerDown(pointer, pixel) || !handle.exists() || !handle->isPressed) {
            // Something else on the screen takes the pointer there.
            ui_.cancel();
            if (std::find(coveredNoted_.begin(), coveredNoted_.end(), handle) == coveredNoted_.end()) {
                coveredNoted_.push_back(handle);
                log_.note("button " + label + " is covered; not pressed");
            }
            continue;
        }
        log_.note("press " + label);
        ++presses_;
        const std::string& op = b->onClick.front().operation;
        if (std::find(boostOperations.begin(), boostOperations.end(), op) != boostOperations.end())
            lastBoost_ = world_.time().unscaledTime();
        if (op == "UpgradeButtonPressed" || op == "CloseUpgradeMenu") {
            // Step off the spot before visiting it again: it opens the menu once per visit.
            for (UpgradeChecker* u : world_.findObjectsOfType<UpgradeChecker>())
                context.leaveAlone(&u->gameObject(), context.now() + shunSeconds);
            context.dropGoal();
        }
        if (op == "BtnBuyPressed" || op == "BtnRvPressed" || op == "BtnClosePressed") {
            // The spot opens the panel as the player walks in: step off before coming back.
            for (EquipmentControl* e : world_.findObjectsOfType<EquipmentControl>())
                context.leaveAlone(&e->gameObject(), context.now() + shunSeconds);
            context.dropGoal();
        }
        ui_.pointerUp(pointer, pixel); // may load a scene or destroy buttons: nothing more this frame
        return;
    }
#else
    (void)context; // without the screen UI there is nothing to press
#endif
}

} // namespace bw::app
