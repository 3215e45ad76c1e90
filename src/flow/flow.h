// The screen sequence and the keys that move between screens.
#pragma once

#include <cstdint>
#include <span>

#include "program/program.h"

namespace korvalen {

// Steps whose first statement takes a key: the flow stops before one of them
// until it is fed a key.
inline constexpr Entry KEY_STEPS[] = {Entry::TAPE2000, Entry::TAPE7000, Entry::TAPEF000,
                                      Entry::TAPEJ000, Entry::TAPEN000, Entry::TAPER000,
                                      Entry::TAPEV000, Entry::SOZZ_KEY, Entry::SOFF_KEY};

// The screens from the first one, until they need a key. A step that reads a
// key but is missing from the key steps, or one among them that reads none,
// ends the program through the fatal exit.
void start_screens(Program& p, std::span<const Entry> key_steps = KEY_STEPS);
// The screens from the step that waits for a key, with this key, until they
// need the next one.
void feed_screens(Program& p, uint16_t key, std::span<const Entry> key_steps = KEY_STEPS);
// Hands the data area the wiring that code below the flow walks (flow/wiring.h).
void install_wiring(Program& p);

void TAPE_PREVSCRN(Program& p);
void TAPE_F6(Program& p);
// Start over: the flow continues at the first screen, built afresh.
void TAPE1000(Program& p);
void FSSS(Program& p, uint8_t cls);

// Key handlers, one for each screen that takes keys.
void TAPEEDIZ(Program& p);
void TAPEEDIA(Program& p);
void TAPEEDIB(Program& p);
void TAPEEDIC(Program& p);
void TAPEEDID(Program& p);
void TAPEEDIE(Program& p);
void TAPE_DISP_KEYS(Program& p);

}  // namespace korvalen
