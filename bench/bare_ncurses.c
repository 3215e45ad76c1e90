/* The smallest ncurses program that does what korvalen's terminal side does:
 * take over the terminal the plain way (setlocale(LC_ALL, ""), initscr,
 * cbreak, noecho, keypad; also nonl and the Esc delay korvalen uses), draw
 * screen j as plain text, place the cursor on its answer field and wait for a
 * key. It is the yardstick term_measure.py holds korvalen against.
 *
 *   bare_ncurses            screen j, then the first key ends it
 *   bare_ncurses FILE       screen j, then the screens of FILE in turn; the
 *                           key after the last screen ends it
 *
 * FILE holds screens one after the other, each a head line and then 25 lines
 * of UTF-8 text without trailing blanks. The head "@ ROW COL" (the cursor,
 * from 0) shows the screen on the next key; "+ MS ROW COL" shows it MS
 * milliseconds after the one before, without a key (the second half of an
 * update that pauses, as the error line does). FILE is read after screen j is
 * on the terminal, so start-up is the same with or without it. */
#define _POSIX_C_SOURCE 200809L /* strdup */
#include <curses.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define ROWS 25
#define MAX_SCREENS 64
#define LINE_BYTES 400

struct screen {
  int pause_ms; /* < 0: on a key */
  int row, col;
  const char* text[ROWS]; /* NULL: an empty row */
};

static const struct screen screen_j = {
    -1,
    10,
    64,
    {[0] = "kor@korvalen.test                  korvalen 16                  free to copy/use",
     [1] = "esc-exit",
     [7] = "               i will record on a ...",
     [9] = "                 1 -- vcr (videocasette recorder)",
     [10] = "                 3 -- other device (dvd, cd, reel-to-reel, etc.)"}};

static const char* row_text(const struct screen* s, int r) { return s->text[r] != NULL ? s->text[r] : ""; }

/* Draws s over prev (NULL: over a blank terminal). Only the rows that differ
 * are written, as a program that knows what it changes would. */
static void draw(const struct screen* prev, const struct screen* s) {
  for (int r = 0; r < ROWS; ++r) {
    const char* text = row_text(s, r);
    if (prev == NULL ? *text == '\0' : strcmp(row_text(prev, r), text) == 0) continue;
    move(r, 0);
    if (prev != NULL) clrtoeol();
    addstr(text);
  }
  move(s->row, s->col);
  refresh();
}

/* Reads up to MAX_SCREENS screens into out; returns how many, or -1. Each
 * row takes only the memory its text needs. */
static int load(const char* path, struct screen* out) {
  FILE* f = fopen(path, "r");
  if (f == NULL) return -1;
  int n = 0;
  char line[LINE_BYTES];
  while (n < MAX_SCREENS && fgets(line, sizeof line, f) != NULL) {
    if (sscanf(line, "@ %d %d", &out[n].row, &out[n].col) == 2)
      out[n].pause_ms = -1;
    else if (sscanf(line, "+ %d %d %d", &out[n].pause_ms, &out[n].row, &out[n].col) != 3)
      break;
    int r = 0;
    for (; r < ROWS && fgets(line, sizeof line, f) != NULL; ++r) {
      line[strcspn(line, "\n")] = '\0';
      out[n].text[r] = line[0] != '\0' ? strdup(line) : NULL;
    }
    if (r < ROWS) break;
    ++n;
  }
  fclose(f);
  return n;
}

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  initscr(); /* ends the program itself when the terminal is unknown */
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(25);

  draw(NULL, &screen_j);

  static struct screen screens[MAX_SCREENS];
  int count = 0;
  if (argc > 1 && (count = load(argv[1], screens)) < 0) {
    endwin();
    fprintf(stderr, "bare_ncurses: cannot read %s\n", argv[1]);
    return 2;
  }
  for (int i = 0; i < count; ++i) {
    if (screens[i].pause_ms < 0)
      getch();
    else
      napms(screens[i].pause_ms);
    draw(i == 0 ? &screen_j : &screens[i - 1], &screens[i]);
  }
  getch();
  endwin();
  return 0;
}
