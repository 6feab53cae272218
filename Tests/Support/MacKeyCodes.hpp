#pragma once

#include <cstdint>

// The key codes the stored data keep (the other platform's virtual key codes, named by the key at
// that place on a US keyboard), for tests that press keys or build combinations; KeyCodeMap gives
// each one's X keycode. As everywhere in the program, Command is the Ctrl key and Option the Alt key;
// the other platform's Control is the Super key, named so here, since "Control" read as Ctrl is the
// slip these codes invite.
namespace tessarune::test::macKeys {

inline constexpr std::uint16_t macA = 0, macS = 1, macD = 2, macF = 3, macH = 4, macG = 5, macZ = 6, macX = 7, macC = 8,
                               macV = 9, macB = 11, macQ = 12, macW = 13, macE = 14, macR = 15, macY = 16, macT = 17,
                               macO = 31, macU = 32, macI = 34, macP = 35, macL = 37, macJ = 38, macK = 40, macN = 45,
                               macM = 46;

inline constexpr std::uint16_t macOne = 18, macTwo = 19, macThree = 20, macFour = 21, macSix = 22, macFive = 23,
                               macNine = 25, macSeven = 26, macEight = 28, macZero = 29;

inline constexpr std::uint16_t macEqual = 24, macMinus = 27, macRightBracket = 30, macLeftBracket = 33, macQuote = 39,
                               macSemicolon = 41, macBackslash = 42, macComma = 43, macSlash = 44, macPeriod = 47,
                               macGrave = 50;

inline constexpr std::uint16_t macReturn = 36, macTab = 48, macSpace = 49, macDelete = 51, macEscape = 53,
                               macForwardDelete = 117, macHome = 115, macEnd = 119, macPageUp = 116, macPageDown = 121,
                               macLeft = 123, macRight = 124, macDown = 125, macUp = 126;

inline constexpr std::uint16_t macRightCommand = 54, macCommand = 55, macShift = 56, macCapsLock = 57, macOption = 58,
                               macSuper = 59, macRightShift = 60, macRightOption = 61, macRightSuper = 62;

inline constexpr std::uint16_t macKeypad0 = 82, macKeypad1 = 83, macKeypad2 = 84, macKeypad3 = 85, macKeypad4 = 86,
                               macKeypad5 = 87, macKeypad6 = 88, macKeypad7 = 89, macKeypad8 = 91, macKeypad9 = 92,
                               macKeypadDecimal = 65, macKeypadMultiply = 67, macKeypadPlus = 69, macKeypadDivide = 75,
                               macKeypadEnter = 76, macKeypadMinus = 78, macKeypadEquals = 81;

inline constexpr std::uint16_t macF1 = 122, macF2 = 120, macF3 = 99, macF4 = 118, macF5 = 96, macF6 = 97, macF7 = 98,
                               macF8 = 100, macF9 = 101, macF10 = 109, macF11 = 103, macF12 = 111;

} // namespace tessarune::test::macKeys
