// The context texts that follow an error's message, one format each.
// Those with words come in two languages: the Japanese form goes with the
// Japanese message file, the English one with the English file.
#pragma once

struct ContextWords {
    const char* ja;  // Shift-JIS
    const char* en;  // plain ASCII
};

constexpr ContextWords CTX_FIELD{" (\x91\xe6 %d \x97\x93)", " (field %d)"};  // " (第 %d 欄)"
constexpr const char* CTX_CHAR = " (`%c')";
constexpr const char* CTX_TEXT = " (`%s')";
constexpr const char* CTX_DOUBLE = " (`%c%c')";
constexpr const char* CTX_HEX = " (%02X)";
constexpr const char* CTX_HEX_BYTE = " (0x%02X)";
constexpr const char* CTX_HEX_PAIR = " (%02X%02X)";
constexpr const char* CTX_OCTAL = " (\\%s)";
constexpr const char* CTX_CARET = " (^%c)";
constexpr ContextWords CTX_BEYOND{" (`%c'\x88\xc8\x8d\x7e)", " (from `%c' on)"};  // " (`%c'以降)"
constexpr ContextWords CTX_KEY_NUMBER{" (\x83\x4c\x81\x5b\x94\xd4\x8d\x86 %d)",
                                      " (key number %d)"};  // " (キー番号 %d)"
constexpr ContextWords CTX_OPTION{" (-%c \xb5\xcc\xdf\xbc\xae\xdd)", " (option -%c)"};  // " (-%c ｵﾌﾟｼｮﾝ)"
constexpr ContextWords CTX_NESTING{" ( %d \x89\xf1\x82\xdc\x82\xc5)", " (up to %d times)"};  // " ( %d 回まで)"
constexpr const char* CTX_WORD = " (`%s')";  // a word, cut first to fit the context
