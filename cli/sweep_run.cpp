#include "sweep_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "interrupt.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fennow_cli {
namespace {

#ifdef _WIN32
bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
#else
bool stderrIsTerminal() { return isatty(fileno(stderr)) != 0; }
#endif

std::string clockText(double seconds) {
  const int whole = static_cast<int>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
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
      // Redrawn at most every kRefreshSeconds: a sweep on many cores reports levels faster than a
      // terminal needs them. finish() draws the last state, so even a shorter sweep leaves its line.
      if (lastDraw_ >= 0.0 && seconds - lastDraw_ < kRefreshSeconds) return;
      lastDraw_ = seconds;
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

  static constexpr double kRefreshSeconds = 0.1;

  int total_;
  bool terminal_;
  bool shown_ = false;
  double lastDraw_ = -1.0;
  int lastQuarter_ = 0;
};

// The engine's progress callback: draws the bar.
struct ProgressWatch {
  Progress* progress;
  std::chrono::steady_clock::time_point start;
};

int onProgress(void* user, int32_t done, int32_t) {
  auto& watch = *static_cast<ProgressWatch*>(user);
  watch.progress->update(done, std::chrono::duration<double>(std::chrono::steady_clock::now() - watch.start).count());
  return 0;
}

void onLogLine(void*, const char* line) { std::cout << line << "\n" << std::flush; }

}  // namespace

void printNotice(void*, const char* line) { std::cerr << "fennow: " << line << "\n" << std::flush; }

SweepOutcome runSweepWithProgress(const RunChoice& choice, const char* outputDirectory, bool verbose) {
  SweepOutcome outcome;
  outcome.engine.reset(fennow_engine_new(outputDirectory));
  if (!outcome.engine) {
    outcome.code = FENNOW_E_MEMORY;
    return outcome;
  }
  const auto start = std::chrono::steady_clock::now();
  // With --verbose the library's lines share the terminal, so the bar gives way to plain lines.
  Progress progress(sweepPlan(choice.scenarioType).levelSimulations, stderrIsTerminal() && !verbose);
  ProgressWatch watch{&progress, start};
  fennow_engine_set_progress(outcome.engine.get(), onProgress, &watch);
  if (verbose) fennow_engine_set_log(outcome.engine.get(), onLogLine, nullptr);
  fennow_engine_set_notice(outcome.engine.get(), printNotice, nullptr);
  const fennow_settings settings = engineSettings(choice, false);
  {
    const CancelOnInterrupt cancelOnInterrupt(outcome.engine.get());
    outcome.code = fennow_engine_run(outcome.engine.get(), &settings);
    outcome.interrupted = cancelOnInterrupt.signal();
  }
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int32_t done = 0;
  fennow_engine_progress(outcome.engine.get(), &done, nullptr);
  progress.finish(done, outcome.seconds);
  return outcome;
}

}  // namespace fennow_cli
