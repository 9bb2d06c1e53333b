#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessark::test {

struct ProcessOptions {
  std::vector<std::string> arguments;                             // after the program path
  std::map<std::string, std::optional<std::string>> environment;  // set, or unset when nullopt
  std::string input;                                              // written to stdin, which then closes
  std::chrono::milliseconds timeout{60000};
  std::string workingDirectory;                    // empty: inherit
  std::optional<unsigned long> fileSizeLimit;      // RLIMIT_FSIZE in bytes
  std::optional<unsigned long> addressSpaceLimit;  // RLIMIT_AS in bytes
  bool closeOutputAtOnce = false;                  // a reader that goes away before the program writes
  std::vector<int> closedDescriptors;              // among 0, 1 and 2: closed in the program from its start
  bool nonBlockingPipes = false;                   // the stdin and stdout pipes in O_NONBLOCK mode, both ends
  // A slow writer: `input` goes out in pieces of this many bytes (0: all it can) with a pause
  // after each.
  std::size_t inputPieceBytes = 0;
  std::chrono::milliseconds inputPiecePause{0};
  std::chrono::milliseconds outputReadDelay{0};  // a slow reader: stdout is left unread this long
  std::function<void(int pid)> started;          // told the program's process id once it runs
};

struct ProcessResult {
  int exitStatus = -1;  // -1 when killed by a signal or timed out
  int signal = 0;
  bool timedOut = false;
  std::string output;  // stdout
  std::string errors;  // stderr
  std::chrono::milliseconds elapsed{0};
};

// Runs `program` to its end, feeding `input` and gathering both output streams concurrently.
ProcessResult runProcess(const std::string& program, const ProcessOptions& options = {});

}  // namespace tessark::test
