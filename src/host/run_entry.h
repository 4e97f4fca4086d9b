// The run call: result suffix, optional sweep, mean length and one result table read back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/host_records.h"
#include "engine/engine_state.h"
#include "engine/model.h"
#include "engine/sweep_run.h"

namespace fennow {

// Pauses the calling thread for the given milliseconds; tests pass one that returns at once.
using SleepFor = std::function<void(int32_t milliseconds)>;

// The desktop's console: each line on standard output, flushed at once; a file that cannot be written
// as "FennowModel: " and the problem on standard error.
DesktopConsole standardConsole();

// "_Harv_regs" + "var" + scenario type + "lic" + licence density: the density as a decimal integer when
// it is one within the int32 range, otherwise with six decimals ("%f").
std::string composeResultSuffix(const RunSettings& settings);

// Returns 0 when the result table was read, -1 otherwise (the counter then ends at -100).
//
// One call runs at a time: a call while another runs returns -1 at once with a line on standard
// error, and touches neither the counter nor a file. A call runs with a copy of host.stored taken
// when it starts (into the engine's model), so settings stored while it runs take effect at the next.
//
// The counter is set to 1 and the call sleeps 200 ms before anything else, also before a rejection.
// Settings that cannot be used are then rejected with one line on standard error, counter -100 and -1,
// before resultSuffix, the mean length, the series or any file is touched: with run, the sweep settings
// (see sweepSettingsProblem); in both modes, the series count 0..6 and the column 1..11 of every series
// read. File names: outputDirectory + the species' capitalised name (empty for code 10) + part + suffix.
// The read-back reads lines ending in "\n" or "\r\n" of up to kMaxReadBackLine bytes, and no more lines
// than it needs; a row too short to hold the x column or a y value leaves that value NaN, as a missing
// row does (text in a field reads as 0.0). A table that ends before all requested rows were read leaves
// NaN in the x and y roles of the missing rows, says so on standard error, and still returns 0. A table
// (the mean-length one too) that opens but cannot be read (a directory, a failing read, a longer line)
// fails the call: one line on standard error naming it and the reason, the series store untouched.
// Counter: 1, 2 .. 1 + levels, 1001 (with run), then +1 for the opened table and per data row read,
// then -1 (or -100).
// The sweep runs on the desktop layer's engine (its output directory is also where the read-back
// looks).
int32_t runModelFile(fennow_engine& engine, HostRecords& host, bool run, const SleepFor& sleep);

}  // namespace fennow
