#pragma once
// One picture of a batch: calibrated from a template project, extracted by the presses the
// command names, and written as a project, a CSV and an overlay picture.
#include "app/batch.h"

namespace kurvex {

BatchResult process_batch_picture(const BatchInput& input, const BatchOptions& options);

// `kurvex batch ...`: the words after "batch" read and run, PDF pages drawn and read by the PDF
// process `pdf_program`. The exit status.
int run_batch_command(const std::vector<std::string>& args, const std::string& pdf_program, std::ostream& out,
                      std::ostream& err, bool terminal);

}  // namespace kurvex
