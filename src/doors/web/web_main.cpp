// korvalen in a web page: the same program over the page's console. main
// starts the first run and returns; the page's key events drive it from then on.
#include "doors/web/web_page.h"

int main() { korvalen::run_in_page(); }
