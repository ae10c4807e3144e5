// The loader: what it takes from the image and the declared elements, and
// what a recompilation keeps.
#include <gtest/gtest.h>

#include <memory>

#include "image/cp1251.h"
#include "image/opcodes.h"
#include "simulator/interpreter.h"
#include "simulator/sim_loader.h"
#include "simulator/system_config.h"

namespace t16::sim {

using namespace panel;
namespace {

using namespace layout;

// Globals are declared with local 0 and function index -1. Parameters and locals of function n
// carry local n + 1 and index n, so local 1 goes with function 0.
DeclaredElement Element(std::int32_t local, std::int32_t type, std::uint8_t isParameter, std::string name,
                  std::int32_t number, std::int32_t rayFunctionIndex) {
  return DeclaredElement{local, type, isParameter, std::move(name), number, rayFunctionIndex};
}

// RunCycle needs a sink. The tests here check the model's state, so every line is dropped.
class NoLines : public EventSink {
 public:
  void AddLine(std::string_view) override {}
};

// Image, symbols and model are members, so a test can load, alter the image or the symbols and
// load again into the same model. Googletest builds a new fixture for each test, so no edit
// reaches the next one.
class Loader : public ::testing::Test {
 protected:
  Loader() : model(std::make_unique<SimModel>()) {
    InitImage(image);
    // Text 1 is filled only to show that it is not the one taken: messageTexts[0] must come back
    // as text 2.
    image.SetText(MessageRecordOffset(0) + MESSAGE_TEXT1_OFFSET, MESSAGE_TEXT1_SIZE, "first text");
    image.SetText(MessageRecordOffset(0) + MESSAGE_TEXT2_OFFSET, MESSAGE_TEXT2_SIZE, "Пожар");
    image.SetText(MessageRecordOffset(15) + MESSAGE_TEXT2_OFFSET, MESSAGE_TEXT2_SIZE, "ABCDEFGHIJKLM");
    image.SetText(EventRecordOffset(3) + EVENT_TEXT2_OFFSET, EVENT_TEXT2_SIZE, "EVENT_FULL!");
    image.SetU16(BEFORE_START_OFFSET, 7);
    image.SetU16(AFTER_START_OFFSET, 9);
    // Function 0 starts at command record 1 and function 1 at record 4. Block 2 gets no start, and
    // its template must report 0.
    image.SetU16(RayBlockOffset(0) + RAY_START_OFFSET, 1);
    image.SetU16(RayBlockOffset(1) + RAY_START_OFFSET, 4);
    // Sealing stores the checksum of the finished image, so it has to follow the last write.
    SealImage(image);
    // Type and number choose the slot: type 4, number 0 with local 0 is globalFlags[0], and type
    // 10, number 3 is globalTimers[3]. The "end" row closes the list, so flag 5 behind it must
    // stay undeclared.
    for (DeclaredElement element : {
        Element(0, 4, 0, "alarm", 0, -1),       Element(0, 10, 0, "delay", 3, -1),
        Element(0, 11, 0, "msg", 0, -1),        Element(1, 1, 1, "loop", 0, 0),
        Element(1, 2, 1, "key", 1, 0),          Element(1, 3, 1, "out", 2, 0),
        Element(1, 4, 1, "flagp", 3, 0),        Element(1, 5, 1, "time", 4, 0),
        Element(1, 4, 0, "lflag", 0, 0),        Element(1, 10, 0, "ltimer", 1, 0),
        Element(1, 13, 0, "saved", 1, 0),       Element(2, 1, 1, std::string(90, 'x'), 0, 1),
        Element(0, 0, 0, "end", 0, 0),          Element(0, 4, 0, "after the end", 5, -1),
    }) {
      symbols.elements.Add(element);
    }
    symbols.functions.Add(Element(1, 0, 0, "first", 0, 0));
    symbols.functions.Add(Element(2, 0, 0, "second", 0, 1));
  }

  // A second call in one test goes through the reload decision, because the model still holds the
  // result of the first.
  void Load() { LoadSimulatorModel(*model, image, symbols); }

  ConfigImage image;
  SymbolTables symbols;
  std::unique_ptr<SimModel> model;
};

// The interpreter runs what it decoded from the image at the load; a new
// image is decoded anew. Function 0 starts at record 1.
TEST_F(Loader, RunsTheCommandsOfTheImageLoadedLast) {
  CommandRecordRef record = image.Command(1);
  record.SetOpcode(SetGlobalFlag);
  // The upper 16 bits hold the value and the lower 16 the number: 0x0001 and 0x0000 here, 0x0005
  // and 0x0003 for the timer below.
  record.SetL(0x00010000);  // global flag 0 := 1
  image.Command(2).SetOpcode(EndOfCommandSet);
  SealImage(image);
  Load();
  ASSERT_TRUE(RegisterRay(*model, 0, 0));
  NoLines sink;
  RunCycle(*model, sink);
  EXPECT_EQ(model->globalFlags[0].value, 1);

  record.SetOpcode(SetGlobalTimer);
  record.SetL(0x00050003);  // global timer 3 for 5 s
  SealImage(image);
  Load();
  // Loading a changed image unregisters every ray, so ray 0 must be registered again or no command
  // would run.
  ASSERT_TRUE(RegisterRay(*model, 0, 0));
  RunCycle(*model, sink);
  // The reload cleared the flag, and the command that set it is gone from record 1.
  EXPECT_EQ(model->globalFlags[0].value, 0);
  EXPECT_EQ(model->globalTimers[3].remaining, 5000u);
}

TEST_F(Loader, TakesTextsAndStartsFromTheImage) {
  Load();
  EXPECT_EQ(model->messageTexts[0].view(), "Пожар");
  EXPECT_EQ(model->messageTexts[15].view(), "ABCDEFGHIJKLM");
  EXPECT_EQ(model->eventTexts[3].view(), "EVENT_FULL!");
  EXPECT_EQ(model->eventTexts[0].view(), "");
  EXPECT_EQ(model->beforeStart, 7);
  EXPECT_EQ(model->afterStart, 9);
  EXPECT_EQ(model->templates[0].codeStart, 1);
  EXPECT_EQ(model->templates[1].codeStart, 4);
  EXPECT_EQ(model->templates[2].codeStart, 0);
  EXPECT_EQ(model->settings.lastChecksum, image.StoredCrc());
  EXPECT_EQ(model->settings.reloaded, 1);
}

TEST_F(Loader, DeclaresWhatTheElementListNames) {
  Load();
  EXPECT_TRUE(model->globalFlags[0].used);
  EXPECT_EQ(model->globalFlags[0].name.view(), "alarm");
  EXPECT_TRUE(model->globalTimers[3].used);
  EXPECT_FALSE(model->globalFlags[5].used) << "elements after \"end\" are not read";

  const RayFunctionTemplate& f = model->templates[0];
  EXPECT_EQ(f.name.view(), "first");
  // Loop, key and output parameters wait for a device and start as kNotBound. Flag and time
  // parameters never take one and start as kDeviceNone.
  const std::uint8_t kinds[] = {kNotBound, kNotBound, kNotBound, kDeviceNone, kDeviceNone};
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(f.parameters[k].used) << k;
    EXPECT_EQ(f.parameters[k].type, k + 1) << k;
    EXPECT_EQ(f.parameters[k].deviceKind, kinds[k]) << k;
    EXPECT_EQ(f.parameters[k].value, 0u) << k;
    EXPECT_EQ(f.parameters[k].state, 0) << k;
  }
  EXPECT_FALSE(f.parameters[5].used);
  EXPECT_TRUE(f.localFlags[0].used);
  EXPECT_TRUE(f.localTimers[1].used);
  EXPECT_TRUE(f.localSavedFlags[1].used);
  EXPECT_EQ(f.localSavedFlags[1].name.view(), "saved");
  EXPECT_EQ(model->templates[1].name.view(), "second");
  EXPECT_EQ(model->templates[1].parameters[0].name.view(), std::string(90, 'x'));
  // Only two functions are declared, so the third template keeps an empty name.
  EXPECT_TRUE(model->templates[2].name.empty());
}

TEST_F(Loader, AnUnchangedImageKeepsEverything) {
  Load();
  ASSERT_TRUE(RegisterRay(*model, 5, 1));
  ApplySetting(*model, 5, 0, ParameterSetting{kLoopKm2, 3, 1});
  // The reset comes before the state and flag writes below, so it cannot wipe the values that the
  // second load must keep.
  ResetSimulation(*model);
  ChangeParameterState(*model, 5, 0, SHL_OBRYV);
  model->rays[5].function.localSavedFlags[0].value = 1;
  model->globalFlags[0].value = 1;
  // 300 differs from the 100 that a reload sets, so a kept value cannot be mistaken for a default.
  model->settings.cycleTime = 300;
  model->settings.cycleCount = 17;
  model->settings.configured = 1;

  Load();
  EXPECT_EQ(model->settings.reloaded, 0);
  EXPECT_TRUE(model->rays[5].registered);
  EXPECT_EQ(model->rays[5].function.parameters[0].deviceKind, kLoopKm2);
  EXPECT_EQ(model->rays[5].function.parameters[0].state, SHL_OBRYV);
  EXPECT_EQ(model->rays[5].function.localSavedFlags[0].value, 1);
  EXPECT_EQ(model->globalFlags[0].value, 1);
  EXPECT_EQ(model->settings.cycleTime, 300u);
  EXPECT_EQ(model->settings.cycleCount, 17u);
  EXPECT_EQ(model->settings.configured, 1);
}

TEST_F(Loader, AChangedImageUnregistersEveryRayAndResetsTheSettings) {
  Load();
  ASSERT_TRUE(RegisterRay(*model, 5, 0));
  model->rays[5].rayFlags[FLAG_ALARM].value = 1;
  // The current checksum is carried over as the last member, so the reload is caused by the
  // changed image and not by a checksum spoiled here.
  model->settings = SimSettings{300, 500, 4, 1200, 5, 2, 1, 0, model->settings.lastChecksum};
  image.SetText(MessageRecordOffset(0) + MESSAGE_TEXT2_OFFSET, MESSAGE_TEXT2_SIZE, "Пожар!");
  SealImage(image);

  Load();
  EXPECT_EQ(model->settings.reloaded, 1);
  EXPECT_FALSE(model->rays[5].registered);
  EXPECT_EQ(model->rays[5].rayFlags[FLAG_ALARM].value, 0);
  EXPECT_EQ(model->settings.cycleTime, 100u);
  EXPECT_EQ(model->settings.displayPeriod, 1000u);
  EXPECT_EQ(model->settings.cycleCount, 0u);
  // No ray is -1, because 0 is itself a ray number.
  EXPECT_EQ(model->settings.shownRay, -1);
  EXPECT_EQ(model->settings.configured, 0);
}

// Equal checksums are not enough: the bytes decide, so that a collision of
// the CRC-16 cannot keep the model of another program.
TEST_F(Loader, AnImageWithTheSameChecksumButOtherBytesReloads) {
  Load();
  image.SetU16(RayBlockOffset(1) + RAY_START_OFFSET, 5);  // not resealed: same stored CRC
  Load();
  EXPECT_EQ(model->settings.reloaded, 1);
  EXPECT_EQ(model->templates[1].codeStart, 5);
}

TEST_F(Loader, FewerFunctionsLeaveNoStaleNames) {
  // The copy is taken before "third" is added, so it can bring back the shorter list later.
  SymbolTables twoFunctions = symbols;
  symbols.functions.Add(Element(3, 0, 0, "third", 0, 2));
  Load();
  ASSERT_EQ(model->templates[2].name.view(), "third");
  symbols = twoFunctions;
  // An identical image would keep the model as it is. One changed byte makes the second load
  // rebuild the templates.
  image.SetU8(0, 1);
  SealImage(image);
  Load();
  EXPECT_EQ(model->templates[1].name.view(), "second");
  EXPECT_TRUE(model->templates[2].name.empty());
}

TEST_F(Loader, IgnoresNumbersOutsideTheModel) {
  // The bad elements go in front of the good ones, since nothing after "end" would be read. They
  // name global flag 20, parameter 40, function 10 and saved flag -1.
  SymbolTables outside;
  for (DeclaredElement element : {Element(0, 4, 0, "g", 20, -1), Element(1, 1, 1, "p", 40, 0), Element(9, 4, 0, "l", 0, 10),
                            Element(1, 13, 0, "s", -1, 0)}) {
    outside.elements.Add(element);
  }
  for (const DeclaredElement& element : symbols.elements) outside.elements.Add(element);
  outside.functions = symbols.functions;
  symbols = outside;
  Load();
  // Parameter 0 is declared after the bad elements, so this also shows that they did not stop the
  // reading.
  EXPECT_TRUE(model->templates[0].parameters[0].used);
}

}  // namespace
}  // namespace t16::sim
