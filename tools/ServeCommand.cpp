/*
 * Turns the serve arguments into a running local file service and keeps it up until a signal
 * arrives. The arguments are checked first, then the cache directory is made, and then
 * app::Services is filled: dictionary and suffixes go in before the HTTP client and the file
 * service start. The signal mask has to be set ahead of those two starts, and the main thread then
 * does nothing but wait. Returning destroys the services, so the return is also the shutdown.
 */
#include "ServeCommand.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "CommandLine.h"
#include "app/Services.h"
#include "base/Log.h"
#include "base/file/FileHelpers.h"
#include "base/string/WebAddress.h"
#include "prepare/SessionProtocol.h"

namespace tools {

const char* const kServeHelp =
    "usage: launcher-tool serve --port P --cache DIR --cdn URL --dictionary FILE [--suffix LIST]\n"
    "\n"
    "Runs the client's local file service on its own, in the foreground, exactly as the client runs it:\n"
    "on 127.0.0.1, port P or the next free one of the 200 from it, answering from the cache DIR and\n"
    "downloading what is missing or stale from the CDN at URL (http or https), with the resource\n"
    "dictionary FILE deciding which cached files are current. LIST is the suffix list of the settings\n"
    "(default cbp,swf,zip,txt,dat). Prints \"listening on <port>\" and \"handshake <token> greeting\n"
    "<token>\" once it serves, then runs until SIGINT or SIGTERM and shuts down cleanly.\n"
    "Use it to try a game movie against the CDN without the client.\n";

int RunServeCommand(const std::vector<std::string>& arguments) {
    CCommandLine options;
    std::string error;
    if (!options.Parse(arguments, {"--port", "--cache", "--cdn", "--dictionary", "--suffix"}, {"--help"},
                       error)) {
        std::fprintf(stderr, "launcher-tool serve: %s\n%s", error.c_str(), kServeHelp);
        return kExitUsage;
    }
    // Tested ahead of the required options, so --help on its own exits with kExitOk.
    if (options.Has("--help")) {
        std::fputs(kServeHelp, stdout);
        return kExitOk;
    }
    const std::string portText = options.Value("--port");
    const std::string cache = options.Value("--cache");
    const std::string cdn = options.Value("--cdn");
    const std::string dictionary = options.Value("--dictionary");
    char* end = nullptr;
    const long port = std::strtol(portText.c_str(), &end, 10);
    // The end pointer catches trailing text: for "80a" it stops at 'a', and for "abc" at the first
    // character. An empty text leaves it at the terminator with port 0, hence the separate test. A
    // number too big for long comes back as LONG_MAX and fails the upper bound.
    if (portText.empty() || *end != '\0' || port < 0 || port > 65535 || cache.empty() || cdn.empty() ||
        dictionary.empty() || !options.Positional().empty()) {
        std::fprintf(stderr,
                     "launcher-tool serve: --port (0-65535), --cache, --cdn and --dictionary are needed\n%s",
                     kServeHelp);
        return kExitUsage;
    }
    if (!kolib::string::IsWebAddress(cdn)) {
        std::fprintf(stderr, "launcher-tool serve: the CDN address must be an http:// or https:// address\n");
        return kExitUsage;
    }
    if (!kolib::file::CreateDirectoryTree(cache)) {
        std::fprintf(stderr, "launcher-tool serve: cannot create the cache directory %s\n", cache.c_str());
        return kExitFailure;
    }
    // The same services as the program's, ended in their order when this returns.
    app::Services services;
    if (!services.Dictionary().Load(dictionary)) {
        std::fprintf(stderr, "launcher-tool serve: cannot read the dictionary %s\n", dictionary.c_str());
        return kExitFailure;
    }
    // A given --suffix replaces the default list as a whole and adds nothing to it.
    services.Suffixes().Set(options.Has("--suffix") ? options.Value("--suffix") : "cbp,swf,zip,txt,dat");

    // The service's threads inherit this mask, so the signals reach only the wait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A signal that comes after this line and before sigwait stays pending and is picked up there,
    // so an early Ctrl-C still ends in an orderly return.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    if (!services.StartHttpClient()) {
        std::fprintf(stderr, "launcher-tool serve: the HTTP client cannot start\n");
        return kExitFailure;
    }
    std::string base = cdn;
    if (base.back() != '/') {
        base += '/';
    }
    const int bound = services.Files().Start(static_cast<int>(port), cache, base, services.HttpClient());
    if (bound < 0) {
        std::fprintf(stderr, "launcher-tool serve: no port from %ld to %ld could be used\n", port,
                     port + prepare::kPortsTried - 1);
        return kExitFailure;
    }
    std::printf("listening on %d\n", bound);
    std::printf("handshake %s greeting %s\n", prepare::kHandshakeToken, prepare::kGreetingToken);
    // Into a pipe stdout is fully buffered, so without the flush a script waiting for the port
    // would see nothing until the process ends.
    std::fflush(stdout);
    kolib::Log(kolib::kLogInfo, "serve: %zu dictionary entries, cache %s, CDN %s",
               services.Dictionary().Size(), cache.c_str(), base.c_str());

    int received = 0;
    sigwait(&signals, &received);
    std::printf("stopping on signal %d\n", received);
    std::fflush(stdout);
    return kExitOk;
}

}  // namespace tools
