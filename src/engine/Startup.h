// Program start-up: the program object, the settings file and the one-time migration from an older
// installation. The window layer derives from the program object (or hands it a callback) to
// create the main window; everything here runs without a display.
#pragma once

#include <functional>

#include "base/core/Files.h"
#include "base/core/Text.h"

class rg_startup_class {
  public:
    // Creates the main window and makes it the application's main window; true when that worked.
    using MainWindowCreator = std::function<bool()>;

    // Records this object as the program object of the process.
    explicit rg_startup_class(MainWindowCreator createMainWindow = {});
    virtual ~rg_startup_class();
    rg_startup_class(const rg_startup_class&) = delete;
    rg_startup_class& operator=(const rg_startup_class&) = delete;

    // Sets the product description, migrates an older installation's settings when this
    // installation has none yet, loads the settings file into the global configuration (setting an
    // unreadable one aside, see SetAsideUnreadableSettings) and creates
    // the main window. 1 to continue with the event loop (which the caller runs only when
    // MainWindowCreated()), 0 to end start-up (when no settings folder can be found for this user, after a
    // message box that says so).
    int StartProgram();
    bool MainWindowCreated() const { return mainWindowCreated_; }

  protected:
    virtual bool CreateMainWindow();

  private:
    MainWindowCreator createMainWindow_;
    bool mainWindowCreated_ = false;
};

// The program object of the process, or nullptr before it exists.
rg_startup_class* ProgramObject();

// The description of the program that the banner's help shows; empty until start-up.
Text& ProductDescription();

// ProgramFolder() + "/软件配置.ini"; empty when there is no program folder (start-up then says so
// and stops).
Text SettingsFilePath();

// A settings file that exists but could not be read (damaged, of another program, no permission) or
// that was cut short (see LoadFromFile; also a function group that cannot be whole) is moved aside
// under a new name beside it ("软件配置.未能读出.ini", numbered when taken), and its long texts in
// "ini" get second names under that name's prefix, so that it keeps them whatever this session saves.
// The session starts on defaults and saves its settings. When it cannot be moved, it stays and the
// settings are not saved this session (SettingsSaveRefused). Either way SettingsFileNotice() then
// holds what happened, with the paths and what the user can do, for the main window to say once.
// The notice also says when the file's long texts in "ini" could not all be kept with it.
void SetAsideUnreadableSettings(const Text& settingsPath);
// The settings file is missing (or its link leads to a missing file; `link` then says which) while
// "ini" holds its long texts: they are renamed under the prefix "软件配置.缺失" (numbered where taken),
// together, so that no save of this session removes or replaces them, and SettingsFileNotice() names
// them. Where some cannot be renamed, the session's settings are not saved (SettingsSaveRefused).
void SetAsideSideFilesOfMissingSettings(const Text& settingsPath, const KeptLink& link);
// The settings file is a link into a missing folder (a disk not mounted yet), or to something that is
// no file: the session starts on defaults and saves nothing (SettingsSaveRefused), the link and the
// long texts stay as they are, and SettingsFileNotice() says where it leads and what to do.
void RefuseLinkLeadingNowhere(const Text& settingsPath, const KeptLink& link, LinkLeads leads);
// A save of the settings that a killed process left unfinished could not be mended (interrupted), or
// the settings folder could not be used at all: the session's settings are not saved
// (SettingsSaveRefused), and SettingsFileNotice() says why, where and what to do.
void RefuseSettingsSaves(const Text& settingsPath, const FileResult& why, bool interrupted = true);
// Why a save into the settings folder failed, for a message: a folder that is missing because it
// could not be made, or one the user may not write in, is a matter of permission, whatever error the
// failed write itself met.
Text SettingsFolderProblem(const Text& settingsPath, const FileResult& failed);
// "设置未能保存：<why>" with the settings folder on a line of its own.
Text SettingsSaveFailureText(const FileResult& failed);
Text& SettingsFileNotice();
// What a window says when other instances have started on its settings since start-up or the last
// call (each is told once): empty when none has.
Text NewWindowsOnSettingsNotice();
// Adds to SettingsFileNotice() the side files of the settings that the configuration found not to
// match its record since the last call (see rg_VarnixPeiZhiLei), and where they were set aside.
void NoteSideFileMismatches();
bool SettingsSaveRefused();

// When the settings file is missing and the folder "Varnix·Morvane" beside the program folder
// exists, copies its "软件配置.ini" and fills the folders "ini" and "排版方案" of the program folder
// from its own. Nothing in the program folder is written over: a file in the way is renamed first
// (a long text in "ini" under the prefix "软件配置.迁移前", any other with ".迁移前" before its
// extension), and `notice` gets what was renamed or left out. Failures are skipped: start-up goes on
// with whatever was copied. True when there was an older installation to copy from.
bool MigrateOlderInstallation(const Text& programFolder, Text* notice = nullptr);
