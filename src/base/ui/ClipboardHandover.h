// The program's end and its clipboard: a text the program copied stays pasteable after the program
// has ended only in the desktop's clipboard keeper, which must be handed it before the end.
#pragma once

// When the program still holds the clipboard with a text it copied (X11 only): hands the text to
// the desktop's clipboard keeper, in pieces when it is large, showing a small window with the
// progress and 取消 while that lasts more than a moment. When no keeper runs, or the keeper does not
// take the text, says so in a message box before returning: until that box is closed the text can
// still be pasted elsewhere. Returns at once in every other case.
void HandOverClipboardAtEnd();
