#pragma once
// The button flags: the manual window's button state and the button word (bytes 4-5) of the
// console's type-2 message to the controller. The console and the mount simulator both use
// these, so the two sides of the link cannot disagree about a bit.
#include <QtGlobal>

namespace signals_ {

constexpr qint32 BPOINT = 1;
constexpr qint32 BTRACK = 2;
constexpr qint32 BSTOP = 4;
constexpr qint32 BUP = 8;
constexpr qint32 BDOWN = 16;
constexpr qint32 BLEFT = 32;
constexpr qint32 BRIGHT = 64;
constexpr qint32 BPOWER = 128;
constexpr qint32 BPARK = 256;
constexpr qint32 BUNPARK = 512;
constexpr qint32 BFLIP = 1024;
constexpr qint32 BUNFLIP = 2048;
constexpr qint32 BCAL = 4096;
constexpr qint32 BEMERG = 8192;
constexpr qint32 BCLREMR = 16384;

} // namespace signals_
