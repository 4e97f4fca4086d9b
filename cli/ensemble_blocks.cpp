/*
 * Lets an ensemble be run in blocks of draws and put together again. The options registered here
 * decide the path: a run can write its draws as a block file, while a join reads such files into
 * memory, hands them to a new engine and checks the resulting rows against the ones given.
 * Problems with files or rows go to standard error and come back as false; the engine's own result
 * code travels in the Outcome.
 */
#include "ensemble_blocks.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "options.h"

namespace fennow_cli {

void addEnsembleBlockOptions(CLI::App& ensemble, EnsembleBlockOptions& options) {
  // --draws must already be registered on the subcommand, since get_option throws for an unknown
  // name. The pointer is kept so that joinBlockFiles can later ask whether the user gave the
  // option.
  options.draws = ensemble.get_option("--draws");
  options.first = ensemble.add_option("--first-draw", options.firstDraw,
                                      "the number of the first draw run: draws F .. F + N - 1 of the ensemble of "
                                      "the seed, one block of a larger ensemble [1]")
                      ->check(integerRange(1, 2147483647, "a draw number"))
                      ->type_name("F");
  ensemble.add_option("--block", options.blockPath,
                      "also write the draws run into FILE, a block that --join joins with the other blocks")
      ->type_name("FILE");
  ensemble.add_option("--join", options.joinPaths,
                      "run nothing: show the ensemble the blocks of these files make together, as one run of all "
                      "their draws; give the options of the runs that wrote them")
      ->type_name("FILE")
      ->expected(1, -1);
}

bool readJoinFiles(const EnsembleBlockOptions& options, std::vector<std::string>& texts) {
  for (const std::string& path : options.joinPaths) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    if (!file) {
      std::cerr << "fennow: --join: cannot read " << path << "\n";
      return false;
    }
    texts.push_back(content.str());
  }
  return true;
}

Outcome joinBlockFiles(const EnsembleBlockOptions& options, const std::vector<std::string>& texts,
                       const fennow_ensemble& ensemble) {
  Outcome outcome;
  outcome.engine.reset(fennow_engine_new(nullptr));
  if (!outcome.engine) {
    outcome.code = FENNOW_E_MEMORY;
    return outcome;
  }
  // These arrays only borrow the characters of texts and joinPaths, so both must stay unchanged
  // until the join call returns. Entry i of each must belong to the same file, the order
  // readJoinFiles produces.
  std::vector<const char*> blocks, names;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    blocks.push_back(texts[i].c_str());
    names.push_back(options.joinPaths[i].c_str());
  }
  // A draw count or first draw that was not on the command line is passed as 0, so a default is
  // not mistaken for something the user asked for.
  fennow_ensemble expected = ensemble;
  expected.draws = options.draws->count() > 0 ? ensemble.draws : 0;
  expected.first_draw = options.first->count() > 0 ? ensemble.first_draw : 0;
  outcome.code = fennow_engine_ensemble_join(outcome.engine.get(), blocks.data(), names.data(),
                                             static_cast<int32_t>(blocks.size()), &expected);
  return outcome;
}

bool joinedAsGiven(const EnsembleBlockOptions& options, const fennow_engine* engine,
                   const std::vector<std::string>& names, std::size_t rows) {
  if (options.joinPaths.empty()) return true;
  std::vector<std::string> joined;
  for (int32_t r = 0; r < fennow_engine_ensemble_count(engine); ++r) joined.emplace_back(fennow_engine_ensemble_name(engine, r));
  // With no names given only the number of rows is compared; otherwise the order counts too, so A,
  // B does not match B, A.
  if (joined.size() == rows && (names.empty() || joined == names)) return true;
  std::cerr << "fennow: --join: the blocks hold the rows";
  for (std::size_t r = 0; r < joined.size(); ++r) std::cerr << (r == 0 ? " '" : ", '") << joined[r] << "'";
  std::cerr << ", not the " << rows << " given; give the regulations or levers of the runs that wrote them\n";
  return false;
}

bool writeBlockFile(const EnsembleBlockOptions& options, fennow_engine* engine) {
  if (options.blockPath.empty()) return true;
  const char* text = fennow_engine_ensemble_block(engine);
  // The text goes to a neighbouring .partial file first and is renamed when complete, so a failed
  // write leaves an earlier block at blockPath as it was.
  const std::string temporary = options.blockPath + ".partial";
  {
    std::ofstream file(temporary, std::ios::binary);
    if (text != nullptr) file << text;
    // Closing before the test flushes the buffer, so a full disk shows up in the stream state.
    file.close();
    if (text == nullptr || !file) {
      std::cerr << "fennow: --block: cannot write " << temporary << "\n";
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, options.blockPath, error);
  if (error) {
    std::cerr << "fennow: --block: cannot write " << options.blockPath << ": " << error.message() << "\n";
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

int ensembleDraws(const fennow_engine* engine) {
  fennow_table draws{};
  const int32_t count = fennow_engine_ensemble_count(engine);
  if (fennow_engine_ensemble_draws(engine, &draws) != FENNOW_OK || count < 1) return 0;
  // The table holds the draws of all rows together: 3000 table rows for 3 ensemble rows give 1000
  // draws.
  return draws.rows / count;
}

}  // namespace fennow_cli
