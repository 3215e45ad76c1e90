// Start-up and the normal exit.
#pragma once

#include <optional>

#include "console/virtual_console.h"
#include "program/program.h"

namespace korvalen {

void TAPEPSEN(Program& p, uint16_t psp);
void TAPEMEMG(Program& p);
// Clears the screen, cursor to the top-left corner, ends the program.
[[noreturn]] void TAPE_EXIT(Program& p);

// The program is fed its keys. start_program runs start-up and the screens
// until they need a key, and connects the console to feed_key, which hands
// them one key and runs them until they need the next: from then on a door
// drives the program through the console's next() and feed(). Both return
// at once when the program ends, which the console's ended() then tells; a
// key fed after the end is ignored.
void start_program(Program& p);
void feed_key(Program& p, uint16_t key);

// The program started on the in-memory console and run there
// (VirtualConsole::run): the exit status once it has ended, none when the
// script ran out first.
std::optional<int> run_scripted(Program& p, VirtualConsole& con);

}  // namespace korvalen
