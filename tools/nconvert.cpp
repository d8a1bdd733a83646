// The image converter that the window's snapshot starts:
//   nconvert -out png [-transpcolor R G B] [-colors N] [-quiet] [-D] FILE
// writes FILE as a PNG beside it (same name, extension png) with the colour
// R G B transparent and at most N colours in its palette; -D deletes FILE once
// the PNG is written. Exits non-zero on any error.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include "output/output_paths.h"

namespace {

// The usage text is printed after every failure whose exit code is 2, that is, after each mistake
// on the command line.
constexpr const char* kUsage =
    "usage: nconvert -out png [-transpcolor R G B] [-colors N] [-quiet] [-D] FILE\n"
    "Writes FILE as a PNG beside it, with the colour R G B transparent and at most\n"
    "N colours (2..256, default 256); -D deletes FILE afterwards.\n";

// Parsed command line. An empty `transparent` leaves every colour opaque, and `colors` stays
// within 2..256 because ParseInt checks it.
struct Options {
    std::optional<QRgb> transparent;
    int colors = 256;
    bool quiet = false;
    bool deleteSource = false;
    std::string file;
};

// Exit code 2 marks a command-line mistake, which makes main append the usage text. Code 1, the
// default, is used for errors while converting.
struct Failure {
    std::string message;
    int exitCode = 1;
};

// Accepts only when stoi used the whole text and the value lies in [low, high]. For example, "12x"
// fails because used is 2 while the length is 3. Text with no digits, or too large for an int,
// makes stoi throw, and that also counts as failure.
bool ParseInt(const char* text, int low, int high, int& value)
{
    try {
        std::size_t used = 0;
        const int parsed = std::stoi(text, &used, 10);
        if (used != std::char_traits<char>::length(text) || parsed < low || parsed > high)
            return false;
        value = parsed;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<Failure> ParseOptions(int argc, char** argv, Options& options)
{
    bool outGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Tells whether `count` more arguments follow position i. For example, with i = 1 and argc
        // = 3, needs(1) is true, since 2 < 3.
        const auto needs = [&](int count) { return i + count < argc; };
        if (arg == "-out") {
            if (!needs(1))
                return Failure{"-out needs a format", 2};
            if (std::string(argv[++i]) != "png")
                return Failure{"unsupported output format '" + std::string(argv[i]) + "' (only png)", 2};
            outGiven = true;
        } else if (arg == "-transpcolor") {
            int rgb[3];
            if (!needs(3))
                return Failure{"-transpcolor needs three values 0..255", 2};
            // Each value is consumed in turn. The first one out of 0..255 stops the loop and
            // returns the failure.
            for (int& c : rgb)
                if (!ParseInt(argv[++i], 0, 255, c))
                    return Failure{"-transpcolor needs three values 0..255", 2};
            options.transparent = qRgb(rgb[0], rgb[1], rgb[2]);
        } else if (arg == "-colors") {
            if (!needs(1) || !ParseInt(argv[++i], 2, 256, options.colors))
                return Failure{"-colors needs a number 2..256", 2};
        } else if (arg == "-quiet") {
            options.quiet = true;
        } else if (arg == "-D") {
            options.deleteSource = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Failure{"unknown option '" + arg + "'", 2};
        } else if (!options.file.empty()) {
            return Failure{"more than one input file", 2};
        } else {
            options.file = arg;
        }
    }
    if (!outGiven)
        return Failure{"-out png is required", 2};
    if (options.file.empty())
        return Failure{"no input file", 2};
    return std::nullopt;
}

// Median cut over the distinct colours, weighted by how often each occurs:
// the box with the widest spread is split at its median until there are
// `budget` boxes; each box becomes the mean of its colours.
std::vector<QRgb> MedianCutPalette(const std::unordered_map<QRgb, int>& histogram, int budget)
{
    struct Entry {
        QRgb color;
        int count;
    };
    struct Box {
        std::vector<Entry> entries;
        int widestChannel = 0;
        int spread = 0;
        void measure()
        {
            // Starting at -1 means a box whose channels all have zero spread still selects channel
            // 0 and gets spread 0.
            spread = -1;
            for (int channel = 0; channel < 3; ++channel) {
                int low = 255, high = 0;
                for (const Entry& e : entries) {
                    // Channel 0 is red (shift 16), 1 is green (shift 8) and 2 is blue (shift 0),
                    // matching the qRgb layout.
                    const int v = (e.color >> (16 - 8 * channel)) & 0xFF;
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
                if (high - low > spread) {
                    spread = high - low;
                    widestChannel = channel;
                }
            }
        }
    };

    std::vector<Box> boxes(1);
    for (const auto& [color, count] : histogram)
        boxes[0].entries.push_back({color, count});
    // With no opaque colours, for example when every pixel is the transparent colour, no palette
    // entries are made.
    if (boxes[0].entries.empty())
        return {};
    boxes[0].measure();

    while (static_cast<int>(boxes.size()) < budget) {
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.spread < b.spread;
        });
        if (widest->entries.size() < 2)
            break;  // every colour has a palette entry of its own
        // The box is sorted by its widest channel, so the cut below divides it along that channel.
        const int shift = 16 - 8 * widest->widestChannel;
        std::sort(widest->entries.begin(), widest->entries.end(), [shift](const Entry& a, const Entry& b) {
            return ((a.color >> shift) & 0xFF) < ((b.color >> shift) & 0xFF);
        });
        long long total = 0;
        for (const Entry& e : widest->entries)
            total += e.count;
        long long running = 0;
        // The cut is the first index at which the weight before it reaches half the total. It is
        // kept between 1 and size-1, so both halves are non-empty. For counts 5,1,1 (total 7), cut
        // 1 gives running 5 and 10 ≥ 7, so the cut is 1. For counts 1,1,6, the cut stops at 2, and
        // the upper box holds only the colour with count 6.
        std::size_t cut = 1;
        for (; cut < widest->entries.size() - 1; ++cut) {
            running += widest->entries[cut - 1].count;
            if (2 * running >= total)
                break;
        }
        Box upper;
        upper.entries.assign(widest->entries.begin() + static_cast<std::ptrdiff_t>(cut), widest->entries.end());
        widest->entries.resize(cut);
        widest->measure();
        upper.measure();
        boxes.push_back(std::move(upper));
    }

    std::vector<QRgb> palette;
    for (const Box& box : boxes) {
        long long r = 0, g = 0, b = 0, n = 0;
        for (const Entry& e : box.entries) {
            r += static_cast<long long>(qRed(e.color)) * e.count;
            g += static_cast<long long>(qGreen(e.color)) * e.count;
            b += static_cast<long long>(qBlue(e.color)) * e.count;
            n += e.count;
        }
        // This is the weighted mean rounded to nearest. For red values 10 and 11, each with count
        // 1, r = 21 and n = 2, so (21+1)/2 = 11. n is never 0 because every box has at least one
        // entry with a count of at least 1.
        palette.push_back(qRgb(static_cast<int>((r + n / 2) / n), static_cast<int>((g + n / 2) / n),
                               static_cast<int>((b + n / 2) / n)));
    }
    return palette;
}

// Finds the smallest squared RGB distance from `first` onwards, so an opaque pixel never maps to
// the transparent entry 0. On a tie, the lower index wins.
int Nearest(const std::vector<QRgb>& palette, QRgb color, std::size_t first)
{
    int best = static_cast<int>(first);
    int bestDistance = 1 << 30;
    for (std::size_t i = first; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(color);
        const int dg = qGreen(palette[i]) - qGreen(color);
        const int db = qBlue(palette[i]) - qBlue(color);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The picture with at most `colors` palette entries; the transparent colour,
// when the picture holds it, takes entry 0 with alpha 0.
QImage Reduce(const QImage& source, std::optional<QRgb> transparent, int colors)
{
    // RGB32 ignores alpha. OR-ing in 0xFF000000 below makes colour comparisons depend on RGB
    // alone.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    std::unordered_map<QRgb, int> histogram;
    bool hasTransparent = false;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb color = line[x] | 0xFF000000u;
            // The transparent colour is kept out of the histogram, so it takes no median-cut slot.
            if (transparent && color == (*transparent | 0xFF000000u))
                hasTransparent = true;
            else
                ++histogram[color];
        }
    }

    std::vector<QRgb> palette;
    // Clearing the alpha byte makes entry 0 fully transparent in the written PNG.
    if (hasTransparent)
        palette.push_back(*transparent & 0x00FFFFFFu);
    const std::size_t firstOpaque = palette.size();
    // The transparent entry takes one slot from the budget. With -colors 256 and the colour
    // present, 255 opaque entries remain. Since colors is at least 2, the budget stays at least 1.
    for (QRgb color : MedianCutPalette(histogram, colors - static_cast<int>(firstOpaque)))
        palette.push_back(color);

    // Caches the nearest entry for each distinct colour, so the palette search runs once per
    // colour rather than once per pixel.
    std::unordered_map<QRgb, int> index;
    QImage reduced(rgb.size(), QImage::Format_Indexed8);
    reduced.setColorTable(QList<QRgb>(palette.begin(), palette.end()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = reduced.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb color = in[x] | 0xFF000000u;
            if (hasTransparent && color == (*transparent | 0xFF000000u)) {
                out[x] = 0;
                continue;
            }
            auto found = index.find(color);
            if (found == index.end())
                found = index.emplace(color, Nearest(palette, color, firstOpaque)).first;
            out[x] = static_cast<uchar>(found->second);
        }
    }
    return reduced;
}

std::optional<Failure> Convert(const Options& options)
{
    const QString input = QFile::decodeName(QByteArray::fromStdString(options.file));
    const std::string pngName = norvane::WithExtension(options.file, ".png");
    const QString output = QFile::decodeName(QByteArray::fromStdString(pngName));
    // Stops the PNG from being written over the input it is read from.
    if (pngName == options.file)
        return Failure{"'" + options.file + "' is already named as the PNG would be"};

    QImage image;
    if (!image.load(input))
        return Failure{"cannot read the picture '" + options.file + "'"};
    // The PNG is saved before -D deletes the source, so a failed write leaves the input in place.
    if (!Reduce(image, options.transparent, options.colors).save(output, "PNG"))
        return Failure{"cannot write '" + pngName + "'"};
    if (options.deleteSource && !QFile::remove(input))
        return Failure{"cannot delete '" + options.file + "'"};
    if (!options.quiet)
        std::printf("%s -> %s\n", options.file.c_str(), pngName.c_str());
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    std::optional<Failure> failure = ParseOptions(argc, argv, options);
    if (!failure)
        failure = Convert(options);
    if (!failure)
        return 0;
    // -quiet is looked for in the raw arguments because ParseOptions may fail before it reaches
    // that option. With -quiet anywhere, even parse errors are silent.
    const bool quiet = std::any_of(argv + 1, argv + argc, [](const char* a) { return std::string(a) == "-quiet"; });
    if (!quiet)
        std::fprintf(stderr, "nconvert: %s\n%s", failure->message.c_str(), failure->exitCode == 2 ? kUsage : "");
    return failure->exitCode;
}
