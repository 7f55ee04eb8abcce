/*
 * Makes the benchmark's input texts from fixed seeds with std::mt19937. Each kind has a maker that
 * fills a text to an exact length. Input finds a kind's maker by its position in kKinds and caches
 * the text by maker, seed and length. Kinds that borrow another kind's seed get the same text, or
 * encode the same source text.
 */
#include "bench/inputs.h"

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <tuple>
#include <utility>

#include "core/byte_set_text.h"
#include "core/forms.h"
#include "tests/support/random_texts.h"

namespace plimsett::bench {
namespace {

// Inclusive at both ends: (4, 14) gives one of 11 values.
unsigned Uniform(std::mt19937& rng, unsigned low, unsigned high) {
  return std::uniform_int_distribution<unsigned>(low, high)(rng);
}

void PutByte(Text& text, unsigned b) { text.push_back(static_cast<char>(b)); }

// Calls `put` until the text is long enough and cuts it to `length`. The cut
// may split a number or a two-byte character; the conversions take that.
template <typename PutToken>
Text Fill(std::size_t length, PutToken put) {
  Text text;
  text.reserve(length + 64);
  while (text.size() < length) put(text);
  // Cuts the last token's overshoot so the length is exact.
  text.resize(length);
  return text;
}

// English-like prose, one sentence at a time: what a user pastes most.
class Prose {
 public:
  // Holds the caller's generator by reference, so its draws interleave with the caller's and it
  // must not outlive it.
  explicit Prose(std::mt19937& rng) : rng_(rng) {}

  void PutSentence(Text& text) {
    static constexpr std::string_view kWords[] = {
        "the",   "of",   "and",  "to",     "a",    "in",    "is",   "it",    "you",   "that",
        "he",    "was",  "for",  "on",     "are",  "with",  "as",   "his",   "they",  "be",
        "at",    "one",  "have", "this",   "from", "or",    "had",  "by",    "word",  "but",
        "what",  "some", "we",   "can",    "out",  "other", "were", "all",   "there", "when",
        "up",    "use",  "your", "how",    "said", "an",    "each", "she",   "which", "do",
        "their", "time", "if",   "will",   "way",  "about", "many", "then",  "them",  "write",
        "would", "like", "so",   "these",  "her",  "long",  "make", "thing", "see",   "him",
        "two",   "has",  "look", "more",   "day",  "could", "go",   "come",  "did",   "number",
        "sound", "no",   "most", "people", "my",   "over",  "know", "water", "than",  "call",
        "first", "who",  "may",  "down",   "side", "been",  "now",  "find",  "March", "Lisbon",
    };
    const unsigned words = Uniform(rng_, 4, 14);
    for (unsigned i = 0; i < words; ++i) {
      if (i != 0) text.push_back(' ');
      const std::size_t start = text.size();
      // One word in 40 is a number from 1 to 2024.
      if (Uniform(rng_, 0, 39) == 0) {
        text.append(std::to_string(Uniform(rng_, 1, 2024)));
      } else {
        text.append(kWords[Uniform(rng_, 0, std::size(kWords) - 1)]);
      }
      // Capitalizes only a first word starting with a lowercase letter; a number stays as it is.
      if (i == 0 && text[start] >= 'a' && text[start] <= 'z') text[start] -= 'a' - 'A';
      // Each word but the last has a 1 in 8 chance of a comma.
      if (i + 1 != words && Uniform(rng_, 0, 7) == 0) text.push_back(',');
    }
    // Eight of the ten ends are a period; '?' and '!' are one in ten each.
    static constexpr std::string_view kEnds = "........?!";
    text.push_back(kEnds[Uniform(rng_, 0, kEnds.size() - 1)]);
    // One sentence in six ends the line with CR LF, the rest a space.
    text.append(Uniform(rng_, 0, 5) == 0 ? "\r\n" : " ");
  }

  // The prose one character at a time, for texts that mix it with others.
  char Next() {
    // The buffer starts empty, so the first call makes a sentence too.
    if (at_ == buffer_.size()) {
      buffer_.clear();
      PutSentence(buffer_);
      at_ = 0;
    }
    return buffer_[at_++];
  }

 private:
  std::mt19937& rng_;
  Text buffer_;
  std::size_t at_ = 0;
};

Text MakeEnglish(std::size_t length, std::mt19937& rng) {
  Prose prose(rng);
  return Fill(length, [&](Text& text) { prose.PutSentence(text); });
}

// Counted in characters: 60% come from the prose, 40% are two-byte
// characters, so about 57% of the bytes are of 0x81 and above.
Text MakeMixed(std::size_t length, std::mt19937& rng) {
  Prose prose(rng);
  return Fill(length, [&](Text& text) {
    // 6 of the 10 draws take one prose character, the other 4 a two-byte character.
    if (Uniform(rng, 0, 9) < 6) {
      text.push_back(prose.Next());
    } else {
      // Both bytes are drawn from 0x81 to 0xFE.
      PutByte(text, Uniform(rng, 0x81, 0xFE));
      PutByte(text, Uniform(rng, 0x81, 0xFE));
    }
  });
}

// What the encoder writes for a source text in a form, cut to the length
// asked for.
Text FormTextOf(Form form, Text (*makeSource)(std::size_t, std::mt19937&), std::size_t length,
                std::mt19937& rng) {
  // Every byte takes at least two characters (a digit and a comma).
  Text text = EncodeInForm(form, makeSource(length / 2 + 1, rng));
  // The source of length / 2 + 1 bytes encodes to at least `length` characters. For 1024, a
  // 513-byte source gives at least 1026, which is then cut to 1024.
  text.resize(length);
  return text;
}

// The decimal form is the byte-set text.
Text MakeMixedByteSet(std::size_t length, std::mt19937& rng) {
  return FormTextOf(Form::kDecimal, MakeMixed, length, rng);
}

Text MakeEnglishByteSet(std::size_t length, std::mt19937& rng) {
  return FormTextOf(Form::kDecimal, MakeEnglish, length, rng);
}

// One instantiation per form, so each gets its own function pointer and so its own key in Input's
// cache.
template <Form kForm>
Text MakeMixedInForm(std::size_t length, std::mt19937& rng) {
  return FormTextOf(kForm, MakeMixed, length, rng);
}

void PutByteValue(Text& text, std::mt19937& rng) {
  // 1 to 255, never 0.
  text.append(std::to_string(Uniform(rng, 1, 255)));
}

Text MakeSpaced(std::size_t length, std::mt19937& rng) {
  static constexpr std::string_view kBlanks[] = {" ", "  ", "\t", "\r\n", " \t "};
  return Fill(length, [&](Text& text) {
    // Two pieces in three get a leading blank; one in three then gets one or two spaces before its
    // comma.
    if (Uniform(rng, 0, 2) != 0) text.append(kBlanks[Uniform(rng, 0, std::size(kBlanks) - 1)]);
    PutByteValue(text, rng);
    if (Uniform(rng, 0, 2) == 0) text.append(kBlanks[Uniform(rng, 0, 1)]);
    text.push_back(',');
  });
}

Text MakeSigned(std::size_t length, std::mt19937& rng) {
  return Fill(length, [&](Text& text) {
    text.push_back(Uniform(rng, 0, 1) == 0 ? '+' : '-');
    PutByteValue(text, rng);
    text.push_back(',');
  });
}

Text MakeEmptyPieces(std::size_t length, std::mt19937& rng) {
  return Fill(length, [&](Text& text) {
    // Half of the pieces are only a comma.
    if (Uniform(rng, 0, 1) == 0) PutByteValue(text, rng);
    text.push_back(',');
  });
}

Text MakeLongDigits(std::size_t length, std::mt19937& rng) {
  return Fill(length, [&](Text& text) {
    // The first digit is 1 to 9, so each number has exactly its drawn count of 4 to 12 digits.
    const unsigned digits = Uniform(rng, 4, 12);
    PutByte(text, '0' + Uniform(rng, 1, 9));
    for (unsigned i = 1; i < digits; ++i) PutByte(text, '0' + Uniform(rng, 0, 9));
    text.push_back(',');
  });
}

Text MakeFullWidth(std::size_t length, std::mt19937& rng) {
  return Fill(length, [&](Text& text) {
    // One number in eight is preceded by it.
    if (Uniform(rng, 0, 7) == 0) text.append("\xA1\xA1");  // ideographic space
    for (const char digit : std::to_string(Uniform(rng, 1, 255))) {
      PutByte(text, 0xA3);  // the full-width digits are A3 B0 to A3 B9
      // The full-width digit's second byte is 0xB0 plus the ASCII digit's value.
      PutByte(text, 0xB0 + static_cast<unsigned>(digit - '0'));
    }
    text.push_back(',');
  });
}

Text MakeLenientMix(std::size_t length, std::mt19937& rng) {
  return test_support::RandomText(rng, test_support::TextKind::kByteSetLike, length);
}

// A kind made from the seed of another makes the same text as it does, or
// the same source text: the forms' inputs are the mixed text's own.
constexpr std::size_t kOwnSeed = ~std::size_t{0};
// Indices into kMakers; the static_assert below ties them to their names.
constexpr std::size_t kMixedSeed = 0;
constexpr std::size_t kMixedByteSetSeed = 2;

// `seedOf` names the kMakers index whose seed this maker uses.
struct Maker {
  InputKind kind;
  Text (*make)(std::size_t, std::mt19937&);
  std::size_t seedOf = kOwnSeed;  // the kind whose seed it takes
};

// The order matters: an entry's index is its own seed, and kKinds keeps the same order.
constexpr std::array kMakers = {
    Maker{{"mixed", Conversion::kEncode, false,
           "60% ASCII prose, 40% two-byte characters (by character)"},
          MakeMixed},
    Maker{{"english", Conversion::kEncode, false, "English-like ASCII prose with CR LF"},
          MakeEnglish},
    Maker{{"mixed.bst", Conversion::kDecode, false, "byte-set text of the mixed text"},
          MakeMixedByteSet},
    Maker{{"english.bst", Conversion::kDecode, false, "byte-set text of the English-like text"},
          MakeEnglishByteSet},
    Maker{
        {"spaced", Conversion::kDecode, true, "values 1..255 with blanks, tabs, CR LF around them"},
        MakeSpaced},
    Maker{{"signed", Conversion::kDecode, true, "values 1..255, each with a + or - sign"},
          MakeSigned},
    Maker{{"empty-pieces", Conversion::kDecode, true, "half of the pieces empty"}, MakeEmptyPieces},
    Maker{{"long-digits", Conversion::kDecode, true, "numbers of 4 to 12 digits, wrapping around"},
          MakeLongDigits},
    Maker{{"full-width", Conversion::kDecode, true,
           "values in full-width digits, ideographic spaces"},
          MakeFullWidth},
    Maker{{"lenient-mix", Conversion::kDecode, true, "the tests' byte-set-like random text"},
          MakeLenientMix},
    // The mixed text in each of the other forms, both ways.
    Maker{{"mixed:signed", Conversion::kEncode, false, "the mixed text, written signed",
           Form::kSigned},
          MakeMixed,
          kMixedSeed},
    Maker{{"mixed:hex", Conversion::kEncode, false, "the mixed text, written in hex", Form::kHex},
          MakeMixed,
          kMixedSeed},
    Maker{{"mixed:0x", Conversion::kEncode, false, "the mixed text, written as 0x", Form::k0x},
          MakeMixed,
          kMixedSeed},
    Maker{{"mixed:escape", Conversion::kEncode, false, "the mixed text, written as escapes",
           Form::kEscape},
          MakeMixed,
          kMixedSeed},
    Maker{{"mixed.signed", Conversion::kDecode, false, "the mixed text written signed",
           Form::kSigned},
          MakeMixedInForm<Form::kSigned>,
          kMixedByteSetSeed},
    Maker{{"mixed.hex", Conversion::kDecode, false, "the mixed text written in hex", Form::kHex},
          MakeMixedInForm<Form::kHex>,
          kMixedByteSetSeed},
    Maker{{"mixed.0x", Conversion::kDecode, false, "the mixed text written as 0x", Form::k0x},
          MakeMixedInForm<Form::k0x>,
          kMixedByteSetSeed},
    Maker{{"mixed.escape", Conversion::kDecode, false, "the mixed text written as escapes",
           Form::kEscape},
          MakeMixedInForm<Form::kEscape>,
          kMixedByteSetSeed},
};

// Reordering kMakers without updating the seed indices fails the build here.
static_assert(kMakers[kMixedSeed].kind.name == "mixed" &&
              kMakers[kMixedByteSetSeed].kind.name == "mixed.bst");

// Copies the kinds in kMakers' order, so a kind's position in kKinds is its maker's index.
std::array<InputKind, kMakers.size()> KindsOf() {
  std::array<InputKind, kMakers.size()> kinds{};
  for (std::size_t i = 0; i < kMakers.size(); ++i) kinds[i] = kMakers[i].kind;
  return kinds;
}

const std::array<InputKind, kMakers.size()> kKinds = KindsOf();

}  // namespace

std::span<const InputKind> InputKinds() { return kKinds; }

// MiB is tried first: 1048576 gives "1 MiB", 65536 gives "64 KiB", and 1536 gives "1536 B".
std::string SizeName(std::size_t bytes) {
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " B";
}

const Text& Input(const InputKind& kind, std::size_t length) {
  // Kinds sharing a maker and a seed share one text per length. "mixed" and its four
  // encode-to-form kinds all convert the same bytes.
  static std::map<std::tuple<Text (*)(std::size_t, std::mt19937&), std::size_t, std::size_t>, Text>
      made;
  // Only valid for an element of kKinds; a copy of an InputKind would give a wrong index.
  const auto index = static_cast<std::size_t>(&kind - kKinds.data());
  const Maker& maker = kMakers[index];
  const std::size_t seed = maker.seedOf == kOwnSeed ? index : maker.seedOf;
  const auto [at, isNew] = made.try_emplace({maker.make, seed, length});
  if (isNew) {
    // Mixing in the length gives each size its own sequence. mixed.bst and the mixed.<form> kinds
    // share seed 2, so their sources match.
    std::mt19937 rng(static_cast<std::mt19937::result_type>(7919 * seed + length));
    at->second = maker.make(length, rng);
  }
  return at->second;
}

}  // namespace plimsett::bench
