// kvtool camera against kvsim as a process (127.0.0.20 to .24): the Kovra
// camera created through the registry, its parameters read, set and pushed,
// its model identified over the console.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "KvToolKvsim.h"
#include "SimChildProcess.h"

namespace {

// Standard output and standard error together, in their order.
std::string Camera(const std::string& address, const std::vector<std::string>& words, int& status) {
    // $0 becomes KVTOOL_PATH and $@ the remaining words. exec makes the status kvtool's own, and
    // 2>&1 merges standard error into the same stream in order.
    std::vector<std::string> argv = {
        "sh", "-c", "exec \"$0\" \"$@\" 2>&1", KVTOOL_PATH, "--address", address, "camera"};
    argv.insert(argv.end(), words.begin(), words.end());
    return SimRunProgram(argv, status);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(KvtoolCamera, ListsGetsAndSetsThroughThePush) {
    Kvsim sim("127.0.0.20", {"--model", "VKR-T2"});
    int status = -1;
    std::string out = Camera("127.0.0.20", {"--type", "VKR-T2", "list"}, status);
    EXPECT_EQ(status, 0) << out;
    // Rows are matched with their surrounding newlines, so the whole row must match, including the
    // range and type columns.
    EXPECT_TRUE(Has(out, "\nShutter Time = 620  [620 .. 655350]  int64\n")) << out;
    EXPECT_TRUE(Has(out, "\nCamera Name = VKR-T2-GE-1M  text read-only\n")) << out;
    EXPECT_TRUE(Has(out, "\nConversion Flags = 0  [0 .. 4294967295]  int64 read-only\n")) << out;
    // Only the label is checked for this row, not its value.
    EXPECT_TRUE(Has(out, "\nKovra Test Point = ")) << "the last row";

    out = Camera("127.0.0.20", {"--type", "VKR-T2", "set", "Trigger Duration", "17"}, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "Result 0 (Success)\nTrigger Duration = 17\n")) << out;
    // The camera holds it: its own working settings, and a new object reads it back.
    out = SimRunProgram({KVTOOL_PATH, "--address", "127.0.0.20", "console", "gws"}, status);
    EXPECT_TRUE(Has(out, "td 17")) << out;
    out = Camera("127.0.0.20", {"--type", "VKR-T2", "get", "Trigger Duration"}, status);
    EXPECT_EQ(status, 0);
    // get prints the bare value and nothing else.
    EXPECT_EQ(out, "17\n");

    // Clear above set: the camera refuses, the object puts both back.
    out =
        Camera("127.0.0.20", {"--type", "VKR-T2", "set", "Temperature Alarm Clear", "90"}, status);
    // The camera refuses with result 17, its reply "stt 80 90" is shown, and the parameter is put
    // back to 75 with exit status 1.
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(Has(out, "Result 17 (")) << out;
    EXPECT_TRUE(Has(out, "Camera: stt 80 90")) << out;
    EXPECT_TRUE(Has(out, "Error")) << out;
    EXPECT_TRUE(Has(out, "Temperature Alarm Clear = 75\n")) << out;
    out = SimRunProgram({KVTOOL_PATH, "--address", "127.0.0.20", "console", "gws"}, status);
    // A refused push leaves the value set by the earlier push in place on the camera.
    EXPECT_TRUE(Has(out, "td 17")) << "the earlier setting stays: " << out;
    out = Camera("127.0.0.20", {"--type", "VKR-T2", "get", "Temperature Alarm Clear"}, status);
    EXPECT_EQ(out, "75\n");

    // Changed on the camera's own console, seen by the read-back.
    SimRunProgram({KVTOOL_PATH, "--address", "127.0.0.20", "console", "std", "42"}, status);
    out = Camera("127.0.0.20", {"--type", "VKR-T2", "read-back"}, status);
    EXPECT_EQ(status, 0) << out;
    // The read-back reports the value changed on the console, with the range [1 .. 255].
    EXPECT_TRUE(Has(out, "\nTrigger Duration = 42  [1 .. 255]  int64\n")) << out;
}

TEST(KvtoolCamera, RefusesWhatTheObjectCannotHoldBeforeTheCameraSeesIt) {
    Kvsim sim("127.0.0.21");
    struct Case {
        std::vector<std::string> m_Words;
        std::string m_sError;
    };
    // Each case must fail with status 1 and its message before anything reaches the camera, which
    // the missing "Result" line shows. The --type name is case-sensitive, so "vkr-q1" is unknown.
    const Case cases[] = {
        {{"--type", "VKR-ZZ", "list"}, "Unknown camera type VKR-ZZ (known: VKR-T1, VKR-S1"},
        {{"--type", "vkr-q1", "list"}, "Unknown camera type vkr-q1"},
        {{"--type"}, "--type needs a model name"},
        {{"--type", "VKR-Q1"}, "camera needs a command"},
        {{"fly"}, "unknown camera command fly"},
        {{"get"}, "camera get takes 1 argument(s)"},
        {{"--type", "VKR-Q1", "get", "Wobble"}, "The camera has no parameter \"Wobble\""},
        {{"--type", "VKR-Q1", "set", "Shutter Time", "1"}, "out of range"},
        {{"--type", "VKR-Q1", "set", "Shutter Time", "fast"}, "Cannot set \"Shutter Time\""},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string out = Camera("127.0.0.21", c.m_Words, status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_TRUE(Has(out, c.m_sError)) << out;
        EXPECT_FALSE(Has(out, "Result")) << "nothing pushed: " << out;
    }
}

TEST(KvtoolCamera, IdentifiesTheModelOverTheConsole) {
    struct Case {
        std::vector<std::string> m_Sim;
        std::string m_sModel;
        std::string m_sName;
    };
    const Case cases[] = {
        {{}, "VKR-Q1", "VKR-Q1-GE-1M"},
        {{"--model", "VKR-S1", "--color"}, "VKR-S1", "VKR-S1-GE-1C"},
        {{"--model", "vkr-r4"}, "VKR-R4", "VKR-R4-GE-1M"},
    };
    for (const Case& c : cases) {
        // A new simulator on the same address for each case. With no --type, the camera command
        // identifies the model over the console and prints that line before the value; the
        // simulator's default model is VKR-Q1.
        Kvsim sim("127.0.0.22", c.m_Sim);
        int status = -1;
        const std::string out = Camera("127.0.0.22", {"get", "Camera Name"}, status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, "Identified camera model " + c.m_sModel + "\n" + c.m_sName + "\n");
    }

    // A plain GigE Vision camera has no Kovra console behind it.
    Kvsim plain("127.0.0.22", {"--gige"});
    int status = -1;
    const std::string out = Camera("127.0.0.22", {"list"}, status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(Has(out, "kvtool: ")) << out;
    EXPECT_FALSE(Has(out, "Identified")) << out;
}

TEST(KvtoolCamera, TerminalSendsEachLineAndPrintsTheReply) {
    Kvsim sim("127.0.0.23", {"--model", "VKR-R2"});
    int status = -1;
    // Four lines are piped into the terminal. Each reply comes back with its CRLF line ends and
    // ":" prompt, "std 300" is refused, and "std 12" lands, as gws shows with "td 12".
    const std::string out =
        SimRunProgram({"sh", "-c",
                       std::string("printf 'gmn\\nstd 300\\nstd 12\\ngws\\n' | ") + KVTOOL_PATH +
                           " --address 127.0.0.23 camera --type VKR-R2 terminal"},
                      status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "gmn\r\n\r\nVKR-R2-GE-1M\r\n\r\n:")) << out;
    EXPECT_TRUE(Has(out, "std 300\r\n\r\nError")) << "refusals are passed through: " << out;
    EXPECT_TRUE(Has(out, "td 12")) << out;
}

// The module's log: "KovraGigE.ini" next to the executable turns it on and
// sets the file's threshold, KOVRAGIGE_ROOT names the folder above
// "Binaries". The executable is a copy of kvtool in a folder of the test's own.
TEST(KvtoolCamera, TheModuleLogsWithItsNamesAndSeveritiesAsTheIniSays) {
    namespace fs = std::filesystem;
    // A folder named by the process id keeps parallel runs apart, and remove_all clears what an
    // earlier run left behind.
    const fs::path root = fs::temp_directory_path() / ("kvtool-log-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Binaries");
    fs::create_directories(root / "exe");
    // The ini is read next to the executable, so the test runs its own copy of kvtool.
    fs::copy_file(KVTOOL_PATH, root / "exe" / "kvtool");
    const fs::path log = root / "Binaries" / "KovraGiGE.log";
    Kvsim sim("127.0.0.24");

    // Each run writes the ini with the given file threshold, deletes the old log and pushes a set
    // the camera refuses. It then splits every log line on tabs, expecting nine fields.
    auto run = [&](int fileLevel) {
        std::ofstream(root / "exe" / "KovraGigE.ini")
            << "[Debug]\nLog=1\n[DebugLevel]\nFile=" << fileLevel << "\nConsole=0\n";
        fs::remove(log);
        int status = -1;
        SimRunProgram({"env", "KOVRAGIGE_ROOT=" + root.string(), (root / "exe" / "kvtool").string(),
                       "--address", "127.0.0.24", "camera", "--type", "VKR-Q1", "set",
                       "Temperature Alarm Clear", "90"},
                      status);
        EXPECT_EQ(status, 1) << "refused by the camera";
        std::ifstream in(log);
        std::vector<std::vector<std::string>> records;
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, '\t');) {
                fields.push_back(field);
            }
            EXPECT_EQ(fields.size(), 9u) << line;
            records.push_back(fields);
        }
        return records;
    };
    // Returns the first record whose severity (field 1) and function (field 7) match and whose
    // message (field 8) contains the text. The size check guards the indexing.
    auto find = [](const auto& records, const std::string& severity, const std::string& function,
                   const std::string& message) -> const std::vector<std::string>* {
        for (const auto& r : records) {
            if (r.size() == 9 && r[1] == severity && r[7] == function &&
                r[8].find(message) != std::string::npos) {
                return &r;
            }
        }
        return nullptr;
    };

    auto records = run(1);
    // The carriage return appears as the two characters backslash and r, because the log escapes
    // line breaks.
    const auto* write = find(records, "TRACE", "VarkelKovra::WriteConsole", "Cmd=gmn\\r");
    ASSERT_TRUE(write) << records.size() << " records";
    EXPECT_EQ((*write)[4], "KovraCIL") << "module name";
    EXPECT_EQ((*write)[5], "asd") << "source name";
    EXPECT_TRUE((*write)[6].starts_with("VarkelKovra:")) << (*write)[6];
    // Fields 2 and 3 are equal on records written from the main thread.
    EXPECT_EQ((*write)[2], (*write)[3]) << "written on the main thread";
    const auto* refusal = find(records, "ERROR", "VarkelKovra::SendKovraCommand",
                               "ERROR!!! SendKovraCommand: resp: stt 80 90\\r\\n");
    EXPECT_TRUE(refusal) << "one record per reply, line breaks escaped";
    EXPECT_TRUE(find(records, "ERROR", "VarkelKovra::InternalUpdate", "LocalUpdate() failed"));

    // Threshold 4: the errors only.
    records = run(4);
    EXPECT_FALSE(records.empty());
    for (const auto& r : records) {
        // The size guard keeps a malformed line from being indexed; it then fails the comparison
        // as an empty severity.
        EXPECT_EQ(r.size() > 1 ? r[1] : "", "ERROR");
    }
    EXPECT_TRUE(find(records, "ERROR", "VarkelKovra::SendKovraCommand", "stt 80 90"));

    // Log=0: no file at all.
    std::ofstream(root / "exe" / "KovraGigE.ini") << "[Debug]\nLog=0\n";
    fs::remove(log);
    int status = -1;
    SimRunProgram(
        {"env", "KOVRAGIGE_ROOT=" + root.string(), (root / "exe" / "kvtool").string(), "--address",
         "127.0.0.24", "camera", "--type", "VKR-Q1", "get", "Trigger Duration"},
        status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(log));
    fs::remove_all(root);
}

// A console that garbles some of the camera's bytes (127.0.13.5, and a clean
// one on 127.0.13.6 for the values the camera holds): the read-back reads no
// garbled reply as a value. Every number it lists is the camera's, or its
// field is named as not read, and then the run fails.
TEST(KvtoolCamera, ReadBackNamesTheFieldsWhoseRepliesWereGarbled) {
    // The noisy simulator garbles a share of the console bytes. The clean one on another address
    // supplies the values the camera really holds.
    Kvsim noisy("127.0.13.5", {"--noise", "0.05"});
    Kvsim clean("127.0.13.6");
    int status = -1;
    const std::string out = Camera("127.0.13.5", {"--type", "VKR-Q1", "read-back"}, status);
    int cleanStatus = -1;
    const std::string truth = Camera("127.0.13.6", {"--type", "VKR-Q1", "read-back"}, cleanStatus);
    ASSERT_EQ(cleanStatus, 0) << truth;
    EXPECT_EQ(status, 1) << out;
    // The run must end with this report, and only the text from the report onward is searched for
    // named fields.
    const size_t report = out.find(
        " replies of the camera did not parse; these fields keep their "
        "previous values:\n");
    ASSERT_NE(report, std::string::npos) << out;
    const std::string named = out.substr(report);

    std::istringstream lines(truth);
    int compared = 0, unread = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find(" = ");
        const bool serial = line.starts_with("Serial Number = ");
        // Only rows with a numeric range, plus the serial number, are compared; other texts may
        // differ between runs.
        if (equals == std::string::npos || (!serial && !Has(line, " .. "))) {
            continue;  // free texts the camera may word any way
        }
        const std::string field = line.substr(0, equals);
        ++compared;
        // A field named in the report was not read. Any other row must appear verbatim in the
        // noisy output, so no garbled reply is listed as a value.
        if (Has(named, "\n  " + field + ": ")) {
            ++unread;
        } else {
            EXPECT_TRUE(Has("\n" + out, "\n" + line + "\n")) << "read as a value: " << field << "\n"
                                                             << out;
        }
    }
    // Over 40 comparisons shows the clean read-back listed its fields, and at least one unread
    // field shows the noise actually hit a reply.
    EXPECT_GT(compared, 40);
    EXPECT_GT(unread, 0) << out;
}
