#pragma once
// Error-report hooks: optional routines an embedding application may register to
// receive messages. With none registered a report prints nothing; severity 2 always
// ends the run with exit status 1.

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// Receives a counted message of at most 132 characters, followed by a zero byte.
using TSERR_put_message_fn = void (*)(const CMSG* message);
using TSERR_report_fn = void (*)(const char* message, int32_t number);
// Returns true when it has dealt with the message.
using TSERR_decode_fn = bool (*)(int32_t number, const char* message);

inline constexpr int32_t TSERR_SEVERITY_FATAL = 2;

void TSERR_register_output_methods(TSERR_put_message_fn put_message, TSERR_report_fn report,
                                   TSERR_decode_fn decode);

// By-reference form: passes the first min(*length, text length, 132) characters to
// the put-message hook; a negative length passes an empty message.
void tserr_(const int32_t* severity, const int32_t* length, const char* text, int32_t text_length);

// Offers the message to the decode hook, then to the report hook when the decode
// hook did not deal with it. The last argument is not used.
void TSERR_report_error(int32_t severity, const char* message, int32_t number,
                        const void* unused = nullptr);
