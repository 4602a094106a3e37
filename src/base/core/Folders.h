// Folder helpers: whether a file or folder is there, making folders (flushed where asked), and where
// the program keeps its settings. Promise: the settings folder is always one of this user's own,
// never a folder that other users share.
#pragma once

#include "base/core/FileResult.h"
#include "base/core/Text.h"

bool FileExists(const Text& path);    // a regular file (links followed)
bool FolderExists(const Text& path);  // a directory (links followed)
// Whether the path really lies in the folder or below it: every link on the way resolved, a link at
// its end too. A path that does not exist yet counts by the nearest folder above it that does.
bool LiesWithinFolder(const Text& path, const Text& folder);
// Creates the folder and its missing parents; success when it exists afterwards. With flush, every
// folder it makes is on the disk when it returns (its parent is flushed after it).
FileResult CreateFolders(const Text& path, bool flush = false);

// The folder of the running executable, without a trailing "/".
Text ExecutableFolder();
// Points ExecutableFolder() at another folder (tests); an empty text restores the real one.
void SetExecutableFolderForTests(const Text& folder);
// Where the program keeps its settings: the executable's folder when it holds "软件配置.ini"
// (a portable install), else the user's settings folder (see ChooseUserSettingsFolder), created on
// first use. No trailing "/". Empty when no folder of this user can be found; start-up then stops.
Text ProgramFolder();
// Points ProgramFolder() at another folder (tests); an empty text restores the normal rule.
void SetProgramFolderForTests(const Text& folder);
// Why ProgramFolder() is not the usual one, or is none at all: the home folder does not exist (see
// ChooseExistingUserSettingsFolder). Empty otherwise.
Text ProgramFolderNotice();

// What the environment says about the user's folders; null or empty for "not set".
struct UserFolderSources {
    const char* configHome = nullptr;   // $XDG_CONFIG_HOME
    const char* home = nullptr;         // $HOME
    const char* accountHome = nullptr;  // the home folder of the user's account (passwd)
    const char* runtimeDir = nullptr;   // $XDG_RUNTIME_DIR
};
// The user's settings folder: $XDG_CONFIG_HOME/zeltrac, else <home>/.config/zeltrac with $HOME or,
// when that is not set, the account's home folder, else $XDG_RUNTIME_DIR/zeltrac (a per-user
// folder). Only absolute folders count. Empty when there is none: never a folder shared by users.
Text ChooseUserSettingsFolder(const UserFolderSources& from);

// The same with every home folder that does not exist left out: none is made in its place (as
// root that would make the home folder itself), and the settings go to the next folder. `notice`
// then names the missing home folder and where the settings go instead (or that there is none).
struct UserSettingsFolderChoice {
    Text folder;
    Text notice;
};
UserSettingsFolderChoice ChooseExistingUserSettingsFolder(UserFolderSources from);
