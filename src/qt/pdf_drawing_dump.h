#pragma once
// The drawing of a PDF page as plain text, for the window and the command line to read: the
// words with their boxes and the stroked and filled paths with their colours. Runs only inside
// kurvex-pdf-page.
#include <ostream>
#include <string>

namespace kurvex::pdf {

// Prints the drawing of page `page` (from 1) of `pdf`. False with `error` set when the file or
// the page cannot be read.
bool dump_page_drawing(const std::string& pdf, int page, std::ostream& out, std::string& error);

}  // namespace kurvex::pdf
