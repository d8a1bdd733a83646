#include "frame_log_model.h"

#include <algorithm>
#include <limits>

namespace norvane {
namespace {

// Past this many pending lines a flush happens on its own, so a view that
// is shown during a long load still sees the log grow.
constexpr qsizetype kBatch = 65536;
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

}  // namespace

FrameLogModel::FrameLogModel(QObject* parent) : QAbstractListModel(parent) {}

void FrameLogModel::append(std::string_view line)
{
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < line.size()) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kBlockSize, line.size()));
    }
    std::vector<char>& block = blocks_.back();
    lines_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size()),
                      static_cast<std::uint32_t>(line.size())});
    block.insert(block.end(), line.begin(), line.end());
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

std::string_view FrameLogModel::line(qsizetype row) const
{
    if (row < 0 || row >= lineCount())
        return {};
    const Place& place = lines_[static_cast<std::size_t>(row)];
    return {blocks_[place.block].data() + place.offset, place.size};
}

int FrameLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : announced_; }

QVariant FrameLogModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= announced_)
        return {};
    const std::string_view text = line(index.row());
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace norvane
