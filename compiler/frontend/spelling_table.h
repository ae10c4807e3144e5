// How the vocabulary's tables are built: rows written in UTF-8, turned into
// Windows-1251 rows by the C++ compiler, and an index that finds the first row
// of a spelling. The named constants (vocabulary.cpp) and the keywords
// (compiler/parser/keywords.cpp) are both made this way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "image/cp1251.h"
#include "compiler/frontend/vocabulary.h"

namespace t16::spelling {

// Hands every byte of a UTF-8 spelling in Windows-1251 to put; false when a
// character is one the code page cannot hold.
template <typename Put>
constexpr bool EncodeSpelling(std::string_view utf8, Put put) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto cp = DecodeUtf8(utf8, i);
    const auto byte = cp ? EncodeCp1251(*cp) : std::nullopt;
    if (!byte) return false;
    put(static_cast<char>(*byte));
  }
  return true;
}

// A table's spellings in Windows-1251, each ended by a NUL. The compiler
// encodes them, so a compilation starts with its tables
// ready and nothing to allocate.
template <std::size_t kRows, std::size_t kBytes>
struct EncodedSpellings {
  std::array<char, kBytes> bytes{};
  std::array<std::size_t, kRows> offsets{};  // where each row's spelling begins
  bool encodable = true;
};

template <typename Row, std::size_t kRows>
constexpr std::size_t EncodedSize(const Row (&rows)[kRows]) {
  std::size_t size = 0;
  for (const Row& row : rows) {
    EncodeSpelling(row.spelling, [&size](char) { ++size; });
    ++size;
  }
  return size;
}

template <std::size_t kBytes, typename Row, std::size_t kRows>
constexpr EncodedSpellings<kRows, kBytes> EncodeSpellings(const Row (&rows)[kRows]) {
  EncodedSpellings<kRows, kBytes> out;
  std::size_t size = 0;
  const auto put = [&out, &size](char c) { out.bytes[size++] = c; };
  for (std::size_t i = 0; i < kRows; ++i) {
    out.offsets[i] = size;
    out.encodable = EncodeSpelling(rows[i].spelling, put) && out.encodable;
    put('\0');
  }
  return out;
}

// The rows as the lexer and the checks see them. Each Row says what it is
// with Entry(code), code being its encoded spelling.
template <typename Row, std::size_t kRows, std::size_t kBytes>
constexpr std::array<VocabularyEntry, kRows> MakeRows(const Row (&rows)[kRows],
                                                         const EncodedSpellings<kRows, kBytes>& spellings) {
  std::array<VocabularyEntry, kRows> out{};
  for (std::size_t i = 0; i < kRows; ++i) out[i] = rows[i].Entry(spellings.bytes.data() + spellings.offsets[i]);
  return out;
}

// Every spelling of a table with its first row, in an open-addressed table
// that the compiler builds: the lexer looks up every token here instead of
// walking the table in its order, which finds the same row.
template <std::size_t kRows>
class SpellingIndex {
 public:
  constexpr explicit SpellingIndex(const std::array<VocabularyEntry, kRows>& rows) {
    // A spelling seen before keeps its first row.
    for (std::size_t i = 0; i < kRows; ++i) {
      const std::string_view spelling = rows[i].code;
      std::size_t slot = SlotOf(spelling);
      while (slots_[slot].spelling.data() != nullptr && slots_[slot].spelling != spelling) slot = (slot + 1) % kSlots;
      slots_[slot].spelling = spelling;
      if (!slots_[slot].row) slots_[slot].row = &rows[i];
    }
  }

  constexpr const VocabularyEntry* Find(std::string_view text) const {
    for (std::size_t slot = SlotOf(text); slots_[slot].spelling.data() != nullptr; slot = (slot + 1) % kSlots) {
      if (slots_[slot].spelling == text) return slots_[slot].row;
    }
    return nullptr;
  }

 private:
  struct Entry {
    std::string_view spelling;  // no data in a free slot
    const VocabularyEntry* row = nullptr;
  };
  static constexpr std::size_t kSlots = 1024;
  // Over three times the spellings: a search seldom walks past its first slot.
  static_assert(kSlots > 3 * kRows);

  // FNV-1a.
  static constexpr std::size_t SlotOf(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash % kSlots;
  }

  std::array<Entry, kSlots> slots_{};
};

}  // namespace t16::spelling
