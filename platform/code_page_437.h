#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quorvane::platform {

// The glyph of every screen code (code page 437) as UTF-8, for a terminal that
// speaks UTF-8. Codes 1 to 31 and 127 are the glyphs the PC's character
// generator shows (smiley, hearts, arrows, house), never control bytes. Code 0
// shows as a blank, as it does on the PC; code 255 is the no-break space.
inline constexpr std::array<std::string_view, 256> kCodePage437Utf8 = {
    // 0 to 31
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    // 32 to 127: ASCII, and the house at 127
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    // 128 to 175
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    // 176 to 223: shades, lines and blocks
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    // 224 to 255
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

// One printable ASCII character per screen code, for a terminal whose locale
// is not UTF-8: ASCII stays itself, lines become + - = |, blocks and shades #,
// letters with marks lose them, and the rest take a look-alike.
inline constexpr std::string_view kCodePage437Ascii =
    // 0 to 31
    " oo*****ooomfdd*><|!PS-|^v><L-^v"
    // 32 to 127
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    // 128 to 175
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"
    // 176 to 223
    "###|++++++|+++++++++-++++++++=+++++++++++++#####"
    // 224 to 255
    "aBGpSsutFTOd8fen=+><()/~o..vn2# ";

static_assert(kCodePage437Ascii.size() == 256);

namespace code_page_437_detail {

// The one code point of a glyph of kCodePage437Utf8 (each is a single one,
// of up to three UTF-8 bytes).
constexpr char16_t DecodeGlyph(std::string_view utf8) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(utf8[i])); };
  if (utf8.size() == 1) return static_cast<char16_t>(byte(0));
  if (utf8.size() == 2) return static_cast<char16_t>(((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu));
  return static_cast<char16_t>(((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu));
}

constexpr std::array<char16_t, 256> MakeUtf16Table() {
  std::array<char16_t, 256> table{};
  for (std::size_t code = 0; code < 256; ++code) table[code] = DecodeGlyph(kCodePage437Utf8[code]);
  return table;
}

}  // namespace code_page_437_detail

// The same glyphs as UTF-16 code units, for a console drawn with cell calls
// (each glyph lies in the Basic Multilingual Plane: one unit each).
inline constexpr std::array<char16_t, 256> kCodePage437Utf16 = code_page_437_detail::MakeUtf16Table();

}  // namespace quorvane::platform
