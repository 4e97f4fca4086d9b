// One sweep on an engine, followed on standard error with a progress bar (a plain line now and then
// when standard error is not a terminal).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "fennow/engine.h"
#include "settings.h"

namespace fennow_cli {

// Whether standard error is a terminal (then progress is a redrawn bar, otherwise plain lines).
bool stderrIsTerminal();
// Minutes and seconds: "1:05".
std::string clockText(double seconds);

// Progress of a run of level simulations on standard error: a bar redrawn on a terminal, otherwise a
// line at every quarter.
class Progress {
 public:
  // unit: what is counted, plural ("level simulations", "draws").
  Progress(int total, bool terminal, std::string unit = "level simulations")
      : total_(total), terminal_(terminal), unit_(std::move(unit)) {}

  void update(int done, double seconds) {
    if (!shown_) {
      shown_ = true;
      if (!terminal_) std::cerr << "fennow: running " << total_ << " " << unit_ << "\n" << std::flush;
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
        std::cerr << "fennow: " << done << " of " << total_ << " " << unit_ << " done, "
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
      std::cerr << "fennow: " << done << " of " << total_ << " " << unit_ << " done in "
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
              << " " << unit_ << "  " << clockText(seconds) << "  " << std::flush;
  }

  static constexpr double kRefreshSeconds = 0.1;

  int total_;
  bool terminal_;
  std::string unit_;
  bool shown_ = false;
  double lastDraw_ = -1.0;
  int lastQuarter_ = 0;
};



// The engine's and the batch's progress callback (user: a ProgressWatch): draws the bar.
struct ProgressWatch {
  Progress* progress;
  std::chrono::steady_clock::time_point start;
};
int onProgress(void* user, int32_t done, int32_t total);

struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};
using Engine = std::unique_ptr<fennow_engine, EngineFree>;

struct SweepOutcome {
  Engine engine;        // holds the results when code is FENNOW_OK
  int code = FENNOW_E_INTERNAL;
  double seconds = 0.0;
  int interrupted = 0;  // the signal (Ctrl-C, SIGTERM, SIGHUP) that came during the run and cancelled it, or 0
};

// The engine's notices about the output directory (a commit cut short and completed, temporary files
// of sweeps that ended early removed), as lines on standard error.
void printNotice(void* user, const char* line);

// Runs the sweep of the choice on a new engine writing into outputDirectory (nullptr: no files). With
// verbose the engine's console lines ("Sim # ...") go to standard output. Ctrl-C cancels the run.
SweepOutcome runSweepWithProgress(const RunChoice& choice, const char* outputDirectory, bool verbose);

}  // namespace fennow_cli
