/*
 * Creates files under names the program chooses without ever replacing one: write_new_file tries
 * stem, stem-2 up to stem-999 with an exclusive create and deletes its own file when writing
 * fails. paste_image joins it to paste_folder and a time-stamped stem from pasted_picture_stem,
 * then hands the written path to load_picture_file. pdf_page_picture_path only builds a name from
 * a PDF path, a page and a resolution.
 */
#include "app/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/open_file.h"

namespace kurvex {

namespace {

constexpr const char* kPasteTitle = "Paste image";

// write may take fewer bytes than asked, so it loops; EINTR retries, and any other error returns
// false with errno still set.
bool write_fd(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string write_new_file(const std::string& folder, const std::string& stem, const std::string& ext,
                           std::string_view bytes, std::string& error) {
    // An empty folder means the working directory, and the path is then the bare name.
    const std::filesystem::path dir =
        folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    for (int n = 1; n < 1000; ++n) {
        const std::string name = stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ext;
        const std::string path = folder.empty() ? name : (dir / name).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // EEXIST only means the name is taken, so the next number is tried; any other error
            // ends the search.
            if (errno == EEXIST) continue;
            error = std::generic_category().message(errno);
            return {};
        }
        const bool written = write_fd(fd, bytes);
        // errno is kept here because close may overwrite it.
        const int err = errno;
        if (::close(fd) != 0 || !written) {
            // The error reported is close's when the writing succeeded, otherwise the write's.
            error = std::generic_category().message(written ? errno : err);
            ::unlink(path.c_str());  // ours: it did not exist before
            return {};
        }
        return path;
    }
    error = "every name up to " + stem + "-999" + ext + " is taken";
    return {};
}

std::string pasted_picture_stem(const DateTime& t) {
    char buf[64];
    // Example: 7 March 2025 at 09:05:00 gives "pasted-20250307-090500".
    std::snprintf(buf, sizeof buf, "pasted-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

std::string paste_folder(const App& app) {
    const std::string& project = app.frame.project_file;
    // A project name with no folder gives an empty text, which write_new_file takes as the working
    // directory.
    if (!project.empty()) return std::filesystem::path(project).parent_path().string();
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

bool paste_image(App& app, std::string_view png, const DateTime& now) {
    if (png.empty()) {
        app.dialogs.message_box("The clipboard holds no picture to paste.", kPasteTitle);
        return false;
    }
    std::string error;
    const std::string folder = paste_folder(app);
    const std::string path = write_new_file(folder, pasted_picture_stem(now), ".png", png, error);
    if (path.empty()) {
        app.dialogs.message_box(
            "The pasted picture could not be written to \"" + folder + "\": " + error + ".", kPasteTitle);
        return false;
    }
    // The written file stays on disk even when the load fails.
    return load_picture_file(app, path);
}

std::string pdf_page_picture_path(const std::string& pdf, int page, int dpi) {
    const std::filesystem::path p(pdf);
    // Example: "/d/chart.pdf", page 2, 300 dpi gives "/d/chart-p2-300dpi.png".
    const std::string name =
        p.stem().string() + "-p" + std::to_string(page) + "-" + std::to_string(dpi) + "dpi.png";
    return (p.parent_path() / name).string();
}

}  // namespace kurvex
