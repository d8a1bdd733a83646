// The InfluxDB user and password of a station: from the options, the
// environment or the service's credential file, and a password file that
// others could read is refused without its content ever being told.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "cli/influx_credentials.h"
#include "tests/decoder/log_fixtures.h"

namespace norvane::testing {
namespace {

// Every refusal message is searched for the first four characters of this password, to show its
// content never appears in one.
constexpr const char* kSecret = "s3cr=t pass";

std::string WriteFile(const ScratchDir& dir, const std::string& name, const std::string& text, mode_t mode)
{
    // The mode is set after writing, so each case gets exactly the mode it names; chmod is not
    // affected by the umask, and its result is not checked.
    const std::string path = dir.write(name, Text(text));
    ::chmod(path.c_str(), mode);
    return path;
}

TEST(PasswordFile, OnlyAFileOfItsOwnerWithOneLineIsRead)
{
    ScratchDir dir;
    const std::string fifo = dir.path("fifo");
    // A FIFO is made to show that a file that is not regular is refused by its type.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string secret = kSecret;
    // Any group or other permission bit is refused, even 0640 or 0602, while 0600 and 0400 are
    // accepted. A trailing LF or CR LF is stripped, but any second line, even a blank one, is
    // refused.
    const struct {
        const char* name;
        std::string path;
        std::string password;  // "" when refused
        std::string problem;   // what the refusal says after the file's name
    } cases[] = {
        {"mode 0600, a line end", WriteFile(dir, "a", secret + "\n", 0600), secret, ""},
        {"mode 0400, no line end", WriteFile(dir, "b", secret, 0400), secret, ""},
        {"a CR LF line end", WriteFile(dir, "c", secret + "\r\n", 0600), secret, ""},
        {"readable by all", WriteFile(dir, "d", secret + "\n", 0644), "", "has mode 0644"},
        {"readable by the group", WriteFile(dir, "e", secret + "\n", 0640), "", "has mode 0640"},
        {"writable by others", WriteFile(dir, "f", secret + "\n", 0602), "", "has mode 0602"},
        {"two lines", WriteFile(dir, "g", secret + "\nmore\n", 0600), "", "holds more than one line"},
        {"a blank line after it", WriteFile(dir, "h", secret + "\n\n", 0600), "", "holds more than one line"},
        {"empty", WriteFile(dir, "i", "\n", 0600), "", "is empty"},
        {"over 4 KiB", WriteFile(dir, "j", std::string(kPasswordFileLimit + 1, 'x'), 0600), "", "is longer than 4 KiB"},
        {"a FIFO", fifo, "", "is not a regular file"},
        {"a folder", dir.path(), "", "is not a regular file"},
        {"missing", dir.path("missing"), "", "cannot be read: No such file or directory"},
    };
    for (const auto& c : cases) {
        const PasswordFileRead read = ReadPasswordFile(c.path);
        EXPECT_EQ(read.password, c.password) << c.name;
        if (c.problem.empty()) {
            EXPECT_EQ(read.problem, "") << c.name;
        } else {
            // rfind at position 0 checks that the problem starts with the quoted path and the
            // reason. Text after that, such as the system's error message, is allowed.
            EXPECT_EQ(read.problem.rfind("password file '" + c.path + "' " + c.problem, 0), 0u)
                << c.name << ": " << read.problem;
            // Checked on every refusal, including those over the mode, whose files hold the real
            // password.
            EXPECT_EQ(read.problem.find("s3cr"), std::string::npos) << c.name << ": the password is never told";
        }
    }
}

// A test's own environment, looked up as the process's would be.
const std::map<std::string, std::string>* environment = nullptr;
// Answers from the map that `environment` points at, giving nullptr for a name not in it;
// `environment` must point at a map before any call.
const char* Lookup(const char* name)
{
    const auto found = environment->find(name);
    return found == environment->end() ? nullptr : found->second.c_str();
}

// The options win over the environment, the environment over the service's
// credential; a missing credential is no password, a refused one a problem.
TEST(InfluxCredentials, TheOptionsTheEnvironmentThenTheServicesCredential)
{
    ScratchDir dir;
    ScratchDir service;
    const std::string option = WriteFile(dir, "option", "from-option\n", 0600);
    WriteFile(service, "influx-password", "from-service\n", 0400);
    ScratchDir shared;
    WriteFile(shared, "influx-password", "from-service\n", 0440);
    ScratchDir bad;
    WriteFile(bad, "influx-password", "from-service\n", 0644);
    ScratchDir none;
    // The shared cases show that a group-readable 0440 credential in the service's directory is
    // accepted, while the same mode on a password file named in the options is refused.
    const struct {
        const char* name;
        std::string user;
        std::string passwordFile;
        std::map<std::string, std::string> env;
        InfluxCredentials expected;
        const char* problem;
    } cases[] = {
        {"nothing", "", "", {}, {"", ""}, ""},
        {"the environment", "", "", {{"INFLUX_USERNAME", "env"}, {"INFLUX_PASSWORD", "from-env"}}, {"env", "from-env"}, ""},
        {"the options win", "station", option, {{"INFLUX_USERNAME", "env"}, {"INFLUX_PASSWORD", "from-env"},
                                                {"CREDENTIALS_DIRECTORY", service.path()}},
         {"station", "from-option"}, ""},
        {"the environment wins over the service", "", "",
         {{"INFLUX_PASSWORD", "from-env"}, {"CREDENTIALS_DIRECTORY", service.path()}}, {"", "from-env"}, ""},
        {"the service's credential", "station", "", {{"CREDENTIALS_DIRECTORY", service.path()}},
         {"station", "from-service"}, ""},
        {"a service without the credential", "", "", {{"CREDENTIALS_DIRECTORY", none.path()}}, {"", ""}, ""},
        {"a credential shared with the service's group", "", "", {{"CREDENTIALS_DIRECTORY", shared.path()}},
         {"", "from-service"}, ""},
        {"a password file shared with a group", "", WriteFile(dir, "grouped", "x\n", 0440), {}, {"", ""},
         "has mode 0440"},
        {"a credential others can read", "", "", {{"CREDENTIALS_DIRECTORY", bad.path()}}, {"", ""}, "has mode 0644"},
        {"a missing password file", "", dir.path("gone"), {{"INFLUX_PASSWORD", "from-env"}}, {"", ""},
         "cannot be read"},
    };
    for (const auto& c : cases) {
        // Points the lookup at this case's map. It is reset to nullptr after the loop, so no later
        // lookup reaches a map that is gone.
        environment = &c.env;
        const InfluxCredentialsRead read = ReadInfluxCredentials(c.user, c.passwordFile, Lookup);
        EXPECT_EQ(read.credentials.user, c.expected.user) << c.name;
        EXPECT_EQ(read.credentials.password, c.expected.password) << c.name;
        // passwordFrom names where the password came from, and must be empty exactly when no
        // password was found.
        EXPECT_EQ(read.passwordFrom.empty(), c.expected.password.empty()) << c.name << ": " << read.passwordFrom;
        // An empty expected problem means none may be reported; otherwise the expected text need
        // only appear somewhere in the message.
        if (*c.problem == '\0')
            EXPECT_EQ(read.problem, "") << c.name;
        else
            EXPECT_NE(read.problem.find(c.problem), std::string::npos) << c.name << ": " << read.problem;
    }
    environment = nullptr;
}

}  // namespace
}  // namespace norvane::testing
