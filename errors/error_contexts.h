// The context texts that follow an error's message, one format each.
#pragma once

constexpr const char* CTX_FIELD = " (\x91\xe6 %d \x97\x93)";            // " (第 %d 欄)"
constexpr const char* CTX_CHAR = " (`%c')";
constexpr const char* CTX_DOUBLE = " (`%c%c')";
constexpr const char* CTX_HEX = " (%02X)";
constexpr const char* CTX_HEX_BYTE = " (0x%02X)";
constexpr const char* CTX_HEX_PAIR = " (%02X%02X)";
constexpr const char* CTX_OCTAL = " (\\%s)";
constexpr const char* CTX_CARET = " (^%c)";
constexpr const char* CTX_BEYOND = " (`%c'\x88\xc8\x8d\x7e)";           // " (`%c'以降)"
constexpr const char* CTX_KEY_NUMBER = " (\x83\x4c\x81\x5b\x94\xd4\x8d\x86 %d)";  // " (キー番号 %d)"
constexpr const char* CTX_OPTION = " (-%c \xb5\xcc\xdf\xbc\xae\xdd)";  // " (-%c ｵﾌﾟｼｮﾝ)"
constexpr const char* CTX_NESTING = " ( %d \x89\xf1\x82\xdc\x82\xc5)";  // " ( %d 回まで)"
