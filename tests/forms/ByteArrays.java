// What Java prints for a text's bytes in a charset: Arrays.toString of
// String.getBytes. Each line of standard input is a charset's name, a tab
// and the text's UTF-8 in hex (so that no console's code page touches the
// text on the way in); each line of standard output is what Java prints.
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.HexFormat;

public class ByteArrays {
  public static void main(String[] args) throws Exception {
    BufferedReader in =
        new BufferedReader(new InputStreamReader(System.in, StandardCharsets.US_ASCII));
    for (String line; (line = in.readLine()) != null; ) {
      String[] parts = line.split("\t", 2);
      String text = new String(HexFormat.of().parseHex(parts[1]), StandardCharsets.UTF_8);
      System.out.println(Arrays.toString(text.getBytes(Charset.forName(parts[0]))));
    }
  }
}
