#pragma once
// The reasons why a file the operator named cannot be read or written (frame/safe_file.h), in the
// operator's language: from the section "files" of the language file, shared by the windows
// that show them.
#include "frame/safe_file.h"

namespace file_words {

safe_file::TReadWords readWords();
safe_file::TTargetWords targetWords();

} // namespace file_words
