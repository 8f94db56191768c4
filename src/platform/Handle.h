#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace bw::platform {

/// Base of everything a handle can name: game objects, transforms and components.
/// Each live object owns a slot in the engine's object table; destroying it bumps the slot's
/// generation, so every handle to it reads as gone at once while the memory stays valid until the
/// end of the frame.
class EngineObject {
public:
    EngineObject();
    virtual ~EngineObject();
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;

    /// True until destroy() has been called on this object (or on an object above it).
    bool alive() const;
    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }

protected:
    friend class World;
    /// Makes every handle to this object read as gone. Called by the engine on destroy.
    void invalidateHandles();

private:
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

namespace detail {
struct ObjectSlot {
    EngineObject* object = nullptr;
    std::uint32_t generation = 1;
};
/// The object table: slot -> (object, generation). One per process; the engine is single-threaded.
/// `objectSlots` is the table's storage (re-pointed when it grows; slot 0, the null handle, to begin
/// with), so that a look-up is two loads wherever a handle is read.
inline ObjectSlot nullObjectSlot[1];
inline ObjectSlot* objectSlots = nullObjectSlot;
inline std::size_t objectSlotCount = 1;
[[noreturn]] void badObjectSlot(std::uint32_t slot);

inline EngineObject* lookupObject(std::uint32_t slot, std::uint32_t generation) {
    if (slot >= objectSlotCount) badObjectSlot(slot);
    const ObjectSlot& s = objectSlots[slot];
    return s.generation == generation ? s.object : nullptr;
}
} // namespace detail

inline bool EngineObject::alive() const {
    const detail::ObjectSlot& s = detail::objectSlots[slot_];
    return s.object == this && s.generation == generation_;
}

/// A non-owning, generational reference to an engine object. `exists()` reads false once the object is
/// destroyed; the handle never dangles. A pointer taken from `get()` is valid for the current call only.
template <class T> class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const T* object) {
        if (object != nullptr && object->alive()) {
            slot_ = object->slot();
            generation_ = object->generation();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Handle(const Handle<U>& other) : Handle(static_cast<const T*>(other.get())) {}

    T* get() const {
        if (slot_ == 0) return nullptr;
        return static_cast<T*>(detail::lookupObject(slot_, generation_));
    }
    bool exists() const { return get() != nullptr; }
    explicit operator bool() const { return exists(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    bool operator==(const Handle& other) const { return slot_ == other.slot_ && generation_ == other.generation_; }
    bool operator==(const T* other) const { return get() == other; }
    void reset() { slot_ = generation_ = 0; }
    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }

private:
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

} // namespace bw::platform

template <class T> struct std::hash<bw::platform::Handle<T>> {
    std::size_t operator()(const bw::platform::Handle<T>& h) const noexcept {
        return (std::size_t(h.slot()) << 32) ^ h.generation();
    }
};
