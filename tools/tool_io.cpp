/*
 * Small I/O helpers the subcommands share: whole-file reads, with "-" for standard input,
 * whole-file and stdout writes that report any lost byte, and the usage message that gives exit
 * status 2.
 */
#include "tool_io.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace kesvo::tool {

bool read_file(std::string_view name, std::string& text) {
  if (name == "-") {
    std::ostringstream s;
    s << std::cin.rdbuf();
    text = s.str();
    // Standard input needs no opening, so only a bad stream counts as failure; an empty input
    // gives empty text and true.
    return !std::cin.bad();
  }
  std::ifstream in{std::string(name), std::ios::binary};
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool write_file(std::string_view name, std::string_view text) {
  std::FILE* f = std::fopen(std::string(name).c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose runs even when fwrite fell short, so the handle is always closed; both must succeed,
  // since a failed close can mean buffered bytes never reached the file.
  return (std::fclose(f) == 0) && written;
}

bool write_stdout(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush surfaces buffered write errors now, and ferror also catches an error left by earlier
  // writes to stdout.
  return std::fflush(stdout) == 0 && written && !std::ferror(stdout);
}

int usage_error(std::string_view command, std::string_view what) {
  std::fprintf(stderr, "kesvo %.*s: %.*s\nTry 'kesvo %.*s --help' for more information.\n",
               static_cast<int>(command.size()), command.data(), static_cast<int>(what.size()), what.data(),
               static_cast<int>(command.size()), command.data());
  return 2;
}

}  // namespace kesvo::tool
