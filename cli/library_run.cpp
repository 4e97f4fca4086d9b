#include "library_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "fennow/FennowModel.h"

namespace fennow_cli {
namespace {

#ifdef _WIN32
int duplicate(int fd) { return _dup(fd); }
int duplicateTo(int fd, int target) { return _dup2(fd, target); }
int closeFd(int fd) { return _close(fd); }
int openNullDevice() { return _open("NUL", _O_WRONLY); }
bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
constexpr int kStdoutFd = 1;
#else
int duplicate(int fd) { return dup(fd); }
int duplicateTo(int fd, int target) { return dup2(fd, target); }
int closeFd(int fd) { return close(fd); }
int openNullDevice() { return open("/dev/null", O_WRONLY); }
bool stderrIsTerminal() { return isatty(fileno(stderr)) != 0; }
constexpr int kStdoutFd = STDOUT_FILENO;
#endif

// Points the standard output descriptor at the null device for its lifetime. Both the C++ stream and
// the C stream are flushed on either side, so nothing buffered lands on the wrong target.
class StdoutSilencer {
 public:
  StdoutSilencer() {
    flushAll();
    saved_ = duplicate(kStdoutFd);
    const int null = openNullDevice();
    if (saved_ >= 0 && null >= 0) duplicateTo(null, kStdoutFd);
    if (null >= 0) closeFd(null);
  }
  ~StdoutSilencer() {
    flushAll();
    if (saved_ >= 0) {
      duplicateTo(saved_, kStdoutFd);
      closeFd(saved_);
    }
  }
  StdoutSilencer(const StdoutSilencer&) = delete;
  StdoutSilencer& operator=(const StdoutSilencer&) = delete;

 private:
  static void flushAll() {
    std::cout.flush();
    std::fflush(stdout);
  }
  int saved_ = -1;
};

std::string clockText(double seconds) {
  const int whole = static_cast<int>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
}

// The level simulations finished so far, from the counter: 1 + k while level k runs, 1001 and more
// once the sweep is over, -1 at the end.
int levelsDone(int32_t step, int total) {
  if (step >= 1001 || step == -1) return total;
  if (step >= 2) return std::min(total, static_cast<int>(step) - 2);
  return 0;
}

class Progress {
 public:
  Progress(int total, bool terminal) : total_(total), terminal_(terminal) {}

  void update(int done, double seconds) {
    if (!shown_) {
      shown_ = true;
      if (!terminal_) std::cerr << "fennow: running " << total_ << " level simulations\n" << std::flush;
    }
    if (terminal_) {
      const int second = static_cast<int>(seconds);
      if (done == lastDone_ && second == lastSecond_) return;
      lastSecond_ = second;
      draw(done, seconds);
    } else {
      // A plain line at every quarter, so a log shows that the run moves.
      const int quarter = total_ > 0 ? done * 4 / total_ : 4;
      if (quarter > lastQuarter_ && done < total_) {
        std::cerr << "fennow: " << done << " of " << total_ << " level simulations done, "
                  << clockText(seconds) << "\n" << std::flush;
      }
      lastQuarter_ = std::max(lastQuarter_, quarter);
    }
    lastDone_ = done;
  }

  void finish(int done, double seconds) {
    if (!shown_) return;
    if (terminal_) {
      draw(done, seconds);
      std::cerr << "\n";
    } else {
      std::cerr << "fennow: " << done << " of " << total_ << " level simulations done in "
                << clockText(seconds) << "\n";
    }
    std::cerr << std::flush;
  }

 private:
  void draw(int done, double seconds) {
    constexpr int kWidth = 32;
    const int filled = total_ > 0 ? done * kWidth / total_ : kWidth;
    std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << done << "/" << total_
              << " levels  " << clockText(seconds) << "  " << std::flush;
  }

  int total_;
  bool terminal_;
  bool shown_ = false;
  int lastDone_ = -1;
  int lastSecond_ = -1;
  int lastQuarter_ = 0;
};

}  // namespace

RunOutcome runLibrary(bool simulate, int levelSimulations, bool verbose) {
  RunOutcome outcome;
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // With --verbose the library's lines share the terminal, so the bar gives way to plain lines.
  Progress progress(levelSimulations, stderrIsTerminal() && !verbose);
  int done = 0;
  // Writing to standard error would otherwise flush standard output first, which the worker writes to.
  std::ostream* const tied = std::cerr.tie(nullptr);
  {
    std::optional<StdoutSilencer> silencer;
    if (!verbose) silencer.emplace();

    std::atomic<bool> finished{false};
    int32_t returned = -1;
    std::thread worker([&] {
      returned = runModelFile(simulate);
      finished.store(true);
    });
    while (!finished.load()) {
      const int32_t step = getStep();
      if (simulate && step >= 2 && step <= 1 + levelSimulations) outcome.sweepStarted = true;
      if (simulate && outcome.sweepStarted) {
        done = std::max(done, levelsDone(step, levelSimulations));
        progress.update(done, elapsed());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    worker.join();
    outcome.returned = returned;
  }
  std::cerr.tie(tied);
  outcome.seconds = elapsed();
  if (simulate && outcome.sweepStarted) {
    progress.finish(std::max(done, levelsDone(getStep(), levelSimulations)), outcome.seconds);
  }
  return outcome;
}

}  // namespace fennow_cli
