#pragma once
// The reasons why a file the operator named cannot be read (frame/safe_file.h), in the
// operator's language: from the section "files" of the language file, shared by the windows
// that show them.
#include "frame/safe_file.h"

namespace file_words {

safe_file::TReadWords readWords();

} // namespace file_words
