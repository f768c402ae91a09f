/*
 * Gives the tests temporary folders, file helpers, packaged executables, child processes with
 * captured output and a loopback TCP client. Temporary folders, the message box hook and sockets
 * are tied to object lifetime, so an early return from a test still cleans up. Packing and running
 * programs both work inside a temporary folder of their own and keep only the result. Failures are
 * mostly reported as an empty or false value and not thrown.
 */
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FolderListing.h"
#include "PackageWriter.h"

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

CTempDir::CTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/launcher-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern is the real path afterwards. On
    // failure the path stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) {
        m_path = pattern;
    }
}

CTempDir::~CTempDir() {
    std::error_code ignored;
    if (!m_path.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(m_path, ignored);
    }
}

CCapturingMessageBox::CCapturingMessageBox() {
    kolib::SetMessageBox(this);
}

CCapturingMessageBox::~CCapturingMessageBox() {
    // Installs no box at all instead of the one before, so two of these objects must not overlap.
    kolib::SetMessageBox(nullptr);
}

void CCapturingMessageBox::Show(const std::string& text, const std::string& caption) {
    m_messages.push_back(caption + "|" + text);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteTree(const std::string& directory, const std::map<std::string, std::string>& files) {
    for (const auto& [name, content] : files) {
        const fs::path path = fs::path(directory) / name;
        fs::create_directories(path.parent_path());
        WriteFile(path.string(), content);
    }
}

bool PackExecutable(const std::string& outputPath, const std::map<std::string, std::string>& files,
                    const std::string& trailer) {
    CTempDir work;
    WriteTree(work / "config-dir", files);
    std::vector<tools::PackageFile> list;
    std::vector<std::string> skipped;
    std::string error;
    // Each step needs the result of the one before, and the chain stops at the first failure. The
    // archive in the work folder is deleted on return; only the output file remains.
    if (!tools::ListFolderFiles(work / "config-dir", list, error, skipped) ||
        !tools::WriteZip(list, work / "p.zip", error) ||
        !tools::AppendPackage(FIXTURE_PROGRAM, work / "p.zip", outputPath, error)) {
        return false;
    }
    if (!trailer.empty()) {
        // Append mode puts the trailer behind the package, so the archive is no longer the last
        // thing in the file.
        std::ofstream out(outputPath, std::ios::binary | std::ios::app);
        out << trailer;
    }
    return true;
}

std::string MinimalSettings(const std::string& extra) {
    // The extra text lands before [link1], so plain keys in it belong to [global].
    return "[global]\nlinkCount=1\n" + extra + "\n[link1]\nurl=http://127.0.0.1/\ntype=4\n";
}

std::map<std::string, std::string> MinimalPackage(const std::string& settingsText) {
    return {{"config/cg.txt", settingsText}, {"config/main1.png", "\x89PNG picture bytes"}};
}

CommandResult RunProgram(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& environment) {
    CommandResult result;
    CTempDir work;
    const std::string outPath = work / "out";
    const std::string errPath = work / "err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files and not to pipes, so a child that prints a lot cannot block on a full
    // pipe while waitpid waits for it.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool overridden = false;
        for (const auto& item : environment) {
            // Comparing up to and including the "=" keeps an override of PATH from also removing
            // PATHEXT.
            overridden = overridden || entry.compare(0, item.first.size() + 1, item.first + "=") == 0;
        }
        if (!overridden) {
            envStrings.push_back(entry);
        }
    }
    for (const auto& [key, value] : environment) {
        envStrings.push_back(key + "=" + value);
    }
    // The pointers are collected only once envStrings is complete, because a vector that grows may
    // move its strings and leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& entry : envStrings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& arg : args) {
        argp.push_back(arg.data());
    }
    argp.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv must not be empty and its first element has to be
    // a usable path. If the spawn fails, the exit code keeps its default.
    if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Follows the shell's convention: a child killed by signal 9 gives 137.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

CommandResult RunTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {LAUNCHER_TOOL};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv);
}

CLoopbackClient::CLoopbackClient(int port) {
    // Close-on-exec keeps programs started by the tests from inheriting the socket and holding the
    // connection open.
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // A failed connection leaves the descriptor at -1, which makes Send return false and Read
        // return at once.
        Close();
    }
}

CLoopbackClient::~CLoopbackClient() {
    Close();
}

void CLoopbackClient::Close() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

bool CLoopbackClient::Send(const std::string& bytes) {
    size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test program.
        const ssize_t put = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) {
            return false;
        }
        sent += static_cast<size_t>(put);
    }
    return m_fd >= 0;
}

// Returns at most count bytes, and fewer on timeout or when the connection ends. Surplus stays in
// m_pending: if 12 bytes arrive for Read(4), the other 8 serve the next call.
std::string CLoopbackClient::Read(size_t count, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_fd >= 0 && m_pending.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{m_fd, POLLIN, 0};
        // Short waits of 50 ms bring the loop back to the deadline check even when nothing
        // arrives.
        if (poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
        // An orderly close and a receive error are treated alike; what came before is still handed
        // out below.
        if (got <= 0) {
            m_closedByServer = true;
            break;
        }
        m_pending.append(buffer, static_cast<size_t>(got));
    }
    const std::string taken = m_pending.substr(0, count);
    m_pending.erase(0, taken.size());
    return taken;
}

}  // namespace testing_support
