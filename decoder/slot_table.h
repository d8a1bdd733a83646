#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace norvane {

// The open-addressing table of a hash index: `Slot`s that start out zeroed
// (all bits 0 marks a free slot), in any number. Its memory comes zeroed from
// the system and is not written again when allocated, so the pages of a large
// table are first touched where its slots are used, not all at once. A slot's
// home is found from a 32-bit hash by multiplying, so that a table can be made
// just as large as a load needs rather than the next power of two.
template <typename Slot>
class SlotTable {
public:
    // Called with the memory of a table of 2 MiB or more before it is first
    // touched; such a table is aligned to 2 MiB, so that huge pages can hold
    // it whole.
    using Hint = void (*)(void* memory, std::size_t bytes);

    SlotTable() = default;
    SlotTable(std::size_t count, Hint hint);
    ~SlotTable();
    SlotTable(SlotTable&& other) noexcept { swap(other); }
    SlotTable& operator=(SlotTable&& other) noexcept
    {
        SlotTable taken(std::move(other));
        swap(taken);
        return *this;
    }
    SlotTable(const SlotTable& other) : SlotTable(other.size_, nullptr)
    {
        if (size_ > 0)
            std::memcpy(slots_, other.slots_, bytes());
    }
    SlotTable& operator=(const SlotTable& other)
    {
        SlotTable copy(other);
        swap(copy);
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Slot* data() { return slots_; }
    Slot& operator[](std::size_t i) { return slots_[i]; }
    const Slot& operator[](std::size_t i) const { return slots_[i]; }
    // Where a slot of `hash` is looked for first, and the slot after `i`.
    std::size_t home(std::uint32_t hash) const { return static_cast<std::size_t>((std::uint64_t{hash} * size_) >> 32); }
    std::size_t next(std::size_t i) const { return i + 1 == size_ ? 0 : i + 1; }
    std::size_t bytes() const { return size_ * sizeof(Slot); }

    void swap(SlotTable& other) noexcept
    {
        std::swap(memory_, other.memory_);
        std::swap(slots_, other.slots_);
        std::swap(size_, other.size_);
    }

private:
    void* memory_ = nullptr;  // as allocated; slots_ lies within it
    Slot* slots_ = nullptr;
    std::size_t size_ = 0;
};

template <typename Slot>
SlotTable<Slot>::SlotTable(std::size_t count, Hint hint)
{
    if (count == 0)
        return;
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const std::size_t bytes = count * sizeof(Slot);
    const std::size_t alignment = bytes >= kHugePage ? kHugePage : alignof(Slot);
    // calloc rather than zeroing by hand: a large block comes from fresh
    // pages that the system has zeroed already, and is left untouched.
    memory_ = std::calloc(bytes + alignment, 1);
    if (!memory_)
        throw std::bad_alloc();
    const auto address = reinterpret_cast<std::uintptr_t>(memory_);
    slots_ = reinterpret_cast<Slot*>((address + alignment - 1) / alignment * alignment);
    size_ = count;
    if (hint && bytes >= kHugePage)
        hint(slots_, bytes);
}

template <typename Slot>
SlotTable<Slot>::~SlotTable()
{
    std::free(memory_);
}

}  // namespace norvane
