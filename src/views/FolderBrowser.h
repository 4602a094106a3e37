// The browse-for-folder window: a directory tree, a prompt, a path field with a paste button, and
// 新建, 确定 and 取消. ShowModal returns the chosen folder, or an empty text.
#pragma once

#include <memory>

#include "base/core/Text.h"
#include "base/ui/LayoutContainer.h"
#include "base/ui/StandardControls.h"
#include "controls/Button.h"
#include "views/DirectoryTree.h"
#include "views/TreeBox.h"

class QWidget;
class rg_VarnixPeiZhiLei;

class FolderBrowser {
  public:
    static constexpr int32_t kDesignWidth = 562;
    static constexpr int32_t kDesignHeight = 606;
    enum ButtonId : int32_t { kOk = 103, kCancel = 104, kNew = 105, kPaste = 106 };

    // Without sources the machine's folders are shown; without settings the program's configuration
    // holds the favourites.
    explicit FolderBrowser(std::shared_ptr<const FolderSources> sources = nullptr,
                           rg_VarnixPeiZhiLei* settings = nullptr);
    FolderBrowser(const FolderBrowser&) = delete;
    FolderBrowser& operator=(const FolderBrowser&) = delete;

    // Shows the window modally, centred over the owner (else on the screen), opened at the start folder;
    // the chosen folder, or "" after 取消, the close button, or 确定 on something that is not a folder.
    Text ShowModal(const Text& prompt, const Text& startFolder, QWidget* owner = nullptr);

    // The button handlers (the window's buttons call them).
    void OnButtonClick(int32_t id);
    // Dropped paths: the path box takes the folder that holds the first one, and the tree goes there.
    void OnFilesDropped(const TextArray& paths);

    Form Window;
    rg_VarnixShuXingKuang TreeBox;
    Label Prompt;
    rg_VarnixAnNiu1 OkButton, CancelButton, NewButton, PasteButton;
    EditBox PathEdit;
    std::unique_ptr<DirectoryTree> Tree;
    Text ResultPath;

  private:
    void Build(QWidget* owner);
    // Places the controls in the window's size: the tree takes the height left by the rows below it.
    void LayOut();
    // Puts a path given to the window (pasted, dropped, the start folder) into the path box as it is,
    // and opens the tree there when it can show it.
    void GoToGivenPath(const Text& path);
    // Leaves a node selected only while it names the folder in the path box.
    void KeepTreeToPathBox();

    std::shared_ptr<const FolderSources> sources_;
    rg_VarnixPeiZhiLei* settings_;
    bool goingToGivenPath_ = false;
    EventTargetRef receiver_;
};
