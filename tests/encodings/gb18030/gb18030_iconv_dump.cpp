// gb18030_iconv_dump OUT: the C library's iconv "GB18030" as the mapping
// table Gb18030Dump.java writes. Built on this machine and run inside a
// root of another Debian (oracle_test.py), it converts with that root's C
// library: glibc 2.41's GB18030 is GB18030-2022. Says which C library it
// ran with on its first line of standard error.
#include <errno.h>
#include <gnu/libc-version.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>

namespace {

iconv_t toUtf32;
iconv_t fromUtf32;

// Converts `n` bytes at `in` with `cd` to `out` (room for 16); returns the
// length, or -1 where iconv refuses or the input is cut off.
int Convert(iconv_t cd, const unsigned char* in, size_t n, unsigned char* out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* source = const_cast<char*>(reinterpret_cast<const char*>(in));
  size_t left = n;
  char* target = reinterpret_cast<char*>(out);
  size_t room = 16;
  if (iconv(cd, &source, &left, &target, &room) != 0 || left != 0) return -1;
  if (iconv(cd, nullptr, nullptr, &target, &room) != 0) return -1;
  return static_cast<int>(16 - room);
}

void Line(FILE* out, const unsigned char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) fprintf(out, "%02X", bytes[i]);
  unsigned char utf32[16];
  const int length = Convert(toUtf32, bytes, n, utf32);
  if (length != 4) {
    fputs(" -\n", out);
    return;
  }
  fprintf(out, " %04X\n",
          static_cast<unsigned>(utf32[0] | utf32[1] << 8 | utf32[2] << 16 | utf32[3] << 24));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: gb18030_iconv_dump OUT\n");
    return 2;
  }
  fprintf(stderr, "glibc %s\n", gnu_get_libc_version());
  toUtf32 = iconv_open("UTF-32LE", "GB18030");
  fromUtf32 = iconv_open("GB18030", "UTF-32LE");
  if (toUtf32 == reinterpret_cast<iconv_t>(-1) || fromUtf32 == reinterpret_cast<iconv_t>(-1)) {
    fprintf(stderr, "gb18030_iconv_dump: iconv has no GB18030: %s\n", strerror(errno));
    return 1;
  }
  FILE* out = fopen(argv[1], "w");
  if (out == nullptr) {
    perror(argv[1]);
    return 1;
  }
  fputs("decode\n", out);
  unsigned char bytes[4];
  for (unsigned b = 0; b < 256; ++b) {
    bytes[0] = static_cast<unsigned char>(b);
    Line(out, bytes, 1);
  }
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned b = 0; b < 256; ++b) {
      bytes[0] = static_cast<unsigned char>(lead);
      bytes[1] = static_cast<unsigned char>(b);
      Line(out, bytes, 2);
    }
  }
  for (unsigned b1 = 0x81; b1 <= 0xFE; ++b1) {
    for (unsigned b2 = 0x30; b2 <= 0x39; ++b2) {
      for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3) {
        for (unsigned b4 = 0x30; b4 <= 0x39; ++b4) {
          const unsigned char four[4] = {
              static_cast<unsigned char>(b1), static_cast<unsigned char>(b2),
              static_cast<unsigned char>(b3), static_cast<unsigned char>(b4)};
          Line(out, four, 4);
        }
      }
    }
  }
  fputs("encode\n", out);
  for (unsigned c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const unsigned char utf32[4] = {static_cast<unsigned char>(c),
                                    static_cast<unsigned char>(c >> 8),
                                    static_cast<unsigned char>(c >> 16), 0};
    unsigned char form[16];
    const int length = Convert(fromUtf32, utf32, 4, form);
    fprintf(out, "U+%04X ", c);
    if (length <= 0) {
      fputs("-\n", out);
      continue;
    }
    for (int i = 0; i < length; ++i) fprintf(out, "%02X", form[i]);
    fputs("\n", out);
  }
  return fclose(out) == 0 ? 0 : 1;
}
