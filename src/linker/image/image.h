// The end of a link: the symbol table and the module table appended to the image, and
// the executable link file written from the image.
//
// Executable link file, little-endian: revision (int16, 6); module-table block and word,
// symbol-table block and word (int32 each); then every image word from (0, 0) up to the
// image size.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "services/fm/fm.h"

// Copies SYMTBL into the image from position, which then points after the symbols.
void link_write_symbol_table(FM_position* position, const int32_t* symtbl);
// Writes the module table from position, which then points after it.
void link_write_module_table(FM_position* position, const FM_position* symbol_table);
// Fixes up the forward references and appends the two tables (only after a link without
// errors); a broken chain is reported and leaves the image unfinished.
void LINK_finish_image();
// Creates the executable (access 3, the output type) and writes it; status 0, or the
// negative file-layer status of the create, a write or the close. After a failed write
// the new file is discarded and an old executable of that name stays as it was. When the
// listing's blank line before the image cannot be written, the file is discarded as well
// and the error count becomes -1 (fatal), the status staying 0.
void link_write_executable(const CMSG* program_name, int32_t* status);
// The header and the image; status 0 or the first failed write's status.
void link_write_image(const int32_t* channel, int32_t* status);
