#pragma once

// A JSON reader that hands out one value at a time, so that a file of millions of events is never one
// document in memory: QJsonDocument builds the whole tree (some hundreds of bytes an event), Qt has no
// streaming JSON reader, and no other JSON library is among the program's dependencies.
//
// It reads exactly what QJsonDocument::fromJson reads, with its leniencies (a UTF-8 byte order mark,
// control characters inside strings, an unknown escape standing for its own letter, "1." and ".5",
// lone surrogates, which QString::toStdString writes as '?'), its 1024 levels of nesting, its numbers
// (-0 reads as 0, a number out of the double's range is no JSON) and its error offsets, so a file loads
// and is refused as it was when Qt read it. One difference is meant: where the bytes end before the
// text does, the error is at the byte after the last, where Qt sometimes named an earlier byte or the
// one after that.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class JsonPull {
public:
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

    // A value as far as a reader of this program's files looks into it: a container's contents are
    // checked and skipped, not kept.
    struct Scalar {
        Kind kind = Kind::Null;
        bool boolean = false;
        double number = 0;
        std::string text;      // UTF-8, as QString::toStdString gives it
        std::size_t utf16 = 0; // the text's length in UTF-16 units, as QString::size counts it
    };

    // Thrown at the first byte that is no JSON; offset counts from 0, as QJsonParseError's does.
    struct SyntaxError {
        std::size_t offset;
    };

    explicit JsonPull(std::string_view bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    // The document's first token, after a byte order mark: '{' or '[' (consumed), or a syntax error.
    char BeginDocument();
    // Only white space may follow the document.
    void EndDocument();

    // Opening a container, after its bracket was consumed; then, one value each time, Next... until
    // it says false. The caller reads or skips each value before the next call.
    void OpenArray();
    bool NextElement();
    void OpenObject();
    bool NextMember(std::string& key);

    // What the value ahead is, from its first byte; only a container needs telling apart.
    bool AtArray() const { return m_pos < m_size && m_data[m_pos] == '['; }
    bool AtObject() const { return m_pos < m_size && m_data[m_pos] == '{'; }
    // Consumes the bracket of the container ahead (AtArray or AtObject said so) and opens it.
    void EnterArray();
    void EnterObject();

    // Reads any value; a container is checked and skipped, and only its kind is kept.
    void ReadValue(Scalar& out);
    void SkipValue();
    // Where the reader stands in the bytes: after NextElement or NextMember, at the value's first byte,
    // so that a value can be handed whole to a reader of its own.
    std::size_t Offset() const { return m_pos; }

private:
    [[noreturn]] void Fail(std::size_t offset) const;
    [[noreturn]] void Fail() const { Fail(m_pos); }
    bool EatSpace();
    char NextToken();
    void Nest();
    void ReadString(std::string& out, std::size_t& utf16);
    void ReadNumber(double& out);
    void ReadLiteral(std::string_view rest);
    // A UTF-8 sequence from m_pos as Qt's decoder takes it; its code point, or a syntax error at its
    // first byte.
    char32_t ReadUtf8();

    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    int m_nesting = 0;
    // Each open container's state: whether its first value is still to come.
    bool m_first = false;
};

// Writes text as a JSON string, quotes included, escaping what JSON asks to be and nothing more, so a
// reader gets back the very bytes.
void AppendJsonString(std::string& out, const std::string& text);
