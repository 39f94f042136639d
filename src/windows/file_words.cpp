/*
 * Fills the word sets for reading and for writing files from the language section "files", looked
 * up anew at each call, with nothing kept here between calls.
 */
#include "file_words.h"

#include "frame/language.h"

namespace file_words {

safe_file::TReadWords readWords() {
    const QString section = QStringLiteral("files");
    safe_file::TReadWords words;
    language::SETSTRING(section, QStringLiteral("Not_regular"), words.notRegular);
    language::SETSTRING(section, QStringLiteral("Too_large"), words.tooLarge);
    language::SETSTRING(section, QStringLiteral("Unreadable"), words.unreadable);
    return words;
}

safe_file::TTargetWords targetWords() {
    const QString section = QStringLiteral("files");
    safe_file::TTargetWords words;
    // The field has the same name as in readWords() but an entry of its own, so the two texts can
    // differ.
    language::SETSTRING(section, QStringLiteral("Target_not_regular"), words.notRegular);
    language::SETSTRING(section, QStringLiteral("Folder_missing"), words.folderMissing);
    language::SETSTRING(section, QStringLiteral("Folder_unreachable"), words.folderUnreachable);
    language::SETSTRING(section, QStringLiteral("Not_folder"), words.notFolder);
    language::SETSTRING(section, QStringLiteral("Kinds"), words.kinds);
    return words;
}

} // namespace file_words
