/* The floor under both programs: no terminal library and no drawing, only
 * the bytes korvalen sent, written back one update at a time. What it costs
 * to start and to answer a key is what the process, the pseudo-terminal and
 * the bytes cost, so term_measure.py can tell korvalen's own work from what
 * no program drawing those screens can avoid.
 *
 *   replay_floor FILE
 *
 * FILE holds updates one after the other, each a head line and then that
 * many bytes: "S LEN" the start (written at once), "K LEN" written on the
 * next key, "P MS LEN" written MS milliseconds after the update before, "E
 * LEN" written on the next key, after which the program ends. The terminal
 * modes are set as korvalen sets them, and put back at the end. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#define MAX_UPDATES 256

struct update {
  char kind;
  int pause_ms;
  size_t len;
  char* bytes;
};

static int load(const char* path, struct update* out) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return -1;
  int n = 0;
  char head[64];
  while (n < MAX_UPDATES && fgets(head, sizeof head, f) != NULL) {
    struct update* u = &out[n];
    u->pause_ms = 0;
    if (sscanf(head, "P %d %zu", &u->pause_ms, &u->len) == 2)
      u->kind = 'P';
    else if (sscanf(head, "%c %zu", &u->kind, &u->len) != 2)
      break;
    u->bytes = malloc(u->len > 0 ? u->len : 1);
    if (u->bytes == NULL || fread(u->bytes, 1, u->len, f) != u->len) break;
    ++n;
  }
  fclose(f);
  return n;
}

static void put(const struct update* u) {
  size_t done = 0;
  while (done < u->len) {
    ssize_t w = write(STDOUT_FILENO, u->bytes + done, u->len - done);
    if (w <= 0) exit(2);
    done += (size_t)w;
  }
}

int main(int argc, char** argv) {
  static struct update updates[MAX_UPDATES];
  int count = argc > 1 ? load(argv[1], updates) : -1;
  if (count <= 0) {
    fputs("replay_floor: cannot read the updates file\n", stderr);
    return 2;
  }
  struct termios saved, raw;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return 2;
  raw = saved;
  /* As korvalen sets it: the bytes go out as they are, with no output
   * processing (a line feed is a cursor move down, not a new line), keys
   * come in as they are. */
  raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
  raw.c_iflag &= ~(tcflag_t)(ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~(tcflag_t)OPOST;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  for (int i = 0; i < count; ++i) {
    const struct update* u = &updates[i];
    if (u->kind == 'K' || u->kind == 'E') {
      char key[64];
      if (read(STDIN_FILENO, key, sizeof key) <= 0) break;
    } else if (u->kind == 'P') {
      struct timespec ts = {u->pause_ms / 1000, (long)(u->pause_ms % 1000) * 1000000L};
      nanosleep(&ts, NULL);
    }
    put(u);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
