/*
 * Tests the number values of the game's enumerations and the small functions and record reader
 * built on them. These values are written in scene files and used as table positions, so a shifted
 * number would silently change the meaning of existing content. The cases compare fixed numbers
 * and strings with the results, including values outside the lists.
 */
#include "core/GameTypes.h"
#include "platform/Reflection.h"

#include <gtest/gtest.h>

using namespace bw;
using bw::platform::Json;

namespace {

// Scene files store enumeration values as numbers: the last value of each list pins its length and
// order, so an insertion anywhere shows here.
TEST(GameTypes, EnumerationNumbersAreTheSceneFormats) {
    // Money sits in the middle of its list, so it also catches an insertion and a removal that
    // cancel each other out at the end.
    EXPECT_EQ(static_cast<int>(ResourcesType::Money), 48);
    // The count constants must move together with the lists; loops and tables sized by them would
    // otherwise miss the last entry.
    EXPECT_EQ(static_cast<int>(ResourcesType::CokeEmptyBottle), resourcesTypeCount - 1);
    EXPECT_EQ(static_cast<int>(MachineType::CokeBlue), machineTypeCount - 1);
    EXPECT_EQ(static_cast<int>(UpgradeType::Unlock_Liftfork), 10);
    EXPECT_EQ(static_cast<int>(RVType::Unlock_Scooter), 12);
    EXPECT_EQ(static_cast<int>(BonusType::DoubleIncome), 4);
    EXPECT_EQ(static_cast<int>(EquipStatus::Liftfork), 3);
    EXPECT_EQ(static_cast<int>(PlayerOutlook::Car), 2);
    EXPECT_EQ(static_cast<int>(PlayerOutlook::Trolley), 3);
    EXPECT_EQ(static_cast<int>(PlayerStatus::Win), 4);
    EXPECT_EQ(static_cast<int>(CustomerStatus::LinningUp), 4);
    EXPECT_EQ(static_cast<int>(AlignType::SmallBulk), 4);
    EXPECT_EQ(static_cast<int>(SellingPointType::Messy), 1);
    EXPECT_EQ(static_cast<int>(SecretaryMovement::Typing), 2);
    EXPECT_EQ(static_cast<int>(WorkerType::Cashier), 1);
    EXPECT_EQ(static_cast<int>(LevelObjectType::Worker), 3);
}

TEST(GameTypes, RewardedVideoPurposesBecomeTheirExactNames) {
    // The array order is the enumeration order: position 0 is the first purpose and position 12 is
    // Unlock_Scooter. The spelling counts, including the underscores.
    const char* expected[] = {"Unlock_Trolley", "Unlock_Liftfork", "Player_Speed",    "Player_Capacity",
                              "Unlock_Helper",  "Helper_Speed",    "Helper_Capacity", "DoubleIncome",
                              "VIPCustomer",    "Bonus",           "RVMoney",         "MSU",
                              "Unlock_Scooter"};
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rvTypeName(static_cast<RVType>(i)), expected[i]);
    }
    // 13 is one past the last purpose and gives an empty name instead of reading beyond a table.
    EXPECT_EQ(rvTypeName(static_cast<RVType>(13)), "");
}

TEST(GameTypes, ItemKindsSelectTheEntryBeforeThemAndNoneHasNone) {
    struct Case {
        int kind, entry;
    };
    // Kind 0 means no item, so kind k uses entry k - 1: 48 gives 47, and the last kind, 71, gives
    // 70. Both 72 and -1 lie outside the list and give -1, so callers must check for -1 before
    // indexing.
    const Case cases[] = {{0, -1}, {1, 0}, {48, 47}, {71, 70}, {72, -1}, {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(itemTableIndex(static_cast<ResourcesType>(c.kind)), c.entry);
    }
}

TEST(GameTypes, UpgradeOfferReadsAsARecordOfTheScene) {
    // The record reader requires a resolver, but this offer holds no object references. The stub
    // fails on each lookup, so an unexpected one would surface as an error.
    struct NoRefs final : platform::RefResolver {
        platform::GameObject* resolveObject(const std::string&, std::string& e) override {
            e = "no references";
            return nullptr;
        }
        std::string describe(const platform::GameObject&) const override { return {}; }
    } refs;
    UpgradeOffer offer;
    std::string error;
    // The enumeration arrives as a plain number: 6 becomes Unlock_Worker.
    ASSERT_TRUE(platform::Codec<UpgradeOffer>::fromJson(
        offer, Json{{"UpgradeType", 6}, {"price", 120}, {"zoomTo", true}, {"zoomDelay", 2}}, refs, error))
        << error;
    EXPECT_EQ(offer.UpgradeType, UpgradeType::Unlock_Worker);
    EXPECT_EQ(offer.price, 120);
    EXPECT_TRUE(offer.zoomTo);
    EXPECT_EQ(offer.zoomDelay, 2);
    // An unknown field name is refused rather than ignored, so a misspelt key in a scene is
    // noticed.
    EXPECT_FALSE(platform::Codec<UpgradeOffer>::fromJson(offer, Json{{"cost", 1}}, refs, error));
}

} // namespace
