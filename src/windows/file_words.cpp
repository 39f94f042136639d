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

} // namespace file_words
