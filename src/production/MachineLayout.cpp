/*
 * Sorts machine kinds into production families and computes where a product sits, from the
 * arguments alone and with no stored state. The belt and grow-in-place groups don't overlap, and
 * the field kinds and FishPool belong to neither, so a false answer from one test doesn't imply a
 * true one from the other. A new kind has to be placed in each switch separately, because the
 * defaults quietly answer false or the origin.
 */
#include "production/MachineLayout.h"

namespace bw::machine_layout {

bool isBeltFamily(MachineType kind) {
    switch (kind) {
    case MachineType::GreenBelt:
    case MachineType::LongBelt:
    case MachineType::BigPurpleBelt:
    case MachineType::BlueElec:
    case MachineType::Creative:
    case MachineType::BigBottle:
    case MachineType::InOut:
    case MachineType::SloperBelt:
    case MachineType::CokeBlue:
        return true;
    default:
        return false;
    }
}

bool growsInPlace(MachineType kind) {
    switch (kind) {
    case MachineType::YellowPaint:
    case MachineType::Saw:
    case MachineType::Metal:
    case MachineType::Driller:
    case MachineType::Spinner:
    case MachineType::Presser:
    case MachineType::CokeRed:
        return true;
    default:
        return false;
    }
}

bool isFieldKind(MachineType kind) {
    return kind == MachineType::WheatField || kind == MachineType::GrassField || kind == MachineType::CowField;
}

// Belt kinds are spaced by k steps from the appear point, so the oldest product (index 0) lies
// farthest along. For GreenBelt with capacity 5, index 0 is offset by 2.75 in x and index 4 by
// 0.55, while an index equal to the capacity lands on the appear point itself.
glm::vec3 productPos(MachineType kind, glm::vec3 p, int capacity, int productIndex, int currentLoad) {
    const float k = static_cast<float>(capacity - productIndex);
    switch (kind) {
    case MachineType::GreenBelt:
    case MachineType::Creative:
    case MachineType::InOut:
        return {p.x + 0.55f * k, p.y, p.z};
    case MachineType::BlueElec:
        return {p.x - 0.7f * k, p.y, p.z};
    case MachineType::CokeBlue:
        return {p.x + 0.7f * k, p.y, p.z};
    case MachineType::LongBelt:
    case MachineType::BigPurpleBelt:
        return {p.x, p.y - 0.0325f * k, p.z - 0.65f * k};
    case MachineType::BigBottle:
        return {p.x + 0.25f * k, p.y - 0.1375f * k, p.z};
    case MachineType::SloperBelt:
        return {p.x + 0.65f * k, p.y - 0.1625f * k, p.z};
    case MachineType::WheatField:
    case MachineType::FishPool:
    case MachineType::GrassField:
    case MachineType::CowField:
        return p;
    case MachineType::YellowPaint:
    case MachineType::CokeRed: {
        // Six places exist, in two columns of three; the check also keeps a negative load from
        // indexing rowZ. A load of 4 gives x 2.88 and z 0.
        if (currentLoad < 0 || currentLoad >= 6) return glm::vec3(0.0f);
        constexpr float rowZ[3] = {-0.7f, 0.0f, 0.7f};
        return {currentLoad < 3 ? 2.18f : 2.88f, 0.0f, rowZ[currentLoad % 3]};
    }
    case MachineType::Saw:
    case MachineType::Metal:
    case MachineType::Driller:
    case MachineType::Spinner:
    case MachineType::Presser:
        return glm::vec3(0.0f);
    }
    return glm::vec3(0.0f);
}

} // namespace bw::machine_layout
