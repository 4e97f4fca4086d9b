// The settings record across header versions: a host compiled against an older, shorter
// fennow_settings passes a record of that size, and the engine reads no byte past it (the sanitizer
// build reports any over-read); the fields the record lacks keep their values at load.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "fennow/engine.h"

namespace {

// A record of exactly `size` bytes on the heap, holding the first `size` bytes of `settings`.
struct ShortRecord {
  explicit ShortRecord(const fennow_settings& settings, std::size_t size) : bytes(new unsigned char[size]) {
    fennow_settings copy = settings;
    copy.struct_size = static_cast<uint32_t>(size);
    std::memcpy(bytes.get(), &copy, size);
  }
  const fennow_settings* record() const { return reinterpret_cast<const fennow_settings*>(bytes.get()); }
  std::unique_ptr<unsigned char[]> bytes;
};

struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};

TEST(SettingsRecord, EveryEarlierSizeRunsWithTheMissingFieldsAtTheirLoadValues) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.species_code = 12;  // a stocked-only Carp lake: a short sweep
  settings.scenario_type = 0;
  settings.threads = 2;
  settings.trajectories = 1;
  struct Case {
    const char* ends;
    std::size_t size;
    bool hasTrajectories;
  };
  const Case cases[] = {
      {"before threads", offsetof(fennow_settings, threads), false},
      {"before trajectories", offsetof(fennow_settings, trajectories), false},
      {"at the current size", sizeof(fennow_settings), true},
  };
  std::unique_ptr<fennow_engine, EngineFree> engine(fennow_engine_new(nullptr));
  ASSERT_NE(engine, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ends);
    const ShortRecord shorter(settings, c.size);
    char message[256] = "";
    EXPECT_EQ(fennow_settings_check(shorter.record(), message, sizeof message), FENNOW_OK) << message;
    ASSERT_EQ(fennow_engine_run(engine.get(), shorter.record()), FENNOW_OK) << fennow_engine_error(engine.get());
    fennow_table trajectory{};
    EXPECT_EQ(fennow_engine_trajectory(engine.get(), 0, 0, 0, &trajectory) == FENNOW_OK, c.hasTrajectories);
    fennow_axis axis{};
    EXPECT_EQ(fennow_engine_axis(engine.get(), 0, &axis), FENNOW_OK);
  }
}

TEST(SettingsRecord, ARecordTooShortForItsFirstFieldIsRefused) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  const ShortRecord shorter(settings, offsetof(fennow_settings, species_code));
  char message[256] = "";
  EXPECT_EQ(fennow_settings_check(shorter.record(), message, sizeof message), FENNOW_E_SETTING);
  EXPECT_NE(std::string(message).find("fennow_settings_init"), std::string::npos) << message;
}

TEST(ReturnCodes, EveryCodeHasItsOwnTextAndAnUnknownOneIsSaidToBeUnknown) {
  const int codes[] = {FENNOW_OK,        FENNOW_E_SETTING,  FENNOW_E_IO,        FENNOW_E_CANCELLED, FENNOW_E_BUSY,
                       FENNOW_E_MEMORY,  FENNOW_E_ARGUMENT, FENNOW_E_NO_RESULT, FENNOW_E_INTERNAL};
  const std::string unknown = fennow_strerror(1);
  EXPECT_EQ(unknown, fennow_strerror(-9));
  std::set<std::string> texts;
  for (const int code : codes) {
    SCOPED_TRACE(code);
    const char* text = fennow_strerror(code);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text), "");
    EXPECT_NE(text, unknown);
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), std::size(codes));
}

}  // namespace
