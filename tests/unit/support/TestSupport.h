#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageBox.h"

namespace testing_support {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it on destruction.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Collects the messages shown while it is installed (it replaces the stderr box for its lifetime).
class CCapturingMessageBox : public kolib::IMessageBox {
public:
    CCapturingMessageBox();
    ~CCapturingMessageBox() override;
    void Show(const std::string& text, const std::string& caption) override;

    // The messages as "caption|text", in order.
    const std::vector<std::string>& Messages() const { return m_messages; }

private:
    std::vector<std::string> m_messages;
};

bool WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Writes the files (entry name → content) under `directory`, creating sub-directories.
void WriteTree(const std::string& directory, const std::map<std::string, std::string>& files);

// Packs the files (entry name → content) onto a copy of the fixture program at `outputPath`, like the
// operator's tool does, then appends `trailer`. Answers false when packing fails.
bool PackExecutable(const std::string& outputPath, const std::map<std::string, std::string>& files,
                    const std::string& trailer = "");

// A settings text that start-up accepts, with `extra` lines added to [global].
std::string MinimalSettings(const std::string& extra = "");

// The files of a package that start-up accepts.
std::map<std::string, std::string> MinimalPackage(const std::string& settingsText = MinimalSettings());

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with arguments (no shell) and collects its exit code and output.
CommandResult RunProgram(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& environment = {});

// Runs launcher-tool with `arguments`.
CommandResult RunTool(const std::vector<std::string>& arguments);

// A plain blocking TCP client of a server on 127.0.0.1, the way a game movie or a browser connects.
class CLoopbackClient {
public:
    explicit CLoopbackClient(int port);
    // A client over a connection made already (e.g. one end of a socket pair), which it then owns.
    struct Connection {
        int fd;
    };
    explicit CLoopbackClient(Connection connection) : m_fd(connection.fd) {}
    ~CLoopbackClient();
    CLoopbackClient(const CLoopbackClient&) = delete;
    CLoopbackClient& operator=(const CLoopbackClient&) = delete;

    bool Connected() const { return m_fd >= 0; }
    // True once the server closed the connection (seen by a read).
    bool ClosedByServer() const { return m_closedByServer; }
    int Descriptor() const { return m_fd; }
    // Sends every byte; false when the connection is gone.
    bool Send(const std::string& bytes);
    // Answers `count` bytes, or fewer when the server closes or `timeoutMs` pass first.
    std::string Read(size_t count, int timeoutMs = 10000);
    void Close();

private:
    int m_fd = -1;
    bool m_closedByServer = false;
    std::string m_pending;
};

}  // namespace testing_support
