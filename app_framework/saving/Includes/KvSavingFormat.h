#pragma once
// What a saving run writes and where: the four formats of the saving page,
// the names of the frame files, and the checks a location passes before a
// run starts, so that a run never begins on a folder it cannot fill.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "KvResultCodes.h"

// In the order of the page's format radios (and of its stored locations);
// ImageIds takes TIFF's place where a program lists image ids instead
// (KvImageIdList.h).
enum class KvSavingFormat : uint32_t { Tiff = 0, Raw = 1, Bmp = 2, Movie = 3, ImageIds = 4 };

// The format a command line names: "tiff", "raw", "bmp" or "avi".
std::optional<KvSavingFormat> KvSavingFormatFromName(std::string_view name);

// The file of one frame: "<folder>/<image id as %08lu>.<tif|raw|bmp>". Not
// for the movie, which is one file the user names.
std::string KvSavedFramePath(const std::string& folder, uint32_t imageID, KvSavingFormat format);

// Whether a run can write into the location: a folder for the frame formats
// (it must exist, take a new file, and hold the longest frame name), the
// movie's file otherwise (its folder must exist and the file must not, so
// that a run never overwrites an earlier movie). 0, or a code with the
// reason in `error`.
KvResult KvCheckSavingLocation(KvSavingFormat format, const std::string& location,
                               std::string& error);

// Writes a file without ever replacing one of the same name and without
// leaving a cut file behind: `write` fills a fresh temporary file beside
// `path`, given open for writing (and closed afterwards) and by its name,
// which then takes the name only when no file holds it yet. The writer's
// code is returned (with `error` set) when it fails; 16 when the name is
// taken. `mayName` (when set) is asked once the file is written, before it
// takes its name: false leaves no file and returns 1 (aborted) with no
// error text.
KvResult KvWriteNewFile(const std::string& path,
                        const std::function<KvResult(int fd, const std::string& temporary)>& write,
                        std::string& error, const std::function<bool()>& mayName = {});
