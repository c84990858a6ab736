/*
 * Makes one damaged input from a list of seed texts. Mutated copies a random seed, chooses one
 * kind of damage and applies it for one or more rounds, each working on the result of the last.
 * Seven kinds work on raw bytes without regard to structure; the rest find a JSON token and put an
 * odd, deeply nested, very long or empty value in its place. The random draws all come from the
 * caller's generator.
 */
#include "JsonMutations.h"

#include <algorithm>

namespace {

// Whole values of the format in the wrong type, out of range, or odd.
const std::vector<std::string>& OddValues() {
    // These go into the text as they stand, so strings carry their own quotes, and some, such as
    // NaN and Infinity, are not valid JSON. Several numbers sit just beyond a limit: 2147483648 is
    // one more than a 32-bit int holds.
    static const std::vector<std::string> values = {"null",
                                                    "true",
                                                    "false",
                                                    "\"10\"",
                                                    "[]",
                                                    "{}",
                                                    "[[]]",
                                                    "-0",
                                                    "-0.0",
                                                    "0",
                                                    "1",
                                                    "9",
                                                    "10",
                                                    "11",
                                                    "-1",
                                                    "3.5",
                                                    "180",
                                                    "-180",
                                                    "180.0000001",
                                                    "1e300",
                                                    "-1e300",
                                                    "1e999",
                                                    "1e-320",
                                                    "99999999999999999999",
                                                    "-9223372036854775809",
                                                    "9007199254740993",
                                                    "0.1",
                                                    "\"\"",
                                                    "\"\\u0000\"",
                                                    "\"\\ud800\"",
                                                    "NaN",
                                                    "Infinity",
                                                    "\"tick\"",
                                                    "\"fix\"",
                                                    "\"switch\"",
                                                    "2147483647",
                                                    "2147483648",
                                                    "-2147483649",
                                                    "1000000",
                                                    "1000001",
                                                    "10000.0001"};
    return values;
}

std::string Nested(std::size_t depth) {
    // Depth 3 gives [[[]]].
    return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

// One input from a seed file: bytes changed, or a piece of the structure replaced.
std::string Mutated(std::mt19937_64& random, const std::vector<std::string>& seeds) {
    // Zero is caught because a remainder by zero is undefined.
    const auto pick = [&](std::uint64_t n) { return n == 0 ? 0 : random() % n; };
    // The list of seeds must not be empty, since index 0 is read even then.
    std::string text = seeds[pick(seeds.size())];
    // The end of the text is a possible position too, and both insert and erase accept it.
    const auto at = [&] { return pick(text.size() + 1); };
    // Chosen once for all rounds. Values 7 to 15 reach the default case, so nine inputs in sixteen
    // replace a token.
    const std::uint64_t how = pick(16);
    // One input in four gets 1 to 20 rounds, the others 1 to 3.
    const std::uint64_t times = 1 + pick(pick(4) == 0 ? 20 : 3);
    for (std::uint64_t t = 0; t < times; ++t) {
        switch (how) {
        case 0: // a bit flipped
            if (!text.empty()) {
                text[pick(text.size())] ^= char(1 << pick(8));
            }
            break;
        case 1: // a byte replaced
            if (!text.empty()) {
                text[pick(text.size())] = char(pick(256));
            }
            break;
        case 2: { // a piece cut out
            const std::size_t from = at();
            // Takes up to 63 bytes; erase stops at the end of the text by itself.
            text.erase(from, pick(64));
            break;
        }
        case 3: { // a piece repeated
            const std::size_t from = at();
            text.insert(from, text.substr(from, pick(64)));
            break;
        }
        case 4: // the end cut off
            text.resize(pick(text.size() + 1));
            break;
        case 5: { // a structural character put in
            static const char structural[] = "[]{},:\"\\-.e0123456789 tfn";
            // The size less one leaves out the terminating zero.
            text.insert(at(), 1, structural[pick(sizeof structural - 1)]);
            break;
        }
        case 6: { // the tail of another seed spliced on
            const std::string& other = seeds[pick(seeds.size())];
            text = text.substr(0, at()) + other.substr(pick(other.size() + 1));
            break;
        }
        default: { // a value of the format replaced: a number, a string, true/false
            std::size_t start = at();
            // Moves on to the next character that can begin a token. The start is random, so it
            // may also be a letter inside a string or a closing quote, and the cut then crosses
            // token borders.
            while (start < text.size() &&
                   std::string("-0123456789tf\"").find(text[start]) == std::string::npos) {
                ++start;
            }
            // Nothing to replace from here on, so this round leaves the text as it is.
            if (start >= text.size()) {
                break;
            }
            std::size_t end = start + 1;
            if (text[start] == '"') {
                while (end < text.size() && text[end] != '"') {
                    // A backslash takes the next character with it, so an escaped quote does not
                    // end the string. This can step past the end of an unfinished string, which
                    // the min below corrects.
                    end += text[end] == '\\' ? 2 : 1;
                }
                end = std::min(end + 1, text.size());
            } else {
                while (end < text.size() && std::string(",]}\n ").find(text[end]) == std::string::npos) {
                    ++end;
                }
            }
            // The first round picks among all five cases; later rounds get 0 or 4, an odd value or
            // none.
            std::string value;
            // Long strings and deep nesting cost the most to read: one of them an input is enough.
            switch (t == 0 ? pick(5) : pick(2) * 4) {
            case 0:
            case 1:
                value = OddValues()[pick(OddValues().size())];
                break;
            case 2: // deep nesting, below and above what the parser takes
                // The depth is 1 to 100 or 1 to 5000, with even chances.
                value = Nested(1 + pick(pick(2) ? 100 : 5000));
                break;
            case 3: // long strings, below and above the line field's limit
                value =
                    "\"" + std::string(pick(2) ? 32767 : 32768 + pick(100000), pick(2) ? '7' : 'a') + "\"";
                break;
            default: // a key's value gone, with its key
                value = "";
                break;
            }
            // Only the token goes. With an empty value, the 12 in {"n": 12} leaves {"n": } behind.
            text.replace(start, end - start, value);
            break;
        }
        }
    }
    return text;
}
