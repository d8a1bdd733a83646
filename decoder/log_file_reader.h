#pragma once

#include <string>
#include <string_view>

#include "byte_source.h"
#include "network_answer_reader.h"
#include "read_monitor.h"
#include "telemetry_state.h"
#include "timed_frames.h"
#include "decode_targets.h"

namespace norvane {

// The forms of log file that the program reads, told apart by their content
// whatever their names.
enum class LogForm { Kiss, FrameExport, NetworkAnswer };

// The form of a file from its first bytes: a JSON array is a network
// answer, lines of time and hexadecimal frame are a frame export, and
// anything else is read as KISS.
LogForm DetectLogForm(std::string_view head);

// Reads a log of any form to its end into the store, through the same stamp
// test and beacon decoder; `monitor` and the result mean what they mean to
// ReadKiss. An export or answer is decoded once all of it is read, as its
// lines are taken oldest first: a stop while its bytes are read decodes none
// of it, a failed read decodes the export's lines and the answer's items read
// in full. The monitor sees reading and decoding as the two halves of the
// source. A file that starts as an answer is read as one to its end, however
// it goes on. `skippedNote` receives the note on lines or items passed over
// ("pass.csv: 3 lines skipped, first at line 17") and on an answer cut short,
// or the empty text when there was nothing to say; the note names
// state.SourceName.
ReadResult ReadLog(TelemetryState& state, ByteSource& source, DecodeTargets targets, ReadMonitor* monitor = nullptr,
                   std::string* skippedNote = nullptr);

// The last part of a path: the name by which a file's beacons are said to be
// heard when counting each beacon once.
std::string FileNameOf(const std::string& path);

// Reads one log file of any form as ReadLog does, with the window's steps
// around it as ReadKissFile takes them; `kinds` means what it means there.
// Who heard the file's beacons, where the file does not say, is its name.
ReadResult ReadLogFile(TelemetryState& state, const std::string& path, DecodeTargets targets,
                       FileKinds kinds = FileKinds::Any, ReadMonitor* monitor = nullptr,
                       std::string* skippedNote = nullptr);

// How the file or stream at `path` starts as an input of a load: a stream
// ("-" for standard input, a FIFO, a device) is timed by arrival, a log by
// its stamps; a frame export or network answer holds frames that other
// stations received, a KISS log this station's own.
InputStart FileInputStart(const std::string& path, std::int32_t firstRecord);

// "NAME: 3 lines skipped, first at line 17" for line files, "NAME: 2 items
// skipped" for the rest; the empty text when nothing was skipped.
std::string SkippedNote(std::string_view fileName, const SkippedInput& skipped);

// The note on an answer: its skipped items as above, and the count of the
// items it gave when it ends before its closing bracket ("answer.json: ends
// early after 43 items", "answer.json: 2 items skipped, ends early after 43
// items").
std::string AnswerNote(std::string_view fileName, const AnswerRead& read);

}  // namespace norvane
