#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bw::platform {

/// A local wall-clock moment with 100 ns resolution, counted in ticks from 0001-01-01T00:00:00 in the
/// proleptic Gregorian calendar. It carries no zone: the zone only matters when a moment is stored in
/// its binary form, which holds the moment as UTC.
class LocalDateTime {
public:
    static constexpr std::int64_t ticksPerSecond = 10'000'000;
    static constexpr std::int64_t ticksPerDay = 86'400 * ticksPerSecond;
    /// 9999-12-31T23:59:59.9999999, the last representable moment.
    static constexpr std::int64_t maxTicks = 3'652'059 * ticksPerDay - 1;

    /// 0001-01-01T00:00:00.
    constexpr LocalDateTime() = default;

    /// Empty when `ticks` is outside [0, maxTicks].
    static std::optional<LocalDateTime> fromTicks(std::int64_t ticks);
    /// Empty when a field is out of range (month 1..12, day within the month, hour 0..23, minute and
    /// second 0..59, year 1..9999).
    static std::optional<LocalDateTime> fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                                  int second = 0);
    /// Reads "YYYY-MM-DDTHH:MM:SS" with an optional fraction of up to 7 digits (".5", ".1234567").
    /// Zone suffixes are refused: the text is a local time. On failure `error` (if given) says what is
    /// wrong with the text.
    static std::optional<LocalDateTime> parse(std::string_view text, std::string* error = nullptr);

    std::int64_t ticks() const { return ticks_; }
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;

    /// "YYYY-MM-DDTHH:MM:SS", followed by the fraction (trailing zeros dropped) when it is not zero.
    /// `parse` reads it back exactly.
    std::string toIso() const;

    /// The stored form of a moment: a signed 64-bit value whose two top bits are 1 and 0 (a local moment)
    /// and whose low 62 bits are the moment converted to UTC with the machine's zone, in ticks; a UTC
    /// moment before year 1 wraps by adding 2^62. The value is always negative.
    /// `fromBinary(toBinary())` gives the same local moment back, except for wall times that the zone
    /// skips (the hour lost when clocks go forward), which come back normalised.
    std::int64_t toBinary() const;
    /// `toBinary()` written in decimal.
    std::string toBinaryText() const;
    /// Reads the stored form back as local time. Values marked as UTC are converted to local time as
    /// well; values with no kind bits are taken as local wall time as they stand. Empty when the moment
    /// is out of range.
    static std::optional<LocalDateTime> fromBinary(std::int64_t value);
    /// Reads the decimal text of the stored form; empty (with `error` set) on anything but a whole
    /// decimal 64-bit integer naming a moment in range.
    static std::optional<LocalDateTime> fromBinaryText(std::string_view text, std::string* error = nullptr);

    /// This moment moved by `seconds` (rounded to the nearest tick), clamped to the representable range.
    LocalDateTime plusSeconds(double seconds) const;

    /// Seconds from `b` to `a`; negative when `a` is earlier.
    friend double operator-(LocalDateTime a, LocalDateTime b) {
        return static_cast<double>(a.ticks_ - b.ticks_) / static_cast<double>(ticksPerSecond);
    }
    friend constexpr auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;

private:
    explicit constexpr LocalDateTime(std::int64_t ticks) : ticks_(ticks) {}

    std::int64_t ticks_ = 0;
};

/// The device's local date and time as the game reads it. It starts at the machine's local time (or at
/// a start given on the command line) and then advances with a time source the engine supplies: the
/// engine's unscaled time, so a headless run reads the same clock every time it is run from the same
/// start, and a windowed run follows real time.
class DeviceClock {
public:
    /// Seconds of unscaled engine time; must never go backwards.
    using SecondsSource = std::function<double()>;

    /// Starts at the machine's local time now.
    explicit DeviceClock(SecondsSource unscaledSeconds);
    /// Starts at `start` (the `--clock` override).
    DeviceClock(LocalDateTime start, SecondsSource unscaledSeconds);

    /// The start plus the unscaled time that has passed since this clock was made.
    LocalDateTime now() const;
    LocalDateTime startTime() const { return start_; }
    /// True when the start came from an override rather than from the machine.
    bool isOverridden() const { return overridden_; }

    /// The machine's local time now, read from the system clock and the process's zone.
    static LocalDateTime machineNow();

private:
    LocalDateTime start_;
    SecondsSource source_;
    double sourceAtStart_ = 0.0;
    bool overridden_ = false;
};

} // namespace bw::platform
