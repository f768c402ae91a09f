// launcher-tool serve as an operator runs it: a foreground process on loopback in front of nginx.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "prepare/FileChecksum.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/SessionProtocol.h"
#include "prepare/SuffixList.h"
#include "support/FakeMovie.h"
#include "support/NginxServer.h"
#include "support/TestSupport.h"

// POSIX leaves this declaration to the program. It is passed on so that the child inherits the
// test's environment.
extern char** environ;

namespace {

using testing_support::CTempDir;

// Reads lines from a child's standard output as they come.
class CChild {
public:
    // The arguments are taken by value because posix_spawn wants pointers to writable strings;
    // those pointers lead into argv, which lives until the constructor returns.
    explicit CChild(std::vector<std::string> argv) {
        int pipeEnds[2];
        // With no pipe there is no child: both members stay -1 and the destructor has no process
        // to kill.
        if (pipe(pipeEnds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The write end becomes the child's standard output, and the child drops the read end,
        // which only the parent uses.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::vector<char*> args;
        for (std::string& arg : argv) {
            args.push_back(arg.data());
        }
        // The argument array must end with a null pointer.
        args.push_back(nullptr);
        posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its own copy of the write end, or read would never report the
        // end of the output after the child exits.
        close(pipeEnds[1]);
        m_out = pipeEnds[0];
    }
    ~CChild() {
        // Kills and reaps a child that is still running, for instance after a failed assertion.
        // Terminate sets the pid to -1, so a process already reaped is not signalled again.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
    }
    // The next line, or "" after 10 s or at the end of the output.
    std::string ReadLine() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_buffer.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{m_out, POLLIN, 0};
            // Waiting in slices of 100 ms lets the loop check its deadline even when the child
            // prints nothing.
            if (poll(&waiting, 1, 100) <= 0) {
                continue;
            }
            char chunk[256];
            const ssize_t got = read(m_out, chunk, sizeof chunk);
            // At the end of the output a last piece without a newline is not returned as a line.
            if (got <= 0) {
                break;
            }
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
        const size_t end = m_buffer.find('\n');
        if (end == std::string::npos) {
            return {};
        }
        const std::string line = m_buffer.substr(0, end);
        // What follows the newline stays for the next call: if "a\nb\n" arrives in one read, this
        // call returns "a" and the next returns "b" without reading.
        m_buffer.erase(0, end + 1);
        return line;
    }
    // Sends the signal and answers the exit code.
    int Terminate(int signal) {
        kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        // Follows the shell's convention: a child killed by SIGTERM, signal 15, gives 143, so a 0
        // shows that the process ended by itself in an orderly way.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

}  // namespace

TEST(ToolServe, ServesTheCdnThroughTheClientsFileServiceUntilSignalled) {
    CTempDir site;
    CTempDir work;
    const std::string content = "resource bytes of a movie";
    testing_support::WriteTree(site.Path(), {{"res/a.swf", content}});
    // One record ties the name to the checksum of exactly the bytes nginx serves, computed with an
    // empty suffix list.
    std::vector<uint8_t> dictionary;
    prepare::AppendDictionaryRecord(
        dictionary, "res/a.swf",
        prepare::BufferChecksum("res/a.swf", reinterpret_cast<const uint8_t*>(content.data()), content.size(),
                                prepare::SuffixList()));
    testing_support::WriteFile(work / "hashdict.txt", std::string(dictionary.begin(), dictionary.end()));
    integration::CNginxServer nginx;
    std::string error;
    ASSERT_TRUE(nginx.Start(site.Path(), error)) << error;

    // The port is picked beforehand because the command line, the expected output and the movie's
    // connection all need the same number.
    const int wanted = integration::FreeLoopbackPort();
    CChild serve({LAUNCHER_TOOL, "serve", "--port", std::to_string(wanted), "--cache", work / "cache",
                  "--cdn", nginx.Url(""), "--dictionary", work / "hashdict.txt"});
    // Reading this line is also the synchronisation: the movie connects only after the tool says
    // it is listening.
    const std::string listening = serve.ReadLine();
    ASSERT_EQ(listening, "listening on " + std::to_string(wanted));
    EXPECT_EQ(serve.ReadLine(),
              std::string("handshake ") + prepare::kHandshakeToken + " greeting " + prepare::kGreetingToken);

    testing_support::CFakeMovie movie(wanted);
    ASSERT_TRUE(movie.Connected());
    // The handshake and the request in one write, as a movie may send them.
    movie.Send(prepare::kHandshakeToken + testing_support::movie_wire::GetFileRequest(1, "t", "res/a.swf"));
    // The greeting comes first on the same stream, so its four bytes must be taken off before the
    // reply can be parsed.
    ASSERT_EQ(movie.Read(4), prepare::kGreetingToken);
    const testing_support::FileReply reply = movie.ReadReply();
    movie.Close();
    EXPECT_EQ(reply.status, 0);
    // The first echoed value is the 1 passed to GetFileRequest, and the tag comes back as sent,
    // which ties the reply to its request.
    EXPECT_EQ(reply.echo[0], 1u);
    EXPECT_EQ(reply.echo[2], 3u);
    EXPECT_EQ(reply.tag, "t");
    EXPECT_EQ(reply.data, content);

    EXPECT_EQ(serve.Terminate(SIGTERM), 0);
    // Once the process has exited, nothing may accept connections on its port.
    EXPECT_FALSE(integration::CanConnect(wanted));
}

TEST(ToolServe, RefusesBadOptions) {
    CTempDir work;
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // Code 2 is for options wrong in themselves, such as a port that is not a number or a CDN
    // address that is not HTTP. Code 1 is for well-formed options whose dictionary file does not
    // exist. The cases expecting 2 also name a dictionary "d" that the test never creates, so the
    // options must be judged before that file is opened.
    const Case cases[] = {
        {{"serve", "--port", "x", "--cache", work.Path(), "--cdn", "http://h/", "--dictionary", "d"}, 2},
        {{"serve", "--port", "1", "--cache", work.Path(), "--cdn", "file:///etc/", "--dictionary", "d"}, 2},
        {{"serve", "--port", "1", "--cache", work.Path(), "--cdn", "http://h/", "--dictionary",
          work / "none"},
         1},
        {{"serve", "--help"}, 0},
    };
    for (const Case& c : cases) {
        // The program's path comes first, as argv[0], and the case's arguments follow.
        std::vector<std::string> argv = {LAUNCHER_TOOL};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(testing_support::RunProgram(argv).exitCode, c.exitCode);
    }
}
