/*
 * Converts between calendar dates, 100 ns tick counts, text and a packed binary form, and keeps a
 * clock that advances from a fixed start. Calendar work rests on two inverse functions,
 * daysFromCivil and civilFromDays, which count days from 0001-01-01. Input is range checked before
 * a moment is built from it, because the private constructor checks nothing. Zone conversion goes
 * through the C library and serves the binary form and the machine's current time. The clock
 * stores its start and a first reading of its time source, and derives later moments from those
 * two.
 */
#include "platform/DeviceClock.h"

#include "platform/Assert.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

namespace bw::platform {

namespace {

constexpr std::int64_t ticksPerMinute = 60 * LocalDateTime::ticksPerSecond;
constexpr std::int64_t ticksPerHour = 60 * ticksPerMinute;
// 1970-01-01T00:00:00 in ticks: where time_t counts from.
constexpr std::int64_t unixEpochTicks = 719'162 * LocalDateTime::ticksPerDay;
// The stored form keeps the moment in the low 62 bits; the top two bits mark its kind.
constexpr std::uint64_t ticksMask = (std::uint64_t{1} << 62) - 1;
// One past the largest 62-bit value, about 4.6e18. maxTicks is about 3.2e18, so a negative moment
// wrapped to just below this ceiling cannot be mistaken for a real date.
constexpr std::int64_t ticksCeiling = std::int64_t{1} << 62;
constexpr std::uint64_t kindMask = ~ticksMask;
constexpr std::uint64_t kindLocal = std::uint64_t{1} << 63;

struct Civil {
    int year;
    int month;
    int day;
};

// Days from 0001-01-01 to the given date of the proleptic Gregorian calendar (year >= 1). The arithmetic
// counts from 0000-03-01 so that the leap day falls at the end of each counted year.
std::int64_t daysFromCivil(int year, int month, int day) {
    // January and February belong to the previous counted year. With year >= 1 this is never below
    // 0, so the truncating divisions below round down as needed.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = y / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // Months are numbered from March = 0, and (153 * m + 2) / 5 is the number of days before month
    // m: 0, 31, 61, 92. For 0001-01-01, m is 10, which gives 306, and the final subtraction turns
    // that into day 0.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 0000-03-01 is 306 days before 0001-01-01.
    return era * 146'097 + dayOfEra - 306;
}

// Inverse of daysFromCivil; `days` must not be below -306, or the truncating division picks the
// wrong era.
Civil civilFromDays(std::int64_t days) {
    const std::int64_t z = days + 306;
    const std::int64_t era = z / 146'097;
    const std::int64_t dayOfEra = z - era * 146'097;
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096, the sum
    // is 146096 - 100 + 4 - 1 = 145999, giving year 399; without the last term it would be 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table directly, so callers must have checked that it is 1..12.
int daysInMonth(int year, int month) {
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// Rounds towards minus infinity where C++ division truncates towards zero: one tick before 1970 is
// in second -1, not second 0. `b` must not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::tm brokenDown(std::int64_t ticks) {
    const std::int64_t days = ticks / LocalDateTime::ticksPerDay;
    const std::int64_t inDay = ticks % LocalDateTime::ticksPerDay;
    const Civil c = civilFromDays(days);
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = static_cast<int>(inDay / ticksPerHour);
    tm.tm_min = static_cast<int>(inDay / ticksPerMinute % 60);
    tm.tm_sec = static_cast<int>(inDay / LocalDateTime::ticksPerSecond % 60);
    return tm;
}

// A local time just below the range comes out negative instead of failing: 31 December of year 0
// is day -1. The callers of utcToLocalTicks clamp such results.
std::int64_t ticksFromBrokenDown(const std::tm& tm) {
    const std::int64_t days = daysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return days * LocalDateTime::ticksPerDay + tm.tm_hour * ticksPerHour + tm.tm_min * ticksPerMinute +
           tm.tm_sec * LocalDateTime::ticksPerSecond;
}

// Local wall time to UTC with the process's zone (TZ), as the C library sees it. The zone's offset at
// that wall time decides; mktime picks one reading for a wall time that occurs twice.
std::int64_t localToUtcTicks(std::int64_t localTicks) {
    const std::int64_t fraction = localTicks % LocalDateTime::ticksPerSecond;
    std::tm tm = brokenDown(localTicks);
    // Lets mktime find out whether daylight saving applies. The 0 left by brokenDown would mean
    // standard time and could shift summer times.
    tm.tm_isdst = -1;
    // mktime sets the weekday only on success; -1 is also a valid result (one second before 1970).
    tm.tm_wday = -1;
    const std::time_t utcSeconds = std::mktime(&tm);
    if (tm.tm_wday < 0) {
        // No zone information for this moment: treat the wall time as UTC.
        return localTicks;
    }
    return static_cast<std::int64_t>(utcSeconds) * LocalDateTime::ticksPerSecond + unixEpochTicks + fraction;
}

std::int64_t utcToLocalTicks(std::int64_t utcTicks) {
    const std::int64_t sinceEpoch = utcTicks - unixEpochTicks;
    // Flooring keeps the fraction below within 0 to 9,999,999 ticks for moments before 1970 too.
    const std::time_t seconds = static_cast<std::time_t>(floorDiv(sinceEpoch, LocalDateTime::ticksPerSecond));
    const std::int64_t fraction = sinceEpoch - static_cast<std::int64_t>(seconds) * LocalDateTime::ticksPerSecond;
    std::tm tm{};
    if (localtime_r(&seconds, &tm) == nullptr) return utcTicks;
    return ticksFromBrokenDown(tm) + fraction;
}

void setError(std::string* error, std::string message) {
    if (error != nullptr) *error = std::move(message);
}

// Reads exactly `width` decimal digits at `pos`.
bool readDigits(std::string_view text, std::size_t pos, std::size_t width, int& out) {
    if (pos + width > text.size()) return false;
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        const char ch = text[i];
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
    }
    out = value;
    return true;
}

} // namespace

std::optional<LocalDateTime> LocalDateTime::fromTicks(std::int64_t ticks) {
    if (ticks < 0 || ticks > maxTicks) return std::nullopt;
    return LocalDateTime(ticks);
}

std::optional<LocalDateTime> LocalDateTime::fromParts(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    // The largest result, 9999-12-31T23:59:59, is 9,999,999 ticks below maxTicks, so parse can add
    // a full fraction without leaving the range.
    return LocalDateTime(daysFromCivil(year, month, day) * ticksPerDay + hour * ticksPerHour + minute * ticksPerMinute +
                         second * ticksPerSecond);
}

std::optional<LocalDateTime> LocalDateTime::parse(std::string_view text, std::string* error) {
    const std::string quoted = std::string("\"").append(text).append("\"");
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test comes first, so the fixed positions up to 18 exist when they are read. Only
    // the shape is judged here; field ranges come later.
    const bool shapeOk = text.size() >= 19 && readDigits(text, 0, 4, year) && text[4] == '-' &&
                         readDigits(text, 5, 2, month) && text[7] == '-' && readDigits(text, 8, 2, day) &&
                         text[10] == 'T' && readDigits(text, 11, 2, hour) && text[13] == ':' &&
                         readDigits(text, 14, 2, minute) && text[16] == ':' && readDigits(text, 17, 2, second);
    if (!shapeOk) {
        setError(error, "date and time " + quoted + ": expected YYYY-MM-DDTHH:MM:SS (local time)");
        return std::nullopt;
    }
    std::int64_t fraction = 0;
    std::size_t pos = 19;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        // Each digit is worth a tenth of the one before: in ".25" the scales are 1,000,000 and
        // 100,000, so the fraction is 2,500,000 ticks.
        std::int64_t scale = ticksPerSecond;
        const std::size_t firstDigit = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // An eighth digit is refused, even a zero, since its scale would fall to 0 and the
            // digit would be lost silently.
            if (pos - firstDigit == 7) {
                setError(error, "date and time " + quoted + ": at most 7 fraction digits (100 ns)");
                return std::nullopt;
            }
            scale /= 10;
            fraction += (text[pos] - '0') * scale;
            ++pos;
        }
        if (pos == firstDigit) {
            setError(error, "date and time " + quoted + ": expected digits after the decimal point");
            return std::nullopt;
        }
    }
    if (pos != text.size()) {
        const char next = text[pos];
        const bool looksLikeZone = next == 'Z' || next == 'z' || next == '+' || next == '-';
        setError(error, "date and time " + quoted +
                            (looksLikeZone ? ": a zone suffix is not accepted; give the local time"
                                           : ": unexpected text after the seconds"));
        return std::nullopt;
    }
    const auto whole = fromParts(year, month, day, hour, minute, second);
    if (!whole) {
        std::string what;
        if (year < 1) {
            what = "year 0000 is out of range 0001..9999";
        } else if (month < 1 || month > 12) {
            what = "month " + std::to_string(month) + " is out of range 1..12";
        } else if (day < 1 || day > daysInMonth(year, month)) {
            what = "day " + std::to_string(day) + " is out of range 1.." + std::to_string(daysInMonth(year, month));
        } else if (hour > 23) {
            what = "hour " + std::to_string(hour) + " is out of range 0..23";
        } else if (minute > 59) {
            what = "minute " + std::to_string(minute) + " is out of range 0..59";
        } else {
            what = "second " + std::to_string(second) + " is out of range 0..59";
        }
        setError(error, "date and time " + quoted + ": " + what);
        return std::nullopt;
    }
    return LocalDateTime(whole->ticks_ + fraction);
}

int LocalDateTime::year() const {
    return civilFromDays(ticks_ / ticksPerDay).year;
}
int LocalDateTime::month() const {
    return civilFromDays(ticks_ / ticksPerDay).month;
}
int LocalDateTime::day() const {
    return civilFromDays(ticks_ / ticksPerDay).day;
}
int LocalDateTime::hour() const {
    return static_cast<int>(ticks_ % ticksPerDay / ticksPerHour);
}
int LocalDateTime::minute() const {
    // An hour divides a day evenly, so this one remainder drops the days as well as the hours.
    return static_cast<int>(ticks_ % ticksPerHour / ticksPerMinute);
}
int LocalDateTime::second() const {
    return static_cast<int>(ticks_ % ticksPerMinute / ticksPerSecond);
}

std::string LocalDateTime::toIso() const {
    const Civil c = civilFromDays(ticks_ / ticksPerDay);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, hour(), minute(),
                  second());
    std::string text = buffer;
    std::int64_t fraction = ticks_ % ticksPerSecond;
    if (fraction != 0) {
        // Padding to 7 digits keeps the place value: 5,000,000 becomes ".5000000" and then ".5",
        // while 1 stays ".0000001". A non-zero digit is present, so the trimming stops before the
        // point.
        std::snprintf(buffer, sizeof buffer, ".%07lld", static_cast<long long>(fraction));
        std::string digits = buffer;
        while (digits.back() == '0') digits.pop_back();
        text += digits;
    }
    return text;
}

std::int64_t LocalDateTime::toBinary() const {
    std::int64_t utc = localToUtcTicks(ticks_);
    // In a zone two hours ahead, midnight of 0001-01-01 is -72,000,000,000 ticks in UTC; the wrap
    // makes it fit the unsigned 62 bits.
    if (utc < 0) utc += ticksCeiling;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(utc) & ticksMask) | kindLocal);
}

std::string LocalDateTime::toBinaryText() const {
    return std::to_string(toBinary());
}

std::optional<LocalDateTime> LocalDateTime::fromBinary(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    const std::uint64_t kind = bits & kindMask;
    std::int64_t ticks = static_cast<std::int64_t>(bits & ticksMask);
    if (kind == 0) return fromTicks(ticks);
    // A UTC moment just before year 1 was wrapped by adding 2^62 when it was stored.
    if ((kind & kindLocal) != 0 && ticks > ticksCeiling - ticksPerDay) ticks -= ticksCeiling;
    // Only a zone offset (well under a day) may carry a stored moment past either end of the range.
    if (ticks < -ticksPerDay || ticks > maxTicks + ticksPerDay) return std::nullopt;
    const std::int64_t local = utcToLocalTicks(ticks);
    // The zone offset can push the local reading slightly past either end, so it is pinned to the
    // range.
    return LocalDateTime(std::clamp<std::int64_t>(local, 0, maxTicks));
}

std::optional<LocalDateTime> LocalDateTime::fromBinaryText(std::string_view text, std::string* error) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading space or plus sign and reports overflow through `ec`; comparing
    // `ptr` with the end refuses trailing text.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        setError(error, "stored moment \"" + std::string(text) + "\": expected a decimal 64-bit integer");
        return std::nullopt;
    }
    auto moment = fromBinary(value);
    if (!moment) setError(error, "stored moment \"" + std::string(text) + "\": out of range");
    return moment;
}

LocalDateTime LocalDateTime::plusSeconds(double seconds) const {
    // The offset is rounded to whole ticks before it is added: a double cannot hold today's tick count
    // (about 6e17) to the tick.
    const double offset = std::round(seconds * static_cast<double>(ticksPerSecond));
    // NaN must be caught first: it fails both comparisons below, and the first negated one would
    // return maxTicks.
    if (std::isnan(offset)) return *this;
    // The limits are compared as doubles before the cast, since casting a double that does not fit
    // 64 bits is undefined. Infinities end up clamped here too.
    if (!(offset < static_cast<double>(maxTicks - ticks_))) return LocalDateTime(maxTicks);
    if (!(offset > static_cast<double>(-ticks_))) return LocalDateTime(0);
    return LocalDateTime(ticks_ + static_cast<std::int64_t>(offset));
}

DeviceClock::DeviceClock(SecondsSource unscaledSeconds) : DeviceClock(machineNow(), std::move(unscaledSeconds)) {
    // The delegated constructor marks its start as an override, so the flag is cleared afterwards.
    overridden_ = false;
}

DeviceClock::DeviceClock(LocalDateTime start, SecondsSource unscaledSeconds)
    : start_(start), source_(std::move(unscaledSeconds)), overridden_(true) {
    // The engine always supplies its clock; a clock without one could never advance.
    BW_ASSERT(source_ != nullptr);
    // The source need not start at zero: with 12.5 here and 15.0 later, now() is the start plus
    // 2.5 seconds.
    sourceAtStart_ = source_();
}

LocalDateTime DeviceClock::now() const {
    return start_.plusSeconds(source_() - sourceAtStart_);
}

LocalDateTime DeviceClock::machineNow() {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    const std::int64_t utcTicks = unixEpochTicks + floorDiv(sinceEpoch, 100);
    // Clamping guarantees that fromTicks returns a value, which makes the dereference valid.
    return *LocalDateTime::fromTicks(std::clamp<std::int64_t>(utcToLocalTicks(utcTicks), 0, LocalDateTime::maxTicks));
}

} // namespace bw::platform
