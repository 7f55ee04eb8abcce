// Gb18030Dump OUT: Java's GB18030 charset as the mapping table that
// gb18030_dump (this program's own) and gb18030_iconv_dump (glibc's) write
// too, so that the three compare line by line. Run with
// -Djdk.charset.GB18030=2022: without it the answer depends on the build.
//
// "decode": every single byte, every lead byte with every byte after it,
// and every four-byte sequence b1 81-FE, b2 30-39, b3 81-FE, b4 30-39, each
// decoded alone: its character, or "-" where it is not exactly one.
// "encode": every Unicode scalar value: its bytes, or "-".
//     8140 4E02
//     80 -
//     U+0080 81308130
import java.io.BufferedWriter;
import java.io.FileWriter;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CodingErrorAction;

public class Gb18030Dump {
  static CharsetDecoder decoder;
  static CharsetEncoder encoder;
  static final StringBuilder line = new StringBuilder();

  static String decode(byte[] bytes) {
    try {
      decoder.reset();
      CharBuffer chars = decoder.decode(ByteBuffer.wrap(bytes));
      String text = chars.toString();
      if (text.isEmpty() || text.codePointCount(0, text.length()) != 1) return "-";
      return String.format("%04X", text.codePointAt(0));
    } catch (CharacterCodingException e) {
      return "-";
    }
  }

  static void hex(StringBuilder to, byte[] bytes, int n) {
    for (int i = 0; i < n; ++i) to.append(String.format("%02X", bytes[i] & 0xFF));
  }

  public static void main(String[] args) throws IOException {
    if (!"2022".equals(System.getProperty("jdk.charset.GB18030"))) {
      System.err.println("Gb18030Dump: run with -Djdk.charset.GB18030=2022");
      System.exit(2);
    }
    Charset gb = Charset.forName("GB18030");
    decoder = gb.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
        .onUnmappableCharacter(CodingErrorAction.REPORT);
    encoder = gb.newEncoder().onMalformedInput(CodingErrorAction.REPORT)
        .onUnmappableCharacter(CodingErrorAction.REPORT);
    try (BufferedWriter out = new BufferedWriter(new FileWriter(args[0]), 1 << 20)) {
      out.write("decode\n");
      for (int b = 0; b < 256; ++b) {
        out.write(String.format("%02X %s\n", b, decode(new byte[] {(byte) b})));
      }
      for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int b = 0; b < 256; ++b) {
          out.write(String.format("%02X%02X %s\n", lead, b, decode(new byte[] {(byte) lead, (byte) b})));
        }
      }
      byte[] four = new byte[4];
      for (int b1 = 0x81; b1 <= 0xFE; ++b1) {
        for (int b2 = 0x30; b2 <= 0x39; ++b2) {
          for (int b3 = 0x81; b3 <= 0xFE; ++b3) {
            for (int b4 = 0x30; b4 <= 0x39; ++b4) {
              four[0] = (byte) b1;
              four[1] = (byte) b2;
              four[2] = (byte) b3;
              four[3] = (byte) b4;
              line.setLength(0);
              hex(line, four, 4);
              line.append(' ').append(decode(four)).append('\n');
              out.write(line.toString());
            }
          }
        }
      }
      out.write("encode\n");
      for (int c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        line.setLength(0);
        line.append(String.format("U+%04X ", c));
        try {
          encoder.reset();
          ByteBuffer bytes = encoder.encode(CharBuffer.wrap(Character.toChars(c)));
          byte[] form = new byte[bytes.remaining()];
          bytes.get(form);
          hex(line, form, form.length);
        } catch (CharacterCodingException e) {
          line.append('-');
        }
        line.append('\n');
        out.write(line.toString());
      }
    }
  }
}
