#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include "decoder/telemetry_state.h"
#include "samples/beacon_log.h"
#include "ui/main_window.h"
#include "ui/user_prompts.h"

namespace norvane::testing {

// Hands the open command a prepared answer per run and records the
// messages that would have been shown.
class ScriptedPrompts : public UserPrompts {
public:
    struct Message {
        QString text;
        QMessageBox::Icon icon;
    };

    std::deque<std::optional<QStringList>> answers;  // no value: the user cancels
    std::vector<Message> messages;
    std::function<void()> whileChoosing;             // runs inside the dialog, before it answers
    QStringList startFolders;                        // where each dialog was asked to start

    std::optional<QStringList> ChooseLogFiles(QWidget*, const QString& startFolder) override
    {
        startFolders << startFolder;
        if (whileChoosing)
            whileChoosing();
        if (answers.empty() || !answers.front()) {
            if (!answers.empty())
                answers.pop_front();
            return std::nullopt;
        }
        const QStringList paths = *answers.front();
        answers.pop_front();
        return paths;
    }
    void ShowMessage(QWidget*, const QString& text, QMessageBox::Icon icon) override
    {
        messages.push_back({text, icon});
    }
};

// Chooses the menu item `actionName` as a click does.
inline void Trigger(Form1& window, const char* actionName)
{
    QAction* action = window.findChild<QAction*>(QString::fromLatin1(actionName));
    ASSERT_NE(action, nullptr) << actionName;
    action->trigger();
}

// A menu item's caption as shown: without the '&' that marks its mnemonic.
inline QString Caption(const QAction* action) { return QString(action->text()).remove(u'&'); }

// Every item of `items` has a mnemonic, and no two share one.
inline ::testing::AssertionResult MnemonicsUnique(const QList<QAction*>& items)
{
    QList<QKeySequence> seen;
    for (const QAction* item : items) {
        const QKeySequence key = QKeySequence::mnemonic(item->text());
        if (key.isEmpty())
            return ::testing::AssertionFailure() << Caption(item).toStdString() << " has no mnemonic";
        if (seen.contains(key))
            return ::testing::AssertionFailure() << Caption(item).toStdString() << " repeats a mnemonic";
        seen << key;
    }
    return ::testing::AssertionSuccess();
}

inline QString StatusText(Form1& window)
{
    return window.findChild<QLineEdit*>(QStringLiteral("Text4"))->text();
}

// The entries of the window's file list List3, in their order.
inline QStringList List3Entries(QWidget& window)
{
    QStringList entries;
    const auto* list = window.findChild<QListWidget*>("List3");
    for (int i = 0; list && i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

// A log of `count` beacons whose Reboots field reads `tag` and whose
// Packets sent field counts 1..count, each after a stamp frame.
inline void WriteTaggedLog(const QString& path, int count, int tag)
{
    std::vector<std::uint8_t> log;
    for (int i = 1; i <= count; ++i) {
        samples::AppendKiss(log, samples::StampFrame("2017-07-11 12:30:" + std::to_string(10 + i % 50)));
        samples::BeaconContent b;
        b.reboots = static_cast<std::uint16_t>(tag);
        b.counters[1] = static_cast<std::uint16_t>(i);
        samples::AppendKiss(log, samples::BeaconFrame(b));
    }
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));
}

inline constexpr int kRebootsField = 5;
inline constexpr int kPacketsSentField = 15;

// The Reboots tag of every record in the store, in store order.
inline std::vector<int> StoreTags(const TelemetryState& state)
{
    std::vector<int> tags;
    for (int n = 1; n <= state.RecordCount; ++n)
        tags.push_back(static_cast<int>(state.record(n).Values[kRebootsField]));
    return tags;
}

// A window whose start-up looks into empty folders of its own.
struct WindowUnderTest {
    QTemporaryDir programDir;
    QTemporaryDir configDir;
    TelemetryState state;
    ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<Form1> window;

    // With `picturesDir`, the program's folder is unknown, as for an
    // installed program that may not write there, so snapshots go to
    // `picturesDir`.
    explicit WindowUnderTest(const QString& picturesDir = QString())
    {
        const StartupPlaces places = picturesDir.isEmpty()
                                         ? StartupPlaces{programDir.path(), configDir.path(), programDir.path() + "/pictures"}
                                         : StartupPlaces{QString(), configDir.path(), picturesDir};
        window = std::make_unique<Form1>(state, places);
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        window->setPrompts(std::move(scripted));
    }

    // Opens `paths` as one accepted choice.
    void Open(const QStringList& paths)
    {
        prompts->answers.push_back(paths);
        window->MenuFileOpen_Click();
    }
};

// Sets the default locale for one test and restores it afterwards.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

}  // namespace norvane::testing
