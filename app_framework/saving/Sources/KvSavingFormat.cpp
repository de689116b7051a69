// Frame file names, location checks and the no-overwrite file write.

#include "KvSavingFormat.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// KvSavedFramePath picks an entry by the format's numeric value modulo 3, so the order of these
// entries decides which extension each format gets.
constexpr const char* EXTENSIONS[] = {"tif", "raw", "bmp"};

std::string SystemText(int error) {
    return std::strerror(error);
}

// A unique new file "<path>.part<N>" beside the path, made with the
// ordinary file mode (the user's umask applies, as for any file the program
// writes) and left open for writing; -1 when none can be made (errno tells
// why).
int MakeTemporary(const std::string& path, std::string& name) {
    // The counter is shared by every call in the process, and the process id is part of the name,
    // so callers seldom collide. O_EXCL settles any clash that remains.
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Example: for "/data/00000007.tif" in process 1234 with counter 5, the name is
        // "/data/00000007.tif.part1234_5".
        name =
            path + ".part" + std::to_string(getpid()) + "_" + std::to_string(counter.fetch_add(1));
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name that already exists is retried with the next counter value. Any other
        // failure returns -1 at once, with errno set by open.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Gives the temporary file the final name unless that name exists already.
int MoveWithoutReplacing(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the rename fail with EEXIST instead of replacing a file that already
    // has the target name.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL and ENOSYS mean the kernel or file system lacks the flag. Every other error, EEXIST
    // included, is returned as it is.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // File systems without the no-replace rename still refuse a link to a
    // name that exists.
    if (link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    // After a successful link the file has both names, and removing the temporary name leaves only
    // the final one.
    unlink(from.c_str());
    return 0;
}

}  // namespace

// Only these exact lower-case names are matched. "tiff" and "tif" both give Tiff, "avi" gives
// Movie, and anything else gives an empty result.
std::optional<KvSavingFormat> KvSavingFormatFromName(std::string_view name) {
    if (name == "tiff" || name == "tif") {
        return KvSavingFormat::Tiff;
    }
    if (name == "raw") {
        return KvSavingFormat::Raw;
    }
    if (name == "bmp") {
        return KvSavingFormat::Bmp;
    }
    if (name == "avi") {
        return KvSavingFormat::Movie;
    }
    return std::nullopt;
}

std::string KvSavedFramePath(const std::string& folder, uint32_t imageID, KvSavingFormat format) {
    // The longest name is "/" plus ten digits for UINT32_MAX, a dot and three letters: 15
    // characters plus the terminator, well inside 32. Example: id 7 with Raw gives
    // "/00000007.raw".
    char name[32];
    std::snprintf(name, sizeof name, "/%08lu.%s", static_cast<unsigned long>(imageID),
                  EXTENSIONS[static_cast<uint32_t>(format) % 3]);
    return folder + name;
}

KvResult KvCheckSavingLocation(KvSavingFormat format, const std::string& location,
                               std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (format == KvSavingFormat::Movie) {
        const fs::path movie(location);
        // A location ending in a separator, such as "out/", names no file and is rejected.
        if (!movie.has_filename()) {
            error = "The movie location \"" + location + "\" names no file";
            return KvCode::INVALID_ARGUMENT;
        }
        if (movie.filename().string().size() > NAME_MAX || location.size() >= PATH_MAX) {
            error = "The movie name \"" + location + "\" is too long";
            return KvCode::INVALID_ARGUMENT;
        }
        // A bare name such as "run.avi" is checked against the current folder.
        const fs::path folder = movie.has_parent_path() ? movie.parent_path() : fs::path(".");
        if (!fs::is_directory(folder, ec)) {
            error = "The folder of the movie \"" + location + "\" does not exist";
            return KvCode::NOT_FOUND;
        }
        // symlink_status is used so that a dangling symbolic link at the movie name also counts as
        // an existing file.
        if (fs::exists(fs::symlink_status(movie, ec))) {
            error = "The movie file \"" + location + "\" exists already; choose another name";
            return KvCode::CANNOT_CREATE;
        }
        return KvCode::OK;
    }
    if (!fs::is_directory(location, ec)) {
        error = "The folder \"" + location + "\" does not exist";
        return KvCode::NOT_FOUND;
    }
    // UINT32_MAX prints ten digits, so this is the longest path any frame file in this folder can
    // get.
    const std::string longest = KvSavedFramePath(location, UINT32_MAX, format);
    if (longest.size() + 32 >= PATH_MAX) {  // 32: the temporary suffix
        error = "The folder name \"" + location + "\" is too long to hold frame files";
        return KvCode::INVALID_ARGUMENT;
    }
    std::string probe;
    // A real file is created and removed again, which catches missing permissions or a read-only
    // mount that the directory check cannot see.
    const int fd = MakeTemporary(location + "/.kvsave", probe);
    if (fd < 0) {
        error = "Cannot write into the folder \"" + location + "\": " + SystemText(errno);
        return KvCode::CANNOT_CREATE;
    }
    close(fd);
    unlink(probe.c_str());
    return KvCode::OK;
}

KvResult KvWriteNewFile(const std::string& path,
                        const std::function<KvResult(int fd, const std::string& temporary)>& write,
                        std::string& error, const std::function<bool()>& mayName) {
    std::string temporary;
    const int fd = MakeTemporary(path, temporary);
    if (fd < 0) {
        error = "Cannot create the file \"" + path + "\": " + SystemText(errno);
        return KvCode::CANNOT_CREATE;
    }
    // errno is cleared so that any error number read after the callback was set by the callback,
    // not left over from an earlier call.
    errno = 0;
    KvResult written = write(fd, temporary);
    int writeError = errno;
    // A write-back that failed may show only when the file is closed.
    if (close(fd) != 0 && written == KvCode::OK) {
        written = KvCode::CANNOT_OPEN;
        writeError = errno;
    }
    if (written != KvCode::OK) {
        unlink(temporary.c_str());
        error = "Cannot write the file \"" + path + "\"";
        if (writeError != 0) {
            error += ": " + SystemText(writeError);
        }
        return written;
    }
    // mayName may block while it waits for its turn. If it returns false, the finished temporary
    // file is deleted and ABORTED is returned without setting an error text.
    if (mayName && !mayName()) {
        unlink(temporary.c_str());
        return KvCode::ABORTED;
    }
    if (const int moved = MoveWithoutReplacing(temporary, path); moved != 0) {
        unlink(temporary.c_str());
        // EEXIST means a file took the final name after the location check. That file is kept, and
        // the new data is discarded.
        error = moved == EEXIST ? "The file \"" + path + "\" exists already; it is left as it is"
                                : "Cannot create the file \"" + path + "\": " + SystemText(moved);
        return KvCode::CANNOT_CREATE;
    }
    return KvCode::OK;
}
