// Declarations: numbering, limits, scoping and the function bookkeeping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "tests/compiler/frontend/reported_messages.h"
#include "image/cp1251.h"
#include "compiler/frontend/symbol_table.h"

namespace t16 {
namespace {

class SymbolTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCompilerState(state, "/proj/main.t16"); }

  // The type travels in the context and not as an argument, so it is set just before the call and
  // put back to 0 after it. The result is null when the current scope already has the name;
  // otherwise it points into the table's own list.
  const DeclaredElement* Declare(ElementType type, const std::string& name, std::uint8_t isParameter = 0) {
    state.symbols.context.currentDeclarationType = type;
    const DeclaredElement* element = PutElementToTable(state, SymbolList::kElements, name, isParameter);
    state.symbols.context.currentDeclarationType = 0;
    return element;
  }
  std::vector<std::string> Messages() const { return ReportedMessages(state); }

  CompilerState state;
};

// Flags and timers count separately, so f19 and t19 both get number 19. The limit governs the
// report and not the storage: the 21st of each kind raises an error yet still comes back as an
// element.
TEST_F(SymbolTableTest, FlagsAndTimersAreNumberedPerScopeUpToTwenty) {
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Declare(kFlag, "f" + std::to_string(i))->number, i);
    EXPECT_EQ(Declare(kTimer, "t" + std::to_string(i))->number, i);
  }
  EXPECT_TRUE(Messages().empty());
  const DeclaredElement* flag21 = Declare(kFlag, "f20");
  const DeclaredElement* timer21 = Declare(kTimer, "t20");
  ASSERT_NE(flag21, nullptr);
  ASSERT_NE(timer21, nullptr);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "1(error): Количество флагов превышает максимально допустимую величину 20",
                            "1(error): Количество переменных таймеров превышает максимально допустимую величину 20",
                        }));
  EXPECT_EQ(FindElement(state, SymbolList::kElements, "f20"), flag21);  // stored despite the error

  // Opening a function restarts the counters, so the first local flag is 0 although 21 flags came
  // before it. Function numbers start at 1 with 0 for globals, while ray indexes start at 0 and
  // globals carry -1.
  FunctionControl(state, "ray", kRayFunction);
  const DeclaredElement* local = Declare(kFlag, "local");
  EXPECT_EQ(local->number, 0);
  EXPECT_EQ(local->functionNumber, 1);
  EXPECT_EQ(local->rayFunctionIndex, 0);
  EXPECT_EQ(Declare(kTimer, "localTimer")->number, 0);
  EXPECT_EQ(state.symbols.elements.front().rayFunctionIndex, -1);
  EXPECT_EQ(state.symbols.elements.front().functionNumber, 0);
}

// Lookup tries the current function and then the globals, not other functions: inside second, a
// falls back to the global one and first's b is out of sight.
TEST_F(SymbolTableTest, ScopingOwnFunctionThenGlobal) {
  const DeclaredElement* global = Declare(kFlag, "a");
  FunctionControl(state, "first", kRayFunction);
  const DeclaredElement* firstB = Declare(kFlag, "b");
  const DeclaredElement* ownA = Declare(kFlag, "a");  // the parser stops this; the table itself allows a local a
  EXPECT_EQ(FindElement(state, SymbolList::kElements, "a"), ownA);
  EXPECT_EQ(FindElement(state, SymbolList::kElements, "b"), firstB);
  // FunctionControl takes the ray index from rayFunctionCount without advancing it, so the count
  // is raised by hand; left at 0, secondB would get index 0 instead of 1.
  state.symbols.context.rayFunctionCount = 1;
  FunctionControl(state, "second", kRayFunction);
  EXPECT_EQ(FindElement(state, SymbolList::kElements, "a"), global);
  EXPECT_EQ(FindElement(state, SymbolList::kElements, "b"), nullptr);
  const DeclaredElement* secondB = Declare(kFlag, "b");
  ASSERT_NE(secondB, nullptr);
  EXPECT_EQ(secondB->rayFunctionIndex, 1);
  EXPECT_EQ(FindElement(state, SymbolList::kElements, "b"), secondB);
  EXPECT_EQ(FindElement(state, SymbolList::kFunctions, "first")->name, "first");
  EXPECT_EQ(FindElement(state, SymbolList::kElements, "first"), nullptr);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SymbolTableTest, RedefinitionStoresNothing) {
  Declare(kFlag, "a");
  // A different type does not make the name new. The refused timer also takes no number, which is
  // why timerCounter must still be 0.
  EXPECT_EQ(Declare(kTimer, "a"), nullptr);
  EXPECT_EQ(state.symbols.elements.size(), 1u);
  EXPECT_EQ(state.symbols.context.timerCounter, 0);
  const std::string russian = Utf8ToCp1251("ключ");
  Declare(kFlag, russian);
  Declare(kFlag, russian);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"1(error): элемент 'a' переопределен",
                                                  "1(error): элемент 'ключ' переопределен"}));
}

// The name end is plain data: declared after before, it must neither cut the search short nor let
// before be declared a second time.
TEST_F(SymbolTableTest, AnElementNamedEndHidesNothing) {
  const DeclaredElement* before = Declare(kFlag, "before");
  const DeclaredElement* end = Declare(kFlag, "end");
  EXPECT_EQ(FindElement(state, SymbolList::kElements, "before"), before);
  EXPECT_EQ(FindElement(state, SymbolList::kElements, "end"), end);
  EXPECT_EQ(Declare(kFlag, "before"), nullptr);
}

// A saved flag belongs in a ray function, so the global one and the one in a Before function are
// both reported. Inside ray, s0 and s1 fill the limit of 2; s2 then causes two messages, one for
// the limit and one for the misplaced declaration, and is still returned.
TEST_F(SymbolTableTest, SavedFlags) {
  Declare(kSavedFlag, "global");
  FunctionControl(state, "Before", kBeforeFunction);
  Declare(kSavedFlag, "inBefore");
  FunctionControl(state, "ray", kRayFunction);
  EXPECT_EQ(Declare(kSavedFlag, "s0")->number, 0);
  EXPECT_EQ(Declare(kSavedFlag, "s1")->number, 1);
  ASSERT_NE(Declare(kSavedFlag, "s2"), nullptr);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{
                "1(error): переменная <global> типа \"Сохраняемый флаг\" должна объявляться в функции луча",
                "1(error): переменная <inBefore> типа \"Сохраняемый флаг\" должна объявляться в функции луча",
                "1(error): колличество объявленых переменных типа \"Сохраняемый флаг\" не должно превышать 2",
                "1(error): объявление переменной 's2' типа \"Сохраняемый флаг\" не уместно",
            }));
}

TEST_F(SymbolTableTest, MessagesAndEventsOnlyOutsideFunctions) {
  // The number is whatever the kind's own counter holds at the time, hence the different starting
  // values.
  state.symbols.context.messageCounter = 3;
  state.symbols.context.eventCounter = 2;
  EXPECT_EQ(Declare(kMessage, "m")->number, 3);
  EXPECT_EQ(Declare(kEvent, "e")->number, 2);
  EXPECT_TRUE(Messages().empty());
  FunctionControl(state, "ray", kRayFunction);
  Declare(kMessage, "m2");
  Declare(kEvent, "e2");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"1(error): ошибка объявления сообщения <m2>",
                                                  "1(error): ошибка объявления события <e2>"}));
}

// Parameters are numbered in one sequence whatever their type: p3 is a flag and gets 3, not 0. The
// table only reads parameterCounter, so the caller must advance it or the next parameter would get
// the same number.
TEST_F(SymbolTableTest, ParametersTakeTheParameterCounter) {
  FunctionControl(state, "ray", kRayFunction);
  const ElementType kinds[] = {kLoop, kKey, kOutput, kFlag, kTime};
  for (int i = 0; i < 5; ++i) {
    const DeclaredElement* parameter = Declare(kinds[i], "p" + std::to_string(i), 1);
    EXPECT_EQ(parameter->number, i);
    EXPECT_EQ(parameter->isParameter, 1);
    ++state.symbols.context.parameterCounter;  // as PutParameterData does
  }
  EXPECT_EQ(state.symbols.context.flagCounter, 0);  // a flag parameter is no local flag
  EXPECT_EQ(Declare(kFlag, "localFlag")->number, 0);
}

TEST_F(SymbolTableTest, FunctionBookkeeping) {
  DeclarationContext& context = state.symbols.context;
  FunctionControl(state, "ray", kRayFunction);
  Declare(kFlag, "x");
  Declare(kTimer, "y");
  Declare(kFlag, "p", 1);
  ++context.parameterCounter;
  FunctionControl(state, Utf8ToCp1251("Перед"), kBeforeFunction);
  EXPECT_EQ(context.currentFunctionNumber, 2);
  EXPECT_EQ(context.currentFunctionKind, kBeforeFunction);
  // A flag, a timer and a parameter were counted in ray, so a counter that was not restarted would
  // leave the sum above 0.
  EXPECT_EQ(context.flagCounter + context.timerCounter + context.parameterCounter + context.savedFlagCounter, 0);
  FunctionControl(state, "After", kAfterFunction);
  EXPECT_TRUE(Messages().empty());
  FunctionControl(state, Utf8ToCp1251("Перед"), kBeforeFunction);
  FunctionControl(state, "After", kAfterFunction);
  FunctionControl(state, "ray", kRayFunction);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"1(error): функция 'Перед' уже определена",
                                                  "1(error): функция 'After' уже определена",
                                                  "1(error): элемент 'ray' переопределен"}));
}

TEST_F(SymbolTableTest, TenRayFunctionsAndNoMore) {
  DeclarationContext& context = state.symbols.context;
  FunctionControl(state, "Before", kBeforeFunction);
  for (int i = 0; i < 10; ++i) {
    FunctionControl(state, "ray" + std::to_string(i), kRayFunction);
    ++context.rayFunctionCount;  // as closing a ray function does
  }
  FunctionControl(state, "After", kAfterFunction);
  EXPECT_TRUE(Messages().empty());
  FunctionControl(state, "ray10", kRayFunction);
  EXPECT_EQ(Messages(), std::vector<std::string>{"1(error): количество объявленных функций луча превышает допустимое"});
  // Before and After are not kept in this list: ten ray functions plus ray10, stored despite its
  // error, make 11. Its index 10 is the count at the time it was opened.
  EXPECT_EQ(state.symbols.functions.size(), 11u);
  EXPECT_EQ(state.symbols.functions.back().rayFunctionIndex, 10);
}

// Names the lookup hashes and compares a word at a time: of one length with
// equal first and last bytes, of lengths whose words overlap alike, with NUL
// bytes, at the 90-byte limit. Each finds only itself.
TEST_F(SymbolTableTest, EveryNameFindsOnlyItself) {
  const std::string limit(90, 'x');
  std::string limitMiddle = limit;
  limitMiddle[45] = 'y';
  const std::vector<std::string> names = {
      "a",     "b",        "ab",        "ba",        "aba",       "abb",       "abcd",    "abcdabcd",
      "abce",  "abcdabce", "abcdefgh",  "abcdefghi", "abcdefgha", "abcdXfgha", "abcXefgh", std::string("a\0b", 3),
      std::string("a\0c", 3), std::string(1, '\0'), Utf8ToCp1251("ключ"), Utf8ToCp1251("ключи"), limit, limitMiddle};
  std::vector<const DeclaredElement*> declared;
  // Messages are declared because these 22 names would pass the limit of 20 that flags and timers
  // have, and the test ends by expecting no report.
  for (const std::string& name : names) declared.push_back(Declare(kMessage, name));
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_NE(declared[i], nullptr) << i;
    EXPECT_EQ(FindElement(state, SymbolList::kElements, names[i]), declared[i]) << i;
  }
  // Near misses of declared names: prefixes, one byte less or more than the limit name, and a name
  // cut just after its NUL.
  for (const std::string& missing : {std::string(), std::string("abc"), std::string("abcdabc"), std::string(89, 'x'),
                                     std::string(91, 'x'), std::string("a\0", 2), Utf8ToCp1251("клю")}) {
    EXPECT_EQ(FindElement(state, SymbolList::kElements, missing), nullptr) << missing.size();
  }
  EXPECT_TRUE(Messages().empty());
}

// More names than the index is first sized for: all stay found, in every scope.
TEST_F(SymbolTableTest, ManyNamesInManyFunctions) {
  for (int i = 0; i < 600; ++i) Declare(kMessage, "g" + std::to_string(i));
  for (int function = 1; function <= 3; ++function) {
    FunctionControl(state, "ray" + std::to_string(function), kRayFunction);
    for (int i = 0; i < 300; ++i) Declare(kMessage, "l" + std::to_string(i));
  }
  for (int i = 0; i < 600; ++i) {
    const DeclaredElement* global = FindElement(state, SymbolList::kElements, "g" + std::to_string(i));
    ASSERT_NE(global, nullptr) << i;
    EXPECT_EQ(global->functionNumber, 0);
  }
  for (int i = 0; i < 300; ++i) {
    // The last function opened is still current, so its l names win over the equal names of
    // functions 1 and 2.
    const DeclaredElement* local = FindElement(state, SymbolList::kElements, "l" + std::to_string(i));
    ASSERT_NE(local, nullptr) << i;
    EXPECT_EQ(local->functionNumber, 3);
  }
  EXPECT_EQ(FindElement(state, SymbolList::kElements, "l300"), nullptr);
  EXPECT_EQ(FindElement(state, SymbolList::kFunctions, "ray2")->name, "ray2");
}

// Builds an entry for adding straight to a list, past PutElementToTable, so no counter moves and
// no duplicate is rejected. The number can then serve as a tag that tells equal names apart.
DeclaredElement Listed(const std::string& name, std::int32_t local, std::int32_t number = 0) {
  DeclaredElement element;
  element.name = name;
  element.functionNumber = local;
  element.type = kFlag;
  element.number = number;
  return element;
}

// Elements added to a list directly (as the simulator's tests make their
// lists) are seen, in any order of their functions: own first, newest first,
// then the newest global.
TEST_F(SymbolTableTest, ElementsAddedInAnyOrderOfFunctionsAreFound) {
  Declare(kFlag, "declared");
  auto& elements = state.symbols.elements;
  // A lookup made before the direct additions must not hide the entries added after it.
  EXPECT_EQ(FindElement(state, SymbolList::kElements, "a"), nullptr);
  elements.Add(Listed("a", 2, 1));
  elements.Add(Listed("a", 0, 2));
  elements.Add(Listed("a", 1, 3));
  elements.Add(Listed("a", 0, 4));
  elements.Add(Listed("a", 2, 5));
  elements.Add(Listed("a", 1, 6));
  elements.Add(Listed("b", 3, 7));
  const auto numberOf = [&](const char* name) {
    const DeclaredElement* element = FindElement(state, SymbolList::kElements, name);
    return element == nullptr ? -1 : element->number;
  };
  struct Case {
    std::uint8_t function;
    int a;
    int b;
  };
  // For a, function 2 owns tags 1 and 5 and gets 5, the newer; function 3 owns none and falls back
  // to global 4, newer than 2. Only function 3 sees b, and -1 means not found.
  for (const Case& c : {Case{0, 4, -1}, Case{1, 6, -1}, Case{2, 5, -1}, Case{3, 4, 7}, Case{4, 4, -1}}) {
    state.symbols.context.currentFunctionNumber = c.function;
    EXPECT_EQ(numberOf("a"), c.a) << int{c.function};
    EXPECT_EQ(numberOf("b"), c.b) << int{c.function};
  }
  state.symbols.context.currentFunctionNumber = 1;
  EXPECT_EQ(Declare(kFlag, "a"), nullptr);  // function 1 has an a, though not the newest
  state.symbols.context.currentFunctionNumber = 4;
  ASSERT_NE(Declare(kFlag, "a"), nullptr);
  EXPECT_EQ(numberOf("declared"), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"1(error): элемент 'a' переопределен"});
}

// A function added to the list directly is found, and declaring it again
// is a redefinition.
TEST_F(SymbolTableTest, FunctionsAddedDirectlyAreFound) {
  const DeclaredElement& ray = state.symbols.functions.Add(Listed("ray", 1));
  EXPECT_EQ(FindElement(state, SymbolList::kFunctions, "ray"), &ray);
  FunctionControl(state, "ray", kRayFunction);
  EXPECT_EQ(Messages(), std::vector<std::string>{"1(error): элемент 'ray' переопределен"});
}

// Pointers returned by Declare are held across later declarations, as with global and flag21
// above, so growth must not move an element.
TEST_F(SymbolTableTest, ElementsStayWhereTheyAreWhileTheListGrows) {
  const DeclaredElement* first = Declare(kFlag, "first");
  for (int i = 0; i < 2000; ++i) Declare(kMessage, "m" + std::to_string(i));
  EXPECT_EQ(first, &state.symbols.elements.front());
  EXPECT_EQ(first->name, "first");
}

}  // namespace
}  // namespace t16
