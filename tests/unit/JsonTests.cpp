/*
 * Checks the JSON reader, the value tree and the writers against exact outputs and error messages,
 * and against each other. Text goes through Parse into a Value, which Write, ToCompact and
 * ToIndented print, while Validate, ArrayItems and ResultList read the same text without building
 * a tree. The ErrorOf helpers turn a ParseError into its message and compare these readers on one
 * input, so a changed message or position shows up in each of them. WriteValid, WriteValidColored
 * and ValidListWriter work straight on text that a check has already accepted, and their output is
 * compared with the tree writer's or with one another's. Many tests slide a special byte through a
 * long run, because the scans take bytes in blocks.
 */
#include <gtest/gtest.h>

#include "Korvane.Cli/json/Json.h"

using namespace Korvane::Cli::Json;

namespace {

// Runs one reader and gives the ParseError's message, or "accepted" when nothing is thrown. Any
// other exception passes through and fails the test. A call with a Utf8 as second argument picks
// the overload below instead, since a plain function wins over a template that matches equally
// well.
template <typename Read>
std::string ErrorOf(std::string_view text, Read read) {
    try {
        read(text);
        return "accepted";
    } catch (const ParseError& error) {
        return error.what();
    }
}

// The message of the parse error, or "accepted"; checking without building, and listing the
// items of an array, must fail alike.
std::string ErrorOf(std::string_view text, Utf8 utf8 = Utf8::Check) {
    // The message from Parse is the yardstick for the other readers. The comparisons are EXPECT,
    // not ASSERT, so one call reports each reader that differs.
    const std::string parsed = ErrorOf(text, [utf8](std::string_view t) { Parse(t, utf8); });
    EXPECT_EQ(ErrorOf(text, [utf8](std::string_view t) { Validate(t, utf8); }), parsed) << text;
    // MaxDepth gives ArrayItems the limit Parse has, so nesting errors agree too. For a valid text
    // that is no array it returns nullopt without throwing, which counts as "accepted" here.
    EXPECT_EQ(ErrorOf(text, [utf8](std::string_view t) { ArrayItems(t, MaxDepth, utf8); }), parsed) << text;
    EXPECT_EQ(ErrorOf(text, [utf8](std::string_view t) { ResultList(t, utf8); }), parsed) << text;
    // A list cut into pieces, read at once, fails as it does read in one go.
    const CheckPlan pieces{1, 4};
    // Pieces of one byte and four threads let even these short texts be cut, so the error
    // positions must survive the cutting.
    EXPECT_EQ(ErrorOf(text, [&](std::string_view t) { ResultList(t, utf8, pieces); }), parsed) << text;
    return parsed;
}

}  // namespace

TEST(Json, KeepsMemberOrderDuplicatesAndNumberText) {
    // The text has no blanks, so compact output must give it back byte for byte. The thirty-digit
    // number fits no 64-bit integer and survives only because a number is kept as its text.
    const std::string text =
        R"({"b":1.50,"a":1e3,"b":-0,"big":123456789012345678901234567890,"x":[true,false,null]})";
    const Value v = Parse(text);
    ASSERT_EQ(v.Members().size(), 5u);
    EXPECT_EQ(v.Members()[0].first, "b");
    EXPECT_EQ(v.Members()[1].first, "a");
    EXPECT_EQ(v.Members()[2].first, "b");
    EXPECT_EQ(ToCompact(v), text);
    // With "b" present as 1.50 and as -0, Find answers the first one.
    EXPECT_EQ(v.Find("b")->Text(), "1.50");
}

TEST(Json, IndentedLayout) {
    const Value v = Parse(R"({"a":[1,{"b":{}}],"c":[],"d":"x"})");
    // Empty containers stay closed on one line as {} and [], and no line break follows the last
    // bracket.
    EXPECT_EQ(ToIndented(v),
              "{\n  \"a\": [\n    1,\n    {\n      \"b\": {}\n    }\n  ],\n  \"c\": [],\n  \"d\": \"x\"\n}");
    EXPECT_EQ(ToIndented(Parse("[]")), "[]");
    EXPECT_EQ(ToIndented(Parse(" 42 ")), "42");
    // Every depth is indented two blanks a level, a tree built in code deeper than any parsed one too.
    Value deep = Value::Number(std::int64_t{1});
    // Wraps the number in MaxDepth + 3 lists, 259 with the limit of 256, which Parse would refuse.
    // The limit binds the reader, not the writer, so indentation must not rely on it.
    for (int i = 0; i < MaxDepth + 3; ++i) deep = Value::Array({std::move(deep)});
    std::string expected;
    // Levels 0 to 258 each open a list and level 259 holds the number, indented by 518 blanks.
    for (int level = 0; level <= MaxDepth + 3; ++level)
        expected +=
            std::string(2 * static_cast<std::size_t>(level), ' ') + (level < MaxDepth + 3 ? "[\n" : "1\n");
    // The brackets close from level 258 back to 0, and the outermost one ends the text without a
    // line break.
    for (int level = MaxDepth + 2; level >= 0; --level)
        expected += std::string(2 * static_cast<std::size_t>(level), ' ') + (level > 0 ? "]\n" : "]");
    EXPECT_EQ(ToIndented(deep), expected);
}

TEST(Json, Escaping) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"it's", R"("it\u0027s")"},
        {"a\"b\\c", R"("a\u0022b\\c")"},
        {"&+<>`\x7F", R"("\u0026\u002B\u003C\u003E\u0060\u007F")"},
        {"\b\t\n\f\r\x01\x1f", R"("\b\t\n\f\r\u0001\u001F")"},
        {"caf\xC3\xA9", R"("caf\u00E9")"},
        {"\xF0\x9F\x98\x80", R"("\uD83D\uDE00")"},
        {"bad\xFF", R"("bad\uFFFD")"},
        {"/plain text 123", R"("/plain text 123")"},
    };
    for (const auto& c : cases) {
        std::string out;
        WriteString(out, c.input);
        EXPECT_EQ(out, c.expected) << c.input;
    }
}

// Runs are copied many bytes at a time: a character to escape at any offset is still escaped,
// by the writer of a tree and by the writer of checked text alike.
TEST(Json, EscapesAreFoundAtEveryOffsetOfARun) {
    // Besides characters to escape, the list holds close neighbours in ASCII, which a block
    // comparison could confuse with them: '%' comes just before '&', '=' stands between '<' and
    // '>', and '!' and '#' lie on either side of the quote.
    for (const std::string_view special :
         {"\"", "\\", "&", "'", "+", "<", ">", "`", "\x7F", "\x01", "\n", "\xC3\xA9", "\xF0\x9F\x98\x80",
          "%",  "=",  "?", "~", "!", "#", "^", "|"}) {
        // The expected form is what the writer gives for the character alone, less its two quotes.
        // This test therefore checks that the offset changes nothing; the escapes themselves are
        // pinned by the Escaping test.
        std::string alone;
        WriteString(alone, special);
        alone = alone.substr(1, alone.size() - 2);
        for (std::size_t offset = 0; offset < 40; ++offset) {
            // At least sixteen bytes follow the special one, so it is met inside a run and not
            // only in the last few bytes of the text.
            const std::string before(offset, 'a'), after(offset % 5 + 16, 'b');
            const std::string text = before + std::string(special) + after;
            std::string written;
            WriteString(written, text);
            EXPECT_EQ(written, "\"" + before + alone + after + "\"") << text;
            std::string fromText;
            // The text just written is itself valid JSON in the writer's own style, so writing it
            // again from text must change nothing: each escape is neither doubled nor lost.
            WriteValid("[" + written + "]", false, [&](std::string_view piece) { fromText.append(piece); });
            EXPECT_EQ(fromText, "[" + written + "]");
        }
    }
}

TEST(Json, ParsesEscapesIncludingSurrogatePairs) {
    EXPECT_EQ(Parse(R"("\ud83d\ude00 \u00e9 \n")").Text(), "\xF0\x9F\x98\x80 \xC3\xA9 \n");
    EXPECT_EQ(Parse(R"("\"\\\/\b\f\n\r\t\u0041\uDBFF\uDFFF")").Text(), "\"\\/\b\f\n\r\tA\xF4\x8F\xBF\xBF");
    // The length of 3 is needed, as a string built from the literal alone would end at the zero
    // byte.
    EXPECT_EQ(Parse(R"("a\u0000b")").Text(), std::string("a\0b", 3));
    EXPECT_EQ(Parse("\"caf\xC3\xA9 \xF0\x9F\x98\x80\"").Text(), "caf\xC3\xA9 \xF0\x9F\x98\x80");
}

TEST(Json, ScalarsAtTheRootWithWhiteSpaceAround) {
    struct Case {
        const char* text;
        Kind kind;
        const char* compact;
    } cases[] = {
        {"null\n", Kind::Null, "null"},     {" \ttrue\r\n", Kind::Boolean, "true"},
        {"false ", Kind::Boolean, "false"}, {"\n\"s\"\n", Kind::String, R"("s")"},
        {" -0 ", Kind::Number, "-0"},       {"{ \"a\" : [ ] }\n", Kind::Object, R"({"a":[]})"},
    };
    for (const auto& c : cases) {
        const Value v = Parse(c.text);
        EXPECT_EQ(v.GetKind(), c.kind) << c.text;
        EXPECT_EQ(ToCompact(v), c.compact) << c.text;
    }
}

TEST(Json, NumbersKeepTheirTextOnceTheGrammarHolds) {
    // 2e400 is beyond the range of a double and still accepted, as the grammar alone decides and
    // no conversion takes place.
    for (const char* text : {"0", "-0", "1E+2", "0.0e-0", "-1.5e-10", "2e400", "1E05", "-123.456E+789",
                             "123456789012345678901234567890", "0.000000000000000000000000001"}) {
        EXPECT_EQ(Parse(text).Text(), text);
        // Inside a list the number ends at a bracket instead of at the end of the text, which is a
        // different way out of the digit scan.
        EXPECT_EQ(ToCompact(Parse(std::string("[") + text + "]")), std::string("[") + text + "]");
        EXPECT_TRUE(IsNumberText(text)) << text;
    }
    // Some of these begin with a sound number, such as 1_000 and 1e5.5. They fail because of what
    // is left over, so IsNumberText has to match the whole text and not just a prefix.
    for (const char* text : {"01", "-01", "00", "1.", ".5", "-.5", "1.e5", "1e", "1e+", "1E-", "+1", "-",
                             "--1", "0x10", "1_000", "Infinity", "-Infinity", "NaN", "1e5.5"}) {
        EXPECT_THROW(Parse(text), ParseError) << text;
        EXPECT_FALSE(IsNumberText(text)) << text;
    }
    // IsIntegerText is looser than the JSON grammar about leading zeros: -0012 passes here, while
    // -01 is refused as a number above.
    EXPECT_TRUE(IsIntegerText("-0012"));
    for (const char* text : {"", "-", "1.0", "1e3", " 1"}) EXPECT_FALSE(IsIntegerText(text)) << text;
}

TEST(Json, MalformedInputIsAParseErrorNeverACrash) {
    // The list includes what lenient readers let through: a byte order mark, comments, single
    // quotes, bare names, trailing commas and a second value after the first.
    for (const char* text :
         {"",         "   ",         "{",          "[1,]",       "{\"a\" 1}",      "tru",
          "nul",      "01",          "1.",         "-",          "\"abc",          "{} {}",
          "[1] x",    "\"\\x\"",     "{\"a\":1,}", "\xFF",       "[\"\xC3\"]",     "NaN",
          "+1",       "\"a\" x",     "true false", "1 2",        "null,",          "false4",
          "truex",    "nullnull",    "[1]]",       "{\"a\":1}}", "\xEF\xBB\xBF{}", "[1,,2]",
          "{,}",      "{\"a\"}",     "{\"a\":}",   "{a:1}",      "['a']",          "// c\n1",
          "/* c */1", "[\"a\"\"b\"]"}) {
        EXPECT_THROW(Parse(text), ParseError) << text;
    }
}

TEST(Json, ErrorsNameTheFaultAndWhereItIs) {
    // Columns count characters, not bytes: in the case with two U+00E9 the x is at column 8,
    // though it is the tenth byte. A string that never ends is reported at its opening quote, a
    // bad escape at its backslash and a misspelt literal at its first letter, whereas a number is
    // reported where the digit was missing.
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "expected a value, found the end of the text at line 1, column 1"},
        {"{\n  \"a\": 1,\n  \"b\": [1, 2,]\n}", "expected a value, found ']' at line 3, column 14"},
        {"[\"\xC3\xA9\xC3\xA9\", x]", "expected a value, found 'x' at line 1, column 8"},
        {"{\"a\":1}\r\n\r\n x", "unexpected 'x' after the value at line 3, column 2"},
        {"[1 2]", "expected ',' or ']', found '2' at line 1, column 4"},
        {"{\"a\":1 \"b\":2}", "expected ',' or '}', found '\"' at line 1, column 8"},
        {"{\"a\" 1}", "expected ':' after the member name, found '1' at line 1, column 6"},
        {"{1:2}", "expected a member name in quotes, found '1' at line 1, column 2"},
        {"[tru]", "expected 'true' at line 1, column 2"},
        {"[\xC3\xA9]", "expected a value, found character U+00E9 at line 1, column 2"},
        {"\x01", "expected a value, found character U+0001 at line 1, column 1"},
        {"{\"a\":\"x", "unterminated string at line 1, column 6"},
        {"\"ab\\", "unterminated string at line 1, column 1"},
        {"\"a\tb\"", "control character U+0009 must be escaped in a string at line 1, column 3"},
        {R"("\x")", "invalid escape sequence, '\\' followed by 'x' at line 1, column 2"},
        {R"("\u12G4")", "expected four hexadecimal digits after \\u at line 1, column 2"},
        {"01", "a number cannot have a leading zero at line 1, column 2"},
        {"[-]", "expected a digit in the number at line 1, column 3"},
        {"1.x", "expected a digit after the decimal point at line 1, column 3"},
        {"1e+", "expected a digit in the exponent at line 1, column 4"},
        {std::string(MaxDepth + 1, '['), "nesting deeper than 256 levels at line 1, column 257"},
    };
    for (const auto& c : cases) {
        // ErrorOf also holds Validate, ArrayItems and ResultList to this message, so each case
        // covers them as well as Parse.
        EXPECT_EQ(ErrorOf(c.text), "Invalid JSON: " + c.message + ".") << c.text;
        // Text already known to be UTF-8 is held to the same grammar.
        EXPECT_EQ(ErrorOf(c.text, Utf8::AlreadyValid), "Invalid JSON: " + c.message + ".") << c.text;
    }
}

TEST(Json, InvalidUtf8IsRefused) {
    // The error names the first byte of the bad sequence, even where a later byte is what breaks
    // it. For the overlong E0 80 AF it is 0xE0 at column 2.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"\"a\xFF\"", "invalid UTF-8 byte 0xFF at line 1, column 3"},
        {"\"\x80\"", "invalid UTF-8 byte 0x80 at line 1, column 2"},              // stray continuation byte
        {"\"\xC0\xAF\"", "invalid UTF-8 byte 0xC0 at line 1, column 2"},          // overlong '/'
        {"\"\xE0\x80\xAF\"", "invalid UTF-8 byte 0xE0 at line 1, column 2"},      // overlong, three bytes
        {"\"\xED\xA0\x80\"", "invalid UTF-8 byte 0xED at line 1, column 2"},      // encoded surrogate
        {"\"\xF4\x90\x80\x80\"", "invalid UTF-8 byte 0xF4 at line 1, column 2"},  // beyond U+10FFFF
        {"[\"\xC3\xA9\xC3\"]", "invalid UTF-8 byte 0xC3 at line 1, column 4"},    // truncated sequence
        {"{\"k\xE2\x82\":1}", "invalid UTF-8 byte 0xE2 at line 1, column 4"},     // in a member name
        {"\"\xF0\x9F\x98", "invalid UTF-8 byte 0xF0 at line 1, column 2"},        // cut off by the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.text), "Invalid JSON: " + std::string(c.message) + ".") << c.text;
        // Told the text is UTF-8, the reader believes it; a bad byte still goes out as U+FFFD.
        const std::string list = std::string("[") + c.text + "]";
        // The last case has no closing quote and fails even when its bytes are believed.
        // WriteValid takes only text that a reader has accepted, so there is nothing to write for
        // it.
        if (ErrorOf(list, Utf8::AlreadyValid) != "accepted") continue;
        std::string written;
        WriteValid(list, false, [&](std::string_view piece) { written.append(piece); });
        EXPECT_NE(written.find("\\uFFFD"), std::string::npos) << written;
    }
}

// Strings are scanned many bytes at a time: a stop at any offset of a long run is still found.
TEST(Json, StringBytesAreCheckedAtEveryOffsetOfARun) {
    for (std::size_t offset = 0; offset < 40; ++offset) {
        const std::string before(offset, 'a'), after(offset % 7 + 17, 'b');
        // The bracket and the quote take columns 1 and 2, so a fault at offset 0 is at column 3.
        const std::string column = std::to_string(offset + 3);
        const auto at = [&](const char* fault) { return "[\"" + before + fault + after + "\"]"; };
        for (const Utf8 utf8 : {Utf8::Check, Utf8::AlreadyValid}) {
            EXPECT_EQ(
                ErrorOf(at("\x1F"), utf8),
                "Invalid JSON: control character U+001F must be escaped in a string at line 1, column " +
                    column + ".");
            // A bare quote ends the string early and is no fault itself. The error falls on the
            // first 'b' after it, one column further on.
            EXPECT_EQ(ErrorOf(at("\""), utf8),
                      "Invalid JSON: expected ',' or ']', found 'b' at line 1, column " +
                          std::to_string(offset + 4) + ".");
            // An escape, a two-byte character and DEL in the middle of a run are legal and must
            // come back decoded. DEL is escaped on writing but may stand bare in a string that is
            // read.
            EXPECT_EQ(Parse(at("\\n\xC3\xA9\x7F")).Items()[0].Text(), before + "\n\xC3\xA9\x7F" + after);
        }
        // 0xC3 announces a two-byte character, but '(' cannot continue one. The lead byte is
        // blamed, not the parenthesis.
        EXPECT_EQ(ErrorOf(at("\xC3(")),
                  "Invalid JSON: invalid UTF-8 byte 0xC3 at line 1, column " + column + ".");
    }
}

// Every byte value, at any offset of a run scanned in blocks, is taken or refused as a single
// byte would be: the controls refused, the rest of ASCII taken, the others checked as UTF-8 only
// when asked.
TEST(Json, EveryByteValueIsClassifiedAtEveryOffsetOfARun) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        if (c == '"' || c == '\\') continue;  // a string's end and its escapes are tested above
        // Offsets 0, 3 and so on to 33 fall on twelve different places modulo 16, and the last
        // ones lie beyond two blocks of that size. That keeps the count of cases down without
        // testing one place only.
        for (std::size_t offset = 0; offset < 34; offset += 3) {
            const std::string before(offset, 'a'), after(offset % 5 + 17, 'b');
            const std::string text = "[\"" + before + c + after + "\"]";
            const std::string column = std::to_string(offset + 3);
            for (const Utf8 utf8 : {Utf8::Check, Utf8::AlreadyValid}) {
                std::string expected = "accepted";
                if (byte < 0x20) {
                    expected = "Invalid JSON: control character U+00";
                    // Two upper-case hex digits, high half first: byte 0x1F gives '1' and then
                    // 'F'.
                    expected += "0123456789ABCDEF"[byte >> 4];
                    expected += "0123456789ABCDEF"[byte & 0xF];
                    expected += " must be escaped in a string at line 1, column " + column + ".";
                } else if (byte >= 0x80 && utf8 == Utf8::Check) {
                    // The neighbours are plain ASCII, so a byte from 0x80 up stands alone: a lead
                    // byte lacks its continuation and a continuation byte lacks its lead. Each one
                    // is therefore invalid when UTF-8 is checked, and taken when the caller
                    // vouches for the text.
                    expected = "Invalid JSON: invalid UTF-8 byte 0x";
                    expected += "0123456789ABCDEF"[byte >> 4];
                    expected += "0123456789ABCDEF"[byte & 0xF];
                    expected += " at line 1, column " + column + ".";
                }
                EXPECT_EQ(ErrorOf(text, utf8), expected) << byte << " at " << offset;
            }
        }
    }
}

// Blanks are passed in blocks: a run of any length and mix ends at the right byte, and a fault
// after it is placed by its line and column.
TEST(Json, BlankRunsOfEveryLengthEndAtTheNextToken) {
    const std::string_view blanks = " \t \r\n   ";
    for (std::size_t length = 0; length < 40; ++length) {
        std::string run;
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < length; ++i) {
            run += blanks[i % blanks.size()];
            if (run.back() == '\n') ++line, column = 0;
            ++column;
        }
        // `column` is the run's last column on its line; the fault comes after "[1," or "[1]".
        const std::string at = " at line " + std::to_string(line) + ", column " +
                               std::to_string(line == 1 ? column + 3 : column) + ".";
        // The same run stands between the tokens and after the last one, so each place where
        // blanks may occur has to skip it.
        EXPECT_EQ(ToCompact(Parse("[1," + run + "{" + run + "\"a\"" + run + ":" + run + "2" + run + "}" +
                                  run + "]" + run)),
                  "[1,{\"a\":2}]")
            << length;
        EXPECT_EQ(ErrorOf("[1," + run + "x]"), "Invalid JSON: expected a value, found 'x'" + at) << length;
        // A vertical tab is no blank in JSON, though C's isspace takes it for one, so it must end
        // the run and be reported.
        EXPECT_EQ(ErrorOf("[1]" + run + "\v"),
                  "Invalid JSON: unexpected character U+000B after the value" + at)
            << length;
        // Here the run reaches the end of the text, where a scan in blocks must stop without
        // reading on.
        EXPECT_EQ(ErrorOf("[1," + run), "Invalid JSON: expected a value, found the end of the text" + at)
            << length;
    }
}

// Digits are passed in blocks: a run of any length ends at the first byte that is no digit,
// however near a digit that byte is.
TEST(Json, DigitRunsOfEveryLengthEndAtTheFirstOtherByte) {
    // Bytes chosen to look like digits to a careless test: '/' and ':' lie directly below '0' and
    // above '9', 0xB5 is '5' with its top bit set, and 'y' is '9' plus 0x40.
    const struct {
        char byte;
        const char* described;
    } stops[] = {{'/', "'/'"}, {':', "':'"}, {'\0', "character U+0000"}, {'\xB5', "byte 0xB5"}, {'y', "'y'"}};
    for (std::size_t length = 1; length < 21; ++length) {
        // The digits start with 1 so that no number has a leading zero. The source has 22 digits,
        // enough for the longest length of 20.
        const std::string digits = std::string("1234567890123456789012").substr(0, length);
        for (const std::string& number :
             {digits, "-" + digits, "0." + digits, "1e" + digits, "2.5E-" + digits}) {
            EXPECT_EQ(Parse("[" + number + "]").Items()[0].Text(), number);
            EXPECT_TRUE(IsNumberText(number)) << number;
            for (const auto& stop : stops) {
                // The number starts at column 2, after the bracket, so the byte that stops it is
                // at its size plus 2: for "12" that is column 4.
                EXPECT_EQ(ErrorOf("[" + number + stop.byte + "]"),
                          "Invalid JSON: expected ',' or ']', found " + std::string(stop.described) +
                              " at line 1, column " + std::to_string(number.size() + 2) + ".")
                    << number;
                EXPECT_FALSE(IsNumberText(number + stop.byte)) << number;
            }
        }
    }
}

TEST(Json, LoneSurrogateEscapesAreRefused) {
    // A high half must be followed at once by an escaped low half. Here it meets a plain letter,
    // another escape, a second high half, cut-off digits or the end of the text; in the last two
    // cases a low half comes first.
    for (const char* text :
         {R"("\ud800")", R"("\uDBFFx")", R"("\ud800\u0041")", R"("\ud800\ud800")", R"("\ud800\n")",
          R"("\ud800\u12")", R"("\ud800)", R"("\udc00")", R"("\ude00\ud83d")"}) {
        EXPECT_THROW(Parse(text), ParseError) << text;
    }
}

TEST(Json, ArrayItemsAreTheTextsAsWritten) {
    using Items = std::optional<std::vector<std::string_view>>;
    // An empty list and a text that is no list are told apart: the first gives no items, the
    // second gives nullopt. Each item is the text as written, inner blanks and escapes kept,
    // without the blanks around it.
    const struct {
        std::string_view text;
        Items items;
    } cases[] = {
        {" [ 1 , \"a],\\\"{\" ,\r\n{\"b\" : [2, {}]}\t, [] , null] ",
         std::vector<std::string_view>{"1", "\"a],\\\"{\"", "{\"b\" : [2, {}]}", "[]", "null"}},
        {"[]", std::vector<std::string_view>{}},
        {"[[1,2]]", std::vector<std::string_view>{"[1,2]"}},
        {R"({"items":[1]})", std::nullopt},
        {R"("[1]")", std::nullopt},
        {"7", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ArrayItems(c.text), c.items) << c.text;
    // The limit counts the outer list, so [[1]] is two levels deep and fits. Objects count as
    // well: [{"a":[1]}] has three levels and is refused.
    EXPECT_NO_THROW(ArrayItems("[[1]]", 2));
    EXPECT_THROW(ArrayItems("[[[1]]]", 2), ParseError);
    EXPECT_THROW(ArrayItems("[{\"a\":[1]}]", 2), ParseError);
}

// The scans of checked text end each value where the reader ends it, whatever follows it.
TEST(Json, CheckedValuesEndWhereTheReaderEndsThem) {
    std::vector<std::string> lists = {
        R"([true,false,null,-1.5e+3,0,12345678901,"s\"]",{"a":[1,"]"]},[[]],{}])",
        "[ true ,\tfalse\n,\rnull , 7 , 1E5\n, \"\" , [ 1 ] ]", "[1]", "[-0.25e-12]"};
    // Strings are scanned in blocks: an escaped quote at any offset of a run is passed.
    for (std::size_t offset = 0; offset < 36; ++offset)
        lists.push_back("[\"" + std::string(offset, 'a') + "\\\"" + std::string(offset % 5 + 15, 'b') +
                        "\",1]");
    for (const std::string& text : lists) {
        const std::string_view list = text;
        const auto items = ArrayItems(list);
        ASSERT_TRUE(items.has_value()) << text;
        for (const std::string_view item : *items) {
            // The items are views into the list's own text, so the difference of the pointers is
            // the item's offset in it.
            const auto start = static_cast<std::size_t>(item.data() - list.data());
            // CheckedValueEnd reports through this flag, so it starts out false for each item.
            bool escaped = false;
            EXPECT_EQ(CheckedValueEnd(list, start, escaped), start + item.size()) << item;
            // The flag is expected for a string item with a backslash in it, and not for the
            // numbers, literals and containers in these lists.
            EXPECT_EQ(escaped, item.front() == '"' && item.find('\\') != std::string_view::npos) << item;
        }
    }
}

TEST(Json, TheResultListIsAnArrayAtTheTopOrThePagedItems) {
    // An empty `array` means that no result list is found, which is not an error. An empty list is
    // still a result: its array is "[]" and it has no items.
    const struct {
        std::string_view text;
        std::optional<std::string_view> array;
        std::vector<std::string_view> items;
    } cases[] = {
        {" [1, [2]] ", "[1, [2]]", {"1", "[2]"}},
        {R"({"pagination":{"items":[9]},"items" : [ {"a":[1]} , 2 ],"next":[3]})",
         R"([ {"a":[1]} , 2 ])",
         {R"({"a":[1]})", "2"}},
        // The first member named "items" by its decoded name, whatever comes after it.
        {R"({"it\u0065ms":[1],"items":[2]})", "[1]", {"1"}},
        {R"({"items":null,"items":[2]})", std::nullopt, {}},
        {R"({"items":{}})", std::nullopt, {}},
        {R"({"itemsX":[1],"Items":[2]})", std::nullopt, {}},
        {R"({"data":{"items":[1]}})", std::nullopt, {}},
        {R"({"items":[]})", "[]", {}},
        {R"("items")", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const auto list = ResultList(c.text);
        // This has to be an ASSERT, since the lines below read both optionals once the list is
        // known to exist.
        ASSERT_EQ(list.has_value(), c.array.has_value()) << c.text;
        if (!list) continue;
        EXPECT_EQ(list->array, *c.array) << c.text;
        EXPECT_EQ(list->items, c.items) << c.text;
    }
    // The whole text is checked, after the list too.
    EXPECT_THROW(ResultList(R"({"items":[1],"x":tru})"), ParseError);
}

// A list written as a head and runs of its items, cut at every place between two items, is the
// whole document as the writer of checked text writes it, in each style.
TEST(Json, AListWrittenInRunsIsTheWholeDocument) {
    std::string longString = "[\"" + std::string(70000, 'x') + "\", \"" + std::string(70000, '<') + "\"]";
    const std::string documents[] = {
        // Every kind of blank around every token.
        " \t\r\n[ \n1 \r, \t\"a\\\"b\\u00e9\" ,{ \"k\" : [ 1 , { } ] ,\"e\":{}} , [ ] ,\r\nnull,true "
        ",false\n]\r\n ",
        R"({"pagination":{"page":1,"next":null},"items":[{"id":1},{"id":2,"tags":["x",[]]},"\\",-1.5e+3]})",
        "{ \"items\" :\n[ [[[1]]] ,\t[[2],{}] ] , \"pagination\" : { \"a\" : [ {} ] } , \"b\" : [ ] }",
        R"({"a":{"b":[1]},"items":[true],"z":"\ud83d\ude00"})",
        R"(["only one <&>"])",
        "[ ]",
        R"({"items":[],"pagination":{"page":1}})",
        longString,
    };
    // Seven distinct markers, so a token given the wrong color, or a color not closed at a cut,
    // changes the text and fails the comparison.
    const TokenColors colors{"<b>", "<n>", "<s>", "<#>", "<?>", "<0>", "</>"};
    const struct {
        bool indented;
        const TokenColors* colors;
    } styles[] = {{false, nullptr}, {true, nullptr}, {true, &colors}};
    for (const std::string& document : documents) {
        const auto list = ResultList(document);
        ASSERT_TRUE(list.has_value()) << document;
        // A list of n items has n - 1 places to cut, hence 2^(n-1) patterns: four items give 8.
        // The zero case is treated apart below, because count - 1 would wrap around; an empty list
        // gets one round.
        const std::size_t count = list->items.size();
        for (const auto& style : styles) {
            std::string whole;
            const auto append = [&whole](std::string_view piece) { whole.append(piece); };
            if (style.colors != nullptr) {
                WriteValidColored(document, *style.colors, append);
            } else {
                WriteValid(document, style.indented, append);
            }
            // Each bit of `cuts` is a cut after the item of its number.
            for (unsigned cuts = 0; cuts < (1u << (count == 0 ? 0 : count - 1)); ++cuts) {
                // Each pattern starts with a fresh writer. The head is written first, then the
                // runs in order and without gaps.
                ValidListWriter writer(document, list->items, style.indented, style.colors);
                std::string pieces;
                writer.WriteHead([&pieces](std::string_view piece) { pieces.append(piece); });
                for (std::size_t first = 0, last = 0; last < count; ++last) {
                    // The last item always closes a run. With four items and cuts = 5, bits 0 and
                    // 2 are set, so the runs are item 0, items 1 and 2, and item 3.
                    if (last + 1 == count || (cuts >> last & 1u) != 0) {
                        writer.WriteItems(pieces, first, last + 1 - first);
                        first = last + 1;
                    }
                }
                // No call writes a tail, so the run with the last item must also bring whatever
                // follows the list. For an empty list the head alone has to be the whole document.
                EXPECT_EQ(pieces, whole) << document.substr(0, 80) << " cut " << cuts;
            }
        }
    }
}

TEST(Json, DepthLimit) {
    EXPECT_NO_THROW(Parse(std::string(MaxDepth, '[') + std::string(MaxDepth, ']')));
    EXPECT_THROW(Parse(std::string(MaxDepth + 1, '[') + std::string(MaxDepth + 1, ']')), ParseError);
    // The limit is reached at the 257th bracket, so the length of such a text does not turn into
    // depth of nesting.
    EXPECT_THROW(Parse(std::string(100000, '[')), ParseError);
    std::string objects;
    // Objects count towards the limit just as lists do: 256 of them around a number fit, and a
    // list in place of the number is one level too many.
    for (int i = 0; i < MaxDepth; ++i) objects += R"({"a":)";
    EXPECT_NO_THROW(Parse(objects + "1" + std::string(MaxDepth, '}')));
    EXPECT_THROW(Parse(objects + "[1]" + std::string(MaxDepth, '}')), ParseError);
}

// Every cut and every single-byte change of a document with each construct either parses or
// is a ParseError; under the sanitizers this also shows that no read strays past the text.
TEST(Json, TruncatedOrCorruptedDocumentsFailCleanly) {
    const std::string document =
        "{\"s\":\"a\\\"b\\u00e9\\ud83d\\ude00\xC3\xA9\xF0\x9F\x98\x80\",\"n\":[-0.5e+3,0,12],\r\n"
        "\"o\":{\"t\":true,\"f\":false,\"z\":null},\"e\":[{}, []]}";
    ASSERT_NO_THROW(Parse(document));
    // The root is an object that closes with the very last byte, so any shorter prefix is
    // incomplete and has to be refused.
    for (std::size_t length = 0; length < document.size(); ++length)
        EXPECT_THROW(Parse(std::string_view(document).substr(0, length)), ParseError) << length;
    for (std::size_t i = 0; i < document.size(); ++i) {
        for (char replacement : {'\0', '"', '\\', '{', ']', ',', '9', 'e', '\x80', '\xFF'}) {
            std::string changed = document;
            changed[i] = replacement;
            // Either outcome is fine, as some changes leave the document valid, such as a 9 in
            // place of another digit. An exception of another type would escape and fail the test.
            try {
                Parse(changed);
            } catch (const ParseError&) {
            }
        }
    }
}

TEST(Json, AccessOfTheWrongKind) {
    // Reading a value as the wrong kind gives an empty answer here: no items, no members, a null
    // pointer, false or an empty text.
    const Value text = Value::String("x");
    EXPECT_TRUE(text.Items().empty());
    EXPECT_TRUE(text.Members().empty());
    EXPECT_EQ(text.Find("x"), nullptr);
    EXPECT_FALSE(text.AsBool());
    EXPECT_EQ(Value::Bool(true).Text(), "");
    EXPECT_TRUE(Value::Bool(true).AsBool());

    // A null becomes the container that is being filled.
    Value list;
    list.Push(Value::Number(std::int64_t{1}));
    EXPECT_EQ(ToCompact(list), "[1]");
    Value object;
    object.Set("a", Value());
    EXPECT_EQ(ToCompact(object), R"({"a":null})");

    // Any other kind stays as it was.
    Value number = Value::Number(std::int64_t{5});
    EXPECT_THROW(number.Push(Value()), std::logic_error);
    EXPECT_THROW(number.Set("a", Value()), std::logic_error);
    // Unlike `text` above, `list` and `object` are not const, and asking them for the other
    // container's contents throws.
    EXPECT_THROW(list.Members(), std::logic_error);
    EXPECT_THROW(object.Items(), std::logic_error);
    // A refused call must leave no trace, so the three values are printed again.
    EXPECT_EQ(ToCompact(number), "5");
    EXPECT_EQ(ToCompact(list), "[1]");
    EXPECT_EQ(ToCompact(object), R"({"a":null})");
}

TEST(Json, MutableTree) {
    Value body = Value::Object();
    body.Set("name", Value::String("ACME"));
    body.Set("price", Value::Number(0.1));
    body.Set("count", Value::Number(std::int64_t{-7}));
    // Setting a name that exists replaces its value in place: "name" stays first instead of moving
    // to the end. Parse, by contrast, keeps duplicates.
    body.Set("name", Value::String("Other"));
    EXPECT_EQ(ToCompact(body), R"({"name":"Other","price":0.1,"count":-7})");
    // These pin where the notation changes: 1e20 is written out in full and 1e21 with an exponent,
    // 1e-7 in full and 1.5e-8 with an exponent of two digits.
    const std::pair<double, const char*> doubles[] = {
        {1e21, "1e+21"},
        {1e6, "1000000"},
        {-12.5, "-12.5"},
        {0.1, "0.1"},
        {1e-7, "0.0000001"},
        {1.5e-8, "1.5e-08"},
        {123456789.25, "123456789.25"},
        {1e20, "100000000000000000000"},
        {0.0, "0"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& [number, text] : doubles) EXPECT_EQ(Value::Number(number).Text(), text) << text;
    // JSON has no way to write a NaN, so it is refused when the value is made and never reaches a
    // writer.
    EXPECT_THROW(Value::Number(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
}

TEST(Json, ChunkedWriteGivesTheSameText) {
    Value list = Value::Array();
    for (int i = 0; i < 20000; ++i)
        list.Push(Value::Object(
            {{"id", Value::Number(std::int64_t{i})}, {"name", Value::String("caf\xC3\xA9 & co")}}));
    for (const bool indented : {false, true}) {
        std::string whole;
        Write(whole, list, indented);
        std::string pieces;
        int calls = 0;
        Write(list, indented, [&](std::string_view chunk) {
            pieces.append(chunk);
            ++calls;
        });
        EXPECT_EQ(pieces, whole);
        // An item takes at least 37 bytes in compact form, so the text exceeds 740,000 bytes and
        // must arrive in more than one chunk. A writer that gathered it whole would pass the
        // comparison above but fail here.
        EXPECT_GT(calls, 1);
    }
}

// The writers append to the caller's text, through strings larger than the room they keep.
TEST(Json, WritingAppendsToTheCallersText) {
    const std::string large = std::string(100000, 'x') + "<" + std::string(100000, 'y');
    const std::string written = "\"" + std::string(100000, 'x') + "\\u003C" + std::string(100000, 'y') + "\"";
    // What is already in the string must stay in front, and each call goes on where the one before
    // it ended.
    std::string text = "a,";
    WriteString(text, large);
    Write(text, Value::Array({Value::String(large), Value()}), false);
    WriteString(text, "");
    EXPECT_EQ(text, "a," + written + "[" + written + ",null]\"\"");
}

// Text written straight from a checked document must be what the tree writer prints.
TEST(Json, WritingUncheckedTextMatchesTheTree) {
    std::string deep;
    // Each round opens an object and a list, so 128 rounds nest exactly 256 levels, the deepest
    // that Parse accepts.
    for (int i = 0; i < MaxDepth / 2; ++i) deep += R"({"a":[)";
    deep += "1";
    for (int i = 0; i < MaxDepth / 2; ++i) deep += "]}";
    std::string big = "[";
    for (int i = 0; i < 5000; ++i)
        big += R"( {"id" : )" + std::to_string(i) + R"(, "n":"caf\u00e9 \"x\"\n"} ,)";
    big += "null]";
    const std::string documents[] = {
        R"({"b":1.50,"a":-1e+3,"b":-0,"s":"Soci\u00e9t\u00e9 & Co's <a+b>/`\/","t":true,"f":false,"z":null})",
        " \r\n[ {} , [ ] ,{ \"e\" : { } } ,[[],[{}]], \"\" ]\t",
        "\"caf\xC3\xA9 \\ud83d\\ude00 \xF0\x9F\x98\x80 \\u0000\\u001f\x7F \\\\ \\b\\f\\n\\r\\t\"",
        "12.5e-3",
        "true",
        // Numbers longer than the sixteen bytes scanned at a time, in a list and ending the text.
        "[-123456789012345678901234567890.5e+300,1,0.00000000000000000001,false]",
        "-123456789012345678901234567890.5e+300",
        "[\"a,b:c]\", \"{\\\"}\", 1]",
        R"(["x\\", "\"", "\\\"", "a\\\\"])",  // quotes after runs of backslashes
        deep,
        big,
    };
    for (const std::string& document : documents) {
        // WriteValid relies on text that has been checked, so this comes first. It throws, and so
        // fails the test, if a document here is malformed.
        Validate(document);
        for (const bool indented : {false, true}) {
            std::string expected;
            // The expected text takes the long way, through a parsed tree, so the two writers must
            // agree on blanks, escapes and number text.
            Write(expected, Parse(document), indented);
            std::string written;
            int pieces = 0;
            WriteValid(document, indented, [&](std::string_view piece) {
                written.append(piece);
                ++pieces;
            });
            EXPECT_EQ(written, expected) << document.substr(0, 80);
            if (&document == &big) {
                EXPECT_GT(pieces, 1);
            }
        }
    }
}
