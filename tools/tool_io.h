// What the subcommands of the kesvo tool share: reading files, writing
// results, reporting a wrong command line.
#pragma once

#include <string>
#include <string_view>

namespace kesvo::tool {

// Reads a whole file ("-": standard input); false when it cannot be read.
bool read_file(std::string_view name, std::string& text);
// Writes a whole file; false when any of it was not written.
bool write_file(std::string_view name, std::string_view text);
// Writes to standard output and flushes it; false when any of it was lost.
bool write_stdout(std::string_view text);
// "kesvo COMMAND: WHAT" and a hint on stderr; returns the exit status 2.
int usage_error(std::string_view command, std::string_view what);

}  // namespace kesvo::tool
