/* Writes the benchmark's inputs into a directory, as native-messaging frames (4-byte
 * little-endian length, then the JSON body):
 *   capture.frame       a capture request whose "html" is a serialized page filling the body up
 *                       to the size asked for (67,108,864 bytes, the most a browser sends, by
 *                       default)
 *   tiny-capture.frame  the same capture with a one-line page: what every capture costs
 *   viewports.frame     {"action":"getViewports"}
 *   shape-*.frame       a getViewports request of the same size whose member "x", which no action
 *                       reads, is one of the shapes that cost a reader the most memory per byte:
 *                       numbers (many small numbers), strings (many short strings), keys (an
 *                       object of many keys), nesting (arrays nested as deep as allowed, side by
 *                       side) and long-string (one string); and numbers-at-limit and
 *                       keys-at-limit, as many numbers or keys as the reader takes from a body of
 *                       that size, padded with spaces: the costliest requests it reads
 *
 * The page is made of varied markup with quotes, tabs, newlines, backslashes and non-ASCII text,
 * so that its JSON form carries escapes throughout, as a real DOM does. Deterministic: the same
 * size always gives the same bytes, so runs on different machines read the same input.
 *
 * Usage: gen_frames DIRECTORY [BODY_BYTES]
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxBodyBytes = 64 * 1024 * 1024, kFragmentBytes = 16 * 1024 };

static const char kPrefix[] =
    "{\"action\":\"capture\",\"url\":\"https://shop.example.com/catalogue?page=2&sort=price\","
    "\"title\":\"Catalogue \xE2\x80\x94 Caf\xC3\xA9 \xE2\x9C\x93\",\"fullPage\":true,\"scrollY\":1280.5,"
    "\"viewports\":[{\"name\":\"Desktop\",\"width\":1440,\"height\":900},"
    "{\"name\":\"Phone\",\"width\":390,\"height\":844}],\"html\":\"";
static const char kSuffix[] = "\"}";

static const char* const kWords[] = {
    "caf\xC3\xA9",
    "cr\xC3\xA8me",
    "br\xC3\xBBl\xC3\xA9"
    "e",
    "na\xC3\xAF"
    "ve",
    "\xE2\x80\x94",
    "\xE2\x9C\x93",
    "price",
    "delivery",
    "\xE2\x80\x9Cquoted\xE2\x80\x9D",
    "Z\xC3\xBCrich",
    "menu",
    "\xE6\x9D\xB1\xE4\xBA\xAC",
    "order",
    "season",
    "\xF0\x9F\x8D\xB0",
    "stock",
};
enum { kWordCount = sizeof kWords / sizeof kWords[0] };

static uint64_t randomState = 0x9E3779B97F4A7C15u;

static unsigned nextRandom(unsigned bound) {
  randomState ^= randomState << 13;
  randomState ^= randomState >> 7;
  randomState ^= randomState << 17;
  return (unsigned)(randomState % bound);
}

static const char* word(void) { return kWords[nextRandom(kWordCount)]; }

/* One piece of markup as a page serializer writes it; its shape varies with the counter. */
static int htmlFragment(char* out, size_t room, unsigned n) {
  switch (n % 4) {
    case 0:
      return snprintf(out, room,
                      "<div class=\"card card--%u\" data-id=\"%u\" data-label='%s %s'>\n"
                      "\t<h2 title=\"%s \\u2014 %s\">%s %s</h2>\n"
                      "\t<p>%s, %s and %s \xE2\x80\x94 \"%s\" from %u.%02u \xE2\x82\xAC</p>\n</div>\n",
                      n % 7, n, word(), word(), word(), word(), word(), word(), word(), word(), word(), word(), n % 97,
                      n % 100);
    case 1:
      return snprintf(
          out, room,
          "<script>\n\tvar path = \"C:\\\\Users\\\\%s\\\\cart.json\";\n"
          "\tif (items.length > %u && total < 1e3) { label.textContent = \"%s \\\"%s\\\" \xE2\x9C\x93\\n\"; }\n"
          "</script>\n",
          word(), n % 50, word(), word());
    case 2:
      return snprintf(out, room,
                      "<li style=\"color: #%06x;\tmargin: 0 %upx\"><a href=\"/item/%u?ref=%s&amp;q=%s\">%s</a>"
                      "\t<span>%s</span></li>\n",
                      n * 2654435761u & 0xFFFFFFu, n % 24, n, word(), word(), word(), word());
    default:
      return snprintf(out, room,
                      "<pre>line %u\tcolumn %u\t\\ backslash\t%s\n\"%s\"\t\xE2\x80\xA8%s</pre>\n"
                      "<!-- %s \xE2\x80\x94 %s -->\n",
                      n, n % 80, word(), word(), word(), word(), word());
  }
}

/* JSON-escapes as browsers do: quotes, backslashes and control characters escaped, the line and
 * paragraph separators as \u escapes, every other character as its UTF-8 bytes. */
static size_t jsonEscape(const char* in, size_t length, char* out) {
  size_t o = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = (unsigned char)in[i];
    if (c == '"' || c == '\\') {
      out[o++] = '\\';
      out[o++] = (char)c;
    } else if (c == '\n') {
      out[o++] = '\\';
      out[o++] = 'n';
    } else if (c == '\t') {
      out[o++] = '\\';
      out[o++] = 't';
    } else if (c < 0x20) {
      o += (size_t)sprintf(out + o, "\\u%04x", c);
    } else if (c == 0xE2 && i + 2 < length && (unsigned char)in[i + 1] == 0x80 &&
               ((unsigned char)in[i + 2] == 0xA8 || (unsigned char)in[i + 2] == 0xA9)) {
      o += (size_t)sprintf(out + o, "\\u%s", (unsigned char)in[i + 2] == 0xA8 ? "2028" : "2029");
      i += 2;
    } else {
      out[o++] = (char)c;
    }
  }
  return o;
}

/* The body: prefix, escaped page, suffix, exactly `size` bytes; the page ends in spaces (HTML
 * whitespace) where the last whole fragment leaves room. */
static char* buildCaptureBody(size_t size) {
  char* body = malloc(size);
  char fragment[kFragmentBytes];
  char escaped[6 * kFragmentBytes];
  if (body == NULL) return NULL;
  size_t used = sizeof kPrefix - 1;
  memcpy(body, kPrefix, used);
  const size_t end = size - (sizeof kSuffix - 1);
  for (unsigned n = 0;; ++n) {
    const int length = htmlFragment(fragment, sizeof fragment, n);
    const size_t escapedLength = jsonEscape(fragment, (size_t)length, escaped);
    if (used + escapedLength > end) break;
    memcpy(body + used, escaped, escapedLength);
    used += escapedLength;
  }
  memset(body + used, ' ', end - used);
  memcpy(body + end, kSuffix, sizeof kSuffix - 1);
  return body;
}

/* A getViewports request of exactly `size` bytes whose unread member "x" repeats `unit` (one
 * printf argument: its counter) between `open` and `close`, separated by commas, at most
 * `maxUnits` times, padded with spaces. A unit of "" makes "x" one string filled with 'a'. */
static char* buildShapeBody(size_t size, const char* open, const char* unit, const char* close, size_t maxUnits) {
  char* body = malloc(size);
  char piece[4096];
  if (body == NULL) return NULL;
  size_t used = (size_t)sprintf(body, "{\"action\":\"getViewports\",\"x\":%s", open);
  const size_t closeBytes = strlen(close) + 1;
  const size_t end = size - closeBytes;
  for (unsigned n = 0; unit[0] != '\0' && n < maxUnits; ++n) {
    const int length = snprintf(piece, sizeof piece, unit, n);
    const size_t separator = n > 0 ? 1 : 0;
    if (used + separator + (size_t)length > end) break;
    if (separator) body[used++] = ',';
    memcpy(body + used, piece, (size_t)length);
    used += (size_t)length;
  }
  memset(body + used, unit[0] != '\0' ? ' ' : 'a', end - used);
  memcpy(body + end, close, closeBytes - 1);
  body[size - 1] = '}';
  return body;
}

/* Arrays nested 510 deep, so that with the request object and "x" the nesting is the deepest a
 * reader takes (512). */
static const char* nestedUnit(void) {
  static char unit[2 * 510 + 2];
  memset(unit, '[', 510);
  unit[510] = '0';
  memset(unit + 511, ']', 510);
  unit[1021] = '\0';
  return unit;
}

static int writeFrame(const char* directory, const char* name, const char* body, size_t size) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", directory, name);
  FILE* file = fopen(path, "wb");
  if (file == NULL) return -1;
  const unsigned char header[4] = {(unsigned char)size, (unsigned char)(size >> 8), (unsigned char)(size >> 16),
                                   (unsigned char)(size >> 24)};
  const int ok = fwrite(header, 1, 4, file) == 4 && fwrite(body, 1, size, file) == size;
  return fclose(file) == 0 && ok ? 0 : -1;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s DIRECTORY [BODY_BYTES]\n", argv[0]);
    return 2;
  }
  const size_t size = argc == 3 ? strtoul(argv[2], NULL, 10) : (size_t)kMaxBodyBytes;
  if (size < 1024 || size > kMaxBodyBytes) {
    fprintf(stderr, "%s: BODY_BYTES must be between 1024 and %d\n", argv[0], kMaxBodyBytes);
    return 2;
  }
  char* body = buildCaptureBody(size);
  static const char kViewports[] = "{\"action\":\"getViewports\"}";
  char tiny[1024];
  const int tinySize = snprintf(
      tiny, sizeof tiny, "%s<p class=\\\"note\\\">caf\xC3\xA9 \xE2\x80\x94 \xE2\x9C\x93</p>%s", kPrefix, kSuffix);
  if (body == NULL || writeFrame(argv[1], "capture.frame", body, size) != 0 ||
      writeFrame(argv[1], "tiny-capture.frame", tiny, (size_t)tinySize) != 0 ||
      writeFrame(argv[1], "viewports.frame", kViewports, sizeof kViewports - 1) != 0) {
    perror(argv[0]);
    return 1;
  }
  free(body);
  /* The most values the reader takes from a body of this size (65536, and one per 128 bytes), less
   * the request's own: the costliest request it reads rather than refuses. */
  const size_t mostValues = 65536 + size / 128 - 8;
  const struct {
    const char* name;
    const char* open;
    const char* unit;
    const char* close;
    size_t maxUnits;
  } shapes[] = {
      {"shape-numbers.frame", "[", "0", "]", SIZE_MAX},
      {"shape-strings.frame", "[", "\"ab\"", "]", SIZE_MAX},
      {"shape-keys.frame", "{", "\"%x\":0", "}", SIZE_MAX},
      {"shape-nesting.frame", "[", nestedUnit(), "]", SIZE_MAX},
      {"shape-long-string.frame", "\"", "", "\"", SIZE_MAX},
      {"shape-numbers-at-limit.frame", "[", "0", "]", mostValues},
      {"shape-keys-at-limit.frame", "{", "\"%x\":0", "}", mostValues / 2},
  };
  for (size_t i = 0; i < sizeof shapes / sizeof shapes[0]; ++i) {
    char* shape = buildShapeBody(size, shapes[i].open, shapes[i].unit, shapes[i].close, shapes[i].maxUnits);
    if (shape == NULL || writeFrame(argv[1], shapes[i].name, shape, size) != 0) {
      perror(argv[0]);
      return 1;
    }
    free(shape);
  }
  return 0;
}
