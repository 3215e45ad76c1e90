/* The smallest ncurses program that does what korvalen's terminal side does:
 * take over the terminal the way korvalen does (locale, newterm, cbreak,
 * noecho, nonl, keypad, the same Esc delay), draw screen j as plain text,
 * place the cursor on its answer field and wait for a key. It is the yardstick
 * term_measure.py holds korvalen against.
 *
 *   bare_ncurses            screen j, then the first key ends it
 *   bare_ncurses FILE       screen j, then each key shows the next screen of
 *                           FILE; the key after the last screen ends it
 *
 * FILE holds screens one after the other, each a line "@ ROW COL" (the cursor,
 * from 0) and then 25 lines of UTF-8 text. It is read after screen j is on
 * the terminal, so start-up is the same with or without it. */
#include <curses.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define ROWS 25
#define COLS_ 80
#define MAX_SCREENS 64
#define LINE_BYTES (COLS_ * 4 + 8)

struct screen {
  int row, col;
  char text[ROWS][LINE_BYTES];
};

static void draw_screen_j(void) {
  mvaddstr(0, 0, "kor@korvalen.test                  korvalen 16                  free to copy/use");
  mvaddstr(1, 0, "esc-exit");
  mvaddstr(7, 0, "               i will record on a ...");
  mvaddstr(9, 0, "                 1 -- vcr (videocasette recorder)");
  mvaddstr(10, 0, "                 3 -- other device (dvd, cd, reel-to-reel, etc.)");
  move(10, 64);
  refresh();
}

static void draw(const struct screen* s) {
  erase();
  for (int r = 0; r < ROWS; ++r)
    if (s->text[r][0] != '\0') mvaddstr(r, 0, s->text[r]);
  move(s->row, s->col);
  refresh();
}

/* Reads up to MAX_SCREENS screens; returns how many, or -1. */
static int load(const char* path, struct screen* out) {
  FILE* f = fopen(path, "r");
  if (f == NULL) return -1;
  int n = 0;
  char line[LINE_BYTES];
  while (n < MAX_SCREENS && fgets(line, sizeof line, f) != NULL) {
    if (sscanf(line, "@ %d %d", &out[n].row, &out[n].col) != 2) break;
    int r = 0;
    for (; r < ROWS && fgets(line, sizeof line, f) != NULL; ++r) {
      line[strcspn(line, "\n")] = '\0';
      snprintf(out[n].text[r], LINE_BYTES, "%s", line);
    }
    if (r < ROWS) break;
    ++n;
  }
  fclose(f);
  return n;
}

int main(int argc, char** argv) {
  const char* term = getenv("TERM");
  if (term == NULL || *term == '\0') {
    fputs("bare_ncurses: TERM is not set\n", stderr);
    return 2;
  }
  setlocale(LC_ALL, "");
  SCREEN* sc = newterm(term, stdout, stdin);
  if (sc == NULL) {
    fprintf(stderr, "bare_ncurses: unknown terminal type '%s'\n", term);
    return 2;
  }
  set_term(sc);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(25);

  draw_screen_j();

  static struct screen screens[MAX_SCREENS];
  int count = 0;
  if (argc > 1 && (count = load(argv[1], screens)) < 0) {
    endwin();
    delscreen(sc);
    fprintf(stderr, "bare_ncurses: cannot read %s\n", argv[1]);
    return 2;
  }
  for (int i = 0; i <= count; ++i) {
    getch();
    if (i < count) draw(&screens[i]);
  }
  endwin();
  delscreen(sc);
  return 0;
}
