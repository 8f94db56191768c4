#include "platform/DeviceClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using bw::platform::DeviceClock;
using bw::platform::LocalDateTime;

namespace {

constexpr std::int64_t ticksPerSecond = 10'000'000;
constexpr std::int64_t ticksPerDay = 86'400 * ticksPerSecond;

LocalDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    const auto moment = LocalDateTime::fromParts(y, mo, d, h, mi, s);
    EXPECT_TRUE(moment.has_value()) << y << "-" << mo << "-" << d << " " << h << ":" << mi << ":" << s;
    return moment.value_or(LocalDateTime{});
}

// Runs the body with the process's zone set to a POSIX zone string (no zone database needed), then puts
// the old zone back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// Central European time: UTC+1 in winter, UTC+2 from the last Sunday of March to the last of October.
constexpr const char* centralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

} // namespace

TEST(LocalDateTime, TicksCountFromYearOne) {
    struct Case {
        int y, mo, d, h, mi, s;
        std::int64_t ticks;
    };
    // Days before year Y: 365 (Y-1) + (Y-1)/4 - (Y-1)/100 + (Y-1)/400.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0},
        {1, 1, 2, 0, 0, 1, ticksPerDay + ticksPerSecond},
        // 1969 years: 718685 + 492 - 19 + 4 = 719162 days (the Unix epoch, 621355968000000000 ticks).
        {1970, 1, 1, 0, 0, 0, 719'162 * ticksPerDay},
        // 1999 years: 729635 + 499 - 19 + 4 = 730119 days, then January 31 + February 28 days.
        {2000, 2, 29, 0, 0, 0, (730'119 + 31 + 28) * ticksPerDay},
        // 2025 years: 739125 + 506 - 20 + 5 = 739616 days; December 23 is day 334 + 22 of 2026.
        // 739972 days + 10 h.
        {2026, 12, 23, 10, 0, 0, 639'336'168'000'000'000},
        // 9999 years: 3649635 + 2499 - 99 + 24 = 3652059 days end the range.
        {9999, 12, 31, 23, 59, 59, 3'652'059 * ticksPerDay - ticksPerSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d);
        const LocalDateTime moment = at(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(moment.ticks(), c.ticks);
        EXPECT_EQ(moment.year(), c.y);
        EXPECT_EQ(moment.month(), c.mo);
        EXPECT_EQ(moment.day(), c.d);
        EXPECT_EQ(moment.hour(), c.h);
        EXPECT_EQ(moment.minute(), c.mi);
        EXPECT_EQ(moment.second(), c.s);
        const auto back = LocalDateTime::fromTicks(c.ticks);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, moment);
    }
    EXPECT_FALSE(LocalDateTime::fromTicks(-1).has_value());
    EXPECT_FALSE(LocalDateTime::fromTicks(3'652'059 * ticksPerDay).has_value());
}

TEST(LocalDateTime, IsoTextRoundTrips) {
    struct Case {
        const char* text;
        std::int64_t ticks;
    };
    const Case cases[] = {
        {"2026-12-23T10:00:00", 639'336'168'000'000'000},
        {"2026-12-23T10:00:00.5", 639'336'168'005'000'000},
        {"2026-12-23T10:00:00.0000001", 639'336'168'000'000'001},
        {"0001-01-01T00:00:00", 0},
        // 2023 years: 738395 + 505 - 20 + 5 = 738885 days, then January and the first 28 days of February.
        {"2024-02-29T23:59:59", (738'885 + 31 + 28) * ticksPerDay + 86'399 * ticksPerSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto parsed = LocalDateTime::parse(c.text, &error);
        ASSERT_TRUE(parsed.has_value()) << error;
        EXPECT_EQ(parsed->ticks(), c.ticks);
        EXPECT_EQ(parsed->toIso(), c.text);
    }
    // Trailing zeros of a fraction are not kept.
    EXPECT_EQ(LocalDateTime::parse("2026-12-23T10:00:00.250")->toIso(), "2026-12-23T10:00:00.25");
}

TEST(LocalDateTime, BadTextIsRejectedWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2026-12-23", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2026-12-23 10:00:00", "expected YYYY-MM-DDTHH:MM:SS"},
        {"26-12-23T10:00:00", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2026-12-23T10:0a:00", "expected YYYY-MM-DDTHH:MM:SS"},
        {"0000-01-01T00:00:00", "year 0000"},
        {"2026-13-01T00:00:00", "month 13"},
        {"2026-00-10T00:00:00", "month 0"},
        {"2026-02-29T00:00:00", "day 29 is out of range 1..28"},
        {"1900-02-29T00:00:00", "day 29 is out of range 1..28"},
        {"2026-04-31T00:00:00", "day 31 is out of range 1..30"},
        {"2026-12-23T24:00:00", "hour 24"},
        {"2026-12-23T10:60:00", "minute 60"},
        {"2026-12-23T10:00:60", "second 60"},
        {"2026-12-23T10:00:00Z", "zone"},
        {"2026-12-23T10:00:00+01:00", "zone"},
        {"2026-12-23T10:00:00 ", "unexpected text"},
        {"2026-12-23T10:00:00.", "digits after the decimal point"},
        {"2026-12-23T10:00:00.12345678", "at most 7 fraction digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\"");
        std::string error;
        EXPECT_FALSE(LocalDateTime::parse(c.text, &error).has_value());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
    }
    // A leap day in a leap year is fine.
    EXPECT_TRUE(LocalDateTime::parse("2000-02-29T00:00:00").has_value());
}

TEST(LocalDateTime, BinaryFormHoldsTheMomentAsUtcWithTheLocalMark) {
    const LocalDateTime winterMorning = at(2026, 12, 23, 10, 0, 0); // 639336168000000000 ticks
    {
        ZoneScope zone("UTC0");
        // Top bits 10: the value is ticks - 2^63 = 639336168000000000 - 9223372036854775808.
        EXPECT_EQ(winterMorning.toBinary(), INT64_C(-8584035868854775808));
        EXPECT_EQ(winterMorning.toBinaryText(), "-8584035868854775808");
    }
    {
        ZoneScope zone(centralEurope);
        // 10:00 CET is 09:00 UTC: one hour (36000000000 ticks) less.
        EXPECT_EQ(winterMorning.toBinary(), INT64_C(-8584035904854775808));
        // 12:00 CEST in July is 10:00 UTC, two hours off.
        const LocalDateTime summerNoon = at(2026, 7, 1, 12, 0, 0);
        ZoneScope utc("UTC0");
        const std::int64_t asUtc = summerNoon.toBinary();
        ZoneScope back(centralEurope);
        EXPECT_EQ(asUtc - summerNoon.toBinary(), 2 * 3600 * ticksPerSecond);
    }
}

TEST(LocalDateTime, BinaryFormRoundTripsInEveryZone) {
    for (const char* zoneName : {"UTC0", centralEurope, "EST5EDT,M3.2.0,M11.1.0", "<+1345>-13:45"}) {
        ZoneScope zone(zoneName);
        const LocalDateTime moments[] = {
            at(2026, 12, 23, 10, 0, 0), *LocalDateTime::parse("2026-07-01T12:34:56.789"),
            at(2026, 10, 25, 2, 30, 0), // occurs twice in Central Europe
            at(1, 1, 1, 0, 0, 0),       // east of UTC this is still year 0 in UTC: stored wrapped
            at(9999, 12, 31, 12, 0, 0), at(1970, 1, 1, 0, 0, 0),
        };
        for (const LocalDateTime& m : moments) {
            SCOPED_TRACE(testing::Message() << zoneName << " " << m.toIso());
            const std::int64_t binary = m.toBinary();
            EXPECT_LT(binary, 0);
            // The kind bits are 1 then 0.
            EXPECT_EQ(static_cast<std::uint64_t>(binary) >> 62, 2u);
            const auto back = LocalDateTime::fromBinary(binary);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->ticks(), m.ticks());
            const auto fromText = LocalDateTime::fromBinaryText(m.toBinaryText());
            ASSERT_TRUE(fromText.has_value());
            EXPECT_EQ(*fromText, m);
        }
    }
}

TEST(LocalDateTime, BinaryTextRejectsGarbage) {
    for (const char* text : {"", "abc", "12x", "-", "99999999999999999999", " -5"}) {
        SCOPED_TRACE(testing::Message() << "\"" << text << "\"");
        std::string error;
        EXPECT_FALSE(LocalDateTime::fromBinaryText(text, &error).has_value());
        EXPECT_NE(error.find("expected a decimal 64-bit integer"), std::string::npos) << error;
    }
    // Local kind with a moment far past year 9999.
    const std::uint64_t farFuture = (std::uint64_t{1} << 62) - 2 * ticksPerDay;
    EXPECT_FALSE(LocalDateTime::fromBinary(static_cast<std::int64_t>((std::uint64_t{1} << 63) | farFuture)));
    // Without kind bits the ticks are the local moment itself.
    ZoneScope zone(centralEurope);
    EXPECT_EQ(LocalDateTime::fromBinary(639'336'168'000'000'000)->toIso(), "2026-12-23T10:00:00");
    // Marked as UTC: converted to local time, 09:00 UTC being 10:00 CET.
    const std::int64_t utc9 = static_cast<std::int64_t>((std::uint64_t{1} << 62) | 639'336'132'000'000'000u);
    EXPECT_EQ(LocalDateTime::fromBinary(utc9)->toIso(), "2026-12-23T10:00:00");
}

TEST(LocalDateTime, SubtractionGivesSeconds) {
    EXPECT_DOUBLE_EQ(at(2026, 12, 23, 12, 0, 0) - at(2026, 12, 23, 10, 0, 0), 7200.0);
    EXPECT_DOUBLE_EQ(at(2026, 12, 23, 10, 0, 0) - at(2026, 12, 23, 12, 0, 0), -7200.0);
    // Across a leap day and a year end.
    EXPECT_DOUBLE_EQ(at(2024, 3, 1) - at(2024, 2, 28), 2 * 86'400.0);
    EXPECT_DOUBLE_EQ(at(2027, 1, 1) - at(2026, 12, 31, 23, 59, 59), 1.0);
    EXPECT_DOUBLE_EQ(*LocalDateTime::parse("2026-12-23T10:00:00.25") - at(2026, 12, 23, 10), 0.25);
}

TEST(DeviceClock, OverrideAdvancesWithTheEngineClock) {
    double engineSeconds = 12.5; // the clock may be made after the engine has run a while
    const DeviceClock clock(at(2026, 12, 23, 10, 0, 0), [&] { return engineSeconds; });
    EXPECT_TRUE(clock.isOverridden());
    EXPECT_EQ(clock.now().toIso(), "2026-12-23T10:00:00");
    engineSeconds += 1.5;
    EXPECT_EQ(clock.now().toIso(), "2026-12-23T10:00:01.5");
    engineSeconds += 14 * 3600.0 - 1.5;
    EXPECT_EQ(clock.now().toIso(), "2026-12-24T00:00:00");
}

TEST(DeviceClock, WithoutOverrideStartsAtTheMachinesLocalTime) {
    ZoneScope zone(centralEurope);
    double engineSeconds = 0.0;
    const std::time_t before = std::time(nullptr);
    const DeviceClock clock([&] { return engineSeconds; });
    const std::time_t after = std::time(nullptr);
    EXPECT_FALSE(clock.isOverridden());

    // The start lies between the C library's local readings taken around it.
    auto local = [](std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        return at(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    };
    EXPECT_GE(clock.startTime(), local(before));
    EXPECT_LT(clock.startTime(), local(after).plusSeconds(1.0));

    engineSeconds = 90.0;
    EXPECT_DOUBLE_EQ(clock.now() - clock.startTime(), 90.0);
}
