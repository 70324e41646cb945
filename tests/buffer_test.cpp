// The writers' output buffer: whatever mix of text, characters, numbers and
// room reserved for the caller's own digits goes in, the same bytes come
// out in order, and the buffer never holds more than its 64 KiB; a
// reservation longer than that gets all its room too.
#include "write/buffer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using seawater::cast::OutBuffer;

constexpr std::size_t kHeld = std::size_t{1} << 16;  // the buffer's size

using File = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;

std::string contents(std::FILE *f) {
  std::rewind(f);
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  return out;
}

// What the buffer holds: what went in less what the stream was given.
std::size_t held(std::FILE *f, std::size_t given) {
  return given - static_cast<std::size_t>(std::ftell(f));
}

TEST(OutBuffer, EveryPieceInOrderAndNeverMoreHeldThanItsSize) {
  File f(std::tmpfile(), &std::fclose);
  ASSERT_TRUE(f);
  OutBuffer out(f.get());
  std::string expected;
  // Reservations of 1 to 97 characters, each followed by a piece of text, a
  // character or a number, over some sixteen times the buffer: every
  // boundary of the buffer falls inside one of them sooner or later.
  for (std::size_t i = 0; expected.size() < 16 * kHeld; ++i) {
    const std::size_t n = 1 + i % 97;
    char *room = out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) room[k] = static_cast<char>('a' + (i + k) % 26);
    // The caller may write fewer than it asked room for.
    const std::size_t used = i % 5 == 0 ? n / 2 : n;
    out.commit(used);
    for (std::size_t k = 0; k < used; ++k) expected += static_cast<char>('a' + (i + k) % 26);
    switch (i % 3) {
      case 0:
        out.append(std::string_view("|text|"));
        expected += "|text|";
        break;
      case 1:
        out.append('\n');
        expected += '\n';
        break;
      default:
        out.number(0.5 * static_cast<double>(i), 0);  // i / 2, in its shortest form
        expected += std::to_string(i / 2) + (i % 2 != 0 ? ".5" : "");
        break;
    }
    ASSERT_LE(held(f.get(), expected.size()), kHeld) << "after piece " << i;
  }
  ASSERT_TRUE(out.close());
  EXPECT_TRUE(contents(f.get()) == expected);
}

TEST(OutBuffer, AReservationLongerThanTheBufferGetsAllItsRoom) {
  File f(std::tmpfile(), &std::fclose);
  ASSERT_TRUE(f);
  OutBuffer out(f.get());
  out.append(std::string_view("head "));
  std::string expected = "head ";
  for (const std::size_t n : {3 * kHeld + 7, std::size_t{10}, kHeld + 1}) {
    char *room = out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) room[k] = static_cast<char>('0' + k % 10);
    out.commit(n);
    for (std::size_t k = 0; k < n; ++k) expected += static_cast<char>('0' + k % 10);
    out.append(';');
    expected += ';';
  }
  ASSERT_TRUE(out.close());
  EXPECT_TRUE(contents(f.get()) == expected);
}

}  // namespace
