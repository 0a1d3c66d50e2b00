// The program as the shell starts it. Help, version, a wrong command line and the export without
// a window are served here, by the core alone; the window is its own program, started in this
// process's place, so that an export never loads the window toolkit or the PDF library.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/axis_reading.h"
#include "app/batch_picture.h"
#include "app/command_line.h"
#include "decode/file_pictures.h"

#ifndef KURVEX_WINDOW_DIR
#define KURVEX_WINDOW_DIR "../libexec/kurvex"
#endif

namespace {

// A program of the installation (the window, the PDF process): beside this one (the build tree),
// or where the installation puts it.
std::string program_beside(const char* name) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path dir = ec ? std::filesystem::path(".") : self.parent_path();
    for (const std::filesystem::path& candidate : {dir / name, dir / KURVEX_WINDOW_DIR / name}) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
    }
    return (dir / KURVEX_WINDOW_DIR / name).lexically_normal().string();
}

std::string window_program() { return program_beside("kurvex-window"); }
std::string pdf_program() { return program_beside("kurvex-pdf-page"); }

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The toolkit's own options ("-platform offscreen") are the window program's to read; the rest
    // is read here, so that a wrong line is refused before any toolkit or display is needed.
    const kurvex::CommandLine command = kurvex::parse_without_toolkit_options(args);
    const kurvex::PicturesMaker pictures = [] { return std::make_unique<kurvex::decode::FilePictures>(); };
    if (const auto status = kurvex::run_without_window(command, std::cout, std::cerr, pictures, pdf_program())) return *status;
    if (command.action == kurvex::CommandAction::Batch)
        return kurvex::run_batch_command(command.batch_args, pdf_program(), std::cout, std::cerr, ::isatty(1) == 1);
    if (command.action == kurvex::CommandAction::ProposeAxes || command.action == kurvex::CommandAction::PdfPaths)
        return kurvex::run_chart_reading(command, pdf_program(), std::cout, std::cerr);
    const std::string window = window_program();
    ::execv(window.c_str(), argv);
    std::cerr << "kurvex: the window program \"" << window << "\" cannot be started: " << std::strerror(errno)
              << "\n";
    return 1;
}
