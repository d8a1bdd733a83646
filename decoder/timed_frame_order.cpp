#include "timed_frame_order.h"

#include <algorithm>
#include <iterator>

namespace norvane {
namespace {

bool Older(const TimedFrame& a, const TimedFrame& b) { return a.seconds < b.seconds; }

// How many of the first `k` frames of the stable merge of `a` and `b` come
// from `a` (on equal times, `a` goes first): found by halving, so that a long
// merge can be cut into pieces that are merged one by one.
std::size_t FromFirst(const TimedFrame* a, std::size_t aSize, const TimedFrame* b, std::size_t bSize, std::size_t k)
{
    std::size_t low = k > bSize ? k - bSize : 0;
    std::size_t high = std::min(k, aSize);
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        // Too few from `a` while the last one taken from `b` is not older than
        // the next of `a`.
        if (k - mid > 0 && !Older(b[k - mid - 1], a[mid]))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

}  // namespace

bool SortOldestFirst(std::vector<TimedFrame>& frames, const KeepDecoding& keepDecoding)
{
    if (std::is_sorted(frames.begin(), frames.end(), Older))
        return true;
    if (std::is_sorted(frames.rbegin(), frames.rend(), Older)) {
        // Newest first: reversed, then each run of one time back in its order.
        std::reverse(frames.begin(), frames.end());
        for (auto run = frames.begin(); run != frames.end();) {
            const auto end =
                std::find_if(run, frames.end(), [&](const TimedFrame& f) { return f.seconds != run->seconds; });
            std::reverse(run, end);
            run = end;
        }
        return true;
    }

    // Blocks sorted one by one, then merged in pairs, pass after pass, into a
    // second array and back; a long merge is done in pieces of a block's
    // length, and the second array fills (and takes its memory) a piece at a
    // time.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    const std::size_t size = frames.size();
    const auto goOn = [&] { return !keepDecoding || keepDecoding(0, size); };
    for (std::size_t start = 0; start < size; start += kBlock) {
        if (!goOn())
            return false;
        std::stable_sort(frames.begin() + static_cast<std::ptrdiff_t>(start),
                         frames.begin() + static_cast<std::ptrdiff_t>(std::min(size, start + kBlock)), Older);
    }
    std::vector<TimedFrame> other;
    other.reserve(size);
    std::vector<TimedFrame>* from = &frames;
    std::vector<TimedFrame>* to = &other;
    for (std::size_t width = kBlock; width < size; width *= 2) {
        to->clear();
        for (std::size_t start = 0; start < size; start += 2 * width) {
            const TimedFrame* a = from->data() + start;
            const std::size_t aSize = std::min(width, size - start);
            const TimedFrame* b = a + aSize;
            const std::size_t bSize = std::min(width, size - start - aSize);
            std::size_t takenA = 0;
            for (std::size_t done = 0; done < aSize + bSize;) {
                if (!goOn())
                    return false;
                const std::size_t next = std::min(aSize + bSize, done + kBlock);
                const std::size_t nextA = FromFirst(a, aSize, b, bSize, next);
                std::merge(a + takenA, a + nextA, b + (done - takenA), b + (next - nextA), std::back_inserter(*to),
                           Older);
                done = next;
                takenA = nextA;
            }
        }
        std::swap(from, to);
    }
    if (from != &frames)
        frames.swap(other);
    return true;
}

}  // namespace norvane
