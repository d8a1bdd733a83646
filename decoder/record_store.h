#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace norvane {

// A growing table of records in large fixed blocks: appending never moves or
// copies earlier records and allocates once per block, not once per record.
// Fresh memory is costly to touch a page at a time, so the owner may pass a
// hint that is called for every new block before it is first written (on
// Linux, to ask for huge pages); without one the blocks are plain memory.
template <typename Record>
class RecordStore {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
    static constexpr std::size_t kBlock = kBlockBytes / sizeof(Record);
    using BlockHint = std::function<void(void* block, std::size_t bytes)>;

    RecordStore() = default;
    ~RecordStore() { release(); }
    RecordStore(RecordStore&& other) noexcept { swap(other); }
    RecordStore& operator=(RecordStore&& other) noexcept
    {
        RecordStore taken(std::move(other));
        swap(taken);
        return *this;
    }
    RecordStore(const RecordStore& other) : hint_(other.hint_)
    {
        for (const Record& record : other)
            push_back(record);
    }
    RecordStore& operator=(const RecordStore& other)
    {
        RecordStore copy(other);
        swap(copy);
        return *this;
    }

    void setBlockHint(BlockHint hint) { hint_ = std::move(hint); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    Record& operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
    const Record& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }

    Record& emplace_back()
    {
        if (size_ == blocks_.size() * kBlock)
            blocks_.push_back(NewBlock());
        // Records are built one by one as they are appended, so a block costs
        // no more than the records that it holds.
        Record* record = ::new (static_cast<void*>(&blocks_[size_ / kBlock][size_ % kBlock])) Record();
        ++size_;
        return *record;
    }

    void push_back(const Record& record) { emplace_back() = record; }

    // Grows with default records, or drops the last ones.
    void resize(std::size_t count)
    {
        while (size_ < count)
            emplace_back();
        while (size_ > count)
            std::destroy_at(&(*this)[--size_]);
    }

    void swap(RecordStore& other) noexcept
    {
        blocks_.swap(other.blocks_);
        std::swap(size_, other.size_);
        hint_.swap(other.hint_);
    }

    template <typename Self, typename Ref>
    class Cursor {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = Record;
        Cursor() = default;
        Cursor(Self* store, std::size_t i) : store_(store), i_(i) {}
        Ref operator*() const { return (*store_)[i_]; }
        auto* operator->() const { return &(*store_)[i_]; }
        Cursor& operator++()
        {
            ++i_;
            return *this;
        }
        Cursor operator++(int)
        {
            Cursor before = *this;
            ++i_;
            return before;
        }
        bool operator==(const Cursor& other) const { return i_ == other.i_; }

    private:
        Self* store_ = nullptr;
        std::size_t i_ = 0;
    };
    using iterator = Cursor<RecordStore, Record&>;
    using const_iterator = Cursor<const RecordStore, const Record&>;

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    Record* NewBlock() const
    {
        // Aligned to its own size, so that a block can sit in one huge page.
        void* memory = std::aligned_alloc(kBlockBytes, kBlockBytes);
        if (!memory)
            throw std::bad_alloc();
        if (hint_)
            hint_(memory, kBlockBytes);
        return static_cast<Record*>(memory);
    }

    void release()
    {
        resize(0);
        for (Record* block : blocks_)
            std::free(block);
        blocks_.clear();
    }

    std::vector<Record*> blocks_;
    std::size_t size_ = 0;
    BlockHint hint_;
};

}  // namespace norvane
