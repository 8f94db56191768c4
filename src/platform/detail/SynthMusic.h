#pragma once

#include <vector>

namespace bw::platform::detail {

/// The background music: eight bars of a light, bouncy tune at 120 beats per minute (16 s), mono samples at
/// `rate`. It loops seamlessly: the notes that ring past the last bar are folded into the first.
std::vector<float> synthMusicLoop(int rate);

/// Length of the loop in seconds.
inline constexpr double musicLoopSeconds = 16.0;

} // namespace bw::platform::detail
