#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractListModel>

namespace norvane {

// The frame log behind List4: one line per COM beacon, never cleared.
// Lines are kept as bytes in large blocks, since a load of a million beacons
// would otherwise cost a string object (and a model signal) per line, and
// one growing buffer would briefly need twice its size. A line of the form
// "058 | 00A1..." keeps its hexadecimal digits as the bytes they spell, half
// the room, and is spelled out again when a view asks for it. Views learn of
// new lines in batches, when flush() runs.
class FrameLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FrameLogModel(QObject* parent = nullptr);

    void append(std::string_view line);
    // Announces every line appended since the last flush in one insertion.
    void flush();

    // Lines appended so far, announced or not.
    qsizetype lineCount() const { return static_cast<qsizetype>(lines_.size()); }
    std::string line(qsizetype row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Place {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t size;
        std::uint32_t prefix;  // packed lines: length of the text before the hex digits; else kPlainText
    };
    static constexpr std::uint32_t kPlainText = 0xFFFFFFFF;

    char* place(std::size_t size, Place& where);

    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t used = 0;
        std::size_t capacity = 0;
    };
    std::vector<Block> blocks_;
    std::vector<Place> lines_;
    int announced_ = 0;
};

}  // namespace norvane
