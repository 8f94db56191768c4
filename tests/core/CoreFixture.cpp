#include "CoreFixture.h"

#include "core/DataManager.h"
#include "platform/ByName.h"
#include "platform/World.h"

#include <fstream>
#include <set>

namespace bw::test {

using platform::Component;
using platform::GameObject;
using platform::Handle;
using platform::Json;

namespace {

class StandInBuyZone final : public Component {
public:
    bool UnlockFactory = false;
    std::int32_t requiredNum_First = 0;
};
class StandInMachine final : public Component {
public:
    bool hasInitalFinishProduct = false;
};
class StandInAppear final : public Component {};
class StandInSecretary final : public Component {
public:
    std::int32_t currentOfferIndex = 0;
};
class StandInTruck final : public Component {
public:
    std::int32_t maxGoods = 10;
    std::vector<Handle<GameObject>> firstMats;
};
class StandInPlain final : public Component {};
class StandInWorker final : public Component {
public:
    bool isUnlocked = false;
    std::int32_t speedUpdates = 0;
    std::int32_t capacityUpdates = 0;
    void UpdateSpeed() { ++speedUpdates; }
    void UpdateCapacity() { ++capacityUpdates; }
};
class StandInMoneyZone final : public Component {
public:
    std::int32_t initalAmount = 0;
};
class StandInPlayer final : public Component {
public:
    PlayerOutlook playerOutlook = PlayerOutlook::Normal;
    float speed = 0.0f;
    std::int32_t capacityUpdates = 0;
    void UpdateSpeed() {
        if (const DataManager* data = DataManager::instance.get()) speed = static_cast<float>(data->walkingSpeed);
    }
    void UpdateCapacity() { ++capacityUpdates; }
    void ChangeOutlook(PlayerOutlook look) { playerOutlook = look; }
};
class StandInUpgradeEffect final : public Component {
public:
    Handle<GameObject> target;
    std::string shownText;
    void SetTargetAndText(Handle<GameObject> newTarget, std::string text) {
        target = newTarget;
        shownText = std::move(text);
    }
};
class StandInCamera final : public Component {
public:
    std::vector<Handle<GameObject>> zoomedTo;
    void ZoomTo(Handle<GameObject> zoomObject, float /*delayTime*/) { zoomedTo.push_back(zoomObject); }
};
class StandInDoubleIncome final : public Component {
public:
    std::int32_t starts = 0;
    void StartDoubleIncome() { ++starts; }
};

std::set<std::string, std::less<>>& standIns() {
    static std::set<std::string, std::less<>> names;
    return names;
}

template <class T> void standIn(const char* name, void (*describe)(platform::TypeBuilder<T>&)) {
    if (platform::Registry::instance().find(name) != nullptr) return;
    standIns().insert(name);
    platform::TypeInfo& info = platform::Registry::instance().add(name, std::type_index(typeid(T)));
    info.create = [] { return std::unique_ptr<Component>(new T()); };
    info.hookMask = platform::detail::hookMaskOf<T>();
    platform::TypeBuilder<T> builder(info);
    describe(builder);
}

// Plain stand-ins share one C++ type, so each name gets its own registered type of it.
template <int N> class Plain final : public Component {};

} // namespace

void registerPartnerStandIns() {
    static bool done = false;
    if (done) return;
    done = true;
    standIn<StandInBuyZone>("BuyZone", [](auto& r) {
        r.field("UnlockFactory", &StandInBuyZone::UnlockFactory);
        r.field("requiredNum_First", &StandInBuyZone::requiredNum_First);
    });
    standIn<StandInMachine>("MachineController", [](auto& r) {
        r.field("hasInitalFinishProduct", &StandInMachine::hasInitalFinishProduct);
    });
    standIn<StandInAppear>("AppearScript", [](auto&) {});
    standIn<StandInSecretary>("Secretary",
                              [](auto& r) { r.field("currentOfferIndex", &StandInSecretary::currentOfferIndex); });
    standIn<StandInTruck>("TruckControl", [](auto& r) {
        r.field("maxGoods", &StandInTruck::maxGoods);
        r.field("firstMats", &StandInTruck::firstMats);
    });
    standIn<Plain<1>>("Trash", [](auto&) {});
    standIn<Plain<2>>("RVUnlockHelper", [](auto&) {});
    standIn<Plain<3>>("UpgradeChecker", [](auto&) {});
    standIn<Plain<4>>("Tutorial", [](auto&) {});
    standIn<StandInWorker>("WorkerAI", [](auto& r) {
        r.field("isUnlocked", &StandInWorker::isUnlocked);
        r.field("speedUpdates", &StandInWorker::speedUpdates);
        r.field("capacityUpdates", &StandInWorker::capacityUpdates);
        r.op("UpdateSpeed", &StandInWorker::UpdateSpeed);
        r.op("UpdateCapacity", &StandInWorker::UpdateCapacity);
    });
    standIn<StandInMoneyZone>("MoneyZone", [](auto& r) { r.field("initalAmount", &StandInMoneyZone::initalAmount); });
    standIn<StandInPlayer>("Player", [](auto& r) {
        r.field("playerOutlook", &StandInPlayer::playerOutlook);
        r.field("speed", &StandInPlayer::speed);
        r.field("capacityUpdates", &StandInPlayer::capacityUpdates);
        r.op("UpdateSpeed", &StandInPlayer::UpdateSpeed);
        r.op("UpdateCapacity", &StandInPlayer::UpdateCapacity);
        r.op("ChangeOutlook", &StandInPlayer::ChangeOutlook);
    });
    standIn<StandInUpgradeEffect>("UpgradeEffect", [](auto& r) {
        r.field("target", &StandInUpgradeEffect::target);
        r.field("shownText", &StandInUpgradeEffect::shownText);
        r.op("SetTargetAndText", &StandInUpgradeEffect::SetTargetAndText);
    });
    standIn<StandInCamera>("MultipleTargetsCamera", [](auto& r) {
        r.field("zoomedTo", &StandInCamera::zoomedTo);
        r.op("ZoomTo", &StandInCamera::ZoomTo);
    });
    standIn<StandInDoubleIncome>("RVDoubleIncomeControl", [](auto& r) {
        r.field("starts", &StandInDoubleIncome::starts);
        r.op("StartDoubleIncome", &StandInDoubleIncome::StartDoubleIncome);
    });
}

bool isStandIn(std::string_view typeName) {
    return standIns().count(typeName) != 0;
}

void CoreFixture::SetUp() {
    registerPartnerStandIns();
    DataManager::instance.reset();
    ASSERT_TRUE(prefs_.open(data_.path()).ok);
    ASSERT_EQ(analytics_.open(data_.path()), "");
    setClock(clockStart);
    platform::Services& s = world().services();
    s.prefs = &prefs_;
    s.analytics = &analytics_;
    s.ads = &ads_;

    std::string list = R"({"scenes": [)";
    for (int i = 0; i < sceneCount; ++i) {
        list += (i > 0 ? ", " : "") + ("\"scenes/s" + std::to_string(i) + ".json\"");
        if (i == 0)
            writeScene(0, R"([{"name": "DataManager", "components": [{"type": "DataManager"}]}])");
        else
            writeScene(i, R"([{"name": "Level", "components": [{"type": "LevelManger"}]}])");
    }
    writeContent("build.json", list + "]}");
}

void CoreFixture::TearDown() {
    world().services() = {};
    DataManager::instance.reset();
}

std::string CoreFixture::sceneName(int buildIndex) {
    if (buildIndex == 0) return "Boot";
    if (buildIndex == 1) return "Tutorial";
    return "Factory" + std::to_string(buildIndex);
}

void CoreFixture::writeScene(int buildIndex, const std::string& objectsJson) {
    writeContent("scenes/s" + std::to_string(buildIndex) + ".json",
                 R"({"name": ")" + sceneName(buildIndex) + R"(", "objects": )" + objectsJson + "}");
}

void CoreFixture::loadNow(int buildIndex) {
    std::string error;
    ASSERT_TRUE(world().loadSceneNow(buildIndex, error)) << error;
}

platform::LocalDateTime CoreFixture::clockStartMoment() const {
    return *platform::LocalDateTime::parse(clockStart);
}

void CoreFixture::setClock(const std::string& start, double offsetSeconds) {
    const platform::LocalDateTime moment = platform::LocalDateTime::parse(start)->plusSeconds(offsetSeconds);
    platform::World* w = &world();
    clock_ = std::make_unique<platform::DeviceClock>(moment, [w] { return w->time().unscaledTime(); });
    world().services().clock = clock_.get();
}

GameObject& CoreFixture::object(const std::string& path) {
    GameObject* go = world().findByPath(path);
    if (go == nullptr) throw std::runtime_error("no object at " + path);
    return *go;
}

Component& CoreFixture::partner(const std::string& path, std::string_view typeName) {
    Component* c = platform::byName::component(object(path), typeName);
    if (c == nullptr) throw std::runtime_error(path + " has no " + std::string(typeName));
    return *c;
}

Json CoreFixture::field(const std::string& path, std::string_view typeName, std::string_view fieldName) {
    const std::optional<Json> v = platform::byName::get(&partner(path, typeName), fieldName);
    if (!v) throw std::runtime_error(std::string(typeName) + " has no field " + std::string(fieldName));
    return *v;
}

std::vector<Json> CoreFixture::analyticsEvents() const {
    std::vector<Json> events;
    std::ifstream in(data_.path() / platform::AnalyticsSink::fileName);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) events.push_back(Json::parse(line));
    }
    return events;
}

int CoreFixture::countObjects(const std::string& name) {
    int n = 0;
    for (GameObject* go : world().liveObjects()) n += go->name() == name ? 1 : 0;
    return n;
}

} // namespace bw::test
