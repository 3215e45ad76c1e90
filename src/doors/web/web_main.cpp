// korvalen in a web page: the same program over the page's console.
#include "doors/web/web_page.h"

int main() { korvalen::run_in_page(); }
