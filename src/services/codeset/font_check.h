// The font-library check of the session code set: it warns when the design product's
// font library holds an eight-bit font that the session's code page cannot show.
#pragma once

// Reads the font library named by KORA_10_FILE; writes its findings to the system log
// (and the warnings to standard output too).
void TEXT_cs_init_8bit();
