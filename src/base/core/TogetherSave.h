// The together-save. Promise: the files of one save (a scheme and the lists it names, the settings
// and their side files) are all of one save or all of the one before, also across a kill: a
// SafeWriteBatch placed Together keeps a record beside its main file while it changes anything, and
// FinishInterruptedSave, run before the main file is read, completes or undoes what a killed save left.
#pragma once

#include "base/core/FileResult.h"
#include "base/core/SafeWrite.h"
#include "base/core/Text.h"

// Completes or undoes a together-commit (see SafeWriteBatch) whose record lies beside mainFile, left
// by a process killed during it: when every new file had been written, the save is completed, else
// every file is put back as it was; the hidden files and the record go. Success when nothing was left
// or all is mended; else the files may still be mixed, and the record stays for another try.
FileResult FinishInterruptedSave(const Text& mainFile);
