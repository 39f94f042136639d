/*
 * Passes text lookups to one replaceable function shared by all callers.
 */
#include "sky_text.h"

#include <utility>

namespace sky_text {

namespace {
// Built on first use, so a lookup can be installed even during static initialization.
TRANSLATION_LOOKUP &lookup() {
    static TRANSLATION_LOOKUP current;
    return current;
}
} // namespace

QString TRANSLATE(const QString &FORM, const QString &NAME, const QString &DEFAULT_TEXT) {
    const TRANSLATION_LOOKUP &f = lookup();
    if (!f)
        return DEFAULT_TEXT;
    return f(FORM, NAME, DEFAULT_TEXT);
}

void SET_TRANSLATION_LOOKUP(TRANSLATION_LOOKUP LOOKUP) {
    lookup() = std::move(LOOKUP);
}

} // namespace sky_text
