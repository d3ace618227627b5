// The main menu of tolma and its dialogues for the output device, the directory and
// editing. tolm_main_ runs the whole session until the user quits or input ends.
#pragma once

#include <cstdint>

#include "frontend/session/session.h"

// Styles of the output-device dialogue.
inline constexpr int32_t TOLM_STYLE_MAIN = 1;
inline constexpr int32_t TOLM_STYLE_BATCH = 2;

void tolm_main_();
// Result: the chosen device index 0 to 3; FILE also asks for the file name.
int32_t tolm_get_outdev(const int32_t* style, const int32_t* current, TOLM_text* file_name);
// Sets the current directory to the parameter, or to the answer while none is given.
void tolm_chg_dir(const TOLM_text* directory, TOLM_text* parameter);
// Edits the file with the editor (asking for the file while the prompt flag is set); a
// file that does not exist is opened with the source extension added.
void tolm_edit(TOLM_text* file, const TOLM_text* editor);
// The editor a session starts with: KORA_EDITOR, else VISUAL, else EDITOR, else "vi".
TOLM_text TOLM_initial_editor();
