#pragma once
// Whether the console can use a value typed for a parameter. Values are stored as typed
// whatever this says; the editor only marks the ones the console would read as something else
// than the operator meant.
#include "frame/params.h"

#include <QString>

namespace params {

// Units whose values the console reads as decimal integers (GET_IPARAM).
bool numberUnit(const QString &UNITS);
// The unit of colour numbers ("$00BBGGRR", read with GET_IPARAM).
bool colorUnit(const QString &UNITS);

// False when the console cannot use TEXT as the value of ENTRY:
// - an entry with allowed values (switches and lists) takes exactly one of them, letter case
//   included, as the controller's own words (the console reads its own switches in any case:
//   param_values::USABLE);
// - a number ("#", "sec", "mil sec") or a colour ("color") must convert as GET_IPARAM
//   converts it (decimal, or hexadecimal after "$"), within 32 bits.
// Every other value is free text and always usable.
bool valueUsable(const param_t &ENTRY, const QString &TEXT);

} // namespace params
