// Path arithmetic of a batch: which folder a file is placed under, and the file name of a result.
#pragma once

#include <cstdint>

#include "base/core/Text.h"

// True when path lies inside folder by whole path components; relative receives the rest of the path below it.
// "/data/in" holds "/data/in/a/x.txt" as "a/x.txt" but not "/data/in2/x.txt"; "/" holds every
// absolute path. A trailing "/" of folder does not matter.
bool RelativePathUnder(const Text& folder, const Text& path, Text& relative);
// folder + "/" + relative, where the root "/" is not doubled; an empty relative gives the folder.
Text JoinPath(const Text& folder, const Text& relative);

// The title a result is named after. A title the run left unchanged is used as it is. A changed one
// loses its HTML tags (when it holds "<"), is made file-name safe (SanitizeFileName, and on this
// system also without other control characters), and falls back to the file's own title when
// nothing is left but dots and blanks.
Text ResultTitle(const Text& processedTitle, const Text& fileTitle);
// The result's extension: the source's for "自动" or an empty option text, else the typed text made
// file-name safe and without leading dots.
Text ResultExtension(const Text& optionText, const Text& sourcePath);
// stem, then " (number)" for a number above 1, then "." + extension unless the extension is empty.
// The stem is cut at whole characters so that the name takes at most 255 bytes on disk. A name that
// would be "." or ".." gets "_" as its stem.
Text ResultFileName(const Text& stem, const Text& extension, int32_t number);
// The number of bytes a file name takes on disk.
size_t FileNameBytes(TextView name);
