// The words of a program setting such as the editor ("nano -w", "code --wait"), read as
// a shell reads a simple command, without running one: blanks separate words, single
// quotes keep everything up to the next single quote, double quotes keep everything
// but a backslash before " \ $ or `, and a backslash outside quotes keeps the next
// character. Nothing is expanded.
#pragma once

#include <string>
#include <vector>

// The words; false, with *problem set, when a quote is not closed.
bool TOLM_split_command(const std::string& setting, std::vector<std::string>* words,
                        std::string* problem);
