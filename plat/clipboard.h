// The clipboard's text. Internal text is Windows-1251; the desktop holds UTF-8.
// On the X desktop the clipboard empties when the program that owns it exits.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// A file name the text carries between marks (util/name_marks.h) goes as its UTF-8; a line end
// CR LF goes as the desktop's LF.
bool clipboardSetText(std::string_view text1251);
// False when there is no text; characters outside the code page become '?', and a line ended
// by LF alone comes in ended by CR LF.
bool clipboardGetText(std::string* text1251);
bool clipboardHasText();

bool clipboardSetUtf8(std::string_view utf8);
bool clipboardGetUtf8(std::string* utf8);

}  // namespace plat
