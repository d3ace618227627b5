// The session's code set from the user's locale, and the file and session code-set
// settings.

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>

#include "core/text/text.h"
#include "core/text/text_internal.h"

namespace {

int32_t session_codeset = OM_CODESET_UNDETERMINED;
int32_t file_codeset = OM_CODESET_CP437;
// The code page as decimal text, handed out by TEXT_cs_get_codeset.
char code_page_text[6];

struct CharsetCodePage {
  const char* charset;
  const char* code_page;
};

// Character-set names as the C library reports them, with their code pages. UTF-8
// and every other set have no code page of their own here.
constexpr CharsetCodePage charset_code_pages[] = {
    {"CP437", "437"},   {"IBM437", "437"},        {"CP850", "850"}, {"IBM850", "850"},
    {"CP852", "852"},   {"IBM852", "852"},        {"CP862", "862"}, {"IBM862", "862"},
    {"CP866", "866"},   {"IBM866", "866"},        {"CP932", "932"}, {"WINDOWS-31J", "932"},
    {"CP1252", "1252"}, {"WINDOWS-1252", "1252"},
};

struct CodePageCodeset {
  const char* code_page;
  int32_t codeset;
};

constexpr CodePageCodeset code_page_codesets[] = {
    {"437", OM_CODESET_CP437},    {"932", OM_CODESET_CP932}, {"850", OM_CODESET_WESTERN},
    {"866", OM_CODESET_CP866},    {"852", OM_CODESET_CP852}, {"862", OM_CODESET_CP862},
    {"1252", OM_CODESET_WESTERN},
};

}  // namespace

const char* TEXT_cs__code_page_of_charset(const char* charset_name) {
  if (charset_name == nullptr) return "";
  for (const CharsetCodePage& entry : charset_code_pages) {
    if (std::strcmp(entry.charset, charset_name) == 0) return entry.code_page;
  }
  return "";
}

int32_t TEXT_cs__codeset_of_code_page(const char* code_page) {
  if (code_page == nullptr) return OM_CODESET_UNSUPPORTED;
  for (const CodePageCodeset& entry : code_page_codesets) {
    if (std::strcmp(entry.code_page, code_page) == 0) return entry.codeset;
  }
  return OM_CODESET_UNSUPPORTED;
}

int32_t TEXT_cs_get_codeset(char** code_page_out) {
  std::setlocale(LC_CTYPE, "");
  std::snprintf(code_page_text, sizeof code_page_text, "%s",
                TEXT_cs__code_page_of_charset(nl_langinfo(CODESET)));
  if (code_page_out != nullptr) *code_page_out = code_page_text;
  return TEXT_cs__codeset_of_code_page(code_page_text);
}

void TEXT_use_user_locale() {
  static bool used = false;
  if (used) return;
  used = true;
  std::setlocale(LC_ALL, "");
  // When one category of the settings names no locale the whole setting fails: the
  // character classes are still the user's.
  std::setlocale(LC_CTYPE, "");
  // Numbers keep the standard form so that decimal points stay points.
  std::setlocale(LC_NUMERIC, "C");
}

int32_t OM_set_session_codeset(int32_t codeset) { return session_codeset = codeset; }

int32_t OM_ask_session_codeset() { return session_codeset; }

int32_t OM_set_file_codeset(int32_t codeset) { return file_codeset = codeset; }

bool OM__converting_8bit() {
  return file_codeset == OM_CODESET_ISO8859_5 && session_codeset == OM_CODESET_CP866;
}
