// Key codes, the key map, the US layout and the host (USB HID) key numbering.
#include "platform/events/key_codes.h"

#include "platform/memory/byte_order.h"

namespace {

// Unshifted and shifted characters of the US layout by virtual key code (0: none). The
// keypad, arrows and the other special keys are handled by SpecialCharCode.
struct KeyChars {
  UInt8 plain;
  UInt8 shifted;
};

// Indexed directly by virtual key code 0x00..0x32, in the order of the key code enum (0x16 is '6',
// 0x17 is '5'); codes from 0x33 (Delete) on fall outside and are answered by kSpecialKeys or give
// 0.
constexpr KeyChars kTypingKeys[0x33] = {
    {'a', 'A'}, {'s', 'S'}, {'d', 'D'}, {'f', 'F'}, {'h', 'H'}, {'g', 'G'}, {'z', 'Z'},
    {'x', 'X'}, {'c', 'C'}, {'v', 'V'}, {0xA4, 0xB1}, {'b', 'B'}, {'q', 'Q'}, {'w', 'W'},
    {'e', 'E'}, {'r', 'R'}, {'y', 'Y'}, {'t', 'T'}, {'1', '!'}, {'2', '@'}, {'3', '#'},
    {'4', '$'}, {'6', '^'}, {'5', '%'}, {'=', '+'}, {'9', '('}, {'7', '&'}, {'-', '_'},
    {'8', '*'}, {'0', ')'}, {']', '}'}, {'o', 'O'}, {'u', 'U'}, {'[', '{'}, {'i', 'I'},
    {'p', 'P'}, {'\r', '\r'}, {'l', 'L'}, {'j', 'J'}, {'\'', '"'}, {'k', 'K'}, {';', ':'},
    {'\\', '|'}, {',', '<'}, {'/', '?'}, {'n', 'N'}, {'m', 'M'}, {'.', '>'}, {'\t', '\t'},
    {' ', ' '}, {'`', '~'},
};

// A key whose character is fixed: Shift, Control and Option do not change it.
struct SpecialKey {
  UInt16 keyCode;
  UInt8 charCode;
};

// Searched before kTypingKeys, so these characters ignore all modifiers; Escape and keypad Clear
// both give 27 because both constants are 27.
constexpr SpecialKey kSpecialKeys[] = {
    {kVK_Delete, kBackspaceCharCode},   {kVK_Escape, kEscapeCharCode},
    {kVK_ANSI_KeypadDecimal, '.'},      {kVK_ANSI_KeypadMultiply, '*'},
    {kVK_ANSI_KeypadPlus, '+'},         {kVK_ANSI_KeypadClear, kClearCharCode},
    {kVK_ANSI_KeypadDivide, '/'},       {kVK_ANSI_KeypadEnter, kEnterCharCode},
    {kVK_ANSI_KeypadMinus, '-'},        {kVK_ANSI_KeypadEquals, '='},
    {kVK_ANSI_Keypad0, '0'},            {kVK_ANSI_Keypad1, '1'},
    {kVK_ANSI_Keypad2, '2'},            {kVK_ANSI_Keypad3, '3'},
    {kVK_ANSI_Keypad4, '4'},            {kVK_ANSI_Keypad5, '5'},
    {kVK_ANSI_Keypad6, '6'},            {kVK_ANSI_Keypad7, '7'},
    {kVK_ANSI_Keypad8, '8'},            {kVK_ANSI_Keypad9, '9'},
    {kVK_Help, kHelpCharCode},          {kVK_Home, kHomeCharCode},
    {kVK_PageUp, kPageUpCharCode},      {kVK_ForwardDelete, kDeleteCharCode},
    {kVK_End, kEndCharCode},            {kVK_PageDown, kPageDownCharCode},
    {kVK_LeftArrow, kLeftArrowCharCode}, {kVK_RightArrow, kRightArrowCharCode},
    {kVK_DownArrow, kDownArrowCharCode}, {kVK_UpArrow, kUpArrowCharCode},
};

// Every function key types the same kFunctionKeyCharCode (16), so the character alone cannot tell
// which one was pressed.
constexpr UInt16 kFunctionKeys[] = {kVK_F1,  kVK_F2,  kVK_F3,  kVK_F4,  kVK_F5,  kVK_F6,  kVK_F7,
                                    kVK_F8,  kVK_F9,  kVK_F10, kVK_F11, kVK_F12, kVK_F13, kVK_F14,
                                    kVK_F15, kVK_F16, kVK_F17, kVK_F18, kVK_F19, kVK_F20};

// USB HID keyboard usages 0x04..0x67 (letters to keypad '=').
constexpr UInt16 N = kNoMacKeyCode;
// Indexed by usage 0..0x67; usages 0..3 are no keys, so 0x04 is the first real entry (kVK_ANSI_A).
// Larger usages go to kUsbHighKeys.
constexpr UInt16 kUsbToMac[0x68] = {
    N, N, N, N,
    kVK_ANSI_A, kVK_ANSI_B, kVK_ANSI_C, kVK_ANSI_D, kVK_ANSI_E, kVK_ANSI_F, kVK_ANSI_G,
    kVK_ANSI_H, kVK_ANSI_I, kVK_ANSI_J, kVK_ANSI_K, kVK_ANSI_L, kVK_ANSI_M, kVK_ANSI_N,
    kVK_ANSI_O, kVK_ANSI_P, kVK_ANSI_Q, kVK_ANSI_R, kVK_ANSI_S, kVK_ANSI_T, kVK_ANSI_U,
    kVK_ANSI_V, kVK_ANSI_W, kVK_ANSI_X, kVK_ANSI_Y, kVK_ANSI_Z,
    kVK_ANSI_1, kVK_ANSI_2, kVK_ANSI_3, kVK_ANSI_4, kVK_ANSI_5, kVK_ANSI_6, kVK_ANSI_7,
    kVK_ANSI_8, kVK_ANSI_9, kVK_ANSI_0,
    kVK_Return, kVK_Escape, kVK_Delete, kVK_Tab, kVK_Space, kVK_ANSI_Minus, kVK_ANSI_Equal,
    kVK_ANSI_LeftBracket, kVK_ANSI_RightBracket, kVK_ANSI_Backslash,
    kVK_ANSI_Backslash,  // 0x32: the ISO '#' key sits where the US backslash is
    kVK_ANSI_Semicolon, kVK_ANSI_Quote, kVK_ANSI_Grave, kVK_ANSI_Comma, kVK_ANSI_Period,
    kVK_ANSI_Slash, kVK_CapsLock,
    kVK_F1, kVK_F2, kVK_F3, kVK_F4, kVK_F5, kVK_F6, kVK_F7, kVK_F8, kVK_F9, kVK_F10,
    kVK_F11, kVK_F12,
    kVK_F13, kVK_F14, kVK_F15,  // Print Screen, Scroll Lock, Pause
    kVK_Help, kVK_Home, kVK_PageUp, kVK_ForwardDelete, kVK_End, kVK_PageDown,
    kVK_RightArrow, kVK_LeftArrow, kVK_DownArrow, kVK_UpArrow,
    kVK_ANSI_KeypadClear,  // Num Lock
    kVK_ANSI_KeypadDivide, kVK_ANSI_KeypadMultiply, kVK_ANSI_KeypadMinus,
    kVK_ANSI_KeypadPlus, kVK_ANSI_KeypadEnter,
    kVK_ANSI_Keypad1, kVK_ANSI_Keypad2, kVK_ANSI_Keypad3, kVK_ANSI_Keypad4,
    kVK_ANSI_Keypad5, kVK_ANSI_Keypad6, kVK_ANSI_Keypad7, kVK_ANSI_Keypad8,
    kVK_ANSI_Keypad9, kVK_ANSI_Keypad0, kVK_ANSI_KeypadDecimal,
    kVK_ISO_Section,  // 0x64: the ISO key beside left Shift
    N, N,             // Application, Power
    kVK_ANSI_KeypadEquals,
};

// One usage above the direct table and its key code.
struct UsbKey {
  UInt32 usage;
  UInt16 keyCode;
};

// Scanned linearly. Both Control usages and both GUI usages map to the Command codes, so no usage
// here yields kVK_Control.
constexpr UsbKey kUsbHighKeys[] = {
    {0x68, kVK_F13}, {0x69, kVK_F14}, {0x6A, kVK_F15}, {0x6B, kVK_F16},
    {0x6C, kVK_F17}, {0x6D, kVK_F18}, {0x6E, kVK_F19}, {0x6F, kVK_F20},
    {0x75, kVK_Help}, {0x7F, kVK_Mute}, {0x80, kVK_VolumeUp}, {0x81, kVK_VolumeDown},
    {0xE0, kVK_Command}, {0xE1, kVK_Shift}, {0xE2, kVK_Option}, {0xE3, kVK_Command},
    {0xE4, kVK_RightCommand}, {0xE5, kVK_RightShift}, {0xE6, kVK_RightOption},
    {0xE7, kVK_RightCommand},
};

// Only lowercase ASCII; the plain column of kTypingKeys holds letters in lowercase, so this picks
// out the letter keys.
bool IsLetter(UInt8 c) { return c >= 'a' && c <= 'z'; }

// The Mac Roman characters Option types on a US layout, a to z (the accent keys e, i, n and u
// give their accent); Shift with Option types the plain capital but for S and M.
constexpr UInt8 kOptionLetters[26] = {0x8C, 0xBA, 0x8D, 0xB6, 0xAB, 0xC4, 0xA9, 0xFA, 0xF6, 0xC6, 0xFB, 0xC2, 0xB5,
                                      0xF7, 0xBF, 0xB9, 0xCF, 0xA8, 0xA7, 0xA0, 0xAC, 0xC3, 0xB7, 0xC5, 0xB4, 0xBD};
constexpr UInt8 kOptionSpace = 0xCA;

// The character of a letter or the space bar with Option held (and neither Command nor
// Control); 0 for other keys.
UInt8 OptionChar(UInt8 plain, bool shifted) {
  // Checked before the letter test, and Shift makes no difference for space.
  if (plain == ' ') return kOptionSpace;
  if (!IsLetter(plain)) return 0;
  // IsLetter has already bounded plain, so the index is 0..25.
  if (!shifted) return kOptionLetters[plain - 'a'];
  // With Shift, only s and m have a character of their own; the 0 for other letters makes the
  // caller fall back to the shifted capital.
  return plain == 's' ? 0xEA : plain == 'm' ? 0xE5 : 0;
}

// The control character of a key with Control held, or the plain character when it has none.
UInt8 ControlChar(UInt8 plain) {
  // a to z give 1 to 26: 'c' - 'a' + 1 = 3.
  if (IsLetter(plain)) return UInt8(plain - 'a' + 1);
  switch (plain) {
    case '[': return 27;
    case '\\': return 28;
    case ']': return 29;
    case '2': return 0;
    case '6': return 30;
    case '-': return 31;
    // Keys without a control form keep their unshifted character; Shift is ignored under Control.
    default: return plain;
  }
}

}  // namespace

bool IsModifierKeyCode(UInt16 keyCode) {
  // Works because the modifier codes are contiguous, 0x36 (right Command) to 0x3F (Function), in
  // the key code enum.
  return keyCode >= kVK_RightCommand && keyCode <= kVK_Function;
}

// Right-hand keys also return the plain bit, so a test for shiftKey sees either Shift.
UInt32 ModifierBitsForKeyCode(UInt16 keyCode) {
  switch (keyCode) {
    case kVK_Command:
    case kVK_RightCommand: return cmdKey;
    case kVK_Shift: return shiftKey;
    case kVK_RightShift: return shiftKey | rightShiftKey;
    case kVK_CapsLock: return alphaLock;
    case kVK_Option: return optionKey;
    case kVK_RightOption: return optionKey | rightOptionKey;
    case kVK_Control: return controlKey;
    case kVK_RightControl: return controlKey | rightControlKey;
    case kVK_Function: return kEventKeyModifierFnMask;
    default: return 0;
  }
}

bool IsKeyCodeInKeyMap(const UInt8* keyMap, UInt16 keyCode) {
  // A null map or a code of 128 or more reads as up. Example: code 0x37 is bit 7 of byte 6.
  return keyMap && keyCode < 128 && (keyMap[keyCode >> 3] >> (keyCode & 7)) & 1;
}

void SetKeyCodeInKeyMap(UInt8* keyMap, UInt16 keyCode, bool down) {
  // Out-of-range codes and a null map are ignored silently, as in IsKeyCodeInKeyMap.
  if (!keyMap || keyCode >= 128) return;
  UInt8 bit = UInt8(1u << (keyCode & 7));
  if (down)
    keyMap[keyCode >> 3] |= bit;
  else
    keyMap[keyCode >> 3] &= UInt8(~bit);
}

UInt32 KeyMapWord(const UInt8* keyMap, int wordIndex) {
  // Words 0..3 cover the 16 bytes. After the big-endian read, key 0 (bit 0 of byte 0) lands in bit
  // 24 of word 0.
  if (!keyMap || wordIndex < 0 || wordIndex > 3) return 0;
  return ReadU32BE(keyMap + 4 * wordIndex);
}

// Lookup order: function keys, then special keys, then typing keys. For typing keys Control
// outranks Option, which outranks Shift and Caps Lock.
UInt8 CharCodeForKeyCode(UInt16 keyCode, UInt32 modifiers) {
  for (UInt16 f : kFunctionKeys)
    if (f == keyCode) return kFunctionKeyCharCode;
  for (const SpecialKey& s : kSpecialKeys)
    if (s.keyCode == keyCode) return s.charCode;
  // Codes outside the typing table and absent from both lists, such as modifier and volume keys,
  // give 0.
  if (keyCode >= sizeof kTypingKeys / sizeof kTypingKeys[0]) return 0;
  KeyChars chars = kTypingKeys[keyCode];
  if (modifiers & controlKey) return ControlChar(chars.plain);
  bool shifted = modifiers & shiftKey;
  // Skipped when Command is held, so a Command-Option shortcut sees the plain character. A 0 from
  // OptionChar (non-letter, or a shifted letter other than s or m) falls through to the Shift
  // handling.
  if ((modifiers & optionKey) && !(modifiers & cmdKey))
    if (UInt8 c = OptionChar(chars.plain, shifted)) return c;
  // Caps Lock capitalises letters only, and digits keep their plain character; Caps Lock with
  // Shift still gives the capital.
  if (IsLetter(chars.plain) && (modifiers & alphaLock)) shifted = true;
  return shifted ? chars.shifted : chars.plain;
}

UInt32 KeyTranslate(const void*, UInt16 keycode, UInt32* state) {
  if (state) *state = 0;
  // The modifier bits cmdKey..rightControlKey all lie in bits 8-15, so masking keycode with 0xFF00
  // gives them as they are: 0x0200 | kVK_ANSI_A yields 'A'.
  UInt32 modifiers = UInt32(keycode & 0xFF00);
  // Masking with 0x7F drops the key-up flag in bit 7; the character does not depend on it.
  return CharCodeForKeyCode(keycode & 0x7F, modifiers);
}

UInt16 MacKeyCodeForUsbUsage(UInt32 usage) {
  // Usages below 0x68 are indexed directly; the rest are found by scanning, and anything unlisted
  // gives kNoMacKeyCode.
  if (usage < sizeof kUsbToMac / sizeof kUsbToMac[0]) return kUsbToMac[usage];
  for (const UsbKey& k : kUsbHighKeys)
    if (k.usage == usage) return k.keyCode;
  return kNoMacKeyCode;
}
