// The linker's run record.
#include "linker/loader/link_state.h"

// Defines the single run record; the accessors return references, so callers change its fields
// directly.
LINK_state link_state;

int32_t& link_error_count() { return link_state.error_count; }
int32_t& link_output_type() { return link_state.output_type; }

void LINK__reset_state() { link_state = LINK_state{}; }
