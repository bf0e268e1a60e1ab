// Text for a terminal: each paragraph wrapped to its width.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// The width to wrap `stream`'s text to: the width of the terminal it is
// (else of the other of standard output and standard error that is one),
// else $COLUMNS, else 80.
std::size_t TerminalWidth(std::FILE* stream);

// `text` with every line longer than `width` broken at spaces, but never
// inside a word or one of the `paths` (which may hold spaces): one longer
// than the width stays whole, on a line of its own. Lines that start with
// no indent or with the three spaces that open a paragraph are wrapped;
// a line with another indent (a list item: a path and what became of it)
// is left whole.
std::string WrapText(const std::string& text, std::size_t width, const std::vector<std::string>& paths = {});

// Writes `text` to `stream`, wrapped to its TerminalWidth.
void PutWrapped(const std::string& text, std::FILE* stream, const std::vector<std::string>& paths = {});
