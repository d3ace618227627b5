// The work-file stack: one last-in, first-out stack of raw values in a buffer that grows in
// steps of 4096 bytes. Values carry no kind: a pop must match its push in kind and count.
// Popping more than the stack holds raises the internal error (65).
#pragma once

#include <cstdint>

inline constexpr int32_t WFSTAK_STEP = 4096;

void wfstak_create();
void wfstak_destroy();

void wfstak_push_int(const int32_t* value);
void wfstak_push_real(const double* value);
// Stores n bytes padded to a multiple of 4 and returns that padded size.
int32_t wfstak_push_string(const int32_t* n, const char* bytes);
void wfstak_push_ints(const int32_t* n, const int32_t* values);
void wfstak_push_reals(const int32_t* n, const double* values);
void wfstak_push_entities(const int32_t* n, const int32_t* values);

void wfstak_pop_int(int32_t* value);
void wfstak_pop_real(double* value);
// Removes n bytes padded to a multiple of 4 and delivers the first n.
void wfstak_pop_string(const int32_t* n, char* bytes);
void wfstak_pop_ints(const int32_t* n, int32_t* values);
void wfstak_pop_reals(const int32_t* n, double* values);
void wfstak_pop_entities(const int32_t* n, int32_t* values);

// Grows the buffer by whole steps so that `needed` bytes fit where `free_bytes` are left.
void wfstak__grow(int32_t free_bytes, int32_t needed);
// Bytes of the buffer and bytes in use (for tests and reports).
int32_t wfstak_ask_capacity();
int32_t wfstak_ask_depth();
