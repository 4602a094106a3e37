// Moving files and folders to the user's trash, by the freedesktop.org trash rules, so that the
// desktop's file manager shows them there and can put them back.
#pragma once

#include "base/core/Files.h"
#include "base/core/Text.h"

// Moves a file or folder (a link as itself) to the trash; on failure it stays where it was and the
// result says why. The path must be absolute; names that are not valid UTF-8 keep their bytes.
// - A mount point, or a folder with a mount point below it, is refused (the mount table decides).
// - On the mount of the home trash ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash, made
//   with its "files" and "info" folders when missing) it goes there; a home trash that lies in the
//   item itself (through a link) is refused before anything is made.
// - Elsewhere it goes to the trash at the top of its own mount (a bind mount too): ".Trash/<uid>"
//   when ".Trash" is a folder with the sticky bit (not a link), else ".Trash-<uid>"; none of them is
//   a link, and the second must be this user's. Where neither can be used the move fails: nothing
//   is copied.
// An info file "<name>.trashinfo" records the original path and the time; a name already in the
// trash gets a number (".2", ".3", …).
FileResult MoveToTrash(const Text& path);
