/*
 * Checks the digest and text encoding helpers against known outputs. SHA-256 is checked against
 * fixed digests, split input against whole input, and the portable code against the default
 * hasher. Base64 is checked in strict and filtering decoding, hex in both directions, and UTF-8
 * for validation, character counting and trimming.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base64.h"
#include "core/sha256.h"

namespace kesvo {
namespace {

// The one-million-byte input runs through thousands of 64-byte blocks, and the empty input is
// padding alone.
TEST(Sha256, Fips180TestVectors) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256_hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
  EXPECT_EQ(sha256_hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // Incremental updates across block boundaries give the same digest.
  Sha256 h;
  const std::string text(200, 'x');
  // 7-byte pieces give 28 full pieces and one of 4 bytes for the 200 bytes. Pieces cross the block
  // ends, for example bytes 63 to 69 span the first boundary at 64.
  for (size_t i = 0; i < text.size(); i += 7) h.update(std::string_view(text).substr(i, 7));
  const auto digest = h.finish();
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // Each byte is written high nibble first in lower case, to match the form sha256_hex returns.
  for (auto b : digest) hex += std::string{kHex[b >> 4], kHex[b & 15]};
  EXPECT_EQ(hex, sha256_hex(text));
}

// The processor's SHA instructions (where present) and the portable code
// agree on every length around the block and padding boundaries, fed whole
// or in uneven pieces.
TEST(Sha256, AcceleratedAndPortableCodeAgree) {
  // A fixed-seed linear congruential generator, taking the top byte of each state, gives the same
  // pseudo-random bytes on every run.
  std::string data(4200, '\0');
  uint32_t x = 12345;
  for (char& c : data) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  // 55 bytes is the most that fits one block with the 0x80 byte and the 8-byte length (55+1+8=64),
  // so 56 and 57 need a second block. 63 to 65 and 119 to 129 straddle the first and second block
  // ends.
  for (size_t len : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4096, 4200}) {
    const std::string_view text = std::string_view(data).substr(0, len);
    Sha256 best;
    Sha256 portable(Sha256::Impl::Portable);
    // The split into 37-byte pieces and the choice of implementation differ at once, so an
    // agreement covers both.
    for (size_t i = 0; i < len; i += 37) best.update(text.substr(i, 37));
    portable.update(text);
    EXPECT_EQ(best.finish(), portable.finish()) << len;
  }
  // The portable code needs no processor support, so it must always be available.
  EXPECT_TRUE(Sha256::available(Sha256::Impl::Portable));
}

// Input lengths 0 to 6 cover each remainder mod 3: a remainder of 1 ends in "==" and a remainder
// of 2 in "=".
TEST(Base64, EncodesAndDecodesCanonically) {
  const char* plain[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
  const char* coded[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(base64_encode(plain[i]), coded[i]);
    EXPECT_EQ(base64_decode(coded[i]).value_or("<fail>"), plain[i]);
  }
  // "Zh==" and "Zm9=" leave nonzero bits after the last whole byte, so they are not canonical. The
  // others have missing, misplaced or excess padding, or a character outside the alphabet.
  for (const char* bad : {"Zg", "Zg=", "Zh==", "Zm9=", "Z===", "Zm9v!A==", "=Zg=", "Zg==Zg=="}) {
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace kesvo

#include "core/hex.h"
#include "core/utf8.h"

namespace kesvo {
namespace {

// Spaces, newlines, '-' and '_' are dropped before decoding, leaving "Zm9vYmFy". Five base64
// characters cannot form whole groups.
TEST(Base64, FilteredDecodingDropsForeignCharacters) {
  EXPECT_EQ(base64_decode_filtered(" Zm9v\nYmFy-_ ").value_or("<fail>"), "foobar");
  EXPECT_FALSE(base64_decode_filtered("Zm9vY").has_value());
}

// Either letter case is accepted, an odd length fails and 'g' is no hex digit.
TEST(Hex, DecodesPairsAndEncodesLowerCase) {
  EXPECT_EQ(hex_decode("0aFf").value_or("<fail>"), std::string("\x0a\xff"));
  EXPECT_FALSE(hex_decode("abc").has_value());
  EXPECT_FALSE(hex_decode("0g").has_value());
  EXPECT_EQ(hex_encode(std::string("\x0a\xff", 2)), "0aff");
}

// The first string mixes 1-, 2-, 3- and 4-byte characters. utf8_length counts 3 characters in 7
// bytes. Trimming also removes the ideographic space and the no-break space.
TEST(Utf8, ValidationLengthAndWhitespace) {
  EXPECT_TRUE(valid_utf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"));
  EXPECT_FALSE(valid_utf8("\xFF"));
  EXPECT_FALSE(valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(valid_utf8("abc\xE4\xB8"));       // truncated
  EXPECT_EQ(utf8_length("a\xC3\xA9\xF0\x9F\x98\x80"), 3u);
  EXPECT_EQ(trim_unicode_whitespace("\xE3\x80\x80 x y\t\xC2\xA0"), "x y");
  EXPECT_EQ(trim_unicode_whitespace(" \n "), "");
}

// Long ASCII runs are checked many bytes at a time: a bad byte or a
// character cut short at every position of every length is still found,
// and a good character anywhere still passes.
TEST(Utf8, EveryPositionOfLongRuns) {
  // Every run length up to 80 and every insertion point, so a bad or cut-short character is tested
  // at each offset within and after any multi-byte step.
  for (size_t len = 0; len <= 80; ++len) {
    const std::string plain(len, 'a');
    for (size_t at = 0; at <= len; ++at) {
      const std::string head = plain.substr(0, at);
      const std::string tail = plain.substr(at);
      EXPECT_FALSE(valid_utf8(head + "\xFF" + tail)) << len << " " << at;
      EXPECT_FALSE(valid_utf8(head + "\xE4\xB8" + tail)) << len << " " << at;
      EXPECT_TRUE(valid_utf8(head + "\xF0\x9F\x98\x80" + tail)) << len << " " << at;
    }
    // The run alone must pass, the empty string included.
    EXPECT_TRUE(valid_utf8(plain));
  }
}

}  // namespace
}  // namespace kesvo
