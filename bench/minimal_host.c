/* The least a native-messaging host can do: read one frame from stdin and answer {"ok":true}.
 * The benchmark holds TessarkNativeHost's small-request time against this program's, so that
 * what is compared is the host's own start-up and work, not the cost of starting any process. */
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

static int readAll(int fd, unsigned char* into, size_t want) {
  size_t got = 0;
  while (got < want) {
    const ssize_t count = read(fd, into + got, want - got);
    if (count > 0) {
      got += (size_t)count;
    } else if (count == 0 || errno != EINTR) {
      return -1;
    }
  }
  return 0;
}

int main(void) {
  unsigned char header[4];
  if (readAll(STDIN_FILENO, header, sizeof header) != 0) return 1;
  const uint32_t length =
      (uint32_t)header[0] | (uint32_t)header[1] << 8 | (uint32_t)header[2] << 16 | (uint32_t)header[3] << 24;
  if (length == 0 || length > 64u * 1024u * 1024u) return 1;
  unsigned char* body = malloc(length);
  if (body == NULL || readAll(STDIN_FILENO, body, length) != 0) return 1;
  static const char kReply[] = "\x0b\x00\x00\x00{\"ok\":true}";
  if (write(STDOUT_FILENO, kReply, sizeof kReply - 1) != (ssize_t)(sizeof kReply - 1)) return 1;
  free(body);
  return 0;
}
