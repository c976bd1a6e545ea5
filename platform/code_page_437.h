#pragma once

#include <array>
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

}  // namespace quorvane::platform
