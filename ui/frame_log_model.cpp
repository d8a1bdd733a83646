#include "frame_log_model.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace norvane {
namespace {

// Past this many pending lines a flush happens on its own, so a view that
// is shown during a long load still sees the log grow.
constexpr qsizetype kBatch = 65536;
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::string_view kSeparator = " | ";

// kHexValue[c] is the value of an upper-case hexadecimal digit, else -1
// (lower-case digits would not spell out the same again).
constexpr auto kHexValue = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 16; ++i)
        table[static_cast<unsigned char>(kHexDigits[i])] = static_cast<std::int8_t>(i);
    return table;
}();

// Where the hex digits of a "<digits> | <hex pairs>" line begin, or 0 when
// the line has another form.
std::size_t HexStart(std::string_view line)
{
    const std::size_t digits = line.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos || line.substr(digits, kSeparator.size()) != kSeparator)
        return 0;
    const std::size_t start = digits + kSeparator.size();
    const std::size_t hexSize = line.size() - start;
    return hexSize > 0 && hexSize % 2 == 0 ? start : 0;
}

// Writes the bytes that hex pairs spell; false when a character is no digit.
bool Unhex(std::string_view hex, char* out)
{
    const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
    int bad = 0;
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        const int high = kHexValue[in[2 * i]];
        const int low = kHexValue[in[2 * i + 1]];
        bad |= high | low;
        out[i] = static_cast<char>((high & 0xF) << 4 | (low & 0xF));
    }
    return bad >= 0;
}

}  // namespace

FrameLogModel::FrameLogModel(QObject* parent) : QAbstractListModel(parent) {}

char* FrameLogModel::place(std::size_t size, Place& where)
{
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < size) {
        const std::size_t capacity = std::max(kBlockSize, size);
        blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), 0, capacity});
    }
    Block& block = blocks_.back();
    where.block = static_cast<std::uint32_t>(blocks_.size() - 1);
    where.offset = static_cast<std::uint32_t>(block.used);
    where.size = static_cast<std::uint32_t>(size);
    block.used += size;
    return block.bytes.get() + where.offset;
}

void FrameLogModel::append(std::string_view line)
{
    Place where{};
    const std::size_t start = HexStart(line);
    const std::size_t packedSize = start + (line.size() - start) / 2;
    char* out = start ? place(packedSize, where) : nullptr;
    if (out && Unhex(line.substr(start), out + start)) {
        std::memcpy(out, line.data(), start);
        where.prefix = static_cast<std::uint32_t>(start);
    } else {
        if (out)  // not hex after all: give the room back, it is the block's last
            blocks_.back().used -= packedSize;
        out = place(line.size(), where);
        std::memcpy(out, line.data(), line.size());
        where.prefix = kPlainText;
    }
    lines_.push_back(where);
    if (lineCount() - announced_ >= kBatch)
        flush();
}

void FrameLogModel::flush()
{
    // A view counts rows in int.
    const qsizetype target = std::min<qsizetype>(lineCount(), std::numeric_limits<int>::max());
    if (target <= announced_)
        return;
    beginInsertRows(QModelIndex(), announced_, static_cast<int>(target - 1));
    announced_ = static_cast<int>(target);
    endInsertRows();
}

std::string FrameLogModel::line(qsizetype row) const
{
    if (row < 0 || row >= lineCount())
        return {};
    const Place& where = lines_[static_cast<std::size_t>(row)];
    const char* stored = blocks_[where.block].bytes.get() + where.offset;
    if (where.prefix == kPlainText)
        return {stored, where.size};
    std::string text(stored, where.prefix);
    text.reserve(where.prefix + 2 * (where.size - where.prefix));
    for (std::size_t i = where.prefix; i < where.size; ++i) {
        const auto b = static_cast<unsigned char>(stored[i]);
        text += kHexDigits[b >> 4];
        text += kHexDigits[b & 0xF];
    }
    return text;
}

int FrameLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : announced_; }

QVariant FrameLogModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= announced_)
        return {};
    const std::string text = line(index.row());
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace norvane
