// The system configuration's rules and its UserConfiguration file.
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/file_size_limit.h"
#include "tests/simulator/sim_fixture.h"
#include "simulator/system_config.h"
#include "platform/utf8_path.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace t16::sim {

using namespace panel;
namespace {

namespace fs = std::filesystem;
using testing::SimFixture;

// Function 0 "zone": loop, key, output, flag and time parameters; function 1
// "door": one key.
class ZoneProgram : public SimFixture {
 public:
  // The parameter numbers match the order in which ConfigureZone applies its settings. Changing
  // one without the other would bind a setting to a parameter of the wrong type.
  ZoneProgram() {
    auto& zone = Function(0, "zone", 0);
    Param(zone, 0, kParamLoop, "loop");
    Param(zone, 1, kParamKey, "key");
    Param(zone, 2, kParamOutput, "siren");
    Param(zone, 3, kParamFlag, "armed");
    Param(zone, 4, kParamTime, "delay");
    Param(Function(1, "door", 0), 0, kParamKey, "button");
  }

  // Gives each of the five parameter types a setting that differs from its unbound start. A failed
  // ASSERT_TRUE leaves only this helper, not the test that called it.
  void ConfigureZone(std::size_t ray) {
    ASSERT_TRUE(RegisterRay(model(), ray, 0));
    ApplySetting(model(), ray, 0, {kLoopKm6, 12, 5});
    // The fourth member of a setting is the key's code. Device number and loop stay 0, because a
    // code belongs to no device.
    ApplySetting(model(), ray, 1, {kKeyCode, 0, 0, 123456});
    ApplySetting(model(), ray, 2, {kOutSb, 31, 3});
    // A flag uses only the fifth member and a time only the sixth. 65535 is the largest number of
    // seconds that fits in 16 bits.
    ApplySetting(model(), ray, 3, {0, 0, 0, 0, FLAG_ON});
    ApplySetting(model(), ray, 4, {0, 0, 0, 0, 0, 65535});
  }
};

// ZoneProgram is kept apart from ::testing::Test so that a test can create a second one as a local
// object and load into it what this one saved.
class SystemConfig : public ZoneProgram, public ::testing::Test {
 protected:

  // The process id keeps test processes that run at the same time out of each other's directory.
  fs::path dir = fs::path(::testing::TempDir()) / ("t16_sysconf_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  // Each test starts with an empty directory, and the tests that count directory entries rely on
  // it.
  void TearDown() override { fs::remove_all(dir); }

  static std::vector<char> Bytes(const fs::path& path) {
    // Binary mode stops newline translation, so the comparison sees the bytes on disk. A file that
    // cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(SystemConfig, RegisteringAgainReplacesTheFunctionWithAFreshCopy) {
  ConfigureZone(5);
  // There is no DeleteRay in between: registering over an occupied ray must by itself drop the old
  // bindings.
  ASSERT_TRUE(RegisterRay(model(), 5, 0));
  const SimParameter& loop = RayParam(5, 0);
  EXPECT_EQ(loop.deviceKind, kNotBound);
  EXPECT_EQ(loop.deviceNumber, 0);
  EXPECT_EQ(loop.value, 0u);
  ASSERT_TRUE(RegisterRay(model(), 5, 1));
  EXPECT_EQ(model().rays[5].functionIndex, 1);
  EXPECT_EQ(RayParam(5, 0).name.view(), "button");
  EXPECT_FALSE(RegisterRay(model(), 5, 2)) << "no function 2";
  // Rays run from 0 to 127, so 128 is the first number refused.
  EXPECT_FALSE(RegisterRay(model(), 128, 0));
}

// The cycle visits the list of registered rays: after every change of the
// configuration it holds exactly the registered slots, in ascending order.
TEST_F(SystemConfig, TheListOfRegisteredRaysFollowsEveryChange) {
  auto listed = [this] { return std::vector<int>(model().registered.begin(), model().registered.end()); };
  // Rebuilds the expected list from the rays' own flags. Checking both sides shows when the list
  // and the flags drift apart.
  auto marked = [this] {
    std::vector<int> rays;
    for (std::size_t r = 0; r < kRayCount; ++r) {
      if (model().rays[r].registered) rays.push_back(static_cast<int>(r));
    }
    return rays;
  };
  // The expected rays are the whole set after the step, not only what the step changed.
  struct Step {
    const char* what;
    std::function<void(SimModel&)> change;
    std::vector<int> rays;
  };
  // The steps share one model and each starts from the result of the one before, so their order
  // matters. Deleting 2 from {0, 2, 9, 127}, for example, gives the {0, 9, 127} to which the copy
  // then adds 4.
  const std::vector<Step> steps = {
      {"register 9, 2, 127, 0", [](SimModel& m) { for (int r : {9, 2, 127, 0}) RegisterRay(m, r, 0); }, {0, 2, 9, 127}},
      {"register 9 again", [](SimModel& m) { RegisterRay(m, 9, 1); }, {0, 2, 9, 127}},
      {"register a missing function", [](SimModel& m) { RegisterRay(m, 5, 7); }, {0, 2, 9, 127}},
      {"delete 2 and an unregistered 3", [](SimModel& m) { DeleteRay(m, 2); DeleteRay(m, 3); }, {0, 9, 127}},
      {"copy 9 to 4", [](SimModel& m) { CopyRay(m, 9, 4); }, {0, 4, 9, 127}},
      {"delete 0 and 127", [](SimModel& m) { DeleteRay(m, 0); DeleteRay(m, 127); }, {4, 9}},
      {"apply the configuration of ray 4 alone",
       [](SimModel& m) {
         // Ray 9 is deleted only in the copy and stays registered in m. Applying the copy's
         // configuration must therefore remove it, not just add ray 4.
         auto only = std::make_unique<SimModel>(m);
         DeleteRay(*only, 9);
         ASSERT_TRUE(ApplyUserConfiguration(m, EncodeUserConfiguration(*only)));
       },
       {4}},
      {"clear", [](SimModel& m) { ClearConfiguration(m); }, {}},
  };
  for (const Step& step : steps) {
    step.change(model());
    EXPECT_EQ(listed(), step.rays) << step.what;
    EXPECT_EQ(marked(), step.rays) << step.what;
  }
}

TEST_F(SystemConfig, CopyTakesTheFunctionAndEveryParameterSetting) {
  ConfigureZone(3);
  ASSERT_TRUE(ChangeParameterState(model(), 3, 0, SHL_ZAM));
  // The target already holds the other function, so the copy has to replace it and not merely fill
  // an empty ray.
  ASSERT_TRUE(RegisterRay(model(), 7, 1));
  ASSERT_TRUE(CopyRay(model(), 3, 7));
  EXPECT_EQ(model().rays[7].functionIndex, 0);
  for (std::size_t k = 0; k < 5; ++k) {
    const SimParameter& from = RayParam(3, k);
    const SimParameter& to = RayParam(7, k);
    // previousState is left out of the comparison because it is the one field here that is not
    // copied; it is checked on its own below.
    EXPECT_EQ(std::tie(to.used, to.type, to.deviceKind, to.state, to.deviceNumber, to.value),
              std::tie(from.used, from.type, from.deviceKind, from.state, from.deviceNumber, from.value))
        << k;
  }
  EXPECT_EQ(RayParam(7, 0).previousState, 0) << "the copy starts from the template";
  // Copying a ray onto itself succeeds and must not start it afresh, which would lose the state
  // SHL_ZAM.
  EXPECT_TRUE(CopyRay(model(), 3, 3));
  EXPECT_EQ(RayParam(3, 0).state, SHL_ZAM);
  EXPECT_FALSE(CopyRay(model(), 4, 8)) << "ray 4 is not registered";
  EXPECT_FALSE(model().rays[8].registered);
}

TEST_F(SystemConfig, SettingsWriteOnlyWhatTheParameterTypeUses) {
  ConfigureZone(0);
  EXPECT_EQ(RayParam(0, 0).deviceNumber, 12);
  // What value holds depends on the parameter: the loop number here, the code for a key bound to a
  // code, the seconds for a time. A flag's setting goes to state instead.
  EXPECT_EQ(RayParam(0, 0).value, 5u);
  EXPECT_EQ(RayParam(0, 1).value, 123456u);
  EXPECT_EQ(RayParam(0, 3).state, FLAG_ON);
  EXPECT_EQ(RayParam(0, 4).value, 65535u);
  // SettingOf goes the other way, from the stored parameter back to the members of a setting, and
  // leaves those the binding does not use at 0.
  EXPECT_EQ(SettingOf(RayParam(0, 1)).code, 123456u);
  EXPECT_EQ(SettingOf(RayParam(0, 1)).number, 0);
  EXPECT_EQ(SettingOf(RayParam(0, 2)).number, 3);
  EXPECT_EQ(SettingOf(RayParam(0, 4)).seconds, 65535);
  // Rebinding a key from a code to a loop leaves no trace of the code.
  ApplySetting(model(), 0, 1, {kKeyShlKm2, 4, 1});
  // The field that held 123456 now holds loop number 1.
  EXPECT_EQ(RayParam(0, 1).value, 1u);
  // "zone" has parameters 0 to 4, so there is no parameter 5 to set.
  EXPECT_FALSE(ApplySetting(model(), 0, 5, {}));
}

// Two rays on one channel; one ray's own two parameters and shared codes are no fault.
TEST_F(SystemConfig, ChannelsOfMoreThanOneRayAreFound) {
  struct Case {
    const char* name;
    ParameterSetting ray2Loop, ray5Key;  // parameters 0 and 1
    std::vector<std::string> shared;
  };
  const Case cases[] = {
      {"a loop and a key on one КМ-2 loop", {kLoopKm2, 3, 1}, {kKeyShlKm2, 3, 1}, {"КМ2 №3  шлейф №1"}},
      {"another loop of the КМ-2", {kLoopKm2, 3, 1}, {kKeyShlKm2, 3, 0}, {}},
      {"a КМ-6 and a КМ-2 of one number", {kLoopKm6, 3, 1}, {kKeyShlKm2, 3, 1}, {}},
      {"a key bound to a code", {kLoopKm6, 3, 1}, {kKeyCode, 0, 0, 777}, {}},
      {"unbound", {kNotBound, 0, 0}, {kNotBound, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Registering both rays again gives them unbound parameters, so no binding from the previous
    // case is left over.
    ASSERT_TRUE(RegisterRay(model(), 2, 0));
    ASSERT_TRUE(RegisterRay(model(), 5, 0));
    ApplySetting(model(), 2, 0, c.ray2Loop);
    ApplySetting(model(), 5, 1, c.ray5Key);
    std::vector<std::string> shared;
    for (const SharedDevice& device : FindSharedDevices(model())) {
      shared.push_back(device.device);
      // A user is a pair of ray and parameter: the loop of ray 2 and the key of ray 5.
      EXPECT_EQ(device.users, (std::vector<std::pair<std::size_t, std::size_t>>{{2, 0}, {5, 1}}));
    }
    EXPECT_EQ(shared, c.shared);
  }
  // Within one ray: not reported.
  ApplySetting(model(), 5, 0, {kLoopKm2, 4, 0});
  // Loop and key of ray 5 now sit on the same channel, which one ray may do.
  ApplySetting(model(), 5, 1, {kKeyShlKm2, 4, 0});
  ApplySetting(model(), 2, 0, {kNotBound, 0, 0});
  EXPECT_TRUE(FindSharedDevices(model()).empty());
  // Outputs of a copied ray, until the ray it was copied to is deleted.
  ApplySetting(model(), 5, 2, {kOutKm2, 9, 0});
  ASSERT_TRUE(CopyRay(model(), 5, 8));
  const std::vector<SharedDevice> copied = FindSharedDevices(model());
  // The copy shares two channels with ray 5: the loop that its loop and key both use, and the
  // output.
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[0].device, "КМ2 №4  шлейф №0");
  // Once a second ray is on the channel, every user is listed, including both parameters of one
  // ray, ordered by ray and then by parameter.
  EXPECT_EQ(copied[0].users, (std::vector<std::pair<std::size_t, std::size_t>>{{5, 0}, {5, 1}, {8, 0}, {8, 1}}));
  // An output has no loop part, so the text ends after the device number and its space.
  EXPECT_EQ(copied[1].device, "КМ2 №9 ");
  DeleteRay(model(), 8);
  EXPECT_TRUE(FindSharedDevices(model()).empty());
}

TEST(RunTimes, AreBroughtIntoRangeWithOneMessageEach) {
  // One value lies below the range and one above it, so both limits are tried in a single call.
  std::uint32_t cycle = 20, display = 60000;
  EXPECT_EQ(ClampRunTimes(cycle, display),
            (std::vector<std::string>{
                "Продолжительность одного цикла опроса должна \nбыть в диапазоне от 50 до 50000 мс",
                "Продолжительность отображения цикла опроса должна \nбыть в диапазоне от 50 до 50000 мс"}));
  EXPECT_EQ(cycle, 50u);
  EXPECT_EQ(display, 50000u);
  // The call above changed both variables to the limits themselves. The limits belong to the
  // range, so a second call has nothing to report.
  EXPECT_TRUE(ClampRunTimes(cycle, display).empty());
}

TEST_F(SystemConfig, TheFileLaysOutEveryFieldLittleEndian) {
  // Four different bytes make the order visible: 0x01020304 is written as 4, 3, 2, 1.
  model().settings.cycleTime = 0x01020304;
  model().settings.displayPeriod = 1000;
  ConfigureZone(5);
  const UserConfigurationBytes bytes = EncodeUserConfiguration(model());
  // 8 bytes for the two times and 128 ray records of 484 bytes give 8 + 61952 = 61960.
  ASSERT_EQ(bytes.size(), 61960u);
  const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 8);
  EXPECT_EQ(head, (std::vector<std::uint8_t>{4, 3, 2, 1, 0xE8, 3, 0, 0}));
  // The record of ray 5 starts at 8 + 2420 = 2428. Its first byte is the function number and its
  // second is 1 for this registered ray.
  const std::size_t record = 8 + 5 * 484;
  EXPECT_EQ(bytes[record], 0);
  EXPECT_EQ(bytes[record + 1], 1);
  // A record has 4 bytes ahead of its entries of 12 bytes each, so parameter 1 starts at 2428 + 4
  // + 12 = 2444.
  const std::size_t key = record + 4 + 1 * 12;
  const std::vector<std::uint8_t> entry(bytes.begin() + key, bytes.begin() + key + 12);
  // The last four bytes are the value, lowest byte first: 0x0001E240 is 123456.
  EXPECT_EQ(entry, (std::vector<std::uint8_t>{1, kParamKey, kKeyCode, 0, 0, 0, 0, 0, 0x40, 0xE2, 0x01, 0}));
}

TEST_F(SystemConfig, SaveAndLoadRoundTripByteForByte) {
  model().settings.cycleTime = 300;
  model().settings.displayPeriod = 500;
  ConfigureZone(5);
  ConfigureZone(100);
  // Ray 0 covers the first record of the file and the other function.
  ASSERT_TRUE(RegisterRay(model(), 0, 1));
  const fs::path first = dir / "UserConfiguration.t16";
  ASSERT_EQ(SaveUserConfiguration(model(), PathToUtf8(first)), ConfigFileStatus::kOk);
  EXPECT_EQ(fs::file_size(first), 61960u);

  // The file is loaded into a model that never held these rays, so whatever is found there came
  // from the file.
  ZoneProgram fresh;
  const LoadResult loaded = LoadUserConfiguration(fresh.model(), PathToUtf8(first));
  EXPECT_EQ(loaded.status, ConfigFileStatus::kOk);
  EXPECT_TRUE(loaded.complete);
  EXPECT_EQ(fresh.model().settings.cycleTime, 300u);
  EXPECT_TRUE(fresh.model().rays[100].registered);
  EXPECT_EQ(fresh.RayParam(100, 1).value, 123456u);
  const fs::path second = dir / "again.t16";
  ASSERT_EQ(SaveUserConfiguration(fresh.model(), PathToUtf8(second)), ConfigFileStatus::kOk);
  // Saving what was loaded must give the same file, which also covers fields that are not checked
  // one by one above.
  EXPECT_EQ(Bytes(first), Bytes(second));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "no temporary file left";
}

// Windows files have no permission bits.
#if !defined(_WIN32)
TEST_F(SystemConfig, AReplacedFileKeepsItsPermissions) {
  const fs::path path = dir / "conf";
  // The old file needs exactly this size, or the save would refuse to replace it.
  std::ofstream(path) << std::string(kUserConfigurationSize, 'p');
  // This is mode 0640, which differs from the 0644 a new file gets under the common umask 022, so
  // kept permissions can be told from default ones.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(SaveUserConfiguration(model(), PathToUtf8(path)), ConfigFileStatus::kOk);
  EXPECT_EQ(fs::file_size(path), 61960u);
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

#endif

// Only a configuration replaces a configuration: whatever else has the name
// stays as it was.
TEST_F(SystemConfig, ASaveReplacesOnlyAFileOfAConfigurationsSize) {
  struct Case {
    const char* name;
    std::size_t size;  // of the file there before; npos: none
    ConfigFileStatus status;
  };
  const Case cases[] = {
      {"no file", std::string::npos, ConfigFileStatus::kOk},
      {"a configuration", kUserConfigurationSize, ConfigFileStatus::kOk},
      {"a 5 KB program", 5000, ConfigFileStatus::kNotAConfiguration},
      {"an empty file", 0, ConfigFileStatus::kNotAConfiguration},
      {"one byte longer", kUserConfigurationSize + 1, ConfigFileStatus::kNotAConfiguration},
      {"a code file", 57344, ConfigFileStatus::kNotAConfiguration},
  };
  ConfigureZone(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name serves as the file name, so no case finds a file left by another.
    const fs::path path = dir / c.name;
    // npos marks a missing file and must not reach the vector as a size.
    const std::vector<char> before(c.size == std::string::npos ? 0 : c.size, 'x');
    // The size 0 case still creates its file here, which sets it apart from the case without a
    // file.
    if (c.size != std::string::npos) std::ofstream(path, std::ios::binary).write(before.data(), std::streamsize(before.size()));
    ASSERT_EQ(SaveUserConfiguration(model(), PathToUtf8(path)), c.status);
    if (c.status == ConfigFileStatus::kOk) {
      EXPECT_EQ(fs::file_size(path), kUserConfigurationSize);
    } else {
      // A refusal must leave the old content untouched, not only report the status.
      EXPECT_EQ(Bytes(path), before);
    }
  }
  EXPECT_EQ(MessageOf(ConfigFileStatus::kNotAConfiguration),
            "Файл не является файлом конфигурации системы и не может быть ею заменен.");
}

TEST_F(SystemConfig, AConfigurationWithoutRaysIsStillAWholeFile) {
  const fs::path path = dir / "empty";
  // No ray is registered, yet all 128 records are written, so the size does not depend on the
  // configuration.
  ASSERT_EQ(SaveUserConfiguration(model(), PathToUtf8(path)), ConfigFileStatus::kOk);
  EXPECT_EQ(fs::file_size(path), 61960u);
}

TEST_F(SystemConfig, AProgramThatLostAParameterLoadsTheRestAndSaysSo) {
  ConfigureZone(2);
  ASSERT_TRUE(RegisterRay(model(), 9, 1));
  // Ray 9 uses the function that does not change, so its setting must arrive whole.
  ApplySetting(model(), 9, 0, {kKeyVk, 7, 16});
  const UserConfigurationBytes saved = EncodeUserConfiguration(model());

  ZoneProgram changed;  // "zone" without its time parameter
  // Registering copies the template, so the rays loaded below get no parameter 4 and the saved
  // 65535 seconds have nowhere to go.
  changed.model().templates[0].parameters[4] = SimParameter{};
  // False means that something could not be applied, not that nothing was: the checks below find
  // the rest in place.
  EXPECT_FALSE(ApplyUserConfiguration(changed.model(), saved));
  EXPECT_TRUE(changed.model().rays[2].registered);
  EXPECT_EQ(changed.RayParam(2, 0).deviceKind, kLoopKm6);
  EXPECT_EQ(changed.RayParam(2, 1).value, 123456u);
  EXPECT_FALSE(changed.RayParam(2, 4).used);
  EXPECT_EQ(changed.RayParam(9, 0).deviceKind, kKeyVk);
  EXPECT_EQ(changed.RayParam(9, 0).value, 16u);
}

TEST_F(SystemConfig, AFunctionNumberThatDoesNotExistLeavesTheRayUnregistered) {
  ConfigureZone(4);
  ConfigureZone(6);
  UserConfigurationBytes bytes = EncodeUserConfiguration(model());
  // The first byte of a ray's record is its function number. The record of ray 4 starts at 8 + 4 *
  // 484 = 1944.
  bytes[8 + 4 * 484] = 12;
  bytes[8 + 6 * 484] = 2;  // below 10, but this program has only two functions
  ZoneProgram other;
  // Ray 4 is in use before the load, so an implementation that merely skipped the bad record would
  // leave it registered.
  ASSERT_TRUE(RegisterRay(other.model(), 4, 1));
  EXPECT_FALSE(ApplyUserConfiguration(other.model(), bytes));
  EXPECT_FALSE(other.model().rays[4].registered);
  EXPECT_FALSE(other.model().rays[6].registered);
}

TEST_F(SystemConfig, AFileOfAnotherSizeIsRefusedAndChangesNothing) {
  ConfigureZone(5);
  const UserConfigurationBytes valid = EncodeUserConfiguration(model());
  const fs::path shorter = dir / "short", longer = dir / "long";
  // One byte less than a whole file here and one byte more below: only the exact size is accepted.
  std::ofstream(shorter, std::ios::binary).write(reinterpret_cast<const char*>(valid.data()), 61959);
  std::ofstream(longer, std::ios::binary).write(reinterpret_cast<const char*>(valid.data()), 61960).put('\0');

  ZoneProgram other;
  other.ConfigureZone(1);
  other.model().settings.cycleTime = 250;
  ASSERT_TRUE(RegisterRay(other.model(), 3, 1));
  // The encoded form covers the times and all rays, so comparing it afterwards shows a change in
  // either.
  const UserConfigurationBytes before = EncodeUserConfiguration(other.model());
  for (const fs::path& path : {shorter, longer}) {
    const LoadResult result = LoadUserConfiguration(other.model(), PathToUtf8(path));
    EXPECT_EQ(result.status, ConfigFileStatus::kReadFailed) << path;
    EXPECT_EQ(MessageOf(result.status), "Ошибка при чтении файла");
    EXPECT_EQ(EncodeUserConfiguration(other.model()), before);
  }
  // A file that does not exist fails on opening and has its own message, unlike a file of the
  // wrong size.
  const LoadResult missing = LoadUserConfiguration(other.model(), PathToUtf8(dir / "missing"));
  EXPECT_EQ(MessageOf(missing.status), "Не могу открыть файл");
}

// A time outside 50..50000 ms would stall the window's timers (0xFFFFFFFF)
// or run every timer at once (0): the file's rays load, and each such time
// keeps its value from before the load, with a message naming it.
TEST_F(SystemConfig, ALoadedTimeOutOfRangeKeepsThePreviousTime) {
  struct Case {
    const char* name;
    std::uint32_t cycle, display;  // in the file
    std::uint32_t keptCycle, keptDisplay;
    std::vector<std::string> messages;
  };
  // The same text that ClampRunTimes reports; a load adds the time found in the file and the time
  // kept.
  const std::string cycleRange = "Продолжительность одного цикла опроса должна \nбыть в диапазоне от 50 до 50000 мс";
  const std::string displayRange =
      "Продолжительность отображения цикла опроса должна \nбыть в диапазоне от 50 до 50000 мс";
  const Case cases[] = {
      {"both in range", 50, 50000, 50, 50000, {}},
      {"cycle time 0xFFFFFFFF", 0xFFFFFFFF, 400, 250, 400,
       {cycleRange + "; в файле 4294967295 мс, оставлено 250 мс."}},
      {"display period 0", 300, 0, 300, 750, {displayRange + "; в файле 0 мс, оставлено 750 мс."}},
      {"both", 49, 50001, 250, 750,
       {cycleRange + "; в файле 49 мс, оставлено 250 мс.", displayRange + "; в файле 50001 мс, оставлено 750 мс."}},
  };
  ConfigureZone(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The times are set directly in the model, and the encoder writes them unchecked. That is how
    // a file with values out of range comes about here.
    model().settings.cycleTime = c.cycle;
    model().settings.displayPeriod = c.display;
    const UserConfigurationBytes bytes = EncodeUserConfiguration(model());
    const fs::path path = dir / "times.t16cfg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    ZoneProgram other;
    // 250 and 750 are neither the defaults nor values from any of the files, so the checks can
    // tell a kept time from a loaded or a reset one.
    other.model().settings.cycleTime = 250;
    other.model().settings.displayPeriod = 750;
    const LoadResult result = LoadUserConfiguration(other.model(), PathToUtf8(path));
    // A refused time does not make the load fail. It is reported only through keptTimes.
    EXPECT_EQ(result.status, ConfigFileStatus::kOk);
    EXPECT_EQ(result.keptTimes, c.messages);
    EXPECT_EQ(other.model().settings.cycleTime, c.keptCycle);
    EXPECT_EQ(other.model().settings.displayPeriod, c.keptDisplay);
    EXPECT_TRUE(other.model().rays[5].registered);
    EXPECT_EQ(other.RayParam(5, 1).value, 123456u);
  }
}

// What is not a regular file is refused before a byte is read: a FIFO with
// no writer would hold the window in open() for ever.
TEST_F(SystemConfig, ALoadRefusesWhatIsNotARegularFile) {
  // The directory itself is the first path that exists but is not a regular file.
  std::vector<fs::path> paths{dir};
#if !defined(_WIN32)
  const fs::path fifo = dir / "fifo.t16cfg";
  // Nothing ever opens the FIFO for writing, so a load that opened it in the ordinary blocking way
  // would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  paths.push_back(fifo);
#endif
  ZoneProgram other;
  ASSERT_TRUE(RegisterRay(other.model(), 3, 1));
  const UserConfigurationBytes before = EncodeUserConfiguration(other.model());
  for (const fs::path& path : paths) {
    const LoadResult result = LoadUserConfiguration(other.model(), PathToUtf8(path));
    EXPECT_EQ(result.status, ConfigFileStatus::kNotRegularFile) << path;
    EXPECT_EQ(MessageOf(result.status), "Не могу открыть файл: это не файл");
    EXPECT_EQ(EncodeUserConfiguration(other.model()), before);
  }
}

// Windows has no file-size limit to stand for a full disk.
#if !defined(_WIN32)
// A file-size limit makes the write itself fail half-way, as a full disk would.
TEST_F(SystemConfig, AFailedSaveKeepsThePreviousFile) {
  const fs::path path = dir / "conf";
  // The old file has the size of a configuration, so the save gets past the size check and reaches
  // the write.
  std::ofstream(path) << std::string(kUserConfigurationSize, 'p');
  ConfigFileStatus status;
  {
    // 4096 bytes are far fewer than the 61960 to be written, so the write stops part-way. The
    // inner scope lifts the limit before the checks run.
    const t16::testing::FileSizeLimit limit(4096);
    // Without a working limit the save would succeed and the test would show nothing about
    // failures.
    ASSERT_TRUE(limit.active());
    status = SaveUserConfiguration(model(), PathToUtf8(path));
  }

  EXPECT_EQ(MessageOf(status), "Ошибка при записи файла");
  EXPECT_EQ(Bytes(path), std::vector<char>(kUserConfigurationSize, 'p'));
  // The one entry is the old file. What was written before the failure must have been removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
  // With no directory to write into, the save fails on creating the file, earlier than the write
  // error above, and says so with another message.
  EXPECT_EQ(MessageOf(SaveUserConfiguration(model(), PathToUtf8(dir / "no such dir" / "conf"))), "Не могу создать файл");
}

#endif

}  // namespace
}  // namespace t16::sim
