#pragma once

// The shared vocabulary of the game: kinds of items, machines, upgrades, rewarded-video purposes and the
// states of characters. The numbers are part of the scene format and index look-up tables: never reorder.
// Several names are spelled as the scene data and stored keys have them (LinningUp, StraingeLine); keep them.

#include "platform/ValueTraits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>

namespace bw {

// The kind of an item: carried things, machine inputs and outputs, orders. None means no item.
enum class ResourcesType : std::int32_t {
    None = 0,
    Duck = 1,
    XmasTree = 2,
    Hammer = 3,
    PopIt = 4,
    Robot = 5,
    Switch = 6,
    Tesla = 7,
    ToiletPaper = 8,
    Chair = 9,
    TV = 10,
    Xmastree_Ball = 11,
    Xmastree_Leafs = 12,
    Xmastree_Paint = 13,
    Xmastree_Plastic = 14,
    Xmastree_Wood = 15,
    Paint = 16,
    Plastic = 17,
    Metal = 18,
    Hammer_Wood = 19,
    Robot_Paint = 20,
    Robot_Screw = 21,
    Switch_Plastic = 22,
    Switch_PowerSupply = 23,
    Tesla_Case = 24,
    Tesla_Glass = 25,
    Tesla_Tire = 26,
    ToiletPaper_Paints = 27,
    ToiletPaper_Wood = 28,
    PopIt_Paint = 29,
    PopIt_Plastic = 30,
    TV_Case = 31,
    TV_Chips = 32,
    TV_Glass = 33,
    TV_Paints = 34,
    TV_Plastic = 35,
    Chair_Cushion = 36,
    Chair_Paint = 37,
    Chair_Plastic = 38,
    Chair_Steel = 39,
    Wood = 40,
    WoodenChair = 41,
    Gold = 42,
    Ring = 43,
    Cow = 44,
    Steak = 45,
    Stone = 46,
    Diamond = 47,
    Money = 48,
    Wheat = 49,
    Rice = 50,
    Seaseed = 51,
    RiceBall = 52,
    Salmon = 53,
    Fish = 54,
    Sushi = 55,
    Glasses = 56,
    DiamondRing = 57,
    PowerSupply = 58,
    Grass = 59,
    Cow_v2 = 60,
    Milk = 61,
    Cheese = 62,
    Phone = 63,
    Motherboard = 64,
    PhonePaint = 65,
    PhoneCase = 66,
    Earpod = 67,
    Coke_Can = 68,
    Coke_Glass = 69,
    Coke_Bucket = 70,
    CokeEmptyBottle = 71,
};

// The kind of a machine; decides its product layout and special behaviour.
enum class MachineType : std::int32_t {
    GreenBelt = 0,
    YellowPaint = 1,
    Saw = 2,
    Metal = 3,
    LongBelt = 4,
    BigPurpleBelt = 5,
    BlueElec = 6,
    Creative = 7,
    BigBottle = 8,
    Driller = 9,
    InOut = 10,
    SloperBelt = 11,
    Spinner = 12,
    Presser = 13,
    WheatField = 14,
    FishPool = 15,
    GrassField = 16,
    CowField = 17,
    CokeRed = 18,
    CokeBlue = 19,
};

// A purchasable or grantable improvement.
enum class UpgradeType : std::int32_t {
    Player_Speed = 0,
    Player_Capacity = 1,
    Worker_Speed = 2,
    Worker_Capacity = 3,
    Cashier_Speed = 4,
    Cashier_Capacity = 5,
    Unlock_Worker = 6,
    Unlock_Cashier = 7,
    Unlock_Scooter = 8,
    Unlock_Trolley = 9,
    Unlock_Liftfork = 10,
};

// The purpose of a rewarded video. The only enumeration whose names become text (analytics).
enum class RVType : std::int32_t {
    Unlock_Trolley = 0,
    Unlock_Liftfork = 1,
    Player_Speed = 2,
    Player_Capacity = 3,
    Unlock_Helper = 4,
    Helper_Speed = 5,
    Helper_Capacity = 6,
    DoubleIncome = 7,
    VIPCustomer = 8,
    Bonus = 9,
    RVMoney = 10,
    MSU = 11,
    Unlock_Scooter = 12,
};

// The choices offered after a factory is won.
enum class BonusType : std::int32_t {
    PlayerSpeed = 0,
    PlayerCapacity = 1,
    HelperSpeed = 2,
    HelperCapacity = 3,
    DoubleIncome = 4,
};

// The best vehicle the player owns.
enum class EquipStatus : std::int32_t {
    None = 0,
    Scooter = 1,
    Trolley = 2,
    Liftfork = 3,
};

// The look of the player character; the liftfork shows as Car.
enum class PlayerOutlook : std::int32_t {
    Normal = 0,
    Scooter = 1,
    Car = 2,
    Trolley = 3,
};

// The player's animation state.
enum class PlayerStatus : std::int32_t {
    Idle = 0,
    Moving = 1,
    Holding_Idle = 2,
    Holding_Moving = 3,
    Win = 4,
};

// A walking-speed class of helper characters (read by nothing).
enum class PlayerSpeed : std::int32_t {
    normal = 0,
    speededUp = 1,
    creative = 2,
};

// The state of a customer or VIP customer.
enum class CustomerStatus : std::int32_t {
    Entering = 0,
    Ready = 1,
    Taking = 2,
    Done = 3,
    LinningUp = 4,
};

// How an output stack lays out its items.
enum class AlignType : std::int32_t {
    Ver = 0,
    Hori = 1,
    Bulk = 2,
    Flat = 3,
    SmallBulk = 4,
};

// The layout of a selling point's customers.
enum class SellingPointType : std::int32_t {
    StraingeLine = 0,
    Messy = 1,
};

// The animation of the woman at the secretary's desk.
enum class SecretaryMovement : std::int32_t {
    Calling = 0,
    Idle = 1,
    Typing = 2,
};

// The role of a helper character; only a cashier serves customers.
enum class WorkerType : std::int32_t {
    Worker = 0,
    Cashier = 1,
};

// Kinds of unlockable level object (no operation depends on it).
enum class LevelObjectType : std::int32_t {
    Machine = 0,
    GreyArea = 1,
    Secretary = 2,
    Worker = 3,
};

// Stored numbers outside these ranges are rejected when scenes load.
template <> struct platform::EnumCount<ResourcesType> { static constexpr int value = 72; };
template <> struct platform::EnumCount<MachineType> { static constexpr int value = 20; };
template <> struct platform::EnumCount<UpgradeType> { static constexpr int value = 11; };
template <> struct platform::EnumCount<RVType> { static constexpr int value = 13; };
template <> struct platform::EnumCount<BonusType> { static constexpr int value = 5; };
template <> struct platform::EnumCount<EquipStatus> { static constexpr int value = 4; };
template <> struct platform::EnumCount<PlayerOutlook> { static constexpr int value = 4; };
template <> struct platform::EnumCount<PlayerStatus> { static constexpr int value = 5; };
template <> struct platform::EnumCount<PlayerSpeed> { static constexpr int value = 3; };
template <> struct platform::EnumCount<CustomerStatus> { static constexpr int value = 5; };
template <> struct platform::EnumCount<AlignType> { static constexpr int value = 5; };
template <> struct platform::EnumCount<SellingPointType> { static constexpr int value = 2; };
template <> struct platform::EnumCount<SecretaryMovement> { static constexpr int value = 3; };
template <> struct platform::EnumCount<WorkerType> { static constexpr int value = 2; };
template <> struct platform::EnumCount<LevelObjectType> { static constexpr int value = 4; };

/// The text of a rewarded-video purpose, exactly as analytics receives it.
inline constexpr std::array<std::string_view, 13> rvTypeNames = {
    "Unlock_Trolley",  "Unlock_Liftfork", "Player_Speed", "Player_Capacity", "Unlock_Helper", "Helper_Speed",
    "Helper_Capacity", "DoubleIncome",    "VIPCustomer",  "Bonus",           "RVMoney",       "MSU",
    "Unlock_Scooter",
};
inline std::string_view rvTypeName(RVType t) {
    const auto i = static_cast<std::size_t>(t);
    return i < rvTypeNames.size() ? rvTypeNames[i] : std::string_view{};
}

inline constexpr int resourcesTypeCount = 72; // including None
inline constexpr int machineTypeCount = 20;

/// Each kind's name as the enumeration spells it (the item template files are named so).
inline constexpr std::array<std::string_view, resourcesTypeCount> resourcesTypeNames = {
    "None",
    "Duck",
    "XmasTree",
    "Hammer",
    "PopIt",
    "Robot",
    "Switch",
    "Tesla",
    "ToiletPaper",
    "Chair",
    "TV",
    "Xmastree_Ball",
    "Xmastree_Leafs",
    "Xmastree_Paint",
    "Xmastree_Plastic",
    "Xmastree_Wood",
    "Paint",
    "Plastic",
    "Metal",
    "Hammer_Wood",
    "Robot_Paint",
    "Robot_Screw",
    "Switch_Plastic",
    "Switch_PowerSupply",
    "Tesla_Case",
    "Tesla_Glass",
    "Tesla_Tire",
    "ToiletPaper_Paints",
    "ToiletPaper_Wood",
    "PopIt_Paint",
    "PopIt_Plastic",
    "TV_Case",
    "TV_Chips",
    "TV_Glass",
    "TV_Paints",
    "TV_Plastic",
    "Chair_Cushion",
    "Chair_Paint",
    "Chair_Plastic",
    "Chair_Steel",
    "Wood",
    "WoodenChair",
    "Gold",
    "Ring",
    "Cow",
    "Steak",
    "Stone",
    "Diamond",
    "Money",
    "Wheat",
    "Rice",
    "Seaseed",
    "RiceBall",
    "Salmon",
    "Fish",
    "Sushi",
    "Glasses",
    "DiamondRing",
    "PowerSupply",
    "Grass",
    "Cow_v2",
    "Milk",
    "Cheese",
    "Phone",
    "Motherboard",
    "PhonePaint",
    "PhoneCase",
    "Earpod",
    "Coke_Can",
    "Coke_Glass",
    "Coke_Bucket",
    "CokeEmptyBottle",
};
inline std::string_view resourcesTypeName(ResourcesType kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < resourcesTypeNames.size() ? resourcesTypeNames[i] : std::string_view{};
}

/// Entry of kind k (1..71) in the item tables (Outputs, BubbleWithSpace, BubbleWithoutSpace,
/// CustomerBubble); None has no entry and gives -1.
inline int itemTableIndex(ResourcesType kind) {
    const int k = static_cast<int>(kind);
    return k >= 1 && k < resourcesTypeCount ? k - 1 : -1;
}

/// One offer of the secretary's desk, edited per desk in the scene.
struct UpgradeOffer {
    ::bw::UpgradeType UpgradeType = ::bw::UpgradeType::Player_Speed;
    std::int32_t price = 0;
    bool zoomTo = false;
    std::int32_t zoomDelay = 0; // seconds between showing the offer and the camera move

    static constexpr auto bwFields() {
        using platform::recordField;
        return std::make_tuple(recordField("UpgradeType", &UpgradeOffer::UpgradeType),
                               recordField("price", &UpgradeOffer::price), recordField("zoomTo", &UpgradeOffer::zoomTo),
                               recordField("zoomDelay", &UpgradeOffer::zoomDelay));
    }
};

/// Tags by which components find each other and recognise who touched a trigger volume.
namespace tags {
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view GameManager = "GameManager";
inline constexpr std::string_view Worker = "Worker";
inline constexpr std::string_view Customer = "Customer";
inline constexpr std::string_view Engineer = "Engineer";
inline constexpr std::string_view Joystick = "Joystick";
} // namespace tags

} // namespace bw
