// The quenbo-sandbox program itself: its first line, its arguments and its stop signal.
#include <gtest/gtest.h>

#include <httplib.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// The process environment, passed to posix_spawn so the child runs with the test's own environment
// variables.
extern char **environ;

namespace {

// A child run of the program with its standard output and error captured.
class ChildProgram {
public:
    // Starts QUENBO_SANDBOX_PROGRAM with args after argv[0], its standard output and error going
    // into two pipes whose read ends the test keeps in m_out and m_err.
    explicit ChildProgram(const std::vector<std::string> &args)
    {
        int out[2];
        int err[2];
        // O_CLOEXEC keeps the pipe descriptors out of the child. The descriptors that dup2 makes
        // at 1 and 2 do not carry the flag, so the child keeps only those two copies.
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<std::string> all{QUENBO_SANDBOX_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        // data() gives the writable char pointers argv needs. They point into the strings of all,
        // which live until the constructor returns, past the posix_spawn call.
        for (auto &arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        EXPECT_EQ(
            posix_spawn(&m_pid, QUENBO_SANDBOX_PROGRAM, &actions, nullptr, argv.data(), environ),
            0);
        posix_spawn_file_actions_destroy(&actions);
        // Closing the test's copies of the write ends lets allOf see end of file once the child
        // exits. Without this, a read would block forever.
        close(out[1]);
        close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }

    // Kills and reaps the child only when exitStatus has not already reaped it, so a test that
    // fails early leaves neither a running server nor a zombie behind.
    ~ChildProgram()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
        close(m_err);
    }

    // The first line of standard output, waiting at most ten seconds.
    std::string firstLine()
    {
        // Reads one byte at a time so that nothing after the newline is taken from the pipe. It
        // stops at 200 characters, a newline (which is left out), a 10-second poll timeout, end of
        // file or a read error.
        std::string line;
        char c;
        while (line.size() < 200) {
            pollfd ready{m_out, POLLIN, 0};
            if (poll(&ready, 1, 10000) <= 0 || read(m_out, &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        return line;
    }

    // The exit status, waiting at most ten seconds; -1 when the program is still running
    // or did not exit normally.
    int exitStatus()
    {
        // Polls waitpid with WNOHANG 200 times, 50 ms apart, for 10 seconds in all. Setting
        // m_exited keeps the destructor from signalling a reaped pid.
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    // Reads until end of file, so it returns only once the child has closed its end. The tests
    // call exitStatus first.
    std::string allOf(int fd)
    {
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }
    std::string standardOutput() { return allOf(m_out); }
    std::string standardError() { return allOf(m_err); }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_exited = false;
};

// Runs the program twice, once stopped by SIGTERM and once by SIGINT. Port 0 lets it take any free
// port, which its first line reports. The {base} in the version text becomes that address, and
// --latency 200 must hold /router/rest back for at least 200 ms.
TEST(Program, PrintsItsAddressServesAndStopsOnSigterm)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        ChildProgram program(
            {"--port", "0", "--seed", "3", "--version", "v9|{base}/x", "--latency", "200"});
        const std::string base = program.firstLine();
        std::smatch match;
        ASSERT_TRUE(std::regex_match(base, match, std::regex(R"(http://127\.0\.0\.1:(\d+))")))
            << base;
        httplib::Client client("127.0.0.1", std::stoi(match[1]));
        const auto answer = client.Get("/bate.txt");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, "v9|" + base + "/x");
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_TRUE(client.Get("/router/rest"));
        EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(200));

        kill(program.pid(), signal);
        EXPECT_EQ(program.exitStatus(), 0) << signal;
    }
}

TEST(Program, RefusesBadArgumentsWithAMessage)
{
    const std::vector<std::vector<std::string>> cases{
        {"--port", "70000"},
        {"--port", "eighty"},
        {"--port"},
        {"--host", "0.0.0.0"},
        {"--host", "192.168.1.2"},
        {"--seed", "-1"},
        {"--bogus"},
        {"--lenient-time=yes"},
        {"--adzone-id", "mm_1_2_3"},
        {"--adzone-id="},
        {"--latency", "60001"},
        {"--latency", "-1"},
        {"--day", "36501"},
        {"--day", "x"},
        {"--favourites="},
        {"--favourites", "/no/such/folder/f.csv"},
        {"--index-format", "json"},
    };
    // Each case is a run of its own. It must exit non-zero, say something on standard error and
    // print nothing on standard output.
    for (const auto &args : cases) {
        ChildProgram program(args);
        EXPECT_NE(program.exitStatus(), 0) << args.front();
        EXPECT_FALSE(program.standardError().empty()) << args.front();
        EXPECT_TRUE(program.standardOutput().empty()) << args.front();
    }
}

TEST(Program, WritesTheDemosFavouritesOnceServing)
{
    // The test's pid in the name keeps concurrent runs from sharing one file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("sandbox-favourites-" + std::to_string(getpid()) + ".csv");
    ChildProgram program({"--day", "7", "--favourites", file.string()});
    const std::string base = program.firstLine();
    ASSERT_TRUE(base.starts_with("http://127.0.0.1:")) << base;
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::filesystem::remove(file);
    // Once the first line is out, the file must already be complete: a header and eight rows. Each
    // line keeps a trailing '\r' because getline strips only '\n'.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "fid,fTitle,fNick,fClick,fShopClick,fPrice,fYongjin,fPicUrl,fFanxian,"
                        "fXiaoCount,fCredit,fAddress,fVolume\r");
    // The first row's picture field is quoted and starts with the address being served.
    EXPECT_NE(lines[1].find("\"" + base + "/pic/"), std::string::npos) << lines[1];
    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.exitStatus(), 0);
}

// --help exits with 0 and prints its text on standard output, which must contain every listed
// word.
TEST(Program, HelpNamesTheDefaultsAndTheFaultSwitches)
{
    ChildProgram program({"--help"});
    EXPECT_EQ(program.exitStatus(), 0);
    const std::string help = program.standardOutput();
    for (const std::string word :
         {"--app-key", "--app-secret", "--lenient-time", "/index.xml",
          "/fanxian?id=", "/__control/fault", "redirect_loop", "drop", "--adzone-id",
          "default 10001", "taobao.tbk.dg.material.optional.upgrade", "_310x310.jpg", "total_sales",
          "--latency MS", "latency_ms=N", "--day N", "--favourites FILE",
          "taobao.tbk.item.info.upgrade.get", "rate_limit"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Today's item search's filters, its coupon page and the start-up list in its format.
    for (const std::string word :
         {"has_coupon", "is_tmall", "need_free_shipment", "/coupon?id=", "--index-format F"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
