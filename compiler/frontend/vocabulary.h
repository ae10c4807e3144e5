// The language's vocabulary: the keyword table and the named-constant table.
// Both are searched in table order, byte for byte, first match wins, and end
// with a terminator row spelled "end" that no search ever matches.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace t16 {

// One row of either table. Spellings are Windows-1251 bytes. In the keyword
// table value is the token code and group is 0; in the named-constant table
// group tells the checks what kind of state or option the constant denotes
// and value is what goes into the image.
struct ValuesEndCodeWords {
  std::int32_t group;
  const char* code;
  std::int32_t value;
};

inline constexpr std::size_t kKeywordRows = 164;
inline constexpr std::size_t kNamedConstantRows = 154;

// The tables with their terminator row (so kKeywordRows + 1 rows).
std::span<const ValuesEndCodeWords> KeywordTable();
std::span<const ValuesEndCodeWords> NamedConstantTable();

// Index of the first row spelled text, or -1 when the terminator comes first.
int GetValuesIndex(std::span<const ValuesEndCodeWords> table, std::string_view text);

// The keyword row spelled text, as GetValuesIndex(KeywordTable(), text)
// finds it, or nullptr.
const ValuesEndCodeWords* FindKeyword(std::string_view text);

// The rows spelled text in both tables, FindKeyword's and FindNamedConstant's.
struct Spelling {
  const ValuesEndCodeWords* keyword = nullptr;
  const ValuesEndCodeWords* constant = nullptr;
};

// Every spelling of both tables with its first row ahead of the terminator
// in each: the rows the search in table order finds, without walking a table
// for every token, and for a name both in one lookup. A one-byte spelling is
// found by its byte; a longer one by open addressing on a key of its length
// and five of its bytes, which nearly every spelling has to itself, so that a
// lookup is one slot and, on a hit, one comparison. The lexer asks for every
// token: the lookup is inline, and the index is built by the compiler.
class SpellingIndex {
 public:
  constexpr SpellingIndex(std::span<const ValuesEndCodeWords> keywords, std::span<const ValuesEndCodeWords> constants);

  [[gnu::always_inline]] Spelling Find(std::string_view text) const {
    const std::size_t length = text.size();
    if (length == 1) return OneByte(static_cast<unsigned char>(text[0]));
    if (length < 2 || length > longest_) return {};
    const std::uint64_t key = KeyOf(text);
    for (std::size_t slot = SlotOf(key);; slot = (slot + 1) % kSlots) {
      const std::uint64_t held = slots_[slot];
      if (held == 0) return {};
      if (held >> kEntryBits != key) continue;
      const Entry& entry = entries_[held & kEntryMask];
      if (SameRest(text.data(), entry.spelling, length)) return entry.rows;
    }
  }

  Spelling OneByte(unsigned char c) const { return entries_[singles_[c]].rows; }

 private:
  struct Entry {
    const char* spelling = nullptr;
    Spelling rows;
  };
  static constexpr std::size_t kSlots = 1024;  // a power of two, over three times the spellings of both tables
  static constexpr std::size_t kEntries = kKeywordRows + kNamedConstantRows + 1;  // entry 0 spells nothing
  static_assert(kSlots > 3 * kEntries && kEntries < 0xFFFF);
  // A slot holds a spelling's key above its entry; 0 is a free slot.
  static constexpr int kEntryBits = 16;
  static constexpr std::uint64_t kEntryMask = 0xFFFF;

  // The length and the first two, the middle and the last two bytes: all of
  // a spelling of up to four bytes, in 48 bits, which leave the entry room.
  static constexpr std::uint64_t KeyOf(std::string_view text) {
    const std::size_t n = text.size();
    return PairAt(text, 0) | PairAt(text, n - 2) << 16 | (n & 0xFF) << 32 | ByteAt(text, n / 2) << 40;
  }
  static constexpr std::uint64_t ByteAt(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  }
  static constexpr std::uint64_t PairAt(std::string_view text, std::size_t i) {
    if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
      return ByteAt(text, i) | ByteAt(text, i + 1) << 8;
    }
    return Load<std::uint16_t>(text.data() + i);
  }
  static constexpr std::size_t SlotOf(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 54);  // the top 10 bits
  }
  static_assert(kSlots == std::size_t{1} << 10);

  template <typename Word>
  static Word Load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }
  // Two texts of the same length and key: the bytes the key does not hold.
  [[gnu::always_inline]] static bool SameRest(const char* a, const char* b, std::size_t n) {
    if (n <= 4) return true;
    if (n < 8) return Load<std::uint32_t>(a) == Load<std::uint32_t>(b) && Load<std::uint32_t>(a + n - 4) == Load<std::uint32_t>(b + n - 4);
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (Load<std::uint64_t>(a + i) != Load<std::uint64_t>(b + i)) return false;
    }
    return Load<std::uint64_t>(a + n - 8) == Load<std::uint64_t>(b + n - 8);
  }

  constexpr void Add(std::span<const ValuesEndCodeWords> rows, const ValuesEndCodeWords* Spelling::*table);
  constexpr Entry& EntryFor(std::string_view spelling);
  constexpr std::uint16_t NewEntry(std::string_view spelling);

  std::array<std::uint16_t, 256> singles_{};
  std::array<std::uint64_t, kSlots> slots_{};
  std::array<Entry, kEntries> entries_{};
  std::size_t entryCount_ = 1;
  std::size_t longest_ = 0;  // no longer text can be a spelling, and its length may not fit the key
};

extern const SpellingIndex kSpellingIndex;

[[gnu::always_inline]] inline Spelling FindSpelling(std::string_view text) { return kSpellingIndex.Find(text); }

// A named constant by either of its spellings, or nullptr. The first form
// takes Windows-1251 bytes, the second UTF-8 (a command line, a dialog).
const ValuesEndCodeWords* FindNamedConstant(std::string_view spelling);
const ValuesEndCodeWords* FindNamedConstantUtf8(std::string_view spelling);

// The spellings of a constant of the given group and value, English first,
// for showing a state back to the user; nullptr when there is none.
const ValuesEndCodeWords* EnglishNamedConstant(std::int32_t group, std::int32_t value);
const ValuesEndCodeWords* RussianNamedConstant(std::int32_t group, std::int32_t value);

}  // namespace t16
