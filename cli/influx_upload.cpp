/*
 * Wraps an InfluxSink for the command line. The constructor builds the target from the URL,
 * database and credentials, and gives the sink a queue folder under the state folder (or a fresh
 * temporary one) and a reporter that prints to standard error. While the run lasts, records go in
 * through sink(), and refusal() tells whether points can be queued at all. finish() comes last: it
 * lets the sender end, reports its counts and turns them into the exit status.
 */
#include "cli/influx_upload.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "sinks/influx/influx_queue_folder.h"
#include "sinks/state_folder.h"

namespace norvane {
namespace {

// Every message of the sink and of finish() comes out here, one line each, prefixed with the
// program's name.
void Say(const std::string& text) { std::fprintf(stderr, "norvane-decode: %s\n", text.c_str()); }

// The state folder, else a folder of this run's own, said so: points still
// wait on disk while the run lasts, but the next run does not find them.
std::string QueueStateFolder()
{
    // A temporary folder is made only when StateFolder finds none.
    if (const std::optional<std::string> state = StateFolder())
        return *state;
    // TMPDIR counts only when it is an absolute path; an unset, empty or relative value falls back
    // to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/norvane-decoder-XXXXXX";
    // mkdtemp replaces the six X's in place, so on success `pattern` names the folder it made; on
    // failure a path that does not exist is handed on, with no message here.
    if (!::mkdtemp(pattern.data()))
        return "/nonexistent";
    Say("InfluxDB: no state folder (XDG_STATE_HOME or HOME is not set): points wait in " + pattern +
        ", where the next run does not look");
    return pattern;
}

}  // namespace

InfluxUpload::InfluxUpload(const TelemetryState& state, const std::string& url, const std::string& database,
                           const InfluxCredentials& credentials, bool live, std::string recordPath)
    : url_(url), database_(database), live_(live), recordPath_(std::move(recordPath))
{
    // The text ends in "to": it is the start of a sentence that names where the user and password
    // come from.
    InfluxTarget target{url, database, credentials.user, credentials.password,
                        "set --influx-user and the password (--influx-password-file, INFLUX_PASSWORD or the "
                        "service's credential influx-password) to"};
    sink_ = std::make_unique<InfluxSink>(state, std::move(target), Say,
                                         InfluxQueueFolder(QueueStateFolder(), url, database));
}

std::string InfluxUpload::refusal() const
{
    const InfluxSender& sender = sink_->sender();
    // Empty while the sender's queue is usable, else the sender's own account of why it is not.
    return sender.queueUsable() ? std::string() : sender.problem();
}

int InfluxUpload::finish(int decodeStatus)
{
    InfluxSender& sender = sink_->sender();
    // Called before counts() so that the counts are the final ones.
    sender.finish();
    const InfluxSender::Counts counts = sender.counts();
    const std::string dir = sender.queueDir();
    if (counts.notQueued > 0) {
        // `why` depends on whether the queue could be used at all.
        const std::string why = sender.queueUsable() ? "while the disk was full" : "as the queue could not be used";
        // A live run with a recording names the command that sends that file (url, database and
        // path from the constructor); a live run without one suggests --record; a run over files
        // only needs the same files given again.
        std::string how = live_ ? (recordPath_.empty()
                                       ? "a run with --record FILE keeps every frame, to send it later"
                                       : "`norvane-decode --influx-url " + url_ + " --influx-db " + database_ + " " +
                                             recordPath_ + "` sends them")
                                : "sending the same files again sends them";
        Say(std::to_string(counts.notQueued) + " records not queued " + why + "; " + how);
    }
    if (counts.damaged > 0)
        Say("InfluxDB: " + std::to_string(counts.damaged) + " damaged lines of the queue set aside in " + dir +
            "/refused, not posted");
    if (counts.refused > 0)
        Say("InfluxDB: " + std::to_string(counts.refused) + " points refused by the server, set aside in " + dir +
            "/refused");
    // Nothing lost or left waiting: the decode status stands, and the database line is said only
    // if something was written or the decode succeeded.
    if (counts.waiting == 0 && counts.notQueued == 0 && counts.refused == 0) {
        if (counts.written > 0 || decodeStatus == 0)
            Say(std::to_string(counts.written) + " records written to database \"" + database_ + "\" at " + url_);
        return decodeStatus;
    }
    Say("InfluxDB: " + std::to_string(counts.written) + " points sent" +
        (counts.waiting > 0 ? ", " + std::to_string(counts.waiting) + " wait for the next run in " + dir : ""));
    // Points wait or were lost: a run over files fails with 1, while a live run keeps
    // decodeStatus.
    return live_ ? decodeStatus : 1;
}

}  // namespace norvane
