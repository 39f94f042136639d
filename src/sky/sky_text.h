#pragma once
// Translated texts that the sky modules need (the planet names). Until the language module is
// wired in, every lookup answers its default text. The language module (or a test) takes over
// by installing its own lookup with SET_TRANSLATION_LOOKUP.
#include <QString>

#include <functional>

namespace sky_text {

// Answers the translation of the entry FORM/NAME, or DEFAULT_TEXT when there is none.
using TRANSLATION_LOOKUP =
    std::function<QString(const QString &FORM, const QString &NAME, const QString &DEFAULT_TEXT)>;

// The translation of FORM/NAME through the installed lookup; DEFAULT_TEXT without one.
QString TRANSLATE(const QString &FORM, const QString &NAME, const QString &DEFAULT_TEXT);

// Installs LOOKUP; an empty function restores the default-text behaviour.
void SET_TRANSLATION_LOOKUP(TRANSLATION_LOOKUP LOOKUP);

} // namespace sky_text
