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

// A text as both the vocabulary and the symbol table hash and compare it, so
// that a name the lexer reads is hashed once for both lookups.
struct NameKey {
  std::string_view name;
  // The last eight bytes of the text, or all of a shorter one, as a
  // little-endian number: of two texts of one length up to eight bytes, the
  // tails are equal exactly when the texts are.
  std::uint64_t tail;
  std::uint32_t hash;  // of every byte; its high bits are the well mixed ones
};

namespace name_key {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// The bytes as a little-endian number, in one load where the machine's own
// order is that.
template <typename Word>
[[gnu::always_inline]] constexpr std::uint64_t Load(const char* bytes) {
  if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < sizeof(Word); ++i) word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return word;
  }
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Two loads that overlap, each inside the text, for a text of at most eight
// bytes.
[[gnu::always_inline]] constexpr std::uint64_t ShortTail(const char* bytes, std::size_t size) {
  if (size >= 4) return Load<std::uint32_t>(bytes) | Load<std::uint32_t>(bytes + size - 4) << (8 * (size - 4));
  if (size >= 2) return Load<std::uint16_t>(bytes) | Load<std::uint16_t>(bytes + size - 2) << (8 * (size - 2));
  return size == 0 ? 0 : Load<std::uint8_t>(bytes);
}

[[gnu::always_inline]] constexpr std::uint64_t TailWord(std::string_view text) {
  if (text.size() >= 8) return Load<std::uint64_t>(text.data() + text.size() - 8);
  return ShortTail(text.data(), text.size());
}

}  // namespace name_key

// The key of a text whose tail is known. Names are short, and a key is made
// for nearly every token the lexer reads: the hash takes a word at a time.
[[gnu::always_inline]] constexpr NameKey KeyWithTail(std::string_view name, std::uint64_t tail) {
  using name_key::kMultiplier;
  std::uint64_t hash = name.size();
  for (std::size_t at = 0; at + 8 < name.size(); at += 8) {
    hash = (hash ^ name_key::Load<std::uint64_t>(name.data() + at)) * kMultiplier;
  }
  hash = (hash ^ tail) * kMultiplier;
  return {name, tail, static_cast<std::uint32_t>(hash >> 32)};
}

constexpr NameKey KeyOfName(std::string_view name) { return KeyWithTail(name, name_key::TailWord(name)); }

// Two texts of one length: whether they are the same, the first known by
// its key and the second's tail given.
[[gnu::always_inline]] inline bool SameText(const NameKey& key, const char* other, std::uint64_t otherTail) {
  if (key.tail != otherTail) return false;
  const std::size_t n = key.name.size();
  if (n <= 8) return true;
  // The tail holds the last eight bytes; the words before it are compared.
  for (std::size_t at = 0; at + 8 < n; at += 8) {
    if (name_key::Load<std::uint64_t>(key.name.data() + at) != name_key::Load<std::uint64_t>(other + at)) return false;
  }
  return true;
}

// Every spelling of both tables with its first row ahead of the terminator
// in each: the rows the search in table order finds, without walking a table
// for every token, and for a name both in one lookup. A one-byte spelling is
// found by its byte; a longer one by open addressing on its NameKey, with its
// length beside the hash in the slot, so that a lookup is nearly always one
// slot and, on a hit, one comparison of tails. The lexer asks for every
// token: the lookup is inline, and the index is built by the compiler.
class SpellingIndex {
 public:
  constexpr SpellingIndex(std::span<const ValuesEndCodeWords> keywords, std::span<const ValuesEndCodeWords> constants);

  [[gnu::always_inline]] Spelling Find(const NameKey& key) const {
    const std::size_t length = key.name.size();
    if (length == 1) return OneByte(static_cast<unsigned char>(key.name[0]));
    if (length < 2 || length > longest_) return {};
    const std::uint64_t wanted = HashAndLength(key);
    for (std::size_t slot = SlotOf(key.hash);; slot = (slot + 1) % kSlots) {
      const std::uint64_t held = slots_[slot];
      if (held == 0) return {};
      if ((held & ~kEntryMask) != wanted) continue;
      const Entry& entry = entries_[held & kEntryMask];
      if (SameText(key, entry.spelling, entry.tail)) return entry.rows;
    }
  }

  Spelling OneByte(unsigned char c) const { return entries_[singles_[c]].rows; }

 private:
  struct Entry {
    const char* spelling = nullptr;
    std::uint64_t tail = 0;  // NameKey::tail of the spelling
    Spelling rows;
  };
  static constexpr std::size_t kSlots = 1024;  // a power of two, over three times the spellings of both tables
  static constexpr std::size_t kEntries = kKeywordRows + kNamedConstantRows + 1;  // entry 0 spells nothing
  static_assert(kSlots > 3 * kEntries && kEntries < 0xFFFF);
  // A slot holds a spelling's hash and length above its entry; 0 is a free
  // slot (a spelling has at least two bytes).
  static constexpr std::uint64_t kEntryMask = 0xFFFF;

  static constexpr std::uint64_t HashAndLength(const NameKey& key) {
    return std::uint64_t{key.hash} << 32 | (key.name.size() & 0xFFFF) << 16;
  }
  static constexpr std::size_t SlotOf(std::uint32_t hash) { return hash >> 22; }  // the top 10 bits
  static_assert(kSlots == std::size_t{1} << 10);

  constexpr void Add(std::span<const ValuesEndCodeWords> rows, const ValuesEndCodeWords* Spelling::*table);
  constexpr Entry& EntryFor(std::string_view spelling);
  constexpr std::uint16_t NewEntry(std::string_view spelling);

  std::array<std::uint16_t, 256> singles_{};
  std::array<std::uint64_t, kSlots> slots_{};
  std::array<Entry, kEntries> entries_{};
  std::size_t entryCount_ = 1;
  std::size_t longest_ = 0;  // no longer text can be a spelling, and its length may not fit the slot
};

extern const SpellingIndex kSpellingIndex;

[[gnu::always_inline]] inline Spelling FindSpelling(const NameKey& key) { return kSpellingIndex.Find(key); }
inline Spelling FindSpelling(std::string_view text) { return kSpellingIndex.Find(KeyOfName(text)); }

// A named constant by either of its spellings, or nullptr. The first form
// takes Windows-1251 bytes, the second UTF-8 (a command line, a dialog).
const ValuesEndCodeWords* FindNamedConstant(std::string_view spelling);
const ValuesEndCodeWords* FindNamedConstantUtf8(std::string_view spelling);

// The spellings of a constant of the given group and value, English first,
// for showing a state back to the user; nullptr when there is none.
const ValuesEndCodeWords* EnglishNamedConstant(std::int32_t group, std::int32_t value);
const ValuesEndCodeWords* RussianNamedConstant(std::int32_t group, std::int32_t value);

}  // namespace t16
